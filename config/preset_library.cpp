#include "config/preset_library.h"

#include <algorithm>
#include <charconv>
#include <system_error>

#include "config/ini_file.h"
#include "config/main_settings.h"

namespace ccu {
namespace fs = std::filesystem;

namespace {

constexpr const char* kLibraryFolder = "Prj232Code";
constexpr std::uint32_t kModelMask = 0x1FF;

}  // namespace

// The one place where this file system meets the Windows attribute word that the series and model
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
std::uint32_t AttributeWord(const fs::path& entry) {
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
    const std::string name = it->path().filename().string();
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

// Decimal text to a signed 32-bit integer, the whole text and nothing else.
std::optional<std::int32_t> ToInt32(const std::string& text) {
  const char* first = text.data();
  const char* last = text.data() + text.size();
  if (first != last && *first == '+') {
    ++first;
    if (first == last || *first < '0' || *first > '9') return std::nullopt;
  }
  std::int32_t value = 0;
  const auto [ptr, ec] = std::from_chars(first, last, value);
  if (ec != std::errc() || ptr != last) return std::nullopt;
  return value;
}

constexpr std::int32_t kMaxStoredPosition = 99;

}  // namespace

bool ListingOrderLess(const std::string& a, const std::string& b) {
  const std::u16string ka = ListingKey(a), kb = ListingKey(b);
  if (ka != kb) return ka < kb;
  return a < b;
}

std::vector<std::string> ListSeries(const std::string& exeDir) {
  return ListFolder(fs::path(exeDir + kLibraryFolder), [](const std::string&, std::uint32_t word) {
    if (word & (attr::kHidden | attr::kSystem)) return false;  // the search leaves these out
    return (word & attr::kDirectory) == word;                  // a plain folder (or a plain entry, 0)
  });
}

std::vector<std::string> ListModels(const std::string& exeDir, const std::string& series) {
  return ListFolder(fs::path(exeDir + kLibraryFolder) / series,
                    [](const std::string& name, std::uint32_t word) {
                      return EndsWithIniAnyCase(name) && (word & ~kModelMask) == 0;
                    });
}

std::string ModelPath(const std::string& exeDir, const std::string& series, const std::string& model) {
  return exeDir + kLibraryFolder + "/" + series + "/" + model;
}

PresetFields ReadSendToPrj(const std::string& configPath) {
  const IniFile ini(configPath);
  PresetFields f;
  f.baudRate = ini.ReadString("SendToPrj", "BaudRate", "9600");
  f.parity = ini.ReadString("SendToPrj", "Parity", "0");  // verbatim: without the key the field shows "0"
  f.open = ini.ReadString("SendToPrj", "Open", "0");
  f.close = ini.ReadString("SendToPrj", "Close", "0");
  f.video = ini.ReadString("SendToPrj", "Video", "0");
  f.rgb = ini.ReadString("SendToPrj", "Rgb", "0");
  return f;
}

PresetFields ReadModelFile(const std::string& modelPath) {
  const IniFile ini(modelPath);  // a vanished file or a folder reads as all defaults
  PresetFields f;
  const std::string stored = ini.ReadString("Option", "Parity", "None");
  const std::string_view parity = TrimBlanks(stored);
  if (parity == "0") {
    f.parity = "None(无)";
  } else if (parity == "1") {
    f.parity = "Odd(奇)";
  } else if (parity == "2") {
    f.parity = "Even(偶)";
  } else {
    f.parity = "None";
  }
  f.baudRate = ini.ReadString("Option", "BaudRate", "9600");
  f.open = ini.ReadString("Option", "Open", "0");
  f.close = ini.ReadString("Option", "Close", "0");
  f.video = ini.ReadString("Option", "Video", "0");
  f.rgb = ini.ReadString("Option", "Rgb", "0");
  return f;
}

std::optional<std::string> MainParityFromPreset(const std::string& presetParity) {
  const std::string_view name = TrimBlanks(presetParity);
  if (name == "None(无)") return kParityNone;
  if (name == "Odd(奇)") return kParityOdd;
  if (name == "Even(偶)") return kParityEven;
  return std::nullopt;
}

// Positions are what "选择" writes; anything else (hand-edited, not a number, a series that is no
// longer listed) restores nothing rather than a guess.
StoredSelection ReadStoredSelection(const std::string& configPath, std::size_t seriesCount) {
  const IniFile ini(configPath);
  const auto series = ToInt32(ini.ReadString("SelPrjType", "Series", "65535"));
  if (!series || *series < 0 || *series > kMaxStoredPosition ||
      static_cast<std::size_t>(*series) >= seriesCount) {
    return {};
  }
  const auto model = ToInt32(ini.ReadString("SelPrjType", "Model", "65535"));
  if (!model || *model < 0 || *model > kMaxStoredPosition) return {};
  return {*series, *model};
}

void SavePresetChoice(const std::string& configPath, const PresetFields& fields, int seriesPos,
                      int modelPos) {
  IniFile ini(configPath);
  ini.WriteStrings("SendToPrj", {{"Open", fields.open},
                                 {"Close", fields.close},
                                 {"Video", fields.video},
                                 {"Rgb", fields.rgb},
                                 {"BaudRate", fields.baudRate},
                                 {"Parity", fields.parity}});
  ini.WriteStrings("SelPrjType",
                   {{"Series", std::to_string(seriesPos)}, {"Model", std::to_string(modelPos)}});
}

}  // namespace ccu
