// Saves that cannot be done: Config.ini in a read-only folder, or on a full disk; and the shared
// install folder where they can, because Config.ini itself is writable. The save of a
// memory read and of a code transfer is refused with "Unable to write to <path>", the program goes
// on (the transfer still runs), and the old file stays byte for byte as it was, with no temporary
// file left beside it.
//
// These tests run as root here, and root writes into a chmod-ed read-only folder all the same. So a
// read-only folder is made two honest ways: the program runs as the unprivileged user nobody
// (setpriv), and, where mounting is allowed, the folder is a read-only bind mount in a private
// mount namespace (unshare), which stops root too. A full disk is a small tmpfs in a private mount
// namespace; where mounting is not allowed, a file-size limit (RLIMIT_FSIZE, SIGXFSZ ignored) makes
// the write fail instead. ccu-drive shows the box texts; the real ccu-config is run too, for the
// file and its own way of ending. ccu-config itself, in a folder it cannot write, moves Config.ini
// and the backups to the user's folder instead.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>

#include "config/ini_file.h"
#include "support/temp_dir.h"
#include "support/file_bytes.h"
#include "support/sim_link_fixture.h"
#include "support/reliability_process.h"
#include "sim/pty_server.h"

namespace ccu::test {
namespace {

namespace fs = std::filesystem;

const std::string kGbkCaption = "\xD6\xD0\xBF\xD8";  // 中控
const std::string kCodes = "A5 01|B6||0D|19200|偶校验";
constexpr int kNobody = 65534;

std::string OldFile(bool withCaption) {
  std::string s = withCaption ? "[Opt]\r\nCaption=" + kGbkCaption + "\r\n" : "[COM]\r\nCOM=COM3\r\n";
  s += "[Option]\r\nOpen=06 14 00\r\nClose=0\r\n[McuData]\r\n";
  const sim::Memory old = CleanPattern(60);
  for (int i = 0; i < 64; ++i) s += std::to_string(i) + "=" + HexOf(old, i) + "\r\n";
  return s;
}

int RunQuietly(const std::vector<std::string>& argv) {
  ChildProcess child(argv, {}, true);
  child.Output();
  return child.Wait();
}

// Whether this ccu-config can close its boxes by itself; without it a box nobody closes (the start-up
// error) would hold the program for ever.
bool ToolClosesBoxes() {
  static const bool closes = [] {
    ChildProcess help({(BuildDir() / "ccu-config").string(), "--help"}, {"QT_QPA_PLATFORM=offscreen"}, true);
    return help.Output(std::chrono::seconds(20)).find("--close-boxes-after-ms") != std::string::npos;
  }();
  return closes;
}

bool MountingAllowed() {
  static const bool allowed = RunQuietly({"/usr/bin/unshare", "-m", "--propagation", "private", "/bin/true"}) == 0;
  return allowed;
}

enum class ReadOnly { AsNobody, BindMount };
enum class Full { Tmpfs, FileSizeLimit };
void PrintTo(ReadOnly r, std::ostream* os) { *os << (r == ReadOnly::AsNobody ? "as nobody" : "read-only bind mount"); }
void PrintTo(Full f, std::ostream* os) { *os << (f == Full::Tmpfs ? "small tmpfs" : "file-size limit"); }

class DiskTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = root / "tool";
    fs::create_directories(folder);
    for (const fs::path& p : {root, folder}) fs::permissions(p, fs::perms(0755));
    config = (folder / "Config.ini").string();
    // Copies the unprivileged user can run.
    for (const char* program : {"ccu-drive", "ccu-config"}) {
      ASSERT_TRUE(fs::exists(BuildDir() / program)) << program;
      fs::copy_file(BuildDir() / program, root / program);
      fs::permissions(root / program, fs::perms(0755));
    }
    StartUnit();
  }
  void TearDown() override {
    server->Stop();
    std::error_code ec;
    fs::permissions(folder, fs::perms(0755), ec);
  }

  // A simulated unit on a pty everyone may open.
  void StartUnit() {
    sim::PtyServerOptions options;
    options.pacing = false;
    server = std::make_unique<sim::PtyServer>(sim::SimUnit{}, std::move(options));
    server->Start();
    port = server->SlavePath();
    chmod(port.c_str(), 0666);
    // A lock left on this pty number by a killed run of another test would keep nobody out.
    RemoveStaleSerialLock(port);
  }

  void WriteOld(const std::string& bytes, const fs::path& where) {
    std::ofstream(where, std::ios::binary | std::ios::trunc) << bytes;
    fs::permissions(where, fs::perms(0644));
  }

  std::vector<std::string> Drive(const std::string& configPath) const {
    return {(root / "ccu-drive").string(), "--port", port, "--config", configPath, "read", "transfer", kCodes};
  }
  std::vector<std::string> Tool() const {
    std::vector<std::string> argv{(folder / "ccu-config").string(), "--lang", "zh", "--port", port, "--click", "Button2",
                                  "--click", "Button6", "--exit-after-ms", "2500"};
    if (ToolClosesBoxes()) argv.insert(argv.end(), {"--close-boxes-after-ms", "200"});
    return argv;
  }
  // The real program's exit status; it must end on its own well within the limit.
  static int ToolStatus(ChildProcess& tool, const std::string& output) {
    const auto status = tool.WaitAtMost(std::chrono::seconds(30));
    EXPECT_TRUE(status.has_value()) << "ccu-config did not end\n" << output;
    return status.value_or(-1);
  }

  // The command run with `folder` read-only to it.
  std::vector<std::string> ReadOnlyFolder(ReadOnly how, std::vector<std::string> command) {
    if (how == ReadOnly::BindMount) {
      std::vector<std::string> argv{"/usr/bin/unshare", "-m", "--propagation", "private", "/bin/sh", "-c",
                                    "mount --bind \"$1\" \"$1\" && mount -o remount,bind,ro \"$1\" && shift && exec \"$@\"",
                                    "sh", folder.string()};
      argv.insert(argv.end(), command.begin(), command.end());
      return argv;
    }
    fs::permissions(folder, fs::perms(0555));
    if (geteuid() != 0) return command;
    std::vector<std::string> argv{"/usr/bin/setpriv", "--reuid=" + std::to_string(kNobody),
                                  "--regid=" + std::to_string(kNobody), "--clear-groups"};
    argv.insert(argv.end(), command.begin(), command.end());
    return argv;
  }

  void ExpectOnlyTheOldFile(const std::string& old) {
    EXPECT_EQ(ReadFileBytes(config), old);
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    // No temporary file; the lock file of the saves, where the folder took it, stays.
    std::erase(names, ".Config.ini.lock");
    EXPECT_EQ(names, (std::vector<std::string>{"Config.ini", "ccu-config"}));
  }

  static void ExpectRefusedSaves(const std::string& output, const std::string& path) {
    const std::string refused = "box ccu-config|Unable to write to " + path + "\n";
    EXPECT_NE(output.find("progress 100\n" + refused + "end read\n"), std::string::npos) << output;
    EXPECT_NE(output.find("start transfer\n" + refused + "box 投影机设置|下载完毕\nend transfer"), std::string::npos)
        << output;
    EXPECT_EQ(output.find("读取成功"), std::string::npos) << output;
  }

  TempDir rootFolder{"ccu-disk"};
  fs::path root{rootFolder.path()}, folder;
  std::string config, port;
  std::unique_ptr<sim::PtyServer> server;
};

class ReadOnlyFolderTest : public DiskTest, public ::testing::WithParamInterface<ReadOnly> {
 protected:
  void SetUp() override {
    if (GetParam() == ReadOnly::BindMount && !MountingAllowed()) GTEST_SKIP() << "mounting is not allowed here";
    DiskTest::SetUp();
    fs::copy_file(root / "ccu-config", folder / "ccu-config");
  }
};

TEST_P(ReadOnlyFolderTest, SavesAreRefusedWithTheErrorAndTheFileStays) {
  const std::string old = OldFile(true);
  WriteOld(old, config);
  ChildProcess drive(ReadOnlyFolder(GetParam(), Drive(config)));
  const std::string output = drive.Output();
  EXPECT_EQ(drive.WaitAtMost(std::chrono::seconds(30)), 0) << output;
  ExpectRefusedSaves(output, config);
  ExpectOnlyTheOldFile(old);
}

// The real program in a folder it cannot write (a system-wide install) keeps Config.ini and the
// backups in the user's own folder instead, starting from the installed file's settings; the
// installed file is as it was.
TEST_P(ReadOnlyFolderTest, TheProgramKeepsItsFilesInTheUsersFolder) {
  const std::string old = OldFile(true);
  WriteOld(old, config);
  const fs::path home = root / "home-config";
  fs::create_directories(home);
  fs::permissions(home, fs::perms(0777));
  ChildProcess tool(ReadOnlyFolder(GetParam(), Tool()),
                    {"QT_QPA_PLATFORM=offscreen", "XDG_CONFIG_HOME=" + home.string()}, true);
  const std::string output = tool.Output(std::chrono::seconds(30));
  EXPECT_EQ(ToolStatus(tool, output), 0) << output;
  EXPECT_EQ(output.find("Unable to write"), std::string::npos) << output;
  ExpectOnlyTheOldFile(old);
  EXPECT_GE(server->Snapshot().RequestCount(), 64u) << "the read did not run";
  const fs::path own = home / "ccu-config" / "Config.ini";
  ASSERT_TRUE(fs::exists(own)) << output;
  const IniFile ini(own.string());
  EXPECT_EQ(ini.ReadString("Opt", "Caption", "<none>"), "中控");
  EXPECT_EQ(ini.ReadString("Option", "Open", "<none>"), "06 14 00");
  EXPECT_NE(ini.ReadString("McuData", "0", "<none>"), HexOf(CleanPattern(60), 0)) << "the read saved nothing";
  EXPECT_FALSE(fs::is_empty(home / "ccu-config" / "backups")) << "no backup of the read";
}

// Where the user's folder cannot be written either, the start-up write of the caption is refused
// and the program ends with the error naming that file (on stderr only, in a scripted run).
TEST_P(ReadOnlyFolderTest, ARefusedStartUpWriteEndsTheProgramWithTheError) {
  const std::string old = OldFile(false);
  WriteOld(old, config);
  const fs::path home = folder / "config-home";  // inside the read-only folder: never made
  ChildProcess tool(ReadOnlyFolder(GetParam(), Tool()),
                    {"QT_QPA_PLATFORM=offscreen", "XDG_CONFIG_HOME=" + home.string()}, true);
  const std::string output = tool.Output(std::chrono::seconds(30));
  EXPECT_EQ(ToolStatus(tool, output), 1) << output;
  EXPECT_NE(output.find("Unable to write to " + (home / "ccu-config" / "Config.ini").string()), std::string::npos)
      << output;
  ExpectOnlyTheOldFile(old);
}

INSTANTIATE_TEST_SUITE_P(Ways, ReadOnlyFolderTest, ::testing::Values(ReadOnly::AsNobody, ReadOnly::BindMount),
                         [](const auto& p) { return std::string(p.param == ReadOnly::AsNobody ? "AsNobody" : "BindMount"); });

// A shared install folder: it takes no new files, but Config.ini in it is writable to the user. The
// first start writes its caption, the read saves the memory, and the program runs; the file is
// rewritten in place and nothing else appears in the folder.
class SharedFolderTest : public DiskTest {
 protected:
  void SetUp() override {
    DiskTest::SetUp();
    fs::copy_file(root / "ccu-config", folder / "ccu-config");
  }
};

TEST_F(SharedFolderTest, TheProgramStartsAndSavesIntoTheWritableFile) {
  WriteOld(OldFile(false), config);
  fs::permissions(config, fs::perms(0666));
  // The user's own data folder, where the read's backup goes since the install folder takes none.
  const fs::path own = root / "own-data";
  fs::create_directories(own);
  ASSERT_EQ(chown(own.c_str(), kNobody, kNobody), 0);
  ChildProcess tool(ReadOnlyFolder(ReadOnly::AsNobody, Tool()),
                    {"QT_QPA_PLATFORM=offscreen", "XDG_DATA_HOME=" + own.string()}, true);
  const std::string output = tool.Output(std::chrono::seconds(30));
  EXPECT_EQ(ToolStatus(tool, output), 0) << output;
  // The read ends as every read does; no box says anything was refused.
  EXPECT_NE(output.find("box MCU 数据|读取成功\n"), std::string::npos) << output;
  EXPECT_EQ(output.find("Unable to write"), std::string::npos) << output;
  const IniFile ini(config);
  EXPECT_EQ(ini.ReadString("Opt", "Caption", "<none>"), "中控");
  EXPECT_EQ(ini.ReadString("COM", "COM", "<none>"), "COM3");
  EXPECT_NE(ini.ReadString("McuData", "0", "<none>"), HexOf(CleanPattern(60), 0)) << "the read saved nothing";
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Config.ini", "ccu-config"}));
  std::vector<fs::path> backups;
  for (const auto& e : fs::recursive_directory_iterator(own)) {
    if (e.is_regular_file()) backups.push_back(e.path());
  }
  ASSERT_EQ(backups.size(), 1u) << output;
  EXPECT_EQ(backups[0].parent_path().filename(), "backups");
  EXPECT_EQ(IniFile(backups[0].string()).ReadString("McuData", "0", "<none>"), ini.ReadString("McuData", "0", "-"));
  EXPECT_GE(server->Snapshot().RequestCount(), 64u) << "the read did not run";
}

// The in-place save killed at each of its steps: after the new content is written, after it is
// flushed, and after the cut. strace stops the real program (run as nobody) with SIGKILL as it
// enters the system call on Config.ini, so the kill lands at that step every time. Whatever the
// step, the file reads as the new one: the new content, then blank lines at most, and nothing of
// the old file's tail (which the save made shorter).
struct InPlaceKill {
  const char* name;
  const char* inject;  // strace's -e inject= argument
};
void PrintTo(const InPlaceKill& k, std::ostream* os) { *os << k.name; }

bool StraceCanKill() {
  static const bool can = RunQuietly({"/usr/bin/strace", "-qq", "-o", "/dev/null", "-e", "inject=getpid:retval=1",
                                      "/bin/true"}) == 0;
  return can;
}

class InPlaceKillTest : public SharedFolderTest, public ::testing::WithParamInterface<InPlaceKill> {
 protected:
  void SetUp() override {
    if (!fs::exists("/usr/bin/strace") || !StraceCanKill()) GTEST_SKIP() << "strace cannot trace here";
    SharedFolderTest::SetUp();
  }
  // Every McuData value two digits too long: the read's save makes the file shorter.
  static std::string LongerOldFile() {
    std::string s = "[Opt]\r\nCaption=" + kGbkCaption + "\r\n[COM]\r\nCOM=COM3\r\n[McuData]\r\n";
    const sim::Memory old = CleanPattern(61);
    for (int i = 0; i < 64; ++i) s += std::to_string(i) + "=" + HexOf(old, i) + "00\r\n";
    s += "[SelPrjType]\r\nSeries=1\r\nModel=2\r\n";
    return s;
  }
  std::string RunTool(const std::vector<std::string>& prefix) {
    const std::string old = LongerOldFile();
    WriteOld(old, config);
    fs::permissions(config, fs::perms(0666));
    std::vector<std::string> argv = prefix;
    const auto tool = ReadOnlyFolder(ReadOnly::AsNobody, Tool());
    argv.insert(argv.end(), tool.begin(), tool.end());
    ChildProcess run(argv, {"QT_QPA_PLATFORM=offscreen"}, true);
    const std::string output = run.Output(std::chrono::seconds(30));
    run.WaitAtMost(std::chrono::seconds(30));
    fs::permissions(folder, fs::perms(0755));
    return ReadFileBytes(config);
  }
};

TEST_P(InPlaceKillTest, TheFileReadsAsTheNewOneWithNoOldTail) {
  const std::string old = LongerOldFile();
  const std::string finished = RunTool({});
  ASSERT_LT(finished.size(), old.size()) << "the save did not run, or did not make the file shorter";

  const std::string killed = RunTool({"/usr/bin/strace", "-qq", "-f", "-o", "/dev/null", "-P", config, "-e",
                                      "trace=fsync,fdatasync,ftruncate", "-e", GetParam().inject});
  ASSERT_NE(killed, old) << "killed before the save began";
  ASSERT_GE(killed.size(), finished.size());
  EXPECT_EQ(killed.substr(0, finished.size()), finished);
  EXPECT_EQ(killed.find_first_not_of('\n', finished.size()), std::string::npos) << "more than blank lines after it";
  const IniFile was(config);
  for (int i = 0; i < 64; ++i) {
    const std::string key = std::to_string(i);
    ASSERT_EQ(was.ReadString("McuData", key, "?").size(), 256u) << key;
  }
  EXPECT_EQ(was.ReadString("SelPrjType", "Model", "?"), "2");
}

INSTANTIATE_TEST_SUITE_P(
    Steps, InPlaceKillTest,
    ::testing::Values(InPlaceKill{"AfterTheWrite", "inject=fsync,fdatasync:signal=KILL:when=1"},
                      InPlaceKill{"AfterTheFlush", "inject=ftruncate:signal=KILL:when=1"},
                      InPlaceKill{"AfterTheCut", "inject=fsync,fdatasync:signal=KILL:when=2"}),
    [](const auto& p) { return std::string(p.param.name); });

// The in-place save killed at each of its steps in turn, in a file that grows and in one that
// shrinks, with sections before and after the one saved: ccu-drive (as nobody) saves three images
// one after the other, and strace kills it as it enters the Nth write, flush or cut of Config.ini,
// for N from 1 to past the last. Whatever the step, the file reads as the old settings or as the
// settings of one whole save: the old image or one of the new ones, every other section as it was,
// and not one NUL byte.
class InPlaceKillPointsTest : public SharedFolderTest, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    if (!fs::exists("/usr/bin/strace") || !StraceCanKill()) GTEST_SKIP() << "strace cannot trace here";
    SharedFolderTest::SetUp();
  }
  // The old image's values two digits shorter (the save makes the file grow) or longer (shrink).
  static std::string OldFile(bool grows) {
    std::string s = "[Opt]\r\nCaption=" + kGbkCaption + "\r\n[COM]\r\nCOM=COM3\r\n[McuData]\r\n";
    const sim::Memory old = CleanPattern(62);
    for (int i = 0; i < 64; ++i) {
      const std::string hex = HexOf(old, i);
      s += std::to_string(i) + "=" + (grows ? hex.substr(0, 254) : hex + "00") + "\r\n";
    }
    s += "[SelPrjType]\r\nSeries=1\r\nModel=2\r\n";
    return s;
  }
};

TEST_P(InPlaceKillPointsTest, EveryStepLeavesTheOldOrAWholeNewSave) {
  const bool grows = GetParam();
  const std::string old = OldFile(grows);
  std::vector<std::string> keys;
  for (int i = 0; i < 64; ++i) keys.push_back(std::to_string(i));
  WriteOld(old, config);
  const std::vector<std::string> oldImage = IniFile(config).ReadStrings("McuData", keys, "?");
  int kills = 0;
  // strace counts each call on its own: the Nth write, the Nth flush, the Nth cut.
  for (const std::string call : {"write", "pwrite64", "fallocate", "fsync", "ftruncate"}) {
  bool finished = false;
  for (int step = 1; step <= 12 && !finished; ++step) {
    SCOPED_TRACE("killed as it enters " + call + " number " + std::to_string(step));
    WriteOld(old, config);
    fs::permissions(config, fs::perms(0666));
    // A unit of its own for each run: the line a killed run leaves is not the point here.
    server->Stop();
    StartUnit();
    std::vector<std::string> argv{"/usr/bin/strace", "-qq", "-f", "-o", "/dev/null", "-P", config,
                                  "-e", "trace=" + call, "-e",
                                  "inject=" + call + ":signal=KILL:when=" + std::to_string(step)};
    const auto drive = ReadOnlyFolder(ReadOnly::AsNobody, {(root / "ccu-drive").string(), "--port", port, "--config",
                                                           config, "save-image", "3"});
    argv.insert(argv.end(), drive.begin(), drive.end());
    ChildProcess run(argv, {"QT_QPA_PLATFORM=offscreen"}, true);
    const std::string output = run.Output(std::chrono::seconds(30));
    run.WaitAtMost(std::chrono::seconds(30));
    fs::permissions(folder, fs::perms(0755));
    finished = output.find("end save-image") != std::string::npos;  // past the last step
    if (!finished) ++kills;

    const std::string bytes = ReadFileBytes(config);
    EXPECT_EQ(bytes.find('\0'), std::string::npos) << "a NUL byte";
    const IniFile ini(config);
    EXPECT_EQ(ini.ReadString("COM", "COM", "?"), "COM3");
    EXPECT_EQ(ini.ReadString("Opt", "Caption", "?"), "中控");
    EXPECT_EQ(ini.ReadString("SelPrjType", "Series", "?"), "1");
    EXPECT_EQ(ini.ReadString("SelPrjType", "Model", "?"), "2");
    const std::vector<std::string> image = ini.ReadStrings("McuData", keys, "?");
    if (image == oldImage) continue;
    // One of the saves: chunk 0 begins with the save's number, everything else is zeros.
    bool whole = true;
    for (std::size_t i = 0; i < image.size(); ++i) {
      const std::string& v = image[i];
      const std::size_t digits = i == 0 ? v.find_first_not_of("123") : 0;
      whole = whole && v.size() == 256 && (i > 0 || digits == 1) &&
              v.find_first_not_of('0', digits) == std::string::npos;
    }
    EXPECT_TRUE(whole) << "neither the old image nor a whole new one; chunk 0: " << image[0].substr(0, 16) << "\n"
                       << output;
  }
  EXPECT_TRUE(finished) << call << ": the saves have more steps than the test kills at";
  }
  std::printf("[ killed   ] at %d steps\n", kills);
  EXPECT_GE(kills, 8);
}

INSTANTIATE_TEST_SUITE_P(Files, InPlaceKillPointsTest, ::testing::Bool(),
                         [](const auto& p) { return std::string(p.param ? "Growing" : "Shrinking"); });

class FullDiskTest : public DiskTest, public ::testing::WithParamInterface<Full> {
 protected:
  void SetUp() override {
    if (GetParam() == Full::Tmpfs && !MountingAllowed()) GTEST_SKIP() << "mounting is not allowed here";
    DiskTest::SetUp();
  }

  // The command run with `folder` on a disk that holds the old file and little more. The file is
  // copied out afterwards for the test to see (the mount is gone with the namespace).
  std::vector<std::string> OnAFullDisk(const std::string& old, std::vector<std::string> command) {
    if (GetParam() == Full::Tmpfs) {
      // Room for the program beside it, the old file and one page more: less than a rewrite needs.
      const auto pagesOf = [](std::uintmax_t bytes) { return (bytes + 4095) / 4096; };
      const std::uintmax_t pages = pagesOf(fs::file_size(root / "ccu-config")) + pagesOf(old.size()) + 1;
      WriteOld(old, root / "old.ini");
      const std::string script =
          "mount -t tmpfs -o size=" + std::to_string(pages * 4) + "k tmpfs \"$1\" || exit 99; " +
          "cp \"$2\" \"$1/Config.ini\"; cp \"$3\" \"$1/ccu-config\"; shift 3; \"$@\"; rc=$?; "
          "cp \"" + config + "\" \"" + (root / "after.ini").string() + "\"; "
          "ls -A \"" + folder.string() + "\" > \"" + (root / "listing").string() + "\"; exit $rc";
      std::vector<std::string> argv{"/usr/bin/unshare", "-m", "--propagation", "private", "/bin/sh", "-c", script, "sh",
                                    folder.string(), (root / "old.ini").string(), (root / "ccu-config").string()};
      argv.insert(argv.end(), command.begin(), command.end());
      return argv;
    }
    WriteOld(old, config);
    fs::copy_file(root / "ccu-config", folder / "ccu-config");
    // ulimit -f counts 512-byte blocks in this shell; a rewrite of the file cannot fit.
    const std::string script = "trap '' XFSZ; ulimit -f " + std::to_string(old.size() / 512 - 1) + " && exec \"$@\"";
    std::vector<std::string> argv{"/bin/sh", "-c", script, "sh"};
    argv.insert(argv.end(), command.begin(), command.end());
    return argv;
  }
  void ExpectOldFileAfter(const std::string& old) {
    if (GetParam() == Full::FileSizeLimit) {
      ExpectOnlyTheOldFile(old);
      return;
    }
    EXPECT_EQ(ReadFileBytes((root / "after.ini").string()), old);
    // The saves' lock file stays (removing it would let two programs lock two files of one name).
    EXPECT_EQ(ReadFileBytes((root / "listing").string()), ".Config.ini.lock\nConfig.ini\nccu-config\n");
  }
};

TEST_P(FullDiskTest, SavesAreRefusedWithTheErrorAndTheFileStays) {
  const std::string old = OldFile(true);
  ASSERT_GT(old.size(), 12000u) << "the file must not fit twice";
  ChildProcess drive(OnAFullDisk(old, Drive(config)));
  const std::string output = drive.Output();
  EXPECT_EQ(drive.WaitAtMost(std::chrono::seconds(30)), 0) << output;
  ExpectRefusedSaves(output, config);
  ExpectOldFileAfter(old);
}

TEST_P(FullDiskTest, TheProgramGoesOnAfterARefusedSave) {
  const std::string old = OldFile(true);
  ChildProcess tool(OnAFullDisk(old, Tool()), {"QT_QPA_PLATFORM=offscreen"}, true);
  const std::string output = tool.Output(std::chrono::seconds(30));
  EXPECT_EQ(ToolStatus(tool, output), 0) << output;
  ExpectOldFileAfter(old);
  EXPECT_GE(server->Snapshot().RequestCount(), 64u) << "the read did not run";
}

// Only the backup folder is full: the read's own save goes through, the one box says no backup was
// kept and why, and nothing half-written is left in the folder.
TEST_F(DiskTest, ABackupOnAFullDiskIsRefusedAndMcuDataHoldsTheRead) {
  if (!MountingAllowed()) GTEST_SKIP() << "mounting is not allowed here";
  const sim::Memory memory = CleanPattern(61);
  server->Modify([&](sim::SimUnit& u) { u.SetMemory(memory); });
  const fs::path backups = folder / "backups";
  fs::create_directories(backups);
  // Two pages: less than one backup of the 64 chunks (about 17 KB).
  const std::string script = "mount -t tmpfs -o size=8k tmpfs \"$1\" || exit 99; shift; \"$@\"; rc=$?; ls -A \"" +
                             backups.string() + "\" > \"" + (root / "listing").string() + "\"; exit $rc";
  std::vector<std::string> argv{"/usr/bin/unshare", "-m", "--propagation", "private", "/bin/sh", "-c", script, "sh",
                                backups.string(), (root / "ccu-drive").string(), "--port", port, "--config", config,
                                "read"};
  ChildProcess drive(argv);
  const std::string output = drive.Output();
  EXPECT_EQ(drive.WaitAtMost(std::chrono::seconds(30)), 0) << output;
  EXPECT_NE(output.find("box MCU 数据|读取成功：映像已存入 Config.ini，但未能保存备份（Unable to write to " +
                        backups.string() + "/"),
            std::string::npos)
      << output;
  EXPECT_EQ(ReadFileBytes((root / "listing").string()), "");
  for (int i = 0; i < 64; ++i) {
    EXPECT_EQ(IniFile(config).ReadString("McuData", std::to_string(i), "-"), HexOf(memory, i)) << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Ways, FullDiskTest, ::testing::Values(Full::Tmpfs, Full::FileSizeLimit),
                         [](const auto& p) { return std::string(p.param == Full::Tmpfs ? "Tmpfs" : "FileSizeLimit"); });

}  // namespace
}  // namespace ccu::test
