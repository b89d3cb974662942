/*
 * Turns the error numbers of errno, GetLastError and std::error_code into a FileFailure. Two
 * switch tables sort the numbers into kinds, and a number neither success nor listed becomes
 * Other. FileFailureOf and LastSystemFileFailure build the record through MakeFileFailure, then
 * add the raw code and the system's words. Both turn None into Other, so Failed() holds for what
 * they return.
 */
#include "config/file_failure.h"

#include <cerrno>
#include <utility>

#include "config/platform/system_error.h"

namespace ccu {

FileFailureKind FileFailureKindOfErrno(int code) {
  switch (code) {
    case 0: return FileFailureKind::None;
    case ENOENT:
    case ENOTDIR: return FileFailureKind::NotFound;
    case EACCES:
    case EPERM:
    case EROFS: return FileFailureKind::PermissionDenied;
    case EISDIR: return FileFailureKind::IsFolder;
    case EFBIG: return FileFailureKind::TooLarge;
    case ENOSPC:
#ifdef EDQUOT
    // Not every platform defines EDQUOT, hence the guard; without it ENOSPC alone leads to the
    // return below.
    case EDQUOT:
#endif
      return FileFailureKind::NoSpace;
    case EMFILE:
    case ENFILE: return FileFailureKind::TooManyOpenFiles;
#ifdef ETXTBSY
    case ETXTBSY:
#endif
    case EBUSY: return FileFailureKind::Locked;
    case ENAMETOOLONG:
    case EINVAL: return FileFailureKind::BadName;
    default: return FileFailureKind::Other;
  }
}

FileFailureKind FileFailureKindOfWin32Error(unsigned long code) {
  switch (code) {
    case 0: return FileFailureKind::None;
    case 2:    // ERROR_FILE_NOT_FOUND
    case 3:    // ERROR_PATH_NOT_FOUND
    case 15:   // ERROR_INVALID_DRIVE
    case 53:   // ERROR_BAD_NETPATH
      return FileFailureKind::NotFound;
    case 5:    // ERROR_ACCESS_DENIED
    case 19:   // ERROR_WRITE_PROTECT
      return FileFailureKind::PermissionDenied;
    case 32:   // ERROR_SHARING_VIOLATION
    case 33:   // ERROR_LOCK_VIOLATION
      return FileFailureKind::Locked;
    case 39:   // ERROR_HANDLE_DISK_FULL
    case 112:  // ERROR_DISK_FULL
    case 1295: // ERROR_DISK_QUOTA_EXCEEDED
      return FileFailureKind::NoSpace;
    case 4:    // ERROR_TOO_MANY_OPEN_FILES
      return FileFailureKind::TooManyOpenFiles;
    case 123:  // ERROR_INVALID_NAME
    case 161:  // ERROR_BAD_PATHNAME
    case 206:  // ERROR_FILENAME_EXCED_RANGE
      return FileFailureKind::BadName;
    case 267:  // ERROR_DIRECTORY
      return FileFailureKind::IsFolder;
    default: return FileFailureKind::Other;
  }
}

// The category has to pick the table because the same number differs between them: 5 is EIO as an
// errno and gives Other, but access denied as a Win32 code and gives PermissionDenied.
FileFailure FileFailureOf(const std::error_code& ec, std::string path, FileAccess access) {
  // The generic category is errno's everywhere; the system one is errno's on POSIX and
  // GetLastError's on Windows.
  const FileFailureKind kind = ec.category() == std::generic_category()
                                   ? FileFailureKindOfErrno(ec.value())
                                   : platform::FileFailureKindOfSystemError(ec.value());
  // An ec holding 0 maps to None, which would read as no failure; it is stored as Other with
  // systemCode 0.
  FileFailure failure = MakeFileFailure(kind == FileFailureKind::None ? FileFailureKind::Other : kind,
                                        std::move(path), access);
  failure.systemCode = ec.value();
  failure.systemText = ec.message();
  return failure;
}

// Leaves systemCode at 0 and systemText empty, which marks a failure without a system code; the
// callers that have one fill both in afterwards.
FileFailure MakeFileFailure(FileFailureKind kind, std::string path, FileAccess access, std::uint64_t size) {
  FileFailure failure;
  failure.kind = kind;
  failure.access = access;
  failure.path = std::move(path);
  failure.size = size;
  return failure;
}

FileFailure LastSystemFileFailure(std::string path, FileAccess access) {
  // Fetched before anything else, since later calls, even an allocation, may overwrite the
  // thread's last error. The kind and the text below both come from this saved value.
  const long code = platform::LastSystemErrorCode();
  FileFailure failure = MakeFileFailure(platform::FileFailureKindOfSystemError(code), std::move(path), access);
  // A call that failed without a code is still a failure.
  if (failure.kind == FileFailureKind::None) failure.kind = FileFailureKind::Other;
  failure.systemCode = code;
  failure.systemText = platform::SystemErrorText(code);
  return failure;
}

}  // namespace ccu
