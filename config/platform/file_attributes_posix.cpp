#include <string>
#include <system_error>

#include "config/platform/file_attributes.h"

namespace ccu::platform {
namespace fs = std::filesystem;

// Where this file system meets the Windows attribute word that the series and model
// rules were made for. A library copied from a Windows installation must list the same here:
// - a folder is kDirectory alone, as Windows reports a plain folder. Its write permission does not
//   set kReadOnly: on Windows that flag on a folder is rare and marks a customised folder, while
//   here a folder copied from a CD or a read-only archive has no write bit, and its series would
//   silently vanish;
// - a regular file is kArchive, which Windows sets on every new or copied file (a model passes
//   the mask with it), plus kReadOnly when its owner may not write it;
// - a name starting with '.' is kHidden, the convention for hidden entries here;
// - a symbolic link is a reparse point, as links and junctions are on NTFS; with the folder flag
//   when it leads to a folder;
// - a FIFO, socket or device node is kDevice;
// - an entry that cannot be examined (vanished since the listing) is kOffline: neither rule takes it.
std::uint32_t FileAttributeWord(const fs::path& entry) {
  std::error_code ec;
  const fs::file_status st = fs::symlink_status(entry, ec);
  if (ec || !fs::exists(st)) return attr::kOffline;
  std::uint32_t word = 0;
  const std::string name = entry.filename().string();
  if (!name.empty() && name.front() == '.' && name != "." && name != "..") word |= attr::kHidden;
  switch (st.type()) {
    case fs::file_type::symlink:
      word |= attr::kReparsePoint | (fs::is_directory(entry, ec) ? attr::kDirectory : attr::kArchive);
      break;
    case fs::file_type::directory:
      word |= attr::kDirectory;
      break;
    case fs::file_type::regular:
      word |= attr::kArchive;
      if ((st.permissions() & fs::perms::owner_write) == fs::perms::none) word |= attr::kReadOnly;
      break;
    default:
      word |= attr::kDevice;
      break;
  }
  return word;
}

}  // namespace ccu::platform
