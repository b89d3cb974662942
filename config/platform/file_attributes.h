// The Windows attribute word of a folder entry (FILE_ATTRIBUTE_*, the values of ccu::attr): the
// real one on Windows, a mapping of the entry's kind and permissions elsewhere.
#pragma once

#include <cstdint>
#include <filesystem>

namespace ccu::platform {

std::uint32_t FileAttributeWord(const std::filesystem::path& entry);

}  // namespace ccu::platform
