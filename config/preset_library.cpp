#include "config/preset_library.h"

#include <algorithm>
#include <system_error>

#include "config/ini_file.h"
#include "config/platform/file_attributes.h"
#include "config/platform/utf8_path.h"

namespace ccu {
namespace fs = std::filesystem;

namespace {

constexpr const char* kLibraryFolder = "Prj232Code";
// The nine lowest flags, read-only to temporary: a model file may carry any of them, nothing above.
constexpr std::uint32_t kModelMask = 0x1FF;

}  // namespace

std::uint32_t AttributeWord(const fs::path& entry) { return platform::FileAttributeWord(entry); }

namespace {

// UTF-8 to UTF-16 code units; a byte that starts no valid sequence stands for itself, so no two
// different names compare as one for that reason.
std::u16string ToUtf16(const std::string& s) {
  std::u16string out;
  out.reserve(s.size());
  const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  for (std::size_t i = 0; i < s.size();) {
    const unsigned char c = b(i);
    char32_t cp = c;
    std::size_t len = 1;
    if (c >= 0xC2 && c <= 0xDF && i + 1 < s.size() && (b(i + 1) & 0xC0) == 0x80) {
      cp = ((c & 0x1Fu) << 6) | (b(i + 1) & 0x3Fu);
      len = 2;
    } else if (c >= 0xE0 && c <= 0xEF && i + 2 < s.size() && (b(i + 1) & 0xC0) == 0x80 &&
               (b(i + 2) & 0xC0) == 0x80) {
      cp = ((c & 0x0Fu) << 12) | ((b(i + 1) & 0x3Fu) << 6) | (b(i + 2) & 0x3Fu);
      len = 3;
      if (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF)) cp = c, len = 1;
    } else if (c >= 0xF0 && c <= 0xF4 && i + 3 < s.size() && (b(i + 1) & 0xC0) == 0x80 &&
               (b(i + 2) & 0xC0) == 0x80 && (b(i + 3) & 0xC0) == 0x80) {
      cp = ((c & 0x07u) << 18) | ((b(i + 1) & 0x3Fu) << 12) | ((b(i + 2) & 0x3Fu) << 6) | (b(i + 3) & 0x3Fu);
      len = 4;
      if (cp < 0x10000 || cp > 0x10FFFF) cp = c, len = 1;
    }
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (cp >> 10));
      out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
      out += static_cast<char16_t>(cp);
    }
    i += len;
  }
  return out;
}

// Upper case as NTFS folds names: ASCII is what matters for a library; Latin-1, Latin Extended-A,
// Greek, Cyrillic and full-width Latin letters are folded too. Chinese has no case.
char16_t UpCase(char16_t u) {
  if (u >= u'a' && u <= u'z') return static_cast<char16_t>(u - 0x20);
  if (u < 0xE0) return u;
  if (u <= 0xFE) return u == 0xF7 ? u : static_cast<char16_t>(u - 0x20);
  if (u == 0xFF) return 0x178;
  if ((u >= 0x100 && u <= 0x12F) || (u >= 0x132 && u <= 0x137) || (u >= 0x14A && u <= 0x177)) {
    return (u & 1) ? static_cast<char16_t>(u - 1) : u;
  }
  if ((u >= 0x139 && u <= 0x148) || (u >= 0x179 && u <= 0x17E)) {
    return (u & 1) ? u : static_cast<char16_t>(u - 1);
  }
  if (u == 0x3C2) return 0x3A3;
  if ((u >= 0x3B1 && u <= 0x3CB)) return static_cast<char16_t>(u - 0x20);
  if (u >= 0x430 && u <= 0x44F) return static_cast<char16_t>(u - 0x20);
  if (u >= 0x450 && u <= 0x45F) return static_cast<char16_t>(u - 0x50);
  if (u >= 0xFF41 && u <= 0xFF5A) return static_cast<char16_t>(u - 0x20);
  return u;
}

// Names compare as NTFS lists them: UTF-16 code units with letter case folded; ties by bytes.
std::u16string ListingKey(const std::string& name) {
  std::u16string key = ToUtf16(name);
  for (char16_t& u : key) u = UpCase(u);
  return key;
}

bool IsDotName(const std::string& name) { return name == "." || name == ".."; }

bool EndsWithIniAnyCase(const std::string& name) {
  if (name.size() < 4) return false;
  const std::string tail = name.substr(name.size() - 4);
  return tail[0] == '.' && (tail[1] | 0x20) == 'i' && (tail[2] | 0x20) == 'n' && (tail[3] | 0x20) == 'i';
}

// Every entry of a folder with its name and attribute word; nothing for a folder that is missing
// or cannot be read.
template <typename Keep>
std::vector<std::string> ListFolder(const fs::path& folder, Keep keep) {
  std::vector<std::string> names;
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    const std::string name = platform::Utf8FromPath(it->path().filename());
    if (IsDotName(name)) continue;
    if (keep(name, AttributeWord(it->path()))) names.push_back(name);
  }
  // The folder search here has no stable order of its own; positions stored in Config.ini need one.
  // Each name is folded once, not at every comparison.
  std::vector<std::pair<std::u16string, std::string>> keyed;
  keyed.reserve(names.size());
  for (std::string& name : names) keyed.emplace_back(ListingKey(name), std::move(name));
  std::sort(keyed.begin(), keyed.end());
  names.clear();
  for (auto& [key, name] : keyed) names.push_back(std::move(name));
  return names;
}

}  // namespace

bool ListingOrderLess(const std::string& a, const std::string& b) {
  const std::u16string ka = ListingKey(a), kb = ListingKey(b);
  if (ka != kb) return ka < kb;
  return a < b;
}

std::vector<std::string> ListSeries(const std::string& exeDir) {
  return ListFolder(platform::PathFromUtf8(exeDir + kLibraryFolder), [](const std::string&, std::uint32_t word) {
    if (word & (attr::kHidden | attr::kSystem)) return false;  // the search leaves these out
    return (word & attr::kDirectory) == word;                  // a plain folder (or a plain entry, 0)
  });
}

std::vector<std::string> ListModels(const std::string& exeDir, const std::string& series) {
  return ListFolder(platform::PathFromUtf8(exeDir + kLibraryFolder + "/" + series),
                    [](const std::string& name, std::uint32_t word) {
                      return EndsWithIniAnyCase(name) && (word & ~kModelMask) == 0;
                    });
}

std::string ModelPath(const std::string& exeDir, const std::string& series, const std::string& model) {
  return exeDir + kLibraryFolder + "/" + series + "/" + model;
}

}  // namespace ccu
