// Two copies of the tool on one folder, as on a shared install: two real programs (ccu-drive, the
// link and the operations without the window) read their own units and save into one Config.ini
// and one backups folder at the same time.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include "config/backup_store.h"
#include "config/config_ini.h"
#include "config/ini_file.h"
#include "config/platform/file_lock.h"
#include "sim/pty_server.h"
#include "support/memory_images.h"
#include "support/reliability_process.h"
#include "support/temp_dir.h"

namespace ccu::test {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using std::chrono::seconds;

class TwoProgramsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    drive = (BuildDir() / "ccu-drive").string();
    ASSERT_TRUE(fs::exists(drive)) << drive;
    config = (dir / "Config.ini").string();
    std::ofstream(config, std::ios::binary) << "[Opt]\r\nCaption=x\r\n";
  }
  void TearDown() override {
    for (auto& unit : units) unit->Stop();
  }
  std::string Unit(const sim::Memory& memory) {
    sim::SimUnit unit;
    unit.SetMemory(memory);
    sim::PtyServerOptions options;
    options.pacing = false;
    units.push_back(std::make_unique<sim::PtyServer>(std::move(unit), std::move(options)));
    units.back()->Start();
    return units.back()->SlavePath();
  }
  std::unique_ptr<ChildProcess> Drive(const std::string& port, std::vector<std::string> args) {
    std::vector<std::string> argv{drive, "--port", port, "--config", config, "--tick-ms", "1"};
    argv.insert(argv.end(), args.begin(), args.end());
    return std::make_unique<ChildProcess>(argv, std::vector<std::string>{"QT_QPA_PLATFORM=offscreen"});
  }
  static std::vector<std::string> Repeated(const std::string& command, int n) { return std::vector<std::string>(n, command); }

  TempDir folder{"ccu-two"};
  fs::path dir{folder.path()};
  std::string drive, config;
  std::vector<std::unique_ptr<sim::PtyServer>> units;
};

// Each backup is staged under a name of its own process: a backup never holds the other unit's
// image under this one's label, and none is lost.
TEST_F(TwoProgramsTest, EachBackupHoldsItsOwnUnitsImageUnderItsOwnLabel) {
  constexpr int kReads = 25;
  const std::map<std::string, sim::Memory> images{{"A", CleanPattern(70)}, {"B", CleanPattern(71)}};
  std::vector<std::unique_ptr<ChildProcess>> runs;
  for (const auto& [label, image] : images) {
    std::vector<std::string> args{"--label", label};
    const auto reads = Repeated("read", kReads);
    args.insert(args.end(), reads.begin(), reads.end());
    runs.push_back(Drive(Unit(image), args));
  }
  for (auto& run : runs) {
    const std::string output = run->Output(seconds(120));
    ASSERT_EQ(run->WaitAtMost(seconds(60)), 0) << output;
    EXPECT_EQ(output.find("box ccu-config"), std::string::npos) << output;
  }
  const auto backups = BackupStore(BackupDirFor(config)).List();
  std::map<std::string, int> count;
  for (const BackupEntry& entry : backups) {
    ASSERT_TRUE(images.count(entry.label)) << entry.path;
    ++count[entry.label];
    const auto values = ConfigIni(entry.path).ReadMcuData(64);
    int own = 0;
    for (int i = 0; i < 64; ++i) own += values[static_cast<std::size_t>(i)] == HexOf(images.at(entry.label), i);
    EXPECT_EQ(own, 64) << entry.path << " holds another image than its label's";
  }
  EXPECT_EQ(count["A"], kReads);
  EXPECT_EQ(count["B"], kReads);
  for (const auto& e : fs::directory_iterator(BackupDirFor(config))) {
    EXPECT_NE(e.path().filename().string().front(), '.') << "left behind: " << e.path();
  }
}

// The same as fast as the two can: many backups of both in each second.
TEST_F(TwoProgramsTest, BackupsWrittenInOneSecondByTwoProgramsAreEachTheirOwn) {
  constexpr int kBackups = 200;
  std::vector<std::unique_ptr<ChildProcess>> runs;
  for (const char* label : {"A", "B"}) runs.push_back(Drive(Unit(CleanPattern(76)), {"--label", label, "save-backups", std::to_string(kBackups)}));
  for (auto& run : runs) {
    const std::string output = run->Output(seconds(120));
    ASSERT_EQ(run->WaitAtMost(seconds(60)), 0) << output;
    EXPECT_EQ(output.find("box "), std::string::npos) << output;
  }
  std::map<std::string, int> count;
  for (const BackupEntry& entry : BackupStore(BackupDirFor(config)).List()) {
    ++count[entry.label];
    const auto values = ConfigIni(entry.path).ReadMcuData(64);
    EXPECT_EQ(values, std::vector<std::string>(64, std::string(256, entry.label.front()))) << entry.path;
  }
  EXPECT_EQ(count["A"], kBackups);
  EXPECT_EQ(count["B"], kBackups);
}

// One program saves code sets, the other images, each as fast as it can: every save reads the
// file, changes it and writes it back, and without the lock one program's write-back would carry
// away what the other had just saved. Each checks before its next save that its last one is there.
TEST_F(TwoProgramsTest, NoSaveOfOneProgramIsLostUnderTheOthersSaves) {
  constexpr int kSaves = 300;
  auto codes = Drive(Unit(CleanPattern(72)), {"save-codes", std::to_string(kSaves)});
  auto images = Drive(Unit(CleanPattern(72)), {"save-image", std::to_string(kSaves)});
  for (auto* run : {codes.get(), images.get()}) {
    const std::string output = run->Output(seconds(120));
    ASSERT_EQ(run->WaitAtMost(seconds(60)), 0) << output;
    EXPECT_EQ(output.find("lost"), std::string::npos) << output;
    EXPECT_EQ(output.find("box "), std::string::npos) << output;
  }
  EXPECT_EQ(ReadInfoFromIniFile(config).open, std::to_string(kSaves));
  EXPECT_EQ(ConfigIni(config).ReadMcuData(1).front().substr(0, 3), std::to_string(kSaves));
}

// The same in a shared install folder that takes no new files, Config.ini in it writable: no lock
// file can be made there and every save is in place, so the lock is held on Config.ini itself. No
// save is lost, and the file never holds a NUL byte. (As root the programs run as the user nobody,
// for whom the folder is read-only.)
TEST_F(TwoProgramsTest, InAFolderThatTakesNoNewFilesNoSaveIsLostAndNoNulIsLeft) {
  constexpr int kNobody = 65534;
  if (geteuid() == 0 && !fs::exists("/usr/bin/setpriv")) GTEST_SKIP() << "no setpriv to run as nobody";
  fs::permissions(dir, fs::perms(0755));
  const fs::path shared = dir / "shared";
  fs::create_directories(shared);
  const std::string program = (dir / "ccu-drive").string();
  fs::copy_file(drive, program);
  fs::permissions(program, fs::perms(0755));
  config = (shared / "Config.ini").string();
  std::ofstream(config, std::ios::binary) << "[Opt]\r\nCaption=x\r\n";
  fs::permissions(config, fs::perms(0666));
  fs::permissions(shared, fs::perms(0555));
  const auto asNobody = [&](const std::string& port, std::vector<std::string> args) {
    chmod(port.c_str(), 0666);
    std::vector<std::string> argv;
    if (geteuid() == 0) {
      argv = {"/usr/bin/setpriv", "--reuid=" + std::to_string(kNobody), "--regid=" + std::to_string(kNobody),
              "--clear-groups"};
    }
    argv.insert(argv.end(), {program, "--port", port, "--config", config, "--tick-ms", "1"});
    argv.insert(argv.end(), args.begin(), args.end());
    return std::make_unique<ChildProcess>(argv, std::vector<std::string>{"QT_QPA_PLATFORM=offscreen"});
  };
  constexpr int kSaves = 300;
  auto codes = asNobody(Unit(CleanPattern(76)), {"save-codes", std::to_string(kSaves)});
  auto images = asNobody(Unit(CleanPattern(76)), {"save-image", std::to_string(kSaves)});
  for (auto* run : {codes.get(), images.get()}) {
    const std::string output = run->Output(seconds(120));
    ASSERT_EQ(run->WaitAtMost(seconds(60)), 0) << output;
    EXPECT_EQ(output.find("lost"), std::string::npos) << output;
    EXPECT_EQ(output.find("box "), std::string::npos) << output;
  }
  fs::permissions(shared, fs::perms(0755));
  EXPECT_EQ(ReadInfoFromIniFile(config).open, std::to_string(kSaves));
  EXPECT_EQ(ConfigIni(config).ReadMcuData(1).front().substr(0, 3), std::to_string(kSaves));
  std::ifstream in(config, std::ios::binary);
  const std::string bytes(std::istreambuf_iterator<char>(in), {});
  EXPECT_EQ(bytes.find('\0'), std::string::npos) << std::count(bytes.begin(), bytes.end(), '\0') << " NUL bytes";
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(shared)) names.push_back(e.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"Config.ini"}) << "the saves were not in place";
}

// A program reading its unit again and again beside one saving code sets: the same, with the
// reads' own saves.
TEST_F(TwoProgramsTest, NoCodeSetIsLostUnderTheReadsOfAnother) {
  const sim::Memory image = CleanPattern(75);
  auto reader = Drive(Unit(image), Repeated("read", 20));
  auto saver = Drive(Unit(image), {"save-codes", "300"});
  for (auto* run : {saver.get(), reader.get()}) {
    const std::string output = run->Output(seconds(120));
    ASSERT_EQ(run->WaitAtMost(seconds(60)), 0) << output;
    EXPECT_EQ(output.find("lost"), std::string::npos) << output;
    EXPECT_EQ(output.find("box ccu-config"), std::string::npos) << output;
  }
  EXPECT_EQ(ReadInfoFromIniFile(config).open, "300");
  const auto values = ConfigIni(config).ReadMcuData(64);
  for (int i = 0; i < 64; ++i) ASSERT_EQ(values[static_cast<std::size_t>(i)], HexOf(image, i)) << i;
}

// A program that holds the lock longer than any save takes: the save waits a little, then is
// refused with a box that names the file and says why, and the file is as it was.
TEST_F(TwoProgramsTest, ALockHeldTooLongRefusesTheSaveWithTheReason) {
  const std::string before = "[Opt]\r\nCaption=x\r\n";
  platform::FileLock held;
  ASSERT_EQ(held.Acquire((dir / ".Config.ini.lock").string(), milliseconds(0)), platform::FileLock::Result::Held);
  auto saver = Drive(Unit(CleanPattern(73)), {"save-codes", "1"});
  const std::string output = saver->Output(seconds(60));
  ASSERT_EQ(saver->WaitAtMost(seconds(30)), 0) << output;
  EXPECT_NE(output.find("box ccu-config|Unable to write to " + config + ": another program holds it"), std::string::npos)
      << output;
  std::ifstream in(config, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), before);
}

// Held for a moment only, the lock is waited for and the save goes through.
TEST_F(TwoProgramsTest, ALockHeldBrieflyIsWaitedFor) {
  auto holder = std::make_unique<platform::FileLock>();
  ASSERT_EQ(holder->Acquire((dir / ".Config.ini.lock").string(), milliseconds(0)), platform::FileLock::Result::Held);
  auto saver = Drive(Unit(CleanPattern(74)), {"save-codes", "1"});
  std::this_thread::sleep_for(milliseconds(500));
  holder.reset();
  const std::string output = saver->Output(seconds(60));
  ASSERT_EQ(saver->WaitAtMost(seconds(30)), 0) << output;
  EXPECT_EQ(output.find("box "), std::string::npos) << output;
  EXPECT_EQ(ReadInfoFromIniFile(config).open, "1");
}

}  // namespace
}  // namespace ccu::test
