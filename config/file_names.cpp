#include "config/file_names.h"

#include <array>

namespace ccu {
namespace {

#ifdef _WIN32
constexpr bool kWindows = true;
#else
constexpr bool kWindows = false;
#endif

char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool EqualsUpper(std::string_view s, std::string_view upper) {
  if (s.size() != upper.size()) return false;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (AsciiUpper(s[i]) != upper[i]) return false;
  }
  return true;
}

// The last part of path; on Windows a backslash separates as well as '/'.
std::string_view LastPart(std::string_view path, bool windows) {
  const std::size_t cut = path.find_last_of(windows ? "/\\" : "/");
  std::string_view name = cut == std::string_view::npos ? path : path.substr(cut + 1);
  // "C:name" is name in the current folder of drive C.
  if (windows && cut == std::string_view::npos && name.size() >= 2 && name[1] == ':') name.remove_prefix(2);
  return name;
}

// Windows takes a device name for the whole name up to its first dot, spaces before the dot not
// counted, and the digits 1 to 9 or the superscripts ¹ ² ³ (UTF-8 C2 B9, C2 B2, C2 B3) after COM and LPT.
bool IsReservedName(std::string_view name) {
  std::string_view base = name.substr(0, name.find('.'));
  while (!base.empty() && base.back() == ' ') base.remove_suffix(1);
  for (const std::string_view device : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"}) {
    if (EqualsUpper(base, device)) return true;
  }
  if (base.size() < 4 || !(EqualsUpper(base.substr(0, 3), "COM") || EqualsUpper(base.substr(0, 3), "LPT"))) {
    return false;
  }
  const std::string_view number = base.substr(3);
  if (number.size() == 1) return number[0] >= '1' && number[0] <= '9';
  return number == "\xC2\xB9" || number == "\xC2\xB2" || number == "\xC2\xB3";
}

bool IsBadName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return true;
  for (const char c : name) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || std::string_view("<>:\"/\\|?*").find(c) != std::string_view::npos) return true;
  }
  return name.back() == '.' || name.back() == ' ';
}

}  // namespace

std::optional<FileFailure> FileNameFailureOn(std::string_view path, FileAccess access, bool windows) {
  if (access == FileAccess::Read && !windows) return std::nullopt;
  const std::string_view name = LastPart(path, windows);
  FileFailure failure;
  failure.access = access;
  failure.path = std::string(path);
  if (IsReservedName(name)) {
    failure.kind = FileFailureKind::ReservedName;
  } else if (IsBadName(name)) {
    failure.kind = FileFailureKind::BadName;
  } else {
    return std::nullopt;
  }
  return failure;
}

std::optional<FileFailure> FileNameFailure(std::string_view path, FileAccess access) {
  return FileNameFailureOn(path, access, kWindows);
}

std::string NameRefusedText(const FileFailure& failure) {
  return "Unable to write to " + failure.path + ": " +
         (failure.kind == FileFailureKind::ReservedName
              ? "a name Windows keeps for a device (CON, NUL, COM1 ...)"
              : "a character or ending Windows refuses in a file name (< > : \" / \\ | ? *, a dot or space at the end)");
}

std::string ShownPathOn(std::string_view path, bool windows) {
  std::string shown(path);
  if (!windows) return shown;
  if (shown.starts_with("\\\\?\\UNC\\") || shown.starts_with("//?/UNC/")) {
    shown = "\\\\" + shown.substr(8);
  } else if (shown.starts_with("\\\\?\\") || shown.starts_with("//?/")) {
    shown.erase(0, 4);
  }
  for (char& c : shown) {
    if (c == '/') c = '\\';
  }
  return shown;
}

std::string ShownPath(std::string_view path) { return ShownPathOn(path, kWindows); }

}  // namespace ccu
