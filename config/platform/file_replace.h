// The file operations behind the INI accessor's safe writes: whole-file reads that never hang on a
// device, new files flushed to disk, and replacing a file in one step.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace ccu::platform {

enum class ReadOutcome { Ok, Missing, NotAFile, Failed, TooLarge };

// Far over any file the tool writes or reads (Config.ini with a full image is about 17 KB): a file
// beyond it is refused before any of it is read, so a stray huge file cannot freeze or kill the tool.
inline constexpr std::uint64_t kMaxReadBytes = 16u * 1024 * 1024;

// Reads a regular file whole into bytes. A folder, a FIFO or a device is NotAFile and is neither
// waited on nor read; a file over kMaxReadBytes is TooLarge and is not read. For Failed and
// TooLarge, *reason says why in words: the system's reason, or the file's size; for Failed,
// *systemCode is the system's code (errno, GetLastError).
ReadOutcome ReadRegularFile(const std::string& path, std::string& bytes, std::string* reason = nullptr,
                            long* systemCode = nullptr);

// The reason given for a file over the bound.
inline std::string TooLargeReason(std::uint64_t size) {
  return std::to_string(size) + " bytes, more than the " + std::to_string(kMaxReadBytes / (1024 * 1024)) +
         " MB a file of this tool can have";
}

// True when path is a file that a write must leave alone: its read-only flag (Windows) or no write
// permission for this process, or none for anybody (root passes the permission check).
bool IsReadOnlyFile(const std::string& path);

// Refused: the folder takes no new files (no permission), though a file in it may be writable.
enum class CreateOutcome { Created, Exists, Refused, Failed };

// Creates path, which must not exist yet, holding bytes, and flushes it to disk. With like, the new
// file takes that file's permissions (and owner, where the process may set it). A failed write
// removes the new file again.
CreateOutcome WriteNewFile(const std::string& path, std::string_view bytes, const std::string* like);

// Puts the file replacement in the place of target in one step: whoever reads target sees the old
// file or the new one, never a part. An existing target's attributes stay. False when it cannot be
// done; replacement is then still there.
bool MoveIntoPlace(const std::string& replacement, const std::string& target, bool targetExists);

// Gives the file from the name to, which must be free: a file there already is never replaced.
enum class MoveOutcome { Moved, Taken, Failed };
MoveOutcome MoveToFreeName(const std::string& from, const std::string& to);

// Removes a file; false when it could not be removed.
bool RemoveFile(const std::string& path);

}  // namespace ccu::platform
