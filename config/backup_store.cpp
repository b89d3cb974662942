#include "config/backup_store.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "config/config_ini.h"
#include "config/file_names.h"
#include "config/ini_file.h"
#include "config/platform/file_replace.h"
#include "config/platform/process.h"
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

// Hidden files being written, named by the process that writes them so that two programs on one
// folder never share one: ".pending-<pid>-<n>-<name>".
constexpr std::string_view kStagingPrefix = ".pending-";
// A staging file lives for milliseconds. One this old is left over whoever made it (a process on
// another machine sharing the folder, an id taken again since); one of a process that no longer
// runs is left over at once.
constexpr auto kStaleStagingAge = std::chrono::hours(1);

std::atomic<unsigned> stagingCounter{0};

std::string StagingName(std::string_view name) {
  std::string staging(kStagingPrefix);
  staging.append(std::to_string(platform::CurrentProcessId()))
      .append("-")
      .append(std::to_string(stagingCounter.fetch_add(1)))
      .append("-")
      .append(name);
  return staging;
}

// The process id in a staging name, 0 when the name has none (the older ".<stamp>.pending.ini" and
// ".<file>.pending" of earlier versions, which shared one name between processes).
std::uint32_t StagingOwner(std::string_view name) {
  if (!name.starts_with(kStagingPrefix)) return 0;
  std::uint64_t pid = 0;
  std::size_t i = kStagingPrefix.size();
  for (; i < name.size() && IsDigit(name[i]) && pid <= 0xFFFFFFFFu; ++i) pid = pid * 10 + (name[i] - '0');
  if (i == kStagingPrefix.size() || i >= name.size() || name[i] != '-' || pid > 0xFFFFFFFFu) return 0;
  return static_cast<std::uint32_t>(pid);
}

bool IsStagingName(std::string_view name) {
  return name.starts_with(kStagingPrefix) ||
         (name.starts_with('.') && (name.ends_with(".pending.ini") || name.ends_with(".pending")));
}

// ".ini" in any letter case: Windows names are not case-sensitive, and a copy made there may be ".INI".
bool HasIniExtension(const fs::path& path) {
  const std::string ext = Utf8FromPath(path.extension());
  if (ext.size() != kExtension.size()) return false;
  for (std::size_t i = 0; i < ext.size(); ++i) {
    char c = ext[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != kExtension[i]) return false;
  }
  return true;
}

// The file's bytes: section McuData alone, as the settings writer makes it.
std::optional<std::string> ImageFileBytes(const std::vector<std::string>& mcuValues) {
  std::vector<std::pair<std::string, std::string>> keyed;
  keyed.reserve(mcuValues.size());
  for (std::size_t i = 0; i < mcuValues.size(); ++i) keyed.emplace_back(std::to_string(i), mcuValues[i]);
  return IniFile::NewFileBytes(kSectionMcuData, keyed);
}

// The image whole under a name of this process's own, made for this write alone; its path, or
// nothing when it could not be written (nothing is left behind then).
// *failure: why not, naming target (the file the user will look for, not the hidden one).
std::optional<std::string> WriteStaging(const std::string& dir, std::string_view name,
                                        const std::vector<std::string>& mcuValues, const std::string& target,
                                        FileFailure& failure) {
  const auto bytes = ImageFileBytes(mcuValues);
  if (!bytes) {
    failure = MakeFileFailure(FileFailureKind::BadContent, target, FileAccess::Write);
    return std::nullopt;
  }
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string staging = JoinPath(dir, StagingName(name));
    switch (platform::WriteNewFile(staging, *bytes, nullptr)) {
      case platform::CreateOutcome::Created:
        return staging;
      case platform::CreateOutcome::Exists:
        continue;  // left by a process of the same id: never written into
      case platform::CreateOutcome::Refused:
        failure = MakeFileFailure(FileFailureKind::PermissionDenied, target, FileAccess::Write);
        return std::nullopt;
      case platform::CreateOutcome::Failed:
        failure = LastSystemFileFailure(target, FileAccess::Write);
        return std::nullopt;
    }
  }
  failure = MakeFileFailure(FileFailureKind::Other, target, FileAccess::Write);
  return std::nullopt;
}

// Control characters, the characters that turn the direction of text (a label that reads
// backwards hides what follows it: "room\u202Eini.exe"), and the line and paragraph separators
// confuse every listing. The length of the UTF-8 sequence at s[i] that is one of them, else 0.
std::size_t UnsafeSequenceAt(std::string_view s, std::size_t i) {
  const auto u = static_cast<unsigned char>(s[i]);
  if (u < 0x20 || u == 0x7F) return 1;
  const auto at = [&](std::size_t k) { return i + k < s.size() ? static_cast<unsigned char>(s[i + k]) : 0u; };
  // U+0080 to U+009F, the C1 controls.
  if (u == 0xC2 && at(1) >= 0x80 && at(1) <= 0x9F) return 2;
  // U+061C, the Arabic letter mark.
  if (u == 0xD8 && at(1) == 0x9C) return 2;
  if (u == 0xE2 && at(1) == 0x80) {
    const unsigned c = at(2);
    // U+200E, U+200F; U+2028, U+2029; U+202A to U+202E.
    if (c == 0x8E || c == 0x8F || (c >= 0xA8 && c <= 0xAE)) return 3;
  }
  // U+2066 to U+2069, the isolates.
  if (u == 0xE2 && at(1) == 0x81 && at(2) >= 0xA6 && at(2) <= 0xA9) return 3;
  return 0;
}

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
  std::string trimmed(std::find_if(label.begin(), label.end(), notBlank), label.end());
  trimmed.erase(std::find_if(trimmed.rbegin(), trimmed.rend(), notBlank).base(), trimmed.end());
  std::string clean;
  clean.reserve(trimmed.size());
  for (std::size_t i = 0; i < trimmed.size();) {
    if (const std::size_t n = UnsafeSequenceAt(trimmed, i)) {
      clean += '_';
      i += n;
      continue;
    }
    clean += kForbidden.find(trimmed[i]) != std::string_view::npos ? '_' : trimmed[i];
    ++i;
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

std::optional<FileFailure> SaveImageFile(const std::string& path, const std::vector<std::string>& mcuValues) {
  if (auto bad = FileNameFailure(path, FileAccess::Write)) return bad;
  const fs::path target = PathFromUtf8(path);
  // Written whole under a hidden name first, then put in the target's place in one step: the INI
  // writer would keep the old file's other lines.
  const std::string dir = Utf8FromPath(target.parent_path());
  FileFailure failure;
  const auto staging = WriteStaging(dir, Utf8FromPath(target.filename()), mcuValues, path, failure);
  if (!staging) return failure;
  std::error_code ec;
  const bool exists = fs::exists(target, ec);
  if (fs::is_directory(target, ec)) {
    platform::RemoveFile(*staging);
    return MakeFileFailure(FileFailureKind::IsFolder, path, FileAccess::Write);
  }
  if (!platform::MoveIntoPlace(*staging, Utf8FromPath(target), exists)) {
    failure = LastSystemFileFailure(path, FileAccess::Write);
    platform::RemoveFile(*staging);
    return failure;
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
    // Dot files are the store's unfinished writes. Only the entry's name and kind are looked at, so
    // a huge file costs the listing nothing.
    if (name.starts_with('.') || !HasIniExtension(path)) continue;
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

std::optional<FileFailure> BackupStore::Write(const std::vector<std::string>& mcuValues, const std::string& label,
                                              std::time_t when, std::string* written) const {
  // The folder itself only: the one it stands in (beside Config.ini) is never made here.
  const fs::path dir = PathFromUtf8(dir_);
  std::error_code ec;
  const bool made = fs::create_directory(dir, ec);
  if (ec) return FileFailureOf(ec, dir_, FileAccess::Write);
  auto failed = WriteFile(mcuValues, label, when, written);
  // A folder made for a backup that could not be written goes again.
  if (failed && made) fs::remove(dir, ec);
  return failed;
}

std::optional<FileFailure> BackupStore::WriteFile(const std::vector<std::string>& mcuValues,
                                                  const std::string& label, std::time_t when,
                                                  std::string* written) const {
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

  // The file is finished under a hidden name of this write's own, then linked under its own:
  // linking never replaces a file, and a reader sees it whole or not at all.
  FileFailure failure;
  const auto stagingPath = WriteStaging(dir_, stamp + std::string(kExtension), mcuValues, nameFor(1), failure);
  if (!stagingPath) return failure;
  const fs::path staging = PathFromUtf8(*stagingPath);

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
    failure = FileFailureOf(ec, target, FileAccess::Write);
    fs::remove(staging, ec);
    return failure;
  }
  fs::remove(staging, ec);
  return MakeFileFailure(FileFailureKind::Other, nameFor(kMaxCounter), FileAccess::Write);
}

int BackupStore::RemoveStaleStaging() const {
  int removed = 0;
  const auto now = fs::file_time_type::clock::now();
  std::error_code ec;
  for (fs::directory_iterator it(PathFromUtf8(dir_), ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = Utf8FromPath(it->path().filename());
    if (!IsStagingName(name)) continue;
    std::error_code entryEc;
    if (!it->is_regular_file(entryEc)) continue;
    const std::uint32_t owner = StagingOwner(name);
    bool stale = owner != 0 && owner != platform::CurrentProcessId() && platform::ProcessGone(owner);
    if (!stale) {
      const auto written = it->last_write_time(entryEc);
      stale = !entryEc && now - written > kStaleStagingAge;
    }
    if (stale && platform::RemoveFile(JoinPath(dir_, name))) ++removed;
  }
  return removed;
}

}  // namespace ccu
