// The Windows attribute word of a folder entry (FILE_ATTRIBUTE_*, the values of ccu::attr): the
// real one on Windows, a mapping of the entry's kind and permissions elsewhere.
#pragma once

#include <cstdint>
#include <filesystem>

namespace ccu {

// Windows attribute flags; elsewhere the entry kinds and permissions are mapped onto them.
namespace attr {
inline constexpr std::uint32_t kReadOnly = 0x1, kHidden = 0x2, kSystem = 0x4, kDirectory = 0x10, kArchive = 0x20,
                               kDevice = 0x40, kReparsePoint = 0x400, kOffline = 0x1000;
}

}  // namespace ccu

namespace ccu::platform {

std::uint32_t FileAttributeWord(const std::filesystem::path& entry);

}  // namespace ccu::platform
