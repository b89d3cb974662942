/*
 * Overwrites an existing file through one open handle, in stages linked by the flag ok, so that a
 * failed stage skips those after it. The old size and bytes are read first, because the growth,
 * the first changed byte and the final cut are worked out from them.
 */
#include <windows.h>

#include <algorithm>

#include "config/platform/file_in_place.h"
#include "config/platform/wide_text_windows.h"

namespace ccu::platform {
namespace {

bool At(HANDLE file, std::size_t offset) {
  LARGE_INTEGER at{};
  at.QuadPart = static_cast<LONGLONG>(offset);
  return SetFilePointerEx(file, at, nullptr, FILE_BEGIN) != 0;
}

bool WriteAllAt(HANDLE file, std::string_view bytes, std::size_t offset) {
  return At(file, offset) && WriteAll(file, bytes);
}

// ReadFile may deliver less than asked, hence the loop; zero bytes means the file ended before
// size, which counts as failure.
bool ReadAll(HANDLE file, std::string& bytes, std::size_t size) {
  bytes.resize(size);
  if (!At(file, 0)) return false;
  std::size_t done = 0;
  while (done < size) {
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(size - done, 1 << 20));
    DWORD n = 0;
    if (!ReadFile(file, bytes.data() + done, chunk, &n, nullptr) || n == 0) return false;
    done += n;
  }
  return true;
}

// SetEndOfFile cuts at the file pointer, so the move must come first.
bool CutAt(HANDLE file, std::size_t size) { return At(file, size) && SetEndOfFile(file) != 0; }

}  // namespace

bool RewriteInPlace(const std::string& path, std::string_view bytes, std::string_view blankLine) {
  // Others may read meanwhile, and the lock on the file itself (a handle without write access) may
  // be held by this very program.
  const HANDLE file = CreateFileW(Widen(path).c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER size{};
  bool ok = GetFileType(file) == FILE_TYPE_DISK && GetFileSizeEx(file, &size) != 0;
  const std::size_t oldSize = ok ? static_cast<std::size_t>(size.QuadPart) : 0;
  std::string current;
  // After a failed read the first difference is 0, so the whole content is written.
  if (ok && !ReadAll(file, current, oldSize)) current.clear();
  const std::string wanted = PaddedToLength(bytes, oldSize, blankLine);

  std::size_t fileSize = oldSize;
  if (ok && wanted.size() > oldSize) {
    const std::string growth = PaddedToLength({}, wanted.size() - oldSize, blankLine);
    // Whole blank lines can overshoot: with 101 old bytes, 90 new ones and a two-byte line end,
    // wanted has 102 bytes but the file grows to 103.
    fileSize += growth.size();
    ok = WriteAllAt(file, growth, oldSize) && FlushFileBuffers(file);
    if (!ok) {
      CutAt(file, oldSize);
      CloseHandle(file);
      return false;
    }
  }
  const std::size_t from = FirstDifference(current, wanted);
  if (ok && from < wanted.size()) {
    ok = WriteAllAt(file, std::string_view(wanted).substr(from), from) && FlushFileBuffers(file);
  }
  fileSize = std::max(fileSize, wanted.size());
  if (ok && fileSize != bytes.size()) {
    ok = CutAt(file, bytes.size()) && FlushFileBuffers(file);
  }
  // CloseHandle stands first so that it runs even when ok is already false.
  ok = (CloseHandle(file) != 0) && ok;
  return ok;
}

}  // namespace ccu::platform
