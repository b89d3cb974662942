#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "config/platform/file_lock.h"

namespace ccu::platform {
namespace {

constexpr std::chrono::milliseconds kRetry(10);

}  // namespace

// flock, not fcntl: an fcntl lock belongs to the process and any close of the file, by any part of
// it, would let go of it.
FileLock::Result FileLock::Acquire(const std::string& lockPath, std::chrono::milliseconds wait) {
  Release();
  int fd = open(lockPath.c_str(), O_RDWR | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666);
  // Made by another user who left it read-only for us: a lock needs no write access.
  if (fd < 0 && errno == EACCES) fd = open(lockPath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return Result::Unavailable;
  return Hold(fd, wait);
}

FileLock::Result FileLock::AcquireOnFile(const std::string& path, std::chrono::milliseconds wait) {
  Release();
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return Result::Unavailable;
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return Result::Unavailable;
  }
  return Hold(fd, wait);
}

FileLock::Result FileLock::Hold(int fd, std::chrono::milliseconds wait) {
  const auto deadline = std::chrono::steady_clock::now() + wait;
  for (;;) {
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
      fd_ = fd;
      return Result::Held;
    }
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) {
      close(fd);
      return Result::Unavailable;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      close(fd);
      return Result::Busy;
    }
    std::this_thread::sleep_for(kRetry);
  }
}

void FileLock::Release() {
  if (fd_ < 0) return;
  flock(fd_, LOCK_UN);
  close(fd_);
  fd_ = -1;
}

}  // namespace ccu::platform
