// Why a file could not be read or written: the config layer's answer, not a box. The notice table
// (ops/) and ccu-cli turn it into words in the chosen language, beside the system's own.
#pragma once

#include <cstdint>
#include <string>
#include <system_error>

namespace ccu {

enum class FileFailureKind : std::uint8_t {
  None,
  NotFound,          // the file, or a folder on its way, is not there
  PermissionDenied,  // the user may not read or write it
  IsFolder,          // a folder was named where a file belongs
  TooLarge,          // over the bound of what such a file holds (size says how large)
  ReservedName,      // a name Windows keeps for a device (CON, NUL, COM1 ... with any extension)
  BadName,           // a character or ending Windows refuses in a file name
  NoSpace,           // the disk or the user's quota is full
  TooManyOpenFiles,  // the process or the system has no file descriptor left
  Locked,            // another program holds it
  BadContent,        // read, but not what such a file holds (an image value that is not a chunk)
  Other,
};

enum class FileAccess : std::uint8_t { Read, Write };

struct FileFailure {
  FileFailureKind kind = FileFailureKind::None;
  FileAccess access = FileAccess::Read;
  std::string path;        // as the user named it, UTF-8
  long systemCode = 0;     // errno or GetLastError(); 0 when there is none
  std::string systemText;  // the system's own words, UTF-8; may be empty
  std::uint64_t size = 0;  // TooLarge: the file's size in bytes

  bool Failed() const { return kind != FileFailureKind::None; }
  bool operator==(const FileFailure&) const = default;
};

// Language-independent names, for scripts (ccu-cli --json "reason_kind"): "not_found", ...
inline const char* FileFailureKindId(FileFailureKind kind) {
  switch (kind) {
    case FileFailureKind::None: return "none";
    case FileFailureKind::NotFound: return "file_not_found";
    case FileFailureKind::PermissionDenied: return "file_permission_denied";
    case FileFailureKind::IsFolder: return "is_folder";
    case FileFailureKind::TooLarge: return "too_large";
    case FileFailureKind::ReservedName: return "reserved_name";
    case FileFailureKind::BadName: return "bad_name";
    case FileFailureKind::NoSpace: return "no_space";
    case FileFailureKind::TooManyOpenFiles: return "too_many_open_files";
    case FileFailureKind::Locked: return "locked";
    case FileFailureKind::BadContent: return "bad_content";
    case FileFailureKind::Other: return "other";
  }
  return "other";
}

// What an errno value means for a file: ENOENT/ENOTDIR NotFound, EACCES/EPERM/EROFS PermissionDenied,
// EISDIR IsFolder, EFBIG TooLarge, ENOSPC/EDQUOT NoSpace, EMFILE/ENFILE TooManyOpenFiles,
// ETXTBSY/EBUSY Locked, ENAMETOOLONG/EINVAL BadName; any other Other. 0 is None.
FileFailureKind FileFailureKindOfErrno(int code);
// The same for a GetLastError code (by number, so that it is tested everywhere): 2/3 NotFound, 5
// PermissionDenied, 32/33 Locked, 112/39 NoSpace, 4 TooManyOpenFiles, 123/161/206 BadName, 267
// IsFolder.
FileFailureKind FileFailureKindOfWin32Error(unsigned long code);

// The failure of the last system call on path, as this system reports it (errno or GetLastError),
// with its words. Asked right after the call that failed.
FileFailure LastSystemFileFailure(std::string path, FileAccess access);
// The failure a std::filesystem call reported in ec.
FileFailure FileFailureOf(const std::error_code& ec, std::string path, FileAccess access);
// A failure the tool itself found (no system code): a folder, a file too large, another holder.
FileFailure MakeFileFailure(FileFailureKind kind, std::string path, FileAccess access, std::uint64_t size = 0);

}  // namespace ccu
