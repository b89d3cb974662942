// ccu-cli batch over many simulated units, each on its own pseudo-terminal, and --json on the
// single commands: what a script reads.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <filesystem>
#include <fstream>
#include <chrono>
#include <memory>
#include <thread>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "sim/pty_server.h"
#include "tests/support/cli_program.h"
#include "tests/support/program_run.h"
#include "tests/support/reliability_process.h"

namespace ccu::test {
namespace {

namespace fs = std::filesystem;

// Fills the memory so that a misplaced chunk shows. The term i / 128 is the chunk number; without
// it the bytes would repeat every 256, that is every two chunks. With seed 5, byte 0 is 65 and
// byte 128 is 896 + 65 + 1 = 962, stored as 194. Different seeds shift the whole pattern, so two
// units do not look alike.
sim::Memory Pattern(int seed) {
  sim::Memory m{};
  for (std::size_t i = 0; i < m.size(); ++i) m[i] = static_cast<std::uint8_t>(i * 7 + seed * 13 + i / 128);
  return m;
}

// The whole text has to be one JSON document, so a stray message on the same stream fails here. A
// parse error marks the test as failed but does not stop it; the caller then gets an empty object
// whose fields read as false, zero or empty.
QJsonObject Json(const std::string& text) {
  QJsonParseError error;
  const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(text), &error);
  EXPECT_EQ(error.error, QJsonParseError::NoError) << text;
  return doc.object();
}

// The simulated units live in the test process, while ccu-cli runs as a separate program that
// reaches them through their pseudo-terminal paths. A test can therefore set faults with Modify
// beforehand and look at what a unit received with Snapshot afterwards.
class CliBatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process id and test name keep tests that run at the same time out of each other's folder. An
    // id can come round again, so leftovers are removed before the folder is made.
    dir = fs::temp_directory_path() / ("ccu-batch-test-" + std::to_string(::getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir / "backups");
    // The empty Video entry is deliberate: a code transfer with it still has to succeed. Open is
    // the entry read back from the units later, as the bytes A5 and 01.
    WriteText(dir / "codes.ini", "[Option]\r\nOpen=A5 01\r\nClose=B6\r\nVideo=\r\nRgb=0D\r\nBaudRate=19200\r\nParity=2\r\n");
  }
  void TearDown() override {
    // The servers end here, before their folder is deleted; left alone they would last until the
    // fixture is destroyed, which comes after TearDown.
    units.clear();
    fs::remove_all(dir);
  }
  // Starts a unit that answers without the wire's pacing and holds the seed's pattern. The
  // returned reference stays good when more units are added, because the vector moves just the
  // pointers and not the servers.
  sim::PtyServer& AddUnit(int seed) {
    sim::PtyServerOptions options;
    options.pacing = false;
    auto server = std::make_unique<sim::PtyServer>(sim::SimUnit{}, options);
    server->Start();
    server->Modify([&](sim::SimUnit& u) { u.SetMemory(Pattern(seed)); });
    units.push_back(std::move(server));
    return *units.back();
  }
  std::vector<std::unique_ptr<sim::PtyServer>> units;
  fs::path dir;
};

// 16 rooms, each a backup and a code transfer; one unit silent, one with a chunk it cannot send.
TEST_F(CliBatchTest, SixteenRoomsTwoFailingGiveFourteenBackupsAndExitOne) {
  // The download cell stays empty in each row, so a room has three steps: backup, codes and
  // options.
  std::string manifest = "room,port,backup,codes,options,download\n";
  for (int i = 0; i < 16; ++i) {
    sim::PtyServer& unit = AddUnit(i);
    // With an answer limit of 0 the unit never replies, which has to end as timed_out. Unit 9 does
    // reply, but chunk 20 carries a wrong checksum, which has to end as bad_reply.
    if (i == 3) unit.Modify([](sim::SimUnit& u) { u.faults.answerLimit = 0; });
    if (i == 9) unit.Modify([](sim::SimUnit& u) { u.faults.badChecksumChunk = 20; });
    manifest += "room" + std::to_string(100 + i) + "," + unit.SlavePath() + "," + (dir / "backups").string() + "," +
                (dir / "codes.ini").string() + ",CheckBoxBuzzer=1,\n";
  }
  WriteText(dir / "rooms.csv", manifest);
  const ProgramResult run = RunProgram({CliPath(), "--lang", "zh", "batch", (dir / "rooms.csv").string(), "--json"});
  EXPECT_EQ(run.status, 1) << run.err;
  const QJsonObject doc = Json(run.out);
  EXPECT_FALSE(doc["ok"].toBool());
  const QJsonArray list = doc["units"].toArray();
  // The loop below indexes the list up to 15, so a wrong size must stop the test here.
  ASSERT_EQ(list.size(), 16);
  std::set<std::string> backups;
  // All rooms share one backup folder, so 14 files also show that no room overwrote another's.
  for (const auto& e : fs::directory_iterator(dir / "backups")) backups.insert(e.path().filename().string());
  EXPECT_EQ(backups.size(), 14u);
  // The same i picks the report entry, the room name and the simulated unit, so the report has to
  // follow the manifest's order, whichever room finishes first.
  for (int i = 0; i < 16; ++i) {
    SCOPED_TRACE(i);
    const QJsonObject unit = list[i].toObject();
    const std::string room = "room" + std::to_string(100 + i);
    EXPECT_EQ(unit["room"].toString().toStdString(), room);
    const QJsonArray steps = unit["steps"].toArray();
    bool named = false;
    // A substring search is enough, as room100 to room115 have equal length and none is contained
    // in another.
    for (const std::string& name : backups) named = named || name.find(room) != std::string::npos;
    if (i == 3 || i == 9) {
      EXPECT_FALSE(unit["ok"].toBool());
      ASSERT_EQ(steps.size(), 1);  // stopped at the backup
      EXPECT_EQ(steps[0].toObject()["step"].toString(), "backup");
      EXPECT_EQ(steps[0].toObject()["outcome"].toString(), i == 3 ? "timed_out" : "bad_reply");
      EXPECT_FALSE(named) << "a failed unit's backup was written";
      // No code bytes on the unit show that the code transfer was not carried out after the failed
      // backup.
      EXPECT_EQ(units[static_cast<std::size_t>(i)]->Snapshot().codes.open.size(), 0u);
    } else {
      EXPECT_TRUE(unit["ok"].toBool());
      ASSERT_EQ(steps.size(), 3);
      EXPECT_TRUE(named);
      const std::string file = unit["backup_file"].toString().toStdString();
      EXPECT_NE(file.find(room), std::string::npos);
      EXPECT_EQ(units[static_cast<std::size_t>(i)]->Snapshot().codes.open, (std::vector<std::uint8_t>{0xA5, 0x01}));
      EXPECT_EQ(units[static_cast<std::size_t>(i)]->Snapshot().options[10], 1);  // the buzzer
    }
  }
}

// Three rooms end in three ways: A makes its backup, B's unit never answers the code transfer, and
// C's port does not exist. C has no work in its row, yet its port is opened and the failure is
// reported under the opening step.
TEST_F(CliBatchTest, TheTableNamesEachUnitsStepsAndTheBackupFile) {
  sim::PtyServer& good = AddUnit(1);
  sim::PtyServer& silent = AddUnit(2);
  silent.Modify([](sim::SimUnit& u) { u.faults.answerLimit = 0; });
  WriteText(dir / "rooms.csv", "room,port,backup,codes\nA," + good.SlavePath() + "," + (dir / "backups").string() +
                                   ",\nB," + silent.SlavePath() + ",," + (dir / "codes.ini").string() + "\nC," +
                                   (dir / "no-such-port").string() + ",,\n");
  const ProgramResult run = RunProgram({CliPath(), "--lang", "zh", "batch", (dir / "rooms.csv").string(), "--jobs", "1"});
  EXPECT_EQ(run.status, 1) << run.err;
  std::istringstream lines(run.out);
  std::string head, a, b;
  std::getline(lines, head);
  std::getline(lines, a);
  std::getline(lines, b);
  // rfind with position 0 looks at the very start alone, so this means "begins with".
  EXPECT_EQ(head.rfind("房间", 0), 0u) << run.out;
  EXPECT_NE(a.find("成功"), std::string::npos) << a;
  // The backup's name; its folder is the row's.
  EXPECT_NE(a.find("_A.ini"), std::string::npos) << a;
  EXPECT_EQ(a.find((dir / "backups").string()), std::string::npos) << a;
  // Short cells: the cause is below the table.
  EXPECT_NE(b.find("失败"), std::string::npos) << b;
  EXPECT_EQ(b.find("设备未连接"), std::string::npos) << b;
  std::string c;
  std::getline(lines, c);
  EXPECT_NE(c.find("失败"), std::string::npos) << c;
  // Cutting at the heading keeps the table out of the searches that follow. If the heading is
  // absent, substr throws and the test fails.
  const std::string below = run.out.substr(run.out.find("失败的房间："));
  EXPECT_NE(below.find("B（代码）：设备未连接"), std::string::npos) << below;
  // Which port could not be opened, and the system's reason.
  EXPECT_NE(below.find("C（打开）：串口打开错误（No such file or directory）"), std::string::npos) << below;
  EXPECT_NE(below.find("\n3 台中 1 台成功；失败：B、C\n"), std::string::npos) << below;
}

TEST_F(CliBatchTest, AManifestThatCannotBeRunAsksNoUnit) {
  sim::PtyServer& unit = AddUnit(1);
  WriteText(dir / "rooms.csv", "room,port,options\nA," + unit.SlavePath() + ",NoSuchOption=1\n");
  const ProgramResult run = RunProgram({CliPath(), "--lang", "zh", "batch", (dir / "rooms.csv").string()});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("第 2 行：未知的设置项 NoSuchOption"), std::string::npos) << run.err;
  EXPECT_EQ(unit.Snapshot().RequestCount(), 0u);
}

// The system's language picks the words, --lang overrides it; the JSON identifiers never change.
TEST_F(CliBatchTest, TheMessagesFollowTheLanguageAndTheIdentifiersDoNot) {
  sim::PtyServer& unit = AddUnit(1);
  // LC_ALL outranks LANG, so both are set; otherwise a value inherited from the machine running
  // the tests could decide the language. The last two cases set --lang against the environment.
  const struct {
    std::vector<std::string> env;
    std::vector<std::string> lang;
    const char* line;
  } cases[] = {
      {{"LANG=en_US.UTF-8", "LC_ALL=en_US.UTF-8"}, {}, "ccu-cli: Memory erased\n"},
      {{"LANG=zh_CN.UTF-8", "LC_ALL=zh_CN.UTF-8"}, {}, "ccu-cli: 擦除成功\n"},
      {{"LANG=zh_CN.UTF-8", "LC_ALL=zh_CN.UTF-8"}, {"--lang", "en"}, "ccu-cli: Memory erased\n"},
      {{"LANG=C", "LC_ALL=C"}, {"--lang", "zh"}, "ccu-cli: 擦除成功\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    // Going through env changes the variables for the child alone and leaves the test process as
    // it was.
    std::vector<std::string> argv{"/usr/bin/env"};
    argv.insert(argv.end(), c.env.begin(), c.env.end());
    argv.push_back(CliPath());
    argv.insert(argv.end(), c.lang.begin(), c.lang.end());
    argv.insert(argv.end(), {"--port", unit.SlavePath(), "erase", "--yes"});
    const ProgramResult run = RunProgram(argv);
    EXPECT_EQ(run.status, 0) << run.err;
    // Compared as a whole, so nothing else may appear on the error stream.
    EXPECT_EQ(run.err, c.line);
    // The same command runs again with --json added, so the unit is erased twice per case; a
    // second erase must succeed like the first.
    argv.push_back("--json");
    const ProgramResult json = RunProgram(argv);
    EXPECT_EQ(Json(json.out)["outcome"].toString(), "done");
    EXPECT_EQ(Json(json.out)["notices"][0]["id"].toString(), "erased");
  }
}

// --json: the outcome as identifiers, the boxes in order, and the outcome's data.
TEST_F(CliBatchTest, JsonOfAReadACompareAndTheOptions) {
  // The steps build on each other: the read writes the image that both compares use, and the
  // silent fault comes last because no command would succeed after it.
  sim::PtyServer& unit = AddUnit(5);
  const std::string image = (dir / "a.ini").string();
  const ProgramResult read = RunProgram({CliPath(), "--lang", "zh", "--port", unit.SlavePath(), "read", image, "--json"});
  ASSERT_EQ(read.status, 0) << read.err;
  const QJsonObject r = Json(read.out);
  EXPECT_TRUE(r["ok"].toBool());
  EXPECT_EQ(r["operation"].toString(), "read");
  EXPECT_EQ(r["outcome"].toString(), "done");
  EXPECT_EQ(r["file"].toString().toStdString(), image);
  ASSERT_EQ(r["notices"].toArray().size(), 1);
  EXPECT_EQ(r["notices"][0]["text"].toString().toStdString(), "读取成功");
  EXPECT_EQ(r["notices"][0]["id"].toString(), "read_done");

  const ProgramResult same = RunProgram({CliPath(), "--lang", "zh", "--port", unit.SlavePath(), "compare", image, "--json"});
  EXPECT_EQ(same.status, 0) << same.err;
  EXPECT_EQ(Json(same.out)["outcome"].toString(), "done");

  // Flipping a bit with XOR guarantees a difference whatever the byte was. Offset 17 * 128 + 3 =
  // 2179 lies inside chunk 17 and 40 * 128 = 5120 is the first byte of chunk 40, so one changed
  // byte, even at a chunk's edge, must be reported as that chunk, counted from zero.
  sim::Memory changed = Pattern(5);
  changed[17 * 128 + 3] ^= 0x40;
  changed[40 * 128] ^= 0x01;
  unit.Modify([&](sim::SimUnit& u) { u.SetMemory(changed); });
  const ProgramResult differs = RunProgram({CliPath(), "--lang", "zh", "--port", unit.SlavePath(), "compare", image, "--json"});
  // A difference exits with 1, the same status as a failed command; the outcome "differs" is what
  // tells them apart.
  EXPECT_EQ(differs.status, 1);
  const QJsonObject d = Json(differs.out);
  EXPECT_EQ(d["outcome"].toString(), "differs");
  EXPECT_EQ(d["chunks"].toArray(), (QJsonArray{17, 40}));
  EXPECT_EQ(d["notices"][0]["text"].toString().toStdString(), "第 17、40 块与备份不同");

  // Without a NAME=value the command reads and changes nothing. The values expected are those a
  // simulated unit starts with, since nothing before this sets an option.
  const ProgramResult options = RunProgram({CliPath(), "--lang", "zh", "--port", unit.SlavePath(), "options", "--json"});
  EXPECT_EQ(options.status, 0) << options.err;
  const QJsonObject o = Json(options.out);
  EXPECT_EQ(o["options"]["CloseSysDlyTime"].toInt(), 5);
  EXPECT_EQ(o["options"]["CheckBoxBuzzer"].toInt(), 0);

  unit.Modify([](sim::SimUnit& u) { u.faults.answerLimit = 0; });
  const ProgramResult silent = RunProgram({CliPath(), "--lang", "zh", "--port", unit.SlavePath(), "erase", "--yes", "--json"});
  EXPECT_EQ(silent.status, 1);
  EXPECT_FALSE(Json(silent.out)["ok"].toBool());
  EXPECT_EQ(Json(silent.out)["outcome"].toString(), "timed_out");
}

// Ctrl-C during a batch: the room that was running says it was interrupted, the rooms never started
// say "not run", none says "ok" for what it never did, and the exit is 128 + the signal.
TEST_F(CliBatchTest, ARoomStoppedByCtrlCSaysInterruptedAndTheOthersNotRun) {
  // With --jobs 1 below, R1 and R2 have to wait while R0 runs, which makes them the rooms never
  // started.
  std::string manifest = "room,port,backup,codes\n";
  for (int i = 0; i < 3; ++i) {
    sim::PtyServerOptions options;
    options.pacing = true;  // a backup takes seconds at the wire's pace
    units.push_back(std::make_unique<sim::PtyServer>(sim::SimUnit{}, options));
    units.back()->Start();
    manifest += "R" + std::to_string(i) + "," + units.back()->SlavePath() + "," + (dir / "backups").string() + "," +
                (dir / "codes.ini").string() + "\n";
  }
  WriteText(dir / "rooms.csv", manifest);
  ChildProcess cli({CliPath(), "--lang", "en", "batch", (dir / "rooms.csv").string(), "--jobs", "1"}, {}, true);
  const auto start = std::chrono::steady_clock::now();
  // Five requests mean that R0's backup is under way, so the signal cannot come too early. The
  // time limit keeps a program that never talks to the unit from hanging the test.
  while (units[0]->Snapshot().RequestCount() < 5 && std::chrono::steady_clock::now() - start < std::chrono::seconds(20)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  cli.Signal(SIGINT);
  const std::string out = cli.Output(std::chrono::seconds(20));
  const auto status = cli.WaitAtMost(std::chrono::seconds(20));
  ASSERT_TRUE(status.has_value());
  // SIGINT is 2, so the expected status is 130.
  EXPECT_EQ(*status, 128 + SIGINT);
  EXPECT_NE(out.find("ccu-cli: stopped by SIGINT\n"), std::string::npos) << out;
  // The table's header begins with "room", so cutting there drops the stop message and whatever
  // came before it.
  std::istringstream lines(out.substr(out.find("room")));
  std::string head, r0, r1, r2;
  std::getline(lines, head);
  std::getline(lines, r0);
  std::getline(lines, r1);
  std::getline(lines, r2);
  EXPECT_EQ(r0.rfind("R0", 0), 0u) << out;
  // R0's row has to tell its two steps apart: the backup was cut short and the codes were never
  // begun.
  EXPECT_NE(r0.find("interrupted"), std::string::npos) << r0;
  EXPECT_NE(r0.find("not run"), std::string::npos) << r0;  // the codes
  for (const std::string& row : {r1, r2}) {
    EXPECT_EQ(row.find("ok"), std::string::npos) << row;
    EXPECT_NE(row.find("not run"), std::string::npos) << row;
  }
  // The words in the table are checked against the unit itself, which received nothing.
  EXPECT_EQ(units[1]->Snapshot().RequestCount(), 0u);
  // An interrupted backup must not leave a partial file that could be taken for a whole one.
  EXPECT_TRUE(fs::is_empty(dir / "backups"));
  // A backup stopped half-way changed nothing on the unit: nothing to explain.
  EXPECT_EQ(out.find("Rooms stopped while writing:"), std::string::npos) << out;
}

// A download stopped by a hang-up: the room says below the table what its unit may hold now.
TEST_F(CliBatchTest, ARoomStoppedWhileWritingSaysWhatItsUnitHolds) {
  // A first unit supplies a valid image to download; the second, paced one is the unit that gets
  // interrupted.
  sim::PtyServer& source = AddUnit(3);
  const std::string image = (dir / "image.ini").string();
  ASSERT_EQ(RunProgram({CliPath(), "--port", source.SlavePath(), "read", image}).status, 0);
  sim::PtyServerOptions options;
  options.pacing = true;  // a download and its read-back take seconds at the wire's pace
  units.push_back(std::make_unique<sim::PtyServer>(sim::SimUnit{}, options));
  units.back()->Start();
  sim::PtyServer& unit = *units.back();
  WriteText(dir / "rooms.csv", "room,port,download\nR0," + unit.SlavePath() + "," + image + "\n");
  ChildProcess cli({CliPath(), "--lang", "en", "batch", (dir / "rooms.csv").string()}, {}, true);
  const auto start = std::chrono::steady_clock::now();
  // R0's one step is the download, so after five requests the signal falls in the middle of it and
  // not before.
  while (unit.Snapshot().RequestCount() < 5 && std::chrono::steady_clock::now() - start < std::chrono::seconds(20)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  cli.Signal(SIGHUP);
  const std::string out = cli.Output(std::chrono::seconds(20));
  const auto status = cli.WaitAtMost(std::chrono::seconds(20));
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(*status, 128 + SIGHUP);
  // Its position is kept so that the later searches start from the heading and cannot match text
  // in the table above.
  const auto below = out.find("\nRooms stopped while writing:\nR0 (download): ");
  ASSERT_NE(below, std::string::npos) << out;
  EXPECT_NE(out.find("Download all data again", below), std::string::npos) << out;
  EXPECT_NE(out.find("  Port: " + unit.SlavePath() + "\n", below), std::string::npos) << out;
  // The chunk number is left open, because it depends on how far the download got when the signal
  // arrived.
  EXPECT_NE(out.find("  Reason: stopped at chunk ", below), std::string::npos) << out;
}

// A manifest that cannot be run still gives a script its document, naming the operation.
TEST_F(CliBatchTest, JsonOfARefusedManifestOrCommand) {
  sim::PtyServer& unit = AddUnit(1);
  WriteText(dir / "rooms.csv", "room,port\nA,pts/77\nB,/dev/pts/77\n");
  const ProgramResult twice = RunProgram({CliPath(), "--lang", "en", "batch", (dir / "rooms.csv").string(), "--json"});
  EXPECT_EQ(twice.status, 1);
  const QJsonObject doc = Json(twice.out);
  EXPECT_EQ(doc["operation"].toString(), "batch");
  EXPECT_FALSE(doc["ok"].toBool());
  EXPECT_EQ(doc["reason_kind"].toString(), "bad_manifest");
  EXPECT_EQ(doc["reason"].toString(), "line 3: port \"/dev/pts/77\" is given twice");
  EXPECT_EQ(doc["units"].toArray().size(), 0);

  const ProgramResult missing =
      RunProgram({CliPath(), "--lang", "en", "batch", (dir / "none.csv").string(), "--json"});
  // The JSON reason holds just the cause, while the message on the error stream also names the
  // path.
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(Json(missing.out)["reason_kind"].toString(), "file_not_found");
  EXPECT_EQ(Json(missing.out)["reason"].toString(), "no such file");
  EXPECT_NE(missing.err.find("cannot read " + (dir / "none.csv").string() + ": no such file\n"), std::string::npos)
      << missing.err;
  const ProgramResult folder = RunProgram({CliPath(), "--lang", "en", "batch", dir.string()});
  EXPECT_NE(folder.err.find("cannot read " + dir.string() + ": is a folder\n"), std::string::npos) << folder.err;

  // Erase without --yes is a usage error and exits with 2, whereas a refused manifest exits with
  // 1. Even so --json yields a document, with outcome "refused" and the kind "needs_yes".
  const ProgramResult erase = RunProgram({CliPath(), "--lang", "en", "--port", unit.SlavePath(), "erase", "--json"});
  EXPECT_EQ(erase.status, 2);
  const QJsonObject refused = Json(erase.out);
  EXPECT_EQ(refused["operation"].toString(), "erase");
  EXPECT_EQ(refused["outcome"].toString(), "refused");
  EXPECT_EQ(refused["reason_kind"].toString(), "needs_yes");
  EXPECT_EQ(unit.Snapshot().RequestCount(), 0u);
}

// One port under two spellings, a symbolic link among them, is refused as the same port twice.
TEST_F(CliBatchTest, TheSamePortUnderAnotherSpellingIsADuplicate) {
  sim::PtyServer& unit = AddUnit(1);
  const std::string path = unit.SlavePath();
  fs::create_symlink(path, dir / "ttyROOM");
  // Cuts the leading "/dev/", so that for example /dev/pts/5 becomes pts/5.
  const std::string shortName = path.substr(std::string("/dev/").size());
  // Each alias is paired with the full path. The message must quote the alias as written in the
  // second row, not the path it resolves to, so that it can be found in the manifest.
  for (const std::string& other : {shortName, (dir / "ttyROOM").string()}) {
    SCOPED_TRACE(other);
    WriteText(dir / "rooms.csv", "room,port,options\nA," + path + ",CheckBoxBuzzer=1\nB," + other + ",CheckBoxBuzzer=1\n");
    const ProgramResult run = RunProgram({CliPath(), "--lang", "zh", "batch", (dir / "rooms.csv").string()});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("第 3 行：串口“" + other + "”重复"), std::string::npos) << run.err;
  }
  // All three in one manifest: each spelling after the first is told, with its line.
  WriteText(dir / "rooms.csv", "room,port,options\nA," + path + ",CheckBoxBuzzer=1\nB," + shortName +
                                   ",CheckBoxBuzzer=1\nC," + (dir / "ttyROOM").string() + ",CheckBoxBuzzer=1\n");
  const ProgramResult all = RunProgram({CliPath(), "--lang", "en", "batch", (dir / "rooms.csv").string(), "--json"});
  EXPECT_EQ(all.status, 1);
  const QJsonArray problems = Json(all.out)["problems"].toArray();
  // Three spellings give two problems, as the first use of the port is no error. The size must
  // hold before the entries are indexed.
  ASSERT_EQ(problems.size(), 2) << all.out;
  EXPECT_EQ(problems[0].toObject()["line"].toInt(), 3);
  EXPECT_EQ(problems[1].toObject()["line"].toInt(), 4);
  EXPECT_EQ(problems[1].toObject()["reason_kind"].toString(), "bad_row");
  EXPECT_EQ(unit.Snapshot().RequestCount(), 0u);
}

// A room's name is shown as text: what would drive the terminal or reorder the line is escaped.
TEST_F(CliBatchTest, ControlAndDirectionCharactersInARoomAreEscapedInTheTable) {
  sim::PtyServer& unit = AddUnit(1);
  // The quotes around the cell keep the carriage return inside the room's name instead of letting
  // it end the row. The port does not exist, so the room fails and its name is printed as that of
  // a failed room.
  WriteText(dir / "rooms.csv", "room,port,options\n\"A\x1b[2J\u202Eevil\r\",pts/no-such\n");
  const ProgramResult run = RunProgram({CliPath(), "--lang", "en", "batch", (dir / "rooms.csv").string()});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.out.find("A\\x1B[2J\\u202Eevil\\x0D "), std::string::npos) << run.out;
  // The raw characters are searched for in the complete output, so the text below the table has to
  // be escaped as well.
  EXPECT_EQ(run.out.find('\x1b'), std::string::npos);
  EXPECT_EQ(run.out.find("\u202E"), std::string::npos);
  EXPECT_EQ(run.out.find('\r'), std::string::npos);
  (void)unit;
}

}  // namespace
}  // namespace ccu::test
