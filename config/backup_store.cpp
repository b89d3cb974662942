#include "config/backup_store.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "config/config_ini.h"
#include "config/platform/utf8_path.h"

namespace ccu {
namespace {

namespace fs = std::filesystem;
using platform::JoinPath;
using platform::PathFromUtf8;
using platform::Utf8FromPath;

constexpr std::string_view kExtension = ".ini";
// "2026-12-24_14-05-09"
constexpr std::size_t kStampSize = 19;
// Enough for a user who reads a unit many times in one second; beyond it something is wrong.
constexpr int kMaxCounter = 999;

std::string Stamp(std::time_t when) {
  std::tm local{};
  if (const std::tm* t = std::localtime(&when)) local = *t;
  char text[80];  // room for any int the fields may hold
  std::snprintf(text, sizeof text, "%04d-%02d-%02d_%02d-%02d-%02d", local.tm_year + 1900, local.tm_mon + 1,
                local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
  return text;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// "2026-12-24_14-05-09" -> "2026-12-24 14:05:09"; empty when the text is not a stamp.
std::string WhenFromStamp(std::string_view s) {
  static constexpr std::string_view kShape = "dddd-dd-dd_dd-dd-dd";
  if (s.size() < kStampSize) return {};
  for (std::size_t i = 0; i < kStampSize; ++i) {
    if (kShape[i] == 'd' ? !IsDigit(s[i]) : s[i] != kShape[i]) return {};
  }
  std::string when(s.substr(0, kStampSize));
  when[10] = ' ';
  when[13] = ':';
  when[16] = ':';
  return when;
}

// The store's own names: stamp, optional "-N", optional "_label".
bool ParseName(const std::string& stem, BackupEntry& entry, int& counter) {
  entry.when = WhenFromStamp(stem);
  if (entry.when.empty()) return false;
  std::size_t pos = kStampSize;
  counter = 1;
  if (pos < stem.size() && stem[pos] == '-') {
    const std::size_t digits = pos + 1;
    ++pos;
    while (pos < stem.size() && IsDigit(stem[pos]) && pos - digits < 4) ++pos;
    if (pos == digits) return false;
    counter = std::stoi(stem.substr(digits, pos - digits));
  }
  if (pos == stem.size()) return true;
  if (stem[pos] != '_') return false;
  entry.label = stem.substr(pos + 1);
  return true;
}

}  // namespace

std::string CleanBackupLabel(const std::string& label) {
  // Forbidden on Windows, and '/' everywhere; control characters confuse every listing.
  static constexpr std::string_view kForbidden = "<>:\"/\\|?*";
  const auto notBlank = [](char c) { return c != ' ' && c != '\t'; };
  std::string clean(std::find_if(label.begin(), label.end(), notBlank), label.end());
  clean.erase(std::find_if(clean.rbegin(), clean.rend(), notBlank).base(), clean.end());
  for (char& c : clean) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F || kForbidden.find(c) != std::string_view::npos) c = '_';
  }
  if (clean.size() > kMaxLabelBytes) {
    std::size_t cut = kMaxLabelBytes;
    // Back to the first byte of a UTF-8 character, so none is cut in half.
    while (cut > 0 && (static_cast<unsigned char>(clean[cut]) & 0xC0) == 0x80) --cut;
    clean.resize(cut);
  }
  // Windows drops trailing dots and spaces from names, which would make two labels one file.
  while (!clean.empty() && (clean.back() == '.' || clean.back() == ' ')) clean.pop_back();
  return clean;
}

std::optional<Notice> SaveImageFile(const std::string& path, const std::vector<std::string>& mcuValues) {
  const fs::path target = PathFromUtf8(path);
  // Written whole under a hidden name first: the INI writer would keep the old file's other lines.
  std::string stagingName = ".";
  stagingName.append(Utf8FromPath(target.filename())).append(".pending");
  const fs::path staging = PathFromUtf8(JoinPath(Utf8FromPath(target.parent_path()), stagingName));
  std::error_code ec;
  fs::remove(staging, ec);
  if (ConfigIni(Utf8FromPath(staging)).SaveMcuData(mcuValues)) {
    fs::remove(staging, ec);
    return PlatformError("Unable to write to " + path);
  }
  fs::rename(staging, target, ec);
  if (ec) {
    fs::remove(staging, ec);
    return PlatformError("Unable to write to " + path);
  }
  return std::nullopt;
}

BackupStore::BackupStore(std::string dir) : dir_(std::move(dir)) {}

std::vector<BackupEntry> BackupStore::List() const {
  struct Dated {
    BackupEntry entry;
    int counter;
  };
  std::vector<Dated> dated;
  std::vector<BackupEntry> other;
  std::error_code ec;
  for (fs::directory_iterator it(PathFromUtf8(dir_), ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path& path = it->path();
    const std::string name = Utf8FromPath(path.filename());
    // Dot files are the store's unfinished writes.
    if (name.starts_with('.') || path.extension() != kExtension) continue;
    std::error_code typeEc;
    if (!it->is_regular_file(typeEc)) continue;
    BackupEntry entry;
    entry.path = JoinPath(dir_, name);
    int counter = 1;
    if (ParseName(Utf8FromPath(path.stem()), entry, counter)) {
      dated.push_back({std::move(entry), counter});
    } else {
      entry.when.clear();
      entry.label = Utf8FromPath(path.stem());
      other.push_back(std::move(entry));
    }
  }
  // The stamp sorts by time as text; within one second the counter tells the order.
  std::sort(dated.begin(), dated.end(), [](const Dated& a, const Dated& b) {
    if (a.entry.when != b.entry.when) return a.entry.when > b.entry.when;
    if (a.counter != b.counter) return a.counter > b.counter;
    return a.entry.path < b.entry.path;
  });
  std::sort(other.begin(), other.end(), [](const BackupEntry& a, const BackupEntry& b) { return a.path < b.path; });
  std::vector<BackupEntry> all;
  all.reserve(dated.size() + other.size());
  for (auto& d : dated) all.push_back(std::move(d.entry));
  all.insert(all.end(), other.begin(), other.end());
  return all;
}

std::optional<Notice> BackupStore::Write(const std::vector<std::string>& mcuValues, const std::string& label,
                                         std::time_t when, std::string* written) const {
  // The folder itself only: the one it stands in (beside Config.ini) is never made here.
  const fs::path dir = PathFromUtf8(dir_);
  std::error_code ec;
  const bool made = fs::create_directory(dir, ec);
  if (ec) return PlatformError("Unable to write to " + dir_);
  auto failed = WriteFile(mcuValues, label, when, written);
  // A folder made for a backup that could not be written goes again.
  if (failed && made) fs::remove(dir, ec);
  return failed;
}

std::optional<Notice> BackupStore::WriteFile(const std::vector<std::string>& mcuValues, const std::string& label,
                                             std::time_t when, std::string* written) const {
  const auto refused = [](const std::string& path) { return PlatformError("Unable to write to " + path); };
  std::error_code ec;

  const std::string stamp = Stamp(when);
  const std::string cleanLabel = CleanBackupLabel(label);
  const auto nameFor = [&](int counter) {
    // Appended piece by piece: GCC 12 at -O3 misreads `"-" + std::to_string(n)` as an overlapping copy.
    std::string name = stamp;
    if (counter > 1) name.append("-").append(std::to_string(counter));
    if (!cleanLabel.empty()) name.append("_").append(cleanLabel);
    name.append(kExtension);
    return JoinPath(dir_, name);
  };

  // The file is finished under a hidden name, then linked under its own: linking never replaces a
  // file, and a reader sees it whole or not at all.
  std::string stagingName = ".";
  stagingName.append(stamp).append(".pending").append(kExtension);
  const fs::path staging = PathFromUtf8(JoinPath(dir_, stagingName));
  fs::remove(staging, ec);  // left by a write that was killed; the INI writer would merge into it
  if (ConfigIni(Utf8FromPath(staging)).SaveMcuData(mcuValues)) {
    fs::remove(staging, ec);
    return refused(nameFor(1));
  }

  for (int counter = 1; counter <= kMaxCounter; ++counter) {
    const std::string target = nameFor(counter);
    fs::create_hard_link(staging, PathFromUtf8(target), ec);
    if (!ec) {
      fs::remove(staging, ec);
      if (written) *written = target;
      return std::nullopt;
    }
    if (ec == std::errc::file_exists) continue;
    // A file system without hard links: a rename when the name is free.
    std::error_code existsEc;
    if (!fs::exists(PathFromUtf8(target), existsEc) && !existsEc) {
      fs::rename(staging, PathFromUtf8(target), ec);
      if (!ec) {
        if (written) *written = target;
        return std::nullopt;
      }
    }
    fs::remove(staging, ec);
    return refused(target);
  }
  fs::remove(staging, ec);
  return refused(nameFor(kMaxCounter));
}

}  // namespace ccu
