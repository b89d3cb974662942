// The lock beside Config.ini that keeps two programs' saves apart: one holder at a time, a wait for
// a holder that lets go, and the refused save when it does not.
#include <chrono>
#include <future>
#include <string>
#include <thread>

#include "config/config_ini.h"
#include "config/ini_file.h"
#include "config/platform/file_in_place.h"
#include "config/platform/file_lock.h"
#include "support/config_support.h"

namespace ccu::test {
namespace {

using platform::FileLock;
using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

class FileLockTest : public FolderTest {
 protected:
  std::string LockPath() const { return Path(".Config.ini.lock"); }
};

// Two holders in one process are two opens of the file, as two programs' are.
TEST_F(FileLockTest, OneHolderAtATime) {
  FileLock first, second;
  ASSERT_EQ(first.Acquire(LockPath(), milliseconds(0)), FileLock::Result::Held);
  const auto started = Clock::now();
  EXPECT_EQ(second.Acquire(LockPath(), milliseconds(200)), FileLock::Result::Busy);
  EXPECT_GE(Clock::now() - started, milliseconds(200));
  first.Release();
  EXPECT_EQ(second.Acquire(LockPath(), milliseconds(0)), FileLock::Result::Held);
}

TEST_F(FileLockTest, AHolderThatLetsGoIsWaitedFor) {
  auto first = std::make_unique<FileLock>();
  ASSERT_EQ(first->Acquire(LockPath(), milliseconds(0)), FileLock::Result::Held);
  auto releaser = std::async(std::launch::async, [&] {
    std::this_thread::sleep_for(milliseconds(150));
    first.reset();
  });
  FileLock second;
  EXPECT_EQ(second.Acquire(LockPath(), milliseconds(5000)), FileLock::Result::Held);
  releaser.get();
}

TEST_F(FileLockTest, NoLockWhereNoFileCanBeMade) {
  FileLock lock;
  EXPECT_EQ(lock.Acquire(Path("no-such-folder/.Config.ini.lock"), milliseconds(0)), FileLock::Result::Unavailable);
}

// A save while another program holds the lock: refused after the wait with the file named, and
// the file as it was; the next save, the lock free, goes through.
TEST_F(FileLockTest, ASaveWhileAnotherHoldsTheLockIsRefusedNamingTheFile) {
  const std::string config = Path("Config.ini");
  WriteFileBytes(config, "[Opt]\r\nCaption=x\r\n");
  const CodeSet codes{"01", "02", "03", "04", "9600", "无校验"};
  {
    FileLock other;
    ASSERT_EQ(other.Acquire(LockPath(), milliseconds(0)), FileLock::Result::Held);
    EXPECT_EQ(ConfigIni::Shared(config).SaveCodeSet(codes),
              MakeFileFailure(FileFailureKind::Locked, config, FileAccess::Write));
    EXPECT_EQ(ReadFileBytes(config), "[Opt]\r\nCaption=x\r\n");
  }
  EXPECT_EQ(ConfigIni::Shared(config).SaveCodeSet(codes), std::nullopt);
  EXPECT_EQ(ReadInfoFromIniFile(config), codes);
}

// A file of the user's (ccu-cli's FILE) or a scratch one is saved without a lock and gets no lock
// file beside it.
TEST_F(FileLockTest, APlainFileIsSavedWithoutALock) {
  const std::string file = Path("A101.ini");
  FileLock other;
  ASSERT_EQ(other.Acquire(Path(".A101.ini.lock"), milliseconds(0)), FileLock::Result::Held);
  EXPECT_EQ(ConfigIni(file).SaveMcuData(std::vector<std::string>(64, std::string(256, 'A'))), std::nullopt);
  other.Release();
  std::filesystem::remove(Path(".A101.ini.lock"));
  EXPECT_EQ(ConfigIni(file).SaveMcuData(std::vector<std::string>(64, std::string(256, 'B'))), std::nullopt);
  EXPECT_EQ(Entries(Dir()), std::vector<std::string>{"A101.ini"});
}

// On the settings file itself, where no lock file can be made: one holder at a time, the file's
// content read and written meanwhile, and nothing made where there is no file.
TEST_F(FileLockTest, OnTheFileItselfOneHolderAtATimeAndTheFileStaysUsable) {
  const std::string config = Path("Config.ini");
  FileLock none;
  EXPECT_EQ(none.AcquireOnFile(config, milliseconds(0)), FileLock::Result::Unavailable);
  EXPECT_EQ(none.AcquireOnFile(Dir(), milliseconds(0)), FileLock::Result::Unavailable);
  EXPECT_TRUE(Entries(Dir()).empty()) << "the lock made a file";

  IniFile(config).WriteString("Opt", "Caption", "x");
  FileLock first, second;
  ASSERT_EQ(first.AcquireOnFile(config, milliseconds(0)), FileLock::Result::Held);
  EXPECT_EQ(second.AcquireOnFile(config, milliseconds(100)), FileLock::Result::Busy);
  // Under the lock, as an in-place save is (the only kind this lock is held for).
  ASSERT_TRUE(platform::RewriteInPlace(config, "[Opt]\r\nCaption=y\r\n", "\n"));
  EXPECT_EQ(IniFile(config).ReadString("Opt", "Caption", "?"), "y");
  first.Release();
  EXPECT_EQ(second.AcquireOnFile(config, milliseconds(0)), FileLock::Result::Held);
}

}  // namespace
}  // namespace ccu::test
