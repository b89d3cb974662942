#include <windows.h>

#include <cstdint>
#include <string>

#include "config/platform/file_replace.h"
#include "config/platform/utf8_path.h"
#include "config/platform/wide_text_windows.h"

namespace ccu::platform {
namespace {

// Owns one file handle, and cannot be copied because two owners would close it twice. The empty
// state is INVALID_HANDLE_VALUE, which CreateFileW returns on failure, not null.
class Handle {
 public:
  explicit Handle(HANDLE h) : h_(h) {}
  ~Handle() { Close(); }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  bool ok() const { return h_ != INVALID_HANDLE_VALUE; }
  HANDLE get() const { return h_; }
  bool Close() {
    // Nothing open counts as closed, so the destructor may run after an explicit Close.
    if (!ok()) return true;
    const bool closed = CloseHandle(h_) != 0;
    h_ = INVALID_HANDLE_VALUE;
    return closed;
  }

 private:
  HANDLE h_;
};

// The attributes a replaced file passes on to its replacement.
constexpr DWORD kKeptAttributes =
    FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

std::wstring FullPath(const std::wstring& path) {
  const DWORD n = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (n == 0) return path;
  std::wstring full(n, L'\0');
  const DWORD got = GetFullPathNameW(path.c_str(), n, full.data(), nullptr);
  if (got == 0 || got >= n) return path;
  full.resize(got);
  return full;
}

bool Missing(DWORD error) { return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND; }

}  // namespace

ReadOutcome ReadRegularFile(const std::string& path, std::string& bytes, std::string* reason, long* systemCode) {
  const auto failed = [&](DWORD error) {
    if (reason) *reason = SystemReason(error);
    if (systemCode) *systemCode = static_cast<long>(error);
    return ReadOutcome::Failed;
  };
  const auto tooLarge = [&](std::uint64_t size) {
    bytes.clear();
    if (reason) *reason = TooLargeReason(size);
    return ReadOutcome::TooLarge;
  };
  const std::wstring wide = WidePath(path);
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    return ReadOutcome::NotAFile;
  }
  // Others may go on reading, writing and replacing the file meanwhile, as with the profile calls.
  Handle file(CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                          nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.ok()) {
    const DWORD error = GetLastError();
    return Missing(error) ? ReadOutcome::Missing : failed(error);
  }
  // A name such as COM1 or NUL, or a pipe, opens a device: never read, never replaced.
  if (GetFileType(file.get()) != FILE_TYPE_DISK) return ReadOutcome::NotAFile;
  LARGE_INTEGER size{};
  bytes.clear();
  if (GetFileSizeEx(file.get(), &size)) {
    if (static_cast<std::uint64_t>(size.QuadPart) > kMaxReadBytes) return tooLarge(static_cast<std::uint64_t>(size.QuadPart));
    bytes.reserve(static_cast<std::size_t>(size.QuadPart));
  }
  char buffer[65536];
  for (;;) {
    DWORD n = 0;
    if (!ReadFile(file.get(), buffer, sizeof buffer, &n, nullptr)) return failed(GetLastError());
    if (n == 0) break;
    bytes.append(buffer, n);
    // Grown since it was looked at: never more than the bound in memory.
    if (bytes.size() > kMaxReadBytes) {
      LARGE_INTEGER now{};
      return tooLarge(GetFileSizeEx(file.get(), &now) ? static_cast<std::uint64_t>(now.QuadPart) : bytes.size());
    }
  }
  return ReadOutcome::Ok;
}

bool IsReadOnlyFile(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(WidePath(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0;
}

CreateOutcome WriteNewFile(const std::string& path, std::string_view bytes, const std::string* like) {
  const std::wstring wide = WidePath(path);
  Handle file(CreateFileW(wide.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.ok()) {
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) return CreateOutcome::Exists;
    return error == ERROR_ACCESS_DENIED ? CreateOutcome::Refused : CreateOutcome::Failed;
  }
  bool ok = WriteAll(file.get(), bytes);
  ok = ok && FlushFileBuffers(file.get());
  ok = file.Close() && ok;
  // Set here, the old file's attributes move with the new one.
  if (ok && like != nullptr) {
    const DWORD old = GetFileAttributesW(WidePath(*like).c_str());
    if (old != INVALID_FILE_ATTRIBUTES && (old & kKeptAttributes) != 0) {
      ok = SetFileAttributesW(wide.c_str(), old & kKeptAttributes);
    }
  }
  if (!ok) {
    DeleteFileW(wide.c_str());
    return CreateOutcome::Failed;
  }
  return CreateOutcome::Created;
}

bool MoveIntoPlace(const std::string& replacement, const std::string& target, bool /*targetExists*/) {
  const std::wstring from = WidePath(replacement), to = WidePath(target);
  const DWORD old = GetFileAttributesW(to.c_str());
  if (old != INVALID_FILE_ATTRIBUTES) {
    // Refused as ReplaceFileW refuses it: the user made the file read-only.
    if (old & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)) {
      SetLastError(ERROR_ACCESS_DENIED);
      return false;
    }
    const DWORD mine = GetFileAttributesW(from.c_str());
    if (mine != INVALID_FILE_ATTRIBUTES && (mine & kKeptAttributes) != (old & kKeptAttributes)) {
      const DWORD wanted = (mine & ~kKeptAttributes) | (old & kKeptAttributes);
      if (!SetFileAttributesW(from.c_str(), wanted == 0 ? FILE_ATTRIBUTE_NORMAL : wanted)) return false;
    }
  }
  if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return true;
  // A file that another handle holds open (with delete sharing, as a lock on the file itself does)
  // cannot be renamed over; ReplaceFileW puts the new content under the open handles. It is only
  // the way out here because it is not one step everywhere: a kill in between leaves the whole
  // temporary file, which the next read makes the file. Wine's takes absolute paths only.
  const DWORD error = GetLastError();
  if (old == INVALID_FILE_ATTRIBUTES || (error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION)) {
    return false;
  }
  return ReplaceFileW(FullPath(to).c_str(), FullPath(from).c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr,
                      nullptr) != 0;
}

MoveOutcome MoveToFreeName(const std::string& from, const std::string& to) {
  if (MoveFileExW(WidePath(from).c_str(), WidePath(to).c_str(), MOVEFILE_WRITE_THROUGH)) return MoveOutcome::Moved;
  const DWORD error = GetLastError();
  return (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS) ? MoveOutcome::Taken : MoveOutcome::Failed;
}

bool RemoveFile(const std::string& path) { return DeleteFileW(WidePath(path).c_str()) != 0; }

}  // namespace ccu::platform
