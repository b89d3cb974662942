#include <windows.h>

#include <thread>

#include "config/platform/file_lock.h"
#include "config/platform/wide_text_windows.h"

namespace ccu::platform {
namespace {

constexpr std::chrono::milliseconds kRetry(10);
// The locked byte lies far past the end of the file: a Windows lock also stops reads and writes
// of the bytes it covers, and the file must stay readable.
constexpr DWORD kLockOffsetHigh = 0x7FFFFFFF;

}  // namespace

FileLock::Result FileLock::Acquire(const std::string& lockPath, std::chrono::milliseconds wait) {
  Release();
  const std::wstring wide = Widen(lockPath);
  constexpr DWORD kShare = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  HANDLE file = CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE, kShare, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_HIDDEN, nullptr);
  // Made by another user who left it read-only for us: a lock needs no write access.
  if (file == INVALID_HANDLE_VALUE && GetLastError() == ERROR_ACCESS_DENIED) {
    file = CreateFileW(wide.c_str(), GENERIC_READ, kShare, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  }
  if (file == INVALID_HANDLE_VALUE) return Result::Unavailable;
  return Hold(file, wait);
}

FileLock::Result FileLock::AcquireOnFile(const std::string& path, std::chrono::milliseconds wait) {
  Release();
  // Read access only, and every kind of sharing: the save's own handle, which writes and shares
  // only reading, can still be opened beside this one.
  constexpr DWORD kShare = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  const HANDLE file =
      CreateFileW(Widen(path).c_str(), GENERIC_READ, kShare, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return Result::Unavailable;
  return Hold(file, wait);
}

FileLock::Result FileLock::Hold(void* handle, std::chrono::milliseconds wait) {
  const HANDLE file = static_cast<HANDLE>(handle);
  if (GetFileType(file) != FILE_TYPE_DISK) {
    CloseHandle(file);
    return Result::Unavailable;
  }
  const auto deadline = std::chrono::steady_clock::now() + wait;
  for (;;) {
    OVERLAPPED at{};
    at.OffsetHigh = kLockOffsetHigh;
    if (LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
      handle_ = file;
      return Result::Held;
    }
    if (GetLastError() != ERROR_LOCK_VIOLATION && GetLastError() != ERROR_IO_PENDING) {
      CloseHandle(file);
      return Result::Unavailable;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      CloseHandle(file);
      return Result::Busy;
    }
    std::this_thread::sleep_for(kRetry);
  }
}

void FileLock::Release() {
  if (handle_ == nullptr) return;
  OVERLAPPED at{};
  at.OffsetHigh = kLockOffsetHigh;
  UnlockFileEx(static_cast<HANDLE>(handle_), 0, 1, 0, &at);
  CloseHandle(static_cast<HANDLE>(handle_));
  handle_ = nullptr;
}

}  // namespace ccu::platform
