#include "config/config_ini.h"

#include <charconv>
#include <filesystem>
#include <chrono>
#include <system_error>
#include <utility>

#include "config/app_paths.h"
#include "config/ini_file.h"
#include "config/platform/file_lock.h"
#include "config/platform/utf8_path.h"

namespace ccu {
namespace {

using Values = std::vector<std::pair<std::string, std::string>>;

// The code-set section as stored, parity verbatim. Keys are read one at a time in the order the
// main window reads them.
CodeSet ReadCodeSection(const IniFile& ini, const char* section, const char* parityDefault,
                        FileFailure* failure = nullptr) {
  CodeSet codes;
  FileFailure unread;
  codes.baudRate = ini.ReadStrings(section, {"BaudRate"}, "9600", &unread).front();
  if (failure) *failure = unread;
  if (unread.Failed()) return {"0", "0", "0", "0", "9600", parityDefault};
  codes.parity = ini.ReadString(section, "Parity", parityDefault);
  codes.open = ini.ReadString(section, "Open", "0");
  codes.close = ini.ReadString(section, "Close", "0");
  codes.video = ini.ReadString(section, "Video", "0");
  codes.rgb = ini.ReadString(section, "Rgb", "0");
  return codes;
}

// The code-set section's keys in the order every writer stores them; without Parity when it has
// no value to store.
Values CodeSectionValues(const CodeSet& codes, const std::optional<std::string>& parity) {
  Values values{{"Open", codes.open},   {"Close", codes.close},       {"Video", codes.video},
                {"Rgb", codes.rgb},     {"BaudRate", codes.baudRate}};
  if (parity) values.emplace_back("Parity", *parity);
  return values;
}

PresetFields AsPresetFields(const CodeSet& c) { return {c.baudRate, c.parity, c.open, c.close, c.video, c.rgb}; }
CodeSet AsCodeSet(const PresetFields& f) { return {f.open, f.close, f.video, f.rgb, f.baudRate, f.parity}; }

// A save reads the file, changes it and writes it back; two programs saving at once would each
// write back what the other had not yet saved, and one change would be lost. Saves are a few
// milliseconds long, so a lock held longer than this is a program that hangs or a disk that does.
constexpr std::chrono::seconds kLockWait(3);

// Holds the lock beside the file (".Config.ini.lock") for one save; where that cannot be made (the
// folder takes no new files), the lock on the file itself. Where no lock can be had (no file yet,
// or the file system has no locks) the save goes on without it.
class SaveLock {
 public:
  SaveLock(const std::string& path, bool wanted) {
    if (!wanted) return;
    const std::filesystem::path file = platform::PathFromUtf8(path);
    const std::string name = "." + platform::Utf8FromPath(file.filename()) + ".lock";
    const std::string lockPath = file.has_parent_path()
                                     ? platform::JoinPath(platform::Utf8FromPath(file.parent_path()), name)
                                     : name;
    auto held = lock_.Acquire(lockPath, kLockWait);
    // No lock file can be made here, so every save of the file is in place: the file itself holds.
    if (held == platform::FileLock::Result::Unavailable) held = lock_.AcquireOnFile(path, kLockWait);
    busy_ = held == platform::FileLock::Result::Busy;
  }
  bool Busy() const { return busy_; }

 private:
  platform::FileLock lock_;
  bool busy_ = false;
};

FileFailure Held(const std::string& path) { return MakeFileFailure(FileFailureKind::Locked, path, FileAccess::Write); }

// The one place where a failed write becomes its failure.
template <typename Write>
std::optional<FileFailure> FailureOf(const std::string& path, bool lockSaves, Write&& write) {
  const SaveLock lock(path, lockSaves);
  if (lock.Busy()) return Held(path);
  try {
    write();
  } catch (const IniWriteError& e) {
    return e.failure();
  }
  return std::nullopt;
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

// The row whose spelling in column is text, blanks around it aside.
const ParityRow* FindParity(const char* ParityRow::*column, std::string_view text) {
  const std::string_view trimmed = TrimBlanks(text);
  for (const ParityRow& row : kParityRows) {
    if (trimmed == row.*column) return &row;
  }
  return nullptr;
}

}  // namespace

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

std::string ParityFromIniValue(const std::string& value) {
  const ParityRow* row = FindParity(&ParityRow::iniDigit, value);
  return row ? row->mainText : value;
}

std::optional<std::string> ParityToIniDigit(const std::string& text) {
  const ParityRow* row = FindParity(&ParityRow::mainText, text);
  if (!row) return std::nullopt;
  return row->iniDigit;
}

std::string PresetParityFromIniValue(const std::string& value) {
  const ParityRow* row = FindParity(&ParityRow::iniDigit, value);
  return row ? row->presetText : kUnknownPresetParity;
}

std::optional<std::string> MainParityFromPreset(const std::string& presetParity) {
  const ParityRow* row = FindParity(&ParityRow::presetText, presetParity);
  if (!row) return std::nullopt;
  return row->mainText;
}

CodeSet ReadInfoFromIniFile(const std::string& path, FileFailure* failure) {
  CodeSet codes = ReadCodeSection(IniFile(path), kSectionOption, "0", failure);
  codes.parity = ParityFromIniValue(codes.parity);
  return codes;
}

PresetFields ReadModelFile(const std::string& modelPath, FileFailure* failure) {
  // A vanished file or a folder reads as all defaults.
  PresetFields f = AsPresetFields(ReadCodeSection(IniFile(modelPath), kSectionOption, kUnknownPresetParity, failure));
  f.parity = PresetParityFromIniValue(f.parity);
  return f;
}

void ExportCodeSet(const std::string& target, const CodeSet& codes) {
  // A parity the box does not name has no digit; an old Parity key of the target then stays.
  IniFile(target).WriteStrings(kSectionOption, CodeSectionValues(codes, ParityToIniDigit(codes.parity)));
}

ConfigIni ConfigIni::Shared(std::string path) {
  ConfigIni config(std::move(path));
  config.lockSaves_ = true;
  return config;
}

ConfigIni ConfigIni::Beside(const std::string& exeDir) { return Shared(ConfigIniPath(exeDir)); }

StartupSettings ConfigIni::LoadStartupSettings() const {
  StartupSettings settings;
  {
    IniFile ini(path_);
    FileFailure unread;
    settings.comName = ini.ReadStrings(kSectionCom, {"COM"}, "COM1", &unread).front();
    // Defaults in place of settings that are there would be saved over them by the next write. A
    // folder in its place refuses the caption write below.
    if (unread.Failed() && unread.kind != FileFailureKind::IsFolder) throw IniWriteError(unread);
    settings.caption = ini.ReadString(kSectionOpt, "Caption", "0");
    if (settings.caption == "0") {
      settings.caption = kDefaultCaption;
      const SaveLock lock(path_, lockSaves_);
      if (lock.Busy()) throw IniWriteError(Held(path_));
      ini.WriteString(kSectionOpt, "Caption", kDefaultCaption);  // on a first start this creates the file
    }
  }
  settings.codes = ReadInfoFromIniFile(path_);
  return settings;
}

std::optional<FileFailure> ConfigIni::SaveInfoToIniFile(const std::string& comText, const std::string& baudText,
                                                   const std::string& parityText,
                                                   const std::string& preFile) const {
  return FailureOf(path_, lockSaves_, [&] {
    // One replacement of the file: either the keys are stored or none.
    IniFile ini(path_);
    try {
      ini.WriteStrings(kSectionCom,
                       {{"COM", comText}, {"BaudRate", baudText}, {"Parity", parityText}, {"PreFile", preFile}});
    } catch (const IniWriteError&) {
      // No operation reads PreFile: a path the file's encoding cannot hold must not cost the other
      // three keys. It keeps its old value; a file that takes no write at all raises here again.
      ini.WriteStrings(kSectionCom, {{"COM", comText}, {"BaudRate", baudText}, {"Parity", parityText}});
    }
  });
}

std::optional<FileFailure> ConfigIni::SaveCodeSet(const CodeSet& codes) const {
  // Config.ini keeps the box's text as it stands (see ParityRow).
  return FailureOf(path_, lockSaves_, [&] { IniFile(path_).WriteStrings(kSectionOption, CodeSectionValues(codes, codes.parity)); });
}

std::vector<std::string> ConfigIni::ReadMcuData(std::size_t count, FileFailure* failure) const {
  std::vector<std::string> keys;
  keys.reserve(count);
  for (std::size_t i = 0; i < count; ++i) keys.push_back(std::to_string(i));
  return IniFile(path_).ReadStrings(kSectionMcuData, keys, "0", failure);
}

std::optional<FileFailure> ConfigIni::SaveMcuData(const std::vector<std::string>& values) const {
  Values keyed;
  keyed.reserve(values.size());
  for (std::size_t i = 0; i < values.size(); ++i) keyed.emplace_back(std::to_string(i), values[i]);
  return FailureOf(path_, lockSaves_, [&] { IniFile(path_).WriteStrings(kSectionMcuData, keyed); });
}

bool ConfigIni::ReadVerifyAfterDownload() const {
  return TrimBlanks(IniFile(path_).ReadString(kSectionOpt, "VerifyAfterDownload", "1")) != "0";
}

std::optional<FileFailure> ConfigIni::SaveVerifyAfterDownload(bool on) const {
  return FailureOf(path_, lockSaves_, [&] { IniFile(path_).WriteString(kSectionOpt, "VerifyAfterDownload", on ? "1" : "0"); });
}

LanguageChoice ConfigIni::ReadLanguage() const {
  return ParseLanguageChoice(IniFile(path_).ReadString(kSectionOpt, "Language", "auto"));
}

std::optional<FileFailure> ConfigIni::SaveLanguage(LanguageChoice choice) const {
  return FailureOf(path_, lockSaves_, [&] { IniFile(path_).WriteString(kSectionOpt, "Language", LanguageChoiceValue(choice)); });
}

std::string ConfigIni::BackupDir() const { return BackupDirFor(path_); }

PresetFields ConfigIni::ReadSendToPrj() const {
  // Verbatim: without the key the parity field shows "0".
  return AsPresetFields(ReadCodeSection(IniFile(path_), kSectionSendToPrj, "0"));
}

// Positions are what "选择" writes; anything else (hand-edited, not a number, a series that is no
// longer listed) restores nothing rather than a guess.
StoredSelection ConfigIni::ReadStoredSelection(std::size_t seriesCount) const {
  const IniFile ini(path_);
  const auto series = ToInt32(ini.ReadString(kSectionSelPrjType, "Series", "65535"));
  if (!series || *series < 0 || *series > kMaxStoredPosition ||
      static_cast<std::size_t>(*series) >= seriesCount) {
    return {};
  }
  const auto model = ToInt32(ini.ReadString(kSectionSelPrjType, "Model", "65535"));
  if (!model || *model < 0 || *model > kMaxStoredPosition) return {};
  return {*series, *model};
}

std::optional<FileFailure> ConfigIni::SavePresetChoice(const PresetFields& fields, int seriesPos, int modelPos) const {
  return FailureOf(path_, lockSaves_, [&] {
    IniFile ini(path_);
    ini.WriteStrings(kSectionSendToPrj, CodeSectionValues(AsCodeSet(fields), fields.parity));
    ini.WriteStrings(kSectionSelPrjType,
                     {{"Series", std::to_string(seriesPos)}, {"Model", std::to_string(modelPos)}});
  });
}

}  // namespace ccu
