// Every kind of failure on every surface of ccu-cli: a single command's lines, the explanation
// below a batch's table, and the --json of both. Each names the port or the file, the reason and
// what to check.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "sim/pty_server.h"
#include "tests/support/cli_program.h"
#include "tests/support/program_run.h"

namespace ccu::test {
namespace {

namespace fs = std::filesystem;

// A loopback port nobody listens on: bound, then let go.
int ClosedPort() {
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  // Zeroed, so sin_port is 0 and bind lets the kernel choose a free port.
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
  // getsockname takes n as the room in the buffer and writes the used length back, so it has to be
  // set before the call.
  socklen_t n = sizeof a;
  ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &n);
  ::close(s);
  // The kernel keeps the port in network byte order; ntohs turns it into the number a port URL
  // needs.
  return ntohs(a.sin_port);
}

// A parse error is recorded with the text but does not stop the test. The object is then empty,
// and lookups in it give "", 0 or false, so the checks that follow fail as well.
QJsonObject Json(const std::string& text) {
  QJsonParseError error;
  const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(text), &error);
  EXPECT_EQ(error.error, QJsonParseError::NoError) << text;
  return doc.object();
}

// Selects the fault SetUp prepares. The first two replace the port, UnreadableFile keeps a working
// port and spoils the file, and the last two keep port and files good and change the simulated
// unit.
enum class Kind { MissingPort, RefusedNetworkPort, UnreadableFile, BadChunk, SilentUnit };

// The reason and hint are looked for inside longer text, while reasonKind has to match whole. The
// name ends up in the test's name and in its temporary folder, so it must be unique and hold just
// letters and digits.
struct CauseCase {
  const char* name;
  Kind kind;
  const char* reasonKind;  // --json "reason_kind"
  const char* reason;      // in the words, in English
  const char* hint;        // part of what to check
};

// GoogleTest finds this by argument-dependent lookup and shows the case's name in its messages
// instead of the struct's raw bytes.
void PrintTo(const CauseCase& c, std::ostream* os) { *os << c.name; }

class CliCauses : public ::testing::TestWithParam<CauseCase> {
 protected:
  void SetUp() override {
    // The process id and the case name keep tests that run side by side out of each other's
    // folder; remove_all clears what an earlier run may have left.
    dir = fs::temp_directory_path() / ("ccu-cli-causes-" + std::to_string(::getpid()) + "-" + GetParam().name);
    fs::remove_all(dir);
    fs::create_directories(dir / "backups");
    sim::PtyServerOptions options;
    options.pacing = false;
    server = std::make_unique<sim::PtyServer>(sim::SimUnit{}, options);
    server->Start();
    // The working port is the default. UnreadableFile leaves it in place, so that just the file
    // can be at fault.
    port = server->SlavePath();
    switch (GetParam().kind) {
      case Kind::MissingPort:
        // The folder was made empty a moment ago apart from "backups", so this path cannot exist.
        port = (dir / "no-such-port").string();
        where = port;
        break;
      case Kind::RefusedNetworkPort:
        port = "socket://127.0.0.1:" + std::to_string(ClosedPort());
        where = port;
        break;
      case Kind::UnreadableFile:
        // A folder given where the image file belongs.
        fs::create_directories(dir / "image.ini");
        where = (dir / "image.ini").string();
        break;
      case Kind::BadChunk:
        // The same 20 is expected again in the reason's words and in the JSON "chunk".
        server->Modify([](sim::SimUnit& u) { u.faults.badChecksumChunk = 20; });
        where = port;
        break;
      case Kind::SilentUnit:
        // The port still exists here, unlike in MissingPort; it is the unit behind it that gives
        // no answer.
        server->Modify([](sim::SimUnit& u) { u.faults.answerLimit = 0; });
        where = port;
        break;
    }
  }
  void TearDown() override { fs::remove_all(dir); }

  // Picks download or read in Single, the manifest's third column in Batch, and the "file" or
  // "port" key in the JSON checks.
  bool FileCase() const { return GetParam().kind == Kind::UnreadableFile; }
  // The single command that meets the failure.
  std::vector<std::string> Single(bool json) const {
    // The language is fixed because the reasons and hints are compared in English.
    std::vector<std::string> args{CliPath(), "--lang", "en", "--port", port};
    if (FileCase()) {
      args.insert(args.end(), {"download", where});
    } else {
      // The output goes into the test's own folder, so TearDown removes it if the read writes
      // anything.
      args.insert(args.end(), {"read", (dir / "a.ini").string()});
    }
    if (json) args.push_back("--json");
    return args;
  }
  std::vector<std::string> Batch(bool json) const {
    const std::string manifest = (dir / "rooms.csv").string();
    WriteText(manifest, FileCase() ? "room,port,download\nR1," + port + "," + where + "\n"
                                    : "room,port,backup\nR1," + port + "," + (dir / "backups").string() + "\n");
    std::vector<std::string> args{CliPath(), "--lang", "en", "batch", manifest};
    if (json) args.push_back("--json");
    return args;
  }

  fs::path dir;
  std::unique_ptr<sim::PtyServer> server;
  std::string port;
  std::string where;  // the port or the file the failure concerns
};

TEST_P(CliCauses, TheSingleCommandsLinesNameWhereWhyAndWhatToCheck) {
  const CauseCase& c = GetParam();
  const ProgramResult run = RunProgram(Single(false));
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_NE(run.err.find(where), std::string::npos) << run.err;
  EXPECT_NE(run.err.find(c.reason), std::string::npos) << run.err;
  EXPECT_NE(run.err.find(c.hint), std::string::npos) << run.err;
}

TEST_P(CliCauses, TheBatchExplainsTheFailedRoomBelowItsTable) {
  const CauseCase& c = GetParam();
  const ProgramResult run = RunProgram(Batch(false));
  EXPECT_EQ(run.status, 1) << run.err;
  if (FileCase()) {
    // A file is checked with the manifest, before any unit is asked: refused with its line.
    EXPECT_NE(run.err.find("line 2: " + where + ": " + c.reason), std::string::npos) << run.err;
    // The refusal comes before the run, so there is no table to print.
    EXPECT_EQ(run.out, "");
    return;
  }
  const auto below = run.out.find("\nRooms that failed:\nR1 (");
  // Has to stop the test here: substr would throw on npos.
  ASSERT_NE(below, std::string::npos) << run.out;
  const std::string explanation = run.out.substr(below);
  EXPECT_NE(explanation.find((FileCase() ? "  File: " : "  Port: ") + where + "\n"), std::string::npos) << explanation;
  EXPECT_NE(explanation.find(c.reason), std::string::npos) << explanation;
  EXPECT_NE(explanation.find(c.hint), std::string::npos) << explanation;
  if (c.kind == Kind::BadChunk) {
    EXPECT_NE(explanation.find("  Fault: chunk_checksum\n"), std::string::npos) << explanation;
  }
  // The table's own row stays one short line.
  const std::string table = run.out.substr(0, below);
  // The text ends just before the newline that starts the heading's match, so that one is not
  // counted. Two newlines are left, for example a header line and R1's row; a reason spread over
  // more lines in the row would raise the count.
  EXPECT_EQ(std::count(table.begin(), table.end(), '\n'), 2) << table;
}

TEST_P(CliCauses, JsonCarriesTheKindTheWordsAndWhere) {
  const CauseCase& c = GetParam();
  const ProgramResult single = RunProgram(Single(true));
  const ProgramResult batch = RunProgram(Batch(true));
  EXPECT_EQ(single.status, 1);
  EXPECT_EQ(batch.status, 1);
  const QJsonObject units = Json(batch.out);
  EXPECT_EQ(units["operation"].toString(), "batch");
  if (FileCase()) {
    EXPECT_EQ(units["outcome"].toString(), "refused");
    const QJsonObject problem = units["problems"][0].toObject();
    EXPECT_EQ(problem["line"].toInt(), 2);
    EXPECT_EQ(problem["reason_kind"].toString().toStdString(), c.reasonKind);
    EXPECT_NE(problem["reason"].toString().toStdString().find(c.reason), std::string::npos);
    EXPECT_EQ(problem["file"].toString().toStdString(), where);
  }
  // A refused manifest has "problems" and no steps, so in the file case the single command's
  // document stands in and the loop reads it twice. Otherwise these are the steps of R1, the one
  // unit.
  const QJsonArray steps = FileCase() ? QJsonArray{Json(single.out)} : units["units"][0]["steps"].toArray();
  ASSERT_FALSE(steps.isEmpty()) << batch.out;
  // The failure is looked for in R1's last step, and it has to carry the same fields as the single
  // command's document.
  for (const QJsonObject& doc : {Json(single.out), steps.last().toObject()}) {
    SCOPED_TRACE(QJsonDocument(doc).toJson().toStdString());
    EXPECT_FALSE(doc["ok"].toBool());
    EXPECT_FALSE(doc["operation"].toString().isEmpty());
    EXPECT_EQ(doc["reason_kind"].toString().toStdString(), c.reasonKind);
    EXPECT_NE(doc["reason"].toString().toStdString().find(c.reason), std::string::npos);
    EXPECT_NE(doc["hint"].toString().toStdString().find(c.hint), std::string::npos);
    EXPECT_EQ(doc[FileCase() ? "file" : "port"].toString().toStdString(), where);
    if (c.kind == Kind::BadChunk) {
      EXPECT_EQ(doc["fault"].toString(), "chunk_checksum");
      // toInt gives 0 for a missing key, so 20 shows both that the key is there and that it names
      // the spoilt chunk.
      EXPECT_EQ(doc["chunk"].toInt(), 20);
    }
  }
}

// Five cases through three tests make 15 runs. A new kind needs its value here and its own branch
// in SetUp.
INSTANTIATE_TEST_SUITE_P(
    Kinds, CliCauses,
    ::testing::Values(
        CauseCase{"MissingPort", Kind::MissingPort, "not_found", "No such file or directory",
                  "The USB serial adapter may be unplugged"},
        CauseCase{"RefusedNetworkPort", Kind::RefusedNetworkPort, "refused", "Connection refused",
                  "Check that the server is running"},
        CauseCase{"UnreadableFile", Kind::UnreadableFile, "is_folder", "is a folder", "This is a folder"},
        CauseCase{"BadChunk", Kind::BadChunk, "bad_reply", "the checksum of chunk 20 does not match", "check the cable"},
        CauseCase{"SilentUnit", Kind::SilentUnit, "no_answer", "the unit does not answer",
                  "check that the serial cable is plugged in"}),
    [](const ::testing::TestParamInfo<CauseCase>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace ccu::test
