// Saving a settings file over itself, where the folder takes no new file to replace it with (a
// shared install folder whose Config.ini is writable). The file keeps its identity, so a lock held
// on the file itself holds across the save.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>

namespace ccu::platform {

// Overwrites the regular file path with bytes (blankLine: one line end in the file's encoding), in
// steps that are each flushed to disk before the next, so that a program killed between any two
// leaves a file that reads as the old settings or as the new ones, and never holds a NUL byte:
// 1. a file that grows first gets its new length as blank lines after its old content; a full
//    disk refuses the save here, before any old byte is touched;
// 2. the bytes from the first one that differs from the file's own are written, in one write; a
//    file that shrinks gets blank lines in place of the rest of its old content;
// 3. the file is cut to the new length.
// What remains: a kill inside the one write of step 2 (it lasts as long as the system takes to copy
// the bytes from the first change to the end, microseconds for a Config.ini of some tens of KB)
// can leave the first part new and the rest old. False when a step fails.
bool RewriteInPlace(const std::string& path, std::string_view bytes, std::string_view blankLine);

// bytes followed by as many blank lines as reach size (one more unit of padding at most, when the
// difference is no whole number of them); bytes alone when they are not shorter.
inline std::string PaddedToLength(std::string_view bytes, std::size_t size, std::string_view blankLine) {
  std::string padded(bytes);
  if (blankLine.empty()) return padded;
  while (padded.size() < size) padded.append(blankLine);
  return padded;
}

// Where the bytes of the file (current) and the new content (wanted) first differ; the shorter's
// length when one begins with the other.
inline std::size_t FirstDifference(std::string_view current, std::string_view wanted) {
  const std::size_t n = std::min(current.size(), wanted.size());
  std::size_t i = 0;
  while (i < n && current[i] == wanted[i]) ++i;
  return i;
}

}  // namespace ccu::platform
