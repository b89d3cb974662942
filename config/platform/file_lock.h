// An exclusive lock between programs, held on a lock file, so that two copies of the tool on one
// folder never interleave the read, change and write of one settings file. The lock is the
// system's own (flock, LockFileEx): a program that dies, however, lets go of it.
#pragma once

#include <chrono>
#include <string>

namespace ccu::platform {

class FileLock {
 public:
  enum class Result { Held, Busy, Unavailable };

  FileLock() = default;
  ~FileLock() { Release(); }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  // Takes the lock on lockPath (made when missing), trying again until wait has passed. Busy: another
  // program held it all that time. Unavailable: no lock can be had there (the file cannot be made or
  // opened, or the file system has no locks); the caller goes on without one.
  Result Acquire(const std::string& lockPath, std::chrono::milliseconds wait);
  void Release();

 private:
#ifdef _WIN32
  void* handle_ = nullptr;
#else
  int fd_ = -1;
#endif
};

}  // namespace ccu::platform
