#include <windows.h>

#include "config/platform/file_attributes.h"
#include "config/platform/utf8_path.h"

namespace ccu::platform {

// The word the folder search reports. An entry that has vanished since the listing is kOffline,
// as on the other systems: neither listing rule takes it.
std::uint32_t FileAttributeWord(const std::filesystem::path& entry) {
  const DWORD word = GetFileAttributesW(WidePath(Utf8FromPath(entry)).c_str());
  if (word == INVALID_FILE_ATTRIBUTES) return attr::kOffline;
  return static_cast<std::uint32_t>(word);
}

}  // namespace ccu::platform
