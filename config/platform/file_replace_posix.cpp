#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "config/platform/file_replace.h"

namespace ccu::platform {
namespace {

// One write may take fewer bytes than asked: if 4096 of 10000 go out, the next call starts at
// offset 4096 with 5904 left. Empty input succeeds without a call.
bool WriteAll(int fd, std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// The root needs its own case, as substr(0, 0) would be empty: "/a.ini" gives "/", "x/a.ini" gives
// "x", "a.ini" gives ".".
std::string ParentFolder(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

// The non-blocking open keeps a FIFO from hanging the program.
ReadOutcome ReadRegularFile(const std::string& path, std::string& bytes, std::string* reason, long* systemCode) {
  const auto failed = [&](int error) {
    if (reason) *reason = std::strerror(error);
    if (systemCode) *systemCode = error;
    return ReadOutcome::Failed;
  };
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return (errno == ENOENT || errno == ENOTDIR) ? ReadOutcome::Missing : failed(errno);
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return ReadOutcome::NotAFile;
  }
  const auto tooLarge = [&](std::uint64_t size) {
    close(fd);
    bytes.clear();
    if (reason) *reason = TooLargeReason(size);
    return ReadOutcome::TooLarge;
  };
  if (static_cast<std::uint64_t>(st.st_size) > kMaxReadBytes) return tooLarge(static_cast<std::uint64_t>(st.st_size));
  bytes.clear();
  bytes.reserve(static_cast<std::size_t>(st.st_size));
  char buffer[65536];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      close(fd);
      return failed(error);
    }
    bytes.append(buffer, static_cast<std::size_t>(n));
    // Grown since it was looked at: never more than the bound in memory.
    if (bytes.size() > kMaxReadBytes) {
      struct stat now {};
      return tooLarge(fstat(fd, &now) == 0 ? static_cast<std::uint64_t>(now.st_size) : bytes.size());
    }
  }
  close(fd);
  return ReadOutcome::Ok;
}

// Renaming over a file needs only a writable folder, so a file the user made read-only would be
// replaced all the same; this check is what keeps it.
bool IsReadOnlyFile(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return false;
  return access(path.c_str(), W_OK) != 0 || (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

CreateOutcome WriteNewFile(const std::string& path, std::string_view bytes, const std::string* like) {
  struct stat old {};
  const bool haveOld = like != nullptr && stat(like->c_str(), &old) == 0;
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) {
    if (errno == EEXIST) return CreateOutcome::Exists;
    return (errno == EACCES || errno == EPERM) ? CreateOutcome::Refused : CreateOutcome::Failed;
  }
  bool ok = WriteAll(fd, bytes);
  if (ok && haveOld) {
    // Unlike the mode given to open, fchmod is not narrowed by the umask.
    ok = fchmod(fd, old.st_mode & 07777) == 0;
    if (ok && (old.st_uid != geteuid() || old.st_gid != getegid())) {
      [[maybe_unused]] const int ignored = fchown(fd, old.st_uid, old.st_gid);  // only root can; fine if not
    }
  }
  ok = ok && fsync(fd) == 0;
  // close stands on the left so that it runs even after a failure.
  ok = (close(fd) == 0) && ok;
  if (!ok) {
    unlink(path.c_str());
    return CreateOutcome::Failed;
  }
  return CreateOutcome::Created;
}

bool MoveIntoPlace(const std::string& replacement, const std::string& target, bool /*targetExists*/) {
  if (rename(replacement.c_str(), target.c_str()) != 0) return false;
  // The rename itself is made durable by flushing the folder; the file is already whole.
  const int dirFd = open(ParentFolder(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // A failed folder flush is not reported: false would promise that replacement is still there.
  if (dirFd >= 0) {
    fsync(dirFd);
    close(dirFd);
  }
  return true;
}

// A link cannot take a name that is taken; the old name goes once the new one is there.
MoveOutcome MoveToFreeName(const std::string& from, const std::string& to) {
  if (link(from.c_str(), to.c_str()) == 0) {
    unlink(from.c_str());
    return MoveOutcome::Moved;
  }
  if (errno == EEXIST) return MoveOutcome::Taken;
  // A file system without hard links (FAT on a USB stick): a rename while the name is still free.
  struct stat st {};
  if (lstat(to.c_str(), &st) == 0) return MoveOutcome::Taken;
  if (errno != ENOENT || rename(from.c_str(), to.c_str()) != 0) return MoveOutcome::Failed;
  return MoveOutcome::Moved;
}

bool RemoveFile(const std::string& path) { return unlink(path.c_str()) == 0; }

}  // namespace ccu::platform
