// Paths are UTF-8 strings throughout the tool, and these are the only ways a path reaches the
// system. std::filesystem::path reads and gives a plain std::string in the ANSI code page on
// Windows, so a Chinese name given to it narrow is lost: PathFromUtf8 and Utf8FromPath go both
// ways for std::filesystem, and WidePath (Windows) for the W functions.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace ccu::platform {

inline std::filesystem::path PathFromUtf8(std::string_view utf8) {
  return std::filesystem::path(std::u8string_view(reinterpret_cast<const char8_t*>(utf8.data()), utf8.size()));
}

inline std::string Utf8FromPath(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(reinterpret_cast<const char*>(text.data()), text.size());
}

#ifdef _WIN32
// The UTF-16 a W function takes for a UTF-8 path, with backslashes. A path too long for the classic
// limit of 260 gets the \\?\ prefix (made absolute first: the prefix turns off the system's own
// tidying of "." and ".."), so that a deep folder works without the system's long-path setting.
std::wstring WidePath(std::string_view utf8);
#endif

// dir and name joined with the separator dir already uses ('/', or on Windows a backslash), so that a
// path reads the way the caller wrote the folder; fs::path's '/' always puts the system's own.
inline std::string JoinPath(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
#ifdef _WIN32
  const std::size_t last = dir.find_last_of("/\\");
  const char separator = last != std::string::npos ? dir[last] : '/';
#else
  const char separator = '/';
#endif
  if (dir.back() == separator) return dir + name;
  return dir + separator + name;
}

}  // namespace ccu::platform
