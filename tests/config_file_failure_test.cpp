// Why a file could not be read or written, as the config layer tells it: the system's codes mapped
// once, a folder named as a file, and a process out of file descriptors.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "config/config_ini.h"
#include "config/file_failure.h"
#include "config/ini_file.h"
#include "support/config_support.h"

namespace ccu::test {
namespace {

struct KindCase {
  long code;
  FileFailureKind kind;
};

TEST(FileFailureKinds, ErrnoValues) {
  const KindCase cases[] = {
      {0, FileFailureKind::None},
      {ENOENT, FileFailureKind::NotFound},
      {ENOTDIR, FileFailureKind::NotFound},
      {EACCES, FileFailureKind::PermissionDenied},
      {EPERM, FileFailureKind::PermissionDenied},
      {EROFS, FileFailureKind::PermissionDenied},
      {EISDIR, FileFailureKind::IsFolder},
      {EFBIG, FileFailureKind::TooLarge},
      {ENOSPC, FileFailureKind::NoSpace},
#ifdef EDQUOT
      {EDQUOT, FileFailureKind::NoSpace},
#endif
      // Out of descriptors is not a refused permission: closing programs helps, not a chmod.
      {EMFILE, FileFailureKind::TooManyOpenFiles},
      {ENFILE, FileFailureKind::TooManyOpenFiles},
      {EBUSY, FileFailureKind::Locked},
      {ENAMETOOLONG, FileFailureKind::BadName},
      {EIO, FileFailureKind::Other},
  };
  for (const KindCase& c : cases) EXPECT_EQ(FileFailureKindOfErrno(static_cast<int>(c.code)), c.kind) << c.code;
}

TEST(FileFailureKinds, Win32Codes) {
  const KindCase cases[] = {
      {0, FileFailureKind::None},
      {2, FileFailureKind::NotFound},            // ERROR_FILE_NOT_FOUND
      {3, FileFailureKind::NotFound},            // ERROR_PATH_NOT_FOUND
      {5, FileFailureKind::PermissionDenied},    // ERROR_ACCESS_DENIED
      {19, FileFailureKind::PermissionDenied},   // ERROR_WRITE_PROTECT
      {32, FileFailureKind::Locked},             // ERROR_SHARING_VIOLATION
      {33, FileFailureKind::Locked},             // ERROR_LOCK_VIOLATION
      {112, FileFailureKind::NoSpace},           // ERROR_DISK_FULL
      {39, FileFailureKind::NoSpace},            // ERROR_HANDLE_DISK_FULL
      {4, FileFailureKind::TooManyOpenFiles},    // ERROR_TOO_MANY_OPEN_FILES
      {123, FileFailureKind::BadName},           // ERROR_INVALID_NAME
      {267, FileFailureKind::IsFolder},          // ERROR_DIRECTORY
      {31, FileFailureKind::Other},              // ERROR_GEN_FAILURE
  };
  for (const KindCase& c : cases) {
    EXPECT_EQ(FileFailureKindOfWin32Error(static_cast<unsigned long>(c.code)), c.kind) << c.code;
  }
}

class FileFailureTest : public FolderTest {};

// A folder chosen where a code-set file or an image belongs says so; it is never taken for a
// missing file (which reads as the defaults without a word).
TEST_F(FileFailureTest, AFolderGivenAsAFileIsAFolder) {
  const std::string folder = Path("codes.ini");
  std::filesystem::create_directory(platform::PathFromUtf8(folder));
  FileFailure codes, image;
  EXPECT_EQ(ReadInfoFromIniFile(folder, &codes), (CodeSet{"0", "0", "0", "0", "9600", "无校验"}));
  ConfigIni(folder).ReadMcuData(64, &image);
  for (const FileFailure* f : {&codes, &image}) {
    EXPECT_EQ(f->kind, FileFailureKind::IsFolder);
    EXPECT_EQ(f->path, folder);
    EXPECT_EQ(f->access, FileAccess::Read);
  }
  // And a save over it is refused as one.
  const auto saved = ConfigIni(folder).SaveMcuData(std::vector<std::string>(64, std::string(256, '0')));
  ASSERT_TRUE(saved.has_value());
  EXPECT_EQ(saved->kind, FileFailureKind::IsFolder);
  EXPECT_EQ(saved->access, FileAccess::Write);
}

#ifndef _WIN32
// With every descriptor in use a read says so, not that permission was refused; in a child, whose
// limit the test may lower.
TEST_F(FileFailureTest, OutOfFileDescriptorsIsTooManyOpenFiles) {
  const std::string path = Path("Config.ini");
  WriteFileBytes(path, "[McuData]\r\n0=1\r\n");
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    rlimit few{8, 8};
    if (::setrlimit(RLIMIT_NOFILE, &few) != 0) ::_exit(10);
    while (::dup(0) >= 0) {
    }
    FileFailure failure;
    ConfigIni(path).ReadMcuData(1, &failure);
    ::_exit(failure.kind == FileFailureKind::TooManyOpenFiles && failure.systemCode == EMFILE ? 0 : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}
#else
CCU_SKIPPED_ON_WINDOWS_F(FileFailureTest, OutOfFileDescriptorsIsTooManyOpenFiles, "a descriptor limit (RLIMIT_NOFILE)")
#endif

}  // namespace
}  // namespace ccu::test
