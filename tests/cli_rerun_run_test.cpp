// ccu-cli batch as an integrator runs a campus: a table, an explanation a failed room and a summary
// that fit a 100-column terminal; a report of the run and a re-run of just the rooms that failed;
// a check that reads each unit and writes nothing; a run that writes only what differs; and
// progress that fits the terminal it is drawn on.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <filesystem>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cli/terminal_text.h"
#include "sim/pty_server.h"
#include "tests/support/cli_program.h"
#include "tests/support/program_run.h"
#include "tests/support/temp_dir.h"

namespace ccu::test {
namespace {

namespace fs = std::filesystem;

QJsonObject Json(const std::string& text) {
  QJsonParseError error;
  const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(text), &error);
  EXPECT_EQ(error.error, QJsonParseError::NoError) << text;
  return doc.object();
}

std::set<std::string> RoomsOf(const QJsonObject& doc) {
  std::set<std::string> rooms;
  for (const auto& unit : doc["units"].toArray()) rooms.insert(unit.toObject()["room"].toString().toStdString());
  return rooms;
}

// Whether every request the unit got after the first `from` was a read (of a chunk or of the
// options). The tests stay far below the log's limit.
bool OnlyReadsSince(const sim::SimUnit& unit, std::size_t from) {
  const auto& requests = unit.Requests();
  for (std::size_t i = from; i < requests.size(); ++i) {
    if (requests[i].size() < 4 || (requests[i][3] != 0xFD && requests[i][3] != 0xE0)) return false;
  }
  return true;
}

class CampusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteText(dir.path() / "codes.ini", "[Option]\r\nOpen=A5 01\r\nClose=B6\r\nVideo=0D\r\nRgb=0E\r\nBaudRate=19200\r\nParity=2\r\n");
  }
  sim::PtyServer& AddUnit(bool pacing = false) {
    sim::PtyServerOptions options;
    options.pacing = pacing;
    units.push_back(std::make_unique<sim::PtyServer>(sim::SimUnit{}, options));
    units.back()->Start();
    return *units.back();
  }
  std::string Manifest(const std::string& text) {
    WriteText(dir.path() / "rooms.csv", text);
    return (dir.path() / "rooms.csv").string();
  }
  std::vector<std::string> Cli(std::initializer_list<std::string> args) {
    std::vector<std::string> argv{CliPath()};
    argv.insert(argv.end(), args);
    return argv;
  }
  TempDir dir{"ccu-campus"};
  std::vector<std::unique_ptr<sim::PtyServer>> units;
};

// Sixteen rooms, two failing: one unit silent, one port missing.
TEST_F(CampusTest, TwoFailedRoomsFitAHundredColumnsAndARerunTakesJustThem) {
  std::string rows = "room,port,backup,codes,options\n";
  for (int i = 0; i < 16; ++i) {
    std::string port;
    if (i == 5) {
      port = "/dev/ttyCCU404";  // no such port
    } else {
      sim::PtyServer& unit = AddUnit();
      if (i == 11) unit.Modify([](sim::SimUnit& u) { u.faults.answerLimit = 0; });
      port = unit.SlavePath();
    }
    rows += (i < 8 ? "A" : "B") + std::to_string(100 + i) + "," + port + ",backups,codes.ini,CheckBoxBuzzer=1\n";
  }
  const std::string manifest = Manifest(rows);
  const std::string report = (dir.path() / "run.json").string();
  for (const char* lang : {"en", "zh"}) {
    SCOPED_TRACE(lang);
    const ProgramResult run = RunProgram(Cli({"--lang", lang, "batch", manifest, "--report", report}));
    EXPECT_EQ(run.status, 1) << run.err;
    std::istringstream lines(run.out);
    std::string line;
    int count = 0;
    while (std::getline(lines, line)) {
      ++count;
      EXPECT_LT(cli::Columns(line), 100u) << line;
    }
    // A head, 16 rows, the explanations (a few lines each) and the summary.
    EXPECT_GT(count, 20) << run.out;
    const bool english = std::string(lang) == "en";
    EXPECT_NE(run.out.find(english ? "\n14 of 16 succeeded; failed: A105, B111\n" : "\n16 台中 14 台成功；失败：A105、B111\n"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find(english ? "A105 (open): " : "A105（打开）："), std::string::npos) << run.out;
    EXPECT_NE(run.out.find(english ? "B111 (backup): The unit does not answer" : "B111（备份）：设备未连接"),
              std::string::npos)
        << run.out;
  }
  // The report is the run's document, as --json prints it.
  const QJsonObject doc = Json(ReadText(report));
  EXPECT_EQ(doc["operation"].toString(), "batch");
  EXPECT_EQ(doc["units"].toArray().size(), 16);

  std::vector<std::size_t> before;
  for (const auto& unit : units) before.push_back(unit->Snapshot().RequestCount());
  const ProgramResult rerun = RunProgram(Cli({"--lang", "en", "batch", manifest, "--failed-from", report, "--json"}));
  EXPECT_EQ(rerun.status, 1);
  EXPECT_EQ(RoomsOf(Json(rerun.out)), (std::set<std::string>{"A105", "B111"}));
  // The rooms that succeeded were not asked again.
  for (std::size_t i = 0; i < units.size(); ++i) {
    if (i != 10) {  // B111 is the 11th unit
      EXPECT_EQ(units[i]->Snapshot().RequestCount(), before[i]) << i;
    }
  }

  const ProgramResult only = RunProgram(Cli({"--lang", "en", "batch", manifest, "--only", "A101,B112", "--json"}));
  EXPECT_EQ(only.status, 0) << only.err;
  EXPECT_EQ(RoomsOf(Json(only.out)), (std::set<std::string>{"A101", "B112"}));
  const ProgramResult unknown = RunProgram(Cli({"--lang", "en", "batch", manifest, "--only", "A101,Z9"}));
  EXPECT_EQ(unknown.status, 1);
  EXPECT_NE(unknown.err.find("no room Z9 in the manifest"), std::string::npos) << unknown.err;
}

// Every step asked of every row, a backup's name in each and a device server's long address: the
// rows are cut to the width, not wrapped; the cut port is named whole in its room's explanation.
TEST_F(CampusTest, AWideTableIsCutToTheWidthNotWrapped) {
  const std::string image = (dir.path() / "image.ini").string();
  sim::PtyServer& first = AddUnit();
  ASSERT_EQ(RunProgram(Cli({"--port", first.SlavePath(), "read", image})).status, 0);
  const std::string refused = "socket://127.0.0.1:1";
  std::string rows = "room,port,backup,codes,options,download\n";
  for (int i = 0; i < 4; ++i) {
    const std::string port = i == 0 ? first.SlavePath() : i == 2 ? refused : AddUnit().SlavePath();
    rows += "A10" + std::to_string(i) + "," + port + ",backups,codes.ini,CheckBoxBuzzer=1 CloseSysDlyTime=3,image.ini\n";
  }
  const std::string manifest = Manifest(rows);
  for (const char* lang : {"en", "zh"}) {
    SCOPED_TRACE(lang);
    const ProgramResult run = RunProgram(Cli({"--lang", lang, "batch", manifest}));
    EXPECT_EQ(run.status, 1) << run.err;
    std::istringstream lines(run.out);
    std::string line;
    int rowsSeen = 0;
    while (std::getline(lines, line) && !line.empty()) {
      ++rowsSeen;
      EXPECT_LE(cli::Columns(line), 100u) << line;
    }
    EXPECT_EQ(rowsSeen, 5) << run.out;
    EXPECT_NE(run.out.find(std::string(std::string(lang) == "en" ? "  Port: " : "  串口：") + refused + "\n"),
              std::string::npos)
        << run.out;
  }
}

TEST_F(CampusTest, TheReportIsTheDocumentJsonPrints) {
  sim::PtyServer& unit = AddUnit();
  const std::string manifest = Manifest("room,port,options\nA101," + unit.SlavePath() + ",CheckBoxBuzzer=1\n");
  const std::string report = (dir.path() / "r.json").string();
  const ProgramResult run = RunProgram(Cli({"batch", manifest, "--json", "--report", report}));
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(ReadText(report), run.out);
  // A report that cannot be written is refused before any unit is asked.
  const std::size_t asked = unit.Snapshot().RequestCount();
  const ProgramResult refused =
      RunProgram(Cli({"--lang", "en", "batch", manifest, "--report", (dir.path() / "no" / "r.json").string()}));
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("cannot write"), std::string::npos) << refused.err;
  EXPECT_EQ(unit.Snapshot().RequestCount(), asked);
}

TEST_F(CampusTest, ACheckReadsEachUnitTellsWhatDiffersAndWritesNothing) {
  sim::PtyServer& same = AddUnit();
  sim::PtyServer& other = AddUnit();
  // The image the rows ask for: what the first unit holds.
  const std::string image = (dir.path() / "image.ini").string();
  ASSERT_EQ(RunProgram(Cli({"--port", same.SlavePath(), "read", image})).status, 0);
  sim::Memory changed = same.Snapshot().memory();
  changed[17 * 128 + 3] ^= 0x40;
  changed[40 * 128] ^= 0x01;
  other.Modify([&](sim::SimUnit& u) {
    u.SetMemory(changed);
    u.options[10] = 1;  // the buzzer on
  });
  const std::string rows = "room,port,options,download,codes\nA101," + same.SlavePath() + ",CheckBoxBuzzer=0," + image +
                           ",\nA102," + other.SlavePath() + ",CheckBoxBuzzer=0 CloseSysDlyTime=5," + image + ",codes.ini\n";
  const std::string manifest = Manifest(rows);
  std::vector<std::size_t> before;
  for (const auto& unit : units) before.push_back(unit->Snapshot().RequestCount());
  const auto generation = other.Snapshot().MemoryGeneration();

  const ProgramResult run = RunProgram(Cli({"--lang", "en", "batch", "--check", manifest}));
  EXPECT_EQ(run.status, 1) << run.err << run.out;
  EXPECT_NE(run.out.find("A102:\n  CheckBoxBuzzer: unit 1, manifest 0\n  image differs: chunks 17, 40\n"
                         "  codes: the unit cannot report them back, not checked\n"),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("\n1 of 2 match; differ: A102\n"), std::string::npos) << run.out;
  const QJsonObject doc = Json(RunProgram(Cli({"batch", "--check", manifest, "--json"})).out);
  EXPECT_EQ(doc["operation"].toString(), "check");
  const QJsonObject a = doc["units"][0].toObject();
  const QJsonObject b = doc["units"][1].toObject();
  EXPECT_EQ(a["state"].toString(), "matches");
  EXPECT_EQ(b["state"].toString(), "differs");
  EXPECT_EQ(b["chunks"].toArray(), (QJsonArray{17, 40}));
  EXPECT_EQ(b["options"].toArray(), (QJsonArray{QJsonObject{{"name", "CheckBoxBuzzer"}, {"unit", 1}, {"manifest", 0}}}));
  EXPECT_EQ(b["codes"].toString(), "not_checkable");
  for (std::size_t i = 0; i < units.size(); ++i) {
    EXPECT_TRUE(OnlyReadsSince(units[i]->Snapshot(), before[i]));
    EXPECT_GT(units[i]->Snapshot().RequestCount(), before[i]);
  }
  EXPECT_EQ(other.Snapshot().MemoryGeneration(), generation);
  EXPECT_EQ(other.Snapshot().options[10], 1);

  // All matching: 0; a unit that cannot be read: 2.
  EXPECT_EQ(RunProgram(Cli({"batch", "--check", manifest, "--only", "A101"})).status, 0);
  other.Modify([](sim::SimUnit& u) { u.faults.answerLimit = 0; });
  const ProgramResult failed = RunProgram(Cli({"--lang", "en", "batch", "--check", manifest}));
  EXPECT_EQ(failed.status, 2) << failed.out;
  EXPECT_NE(failed.out.find("A102 (check): The unit does not answer"), std::string::npos) << failed.out;
}

TEST_F(CampusTest, SkipMatchingWritesOnlyWhatDiffers) {
  sim::PtyServer& unit = AddUnit();
  const std::string image = (dir.path() / "image.ini").string();
  ASSERT_EQ(RunProgram(Cli({"--port", unit.SlavePath(), "read", image})).status, 0);
  sim::Memory changed = unit.Snapshot().memory();
  changed[3 * 128] ^= 0x10;
  unit.Modify([&](sim::SimUnit& u) { u.SetMemory(changed); });
  const std::string manifest =
      Manifest("room,port,options,download\nA101," + unit.SlavePath() + ",CheckBoxBuzzer=1," + image + "\n");
  const ProgramResult first = RunProgram(Cli({"batch", "--skip-matching", manifest, "--json"}));
  EXPECT_EQ(first.status, 0) << first.err;
  EXPECT_EQ(unit.Snapshot().options[10], 1);
  EXPECT_EQ(RunProgram(Cli({"--port", unit.SlavePath(), "compare", image})).status, 0);

  // Again: the unit holds it all, and nothing is written.
  const std::size_t before = unit.Snapshot().RequestCount();
  const ProgramResult again = RunProgram(Cli({"--lang", "en", "batch", "--skip-matching", manifest, "--json"}));
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_TRUE(OnlyReadsSince(unit.Snapshot(), before));
  const QJsonArray steps = Json(again.out)["units"][0]["steps"].toArray();
  ASSERT_EQ(steps.size(), 2) << again.out;
  for (const auto& step : steps) {
    EXPECT_EQ(step.toObject()["outcome"].toString(), "matches");
    EXPECT_FALSE(step.toObject()["written"].toBool(true));
  }
}

// Progress is drawn on a terminal only, with --json too, and never wider or longer than it.
TEST_F(CampusTest, ProgressFitsTheTerminalAndKeepsOffAPipe) {
  std::string few = "room,port,backup\n";
  std::string many = "room,port,backup\n";
  for (int i = 0; i < 30; ++i) {
    sim::PtyServer& unit = AddUnit(true);  // at the wire's pace, so progress is drawn
    const std::string row = "R" + std::to_string(i) + "," + unit.SlavePath() + ",backups\n";
    many += row;
    if (i < 3) few += row;
  }
  WriteText(dir.path() / "few.csv", few);
  WriteText(dir.path() / "many.csv", many);
  const auto lines = [](const std::string& err) {
    // Each redraw is a cursor move and lines cleared one by one.
    std::vector<std::string> drawn;
    std::string current;
    for (const char c : err) {
      if (c == '\n') {
        drawn.push_back(current);
        current.clear();
      } else {
        current += c;
      }
    }
    return drawn;
  };
  const std::string fewPath = (dir.path() / "few.csv").string();
  const std::string manyPath = (dir.path() / "many.csv").string();
  const ProgramResult oneEach = RunProgram(Cli({"--lang", "zh", "batch", fewPath}), true);
  EXPECT_EQ(oneEach.status, 0) << oneEach.err;
  EXPECT_NE(oneEach.err.find("R0  "), std::string::npos) << oneEach.err;
  // The step's name in the run's language.
  EXPECT_NE(oneEach.err.find("备份 "), std::string::npos) << oneEach.err;

  const ProgramResult summary = RunProgram(Cli({"--lang", "en", "batch", manyPath, "--json"}), true);
  EXPECT_EQ(summary.status, 0) << summary.err;
  EXPECT_EQ(Json(summary.out)["units"].toArray().size(), 30);
  // 30 rooms do not fit a terminal of 24 rows: one line, redrawn.
  EXPECT_NE(summary.err.find(" finished, R"), std::string::npos) << summary.err;
  for (const std::string& line : lines(summary.err)) {
    const std::string shown = line.substr(line.rfind("\033[K") == std::string::npos ? 0 : line.rfind("\033[K") + 3);
    EXPECT_LT(cli::Columns(shown), 80u) << shown;
    EXPECT_NE(shown.rfind("R0  ", 0), 0u) << "a line a unit on a terminal too short for them";
  }

  const ProgramResult pipe = RunProgram(Cli({"--lang", "en", "batch", manyPath}));
  EXPECT_EQ(pipe.status, 0);
  EXPECT_EQ(pipe.err, "");
}

}  // namespace
}  // namespace ccu::test
