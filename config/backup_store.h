// The backup history: every image read from a unit is kept as a file of its own in the folder
// `backups` beside Config.ini, in the form of section McuData, so that any of them can be loaded
// back as the image to download. Files are named by local date and time and an optional label:
//   2026-12-24_14-05-09_教室101.ini     (a second file in the same second: 2026-12-24_14-05-09-2_...)
#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "config/app_paths.h"
#include "config/file_failure.h"

namespace ccu {

struct BackupEntry {
  std::string path;   // full path of the file
  std::string when;   // "2026-12-24 14:05:09", empty for a file not named by the store
  std::string label;  // as typed (after cleaning); for a file not named by the store, its name
  bool operator==(const BackupEntry&) const = default;
};


// A label as it can stand in a file name on any system: characters that no file name may hold, and
// control, direction and line-separator characters, become '_', spaces at both ends go, and it is
// cut to a whole character within kMaxLabelBytes.
inline constexpr std::size_t kMaxLabelBytes = 60;
std::string CleanBackupLabel(const std::string& label);

// Writes the values (value i under key i) as section McuData of the file at path, replacing whatever
// file is there in one step (the user chose it in a save dialog). A failure comes back naming path.
std::optional<FileFailure> SaveImageFile(const std::string& path, const std::vector<std::string>& mcuValues);

class BackupStore {
 public:
  explicit BackupStore(std::string dir);
  const std::string& Dir() const { return dir_; }

  // The store's files, newest first, then other INI files (".ini" in any case) of the folder by
  // name. A missing folder is an empty history. No file is read.
  std::vector<BackupEntry> List() const;

  // Writes the values (value i under key i) as section McuData of a new file named by `when` (local
  // time) and the label, creating the folder when needed. An existing file is never replaced: a name
  // that is taken gets the next counter. The file appears whole or not at all. Puts the new file's
  // path into *written; a failure comes back naming the file (or the folder).
  std::optional<FileFailure> Write(const std::vector<std::string>& mcuValues, const std::string& label,
                                   std::time_t when, std::string* written = nullptr) const;

  // Removes the hidden files that writes killed half way left behind: those of processes that no
  // longer run, and any older than an hour. A write that another program is making meanwhile is
  // left alone. Gives the number removed.
  int RemoveStaleStaging() const;

 private:
  std::optional<FileFailure> WriteFile(const std::vector<std::string>& mcuValues, const std::string& label,
                                       std::time_t when, std::string* written) const;
  std::string dir_;
};

}  // namespace ccu
