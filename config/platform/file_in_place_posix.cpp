#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "config/platform/file_in_place.h"

namespace ccu::platform {
namespace {

bool WriteAllAt(int fd, std::string_view bytes, off_t at) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = pwrite(fd, bytes.data() + done, bytes.size() - done, at + static_cast<off_t>(done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

bool ReadAllAt(int fd, std::string& bytes, std::size_t size) {
  bytes.resize(size);
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = pread(fd, bytes.data() + done, size - done, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

bool RewriteInPlace(const std::string& path, std::string_view bytes, std::string_view blankLine) {
  const int fd = open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  const std::size_t oldSize = ok ? static_cast<std::size_t>(st.st_size) : 0;
  // What the file holds now, not what was read before: the save writes from its first change on.
  std::string current;
  if (ok && !ReadAllAt(fd, current, oldSize)) current.clear();
  const std::string wanted = PaddedToLength(bytes, oldSize, blankLine);

  // 1. The growth, as blank lines (never a NUL byte, as a reserved but unwritten range reads).
  std::size_t fileSize = oldSize;
  if (ok && wanted.size() > oldSize) {
    const std::string growth = PaddedToLength({}, wanted.size() - oldSize, blankLine);
    fileSize += growth.size();
    ok = WriteAllAt(fd, growth, static_cast<off_t>(oldSize)) && fsync(fd) == 0;
    if (!ok) {
      // A full disk: the old content is still whole, and the blank lines that went go again.
      [[maybe_unused]] const int cut = ftruncate(fd, static_cast<off_t>(oldSize));
      close(fd);
      return false;
    }
  }
  // 2. The content, from its first change on.
  const std::size_t from = FirstDifference(current, wanted);
  if (ok && from < wanted.size()) {
    ok = WriteAllAt(fd, std::string_view(wanted).substr(from), static_cast<off_t>(from)) && fsync(fd) == 0;
  }
  // 3. The cut: the blank lines that stand in for a longer old content, or those of a growth
  // rounded up to whole lines.
  fileSize = std::max(fileSize, wanted.size());
  if (ok && fileSize != bytes.size()) {
    ok = ftruncate(fd, static_cast<off_t>(bytes.size())) == 0 && fsync(fd) == 0;
  }
  ok = (close(fd) == 0) && ok;
  return ok;
}

}  // namespace ccu::platform
