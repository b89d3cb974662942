// An exclusive lock between programs, held on a lock file, so that two copies of the tool on one
// folder never interleave the read, change and write of one settings file. Where no lock file can
// be made (a folder that takes no new files), it is held on the settings file itself, whose saves
// are then all in place and keep its identity. The lock is the system's own (flock, LockFileEx): a
// program that dies, however, lets go of it.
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
  // The same on a file that is there already: it is neither made nor opened for writing, and its
  // content can be read and written meanwhile. Unavailable also when it is missing or no regular file.
  Result AcquireOnFile(const std::string& path, std::chrono::milliseconds wait);
  void Release();

 private:
#ifdef _WIN32
  Result Hold(void* file, std::chrono::milliseconds wait);
  void* handle_ = nullptr;
#else
  Result Hold(int fd, std::chrono::milliseconds wait);
  int fd_ = -1;
#endif
};

}  // namespace ccu::platform
