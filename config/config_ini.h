// Config.ini, the one settings file beside the executable, and section Option, the code set that
// Config.ini, exported code-set files and preset model files all share. Every section and key the
// tool uses is spelled in config_ini.cpp and nowhere else.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/language.h"
#include "config/file_failure.h"

namespace ccu {

// The six values of one projector as the main window shows them.
struct CodeSet {
  std::string open;      // OpenEdit
  std::string close;     // CloseEdit
  std::string video;     // VideoEdit
  std::string rgb;       // RgbEdit
  std::string baudRate;  // BuadList
  std::string parity;    // ParityCheckList: "无校验", "奇校验", "偶校验" or any typed text

  bool operator==(const CodeSet&) const = default;
};

// The six fields of the preset dialog.
struct PresetFields {
  std::string baudRate;  // ComboBoxPrjRs232Buad
  std::string parity;    // ComboBoxPrjRs232CheckBit
  std::string open, close, video, rgb;
  bool operator==(const PresetFields&) const = default;
};

// Parity has four spellings. Config.ini keeps the main window's name, because the transfer stores
// the box's text as it stands; exported and model files keep a digit, because they are meant to be
// read by any copy of the tool and edited by hand. The preset dialog shows a name of its own and
// the link frame carries a code that is neither (ops/link_codes.h).
struct ParityRow {
  const char* iniDigit;
  const char* mainText;    // ParityCheckList
  const char* presetText;  // ComboBoxPrjRs232CheckBit
};
inline constexpr std::array<ParityRow, 3> kParityRows{{
    {"0", "无校验", "None(无)"},
    {"1", "奇校验", "Odd(奇)"},
    {"2", "偶校验", "Even(偶)"},
}};
inline constexpr const char* kParityNone = "无校验";

// A model file's Parity that is no digit.
inline constexpr const char* kUnknownPresetParity = "None";

// Spaces and tabs around a text; the parity and baud texts are matched without them.
std::string_view TrimBlanks(std::string_view s);

// Every conversion below matches the text with the blanks around it left out.
// "0" -> "无校验", "1" -> "奇校验", "2" -> "偶校验"; any other text unchanged.
std::string ParityFromIniValue(const std::string& value);
// The other way, for exported files: nothing for a text that is none of the three names.
std::optional<std::string> ParityToIniDigit(const std::string& text);
// A model file's digit to the preset dialog's name; "None" for anything else.
std::string PresetParityFromIniValue(const std::string& value);
// "None(无)" -> "无校验", "Odd(奇)" -> "奇校验", "Even(偶)" -> "偶校验"; nothing for any other text.
std::optional<std::string> MainParityFromPreset(const std::string& presetParity);

inline constexpr const char* kDefaultCaption = "中控";

// The sections of the tool's INI files, and the code texts whose trailing spaces are part of them.
inline constexpr const char* kSectionOpt = "Opt";  // the caption and the tool's own settings, not "Option"
inline constexpr const char* kSectionCom = "COM";
inline constexpr const char* kSectionOption = "Option";  // the code set
inline constexpr const char* kSectionMcuData = "McuData";
inline constexpr const char* kSectionSendToPrj = "SendToPrj";
inline constexpr const char* kSectionSelPrjType = "SelPrjType";
inline constexpr std::array<const char*, 2> kCodeSetSections{kSectionOption, kSectionSendToPrj};
inline constexpr std::array<const char*, 4> kCodeTextKeys{"Open", "Close", "Video", "Rgb"};

// Where a reader below is given failure: a file that is there but could not be read, is over the
// size bound or is a folder reads as all defaults and *failure says why; otherwise its kind is None.

// Section Option of any INI file (Config.ini, an imported file), with the defaults ("9600", "无校验",
// "0" for each code). ReadInfoFromIniFile of the main window.
CodeSet ReadInfoFromIniFile(const std::string& path, FileFailure* failure = nullptr);
// Section Option of a preset model file, its Parity digit as the preset dialog names it.
PresetFields ReadModelFile(const std::string& modelPath, FileFailure* failure = nullptr);
// Writes Open, Close, Video, Rgb, BaudRate and, for one of the three parity names, Parity as its
// digit, into section Option of target; other content of target stays. Throws IniWriteError.
void ExportCodeSet(const std::string& target, const CodeSet& codes);

struct StartupSettings {
  std::string comName;  // section COM, key COM, default "COM1"
  std::string caption;  // window title
  CodeSet codes;        // ReadInfoFromIniFile(Config.ini)
};

struct StoredSelection {
  int series = -1;  // -1: nothing selected
  int model = -1;   // -1: no model selected (the series may still be)
};

// Config.ini itself. Holds only the path: every call opens the file, reads or writes, and lets go,
// so a change made by hand between two operations is seen by the next. Writes that an operation
// makes return their failure instead of throwing; nothing when they were done.
class ConfigIni {
 public:
  explicit ConfigIni(std::string path) : path_(std::move(path)) {}
  // The Config.ini that other copies of the tool may save at the same time (a shared install
  // folder): each save holds the lock ".Config.ini.lock" beside it, waits up to a few seconds for
  // another holder, and is refused (kind Locked: "Unable to write to <path>: another program holds it")
  // when the other keeps it longer. A plain ConfigIni (a file of the user's, a scratch one) takes
  // no lock and leaves no lock file.
  static ConfigIni Shared(std::string path);
  // Shared, beside the executable; exeDir ends in '/'.
  static ConfigIni Beside(const std::string& exeDir);
  const std::string& Path() const { return path_; }

  // Steps 1 and 4 of the start-up load; writes Caption=中控 when the stored caption is "0".
  // Throws IniWriteError (the start then ends), also for a Config.ini that cannot be read or is
  // over the size bound ("cannot read ...").
  StartupSettings LoadStartupSettings() const;
  // Section COM: COM, BaudRate, Parity, PreFile, in this order (the import). A PreFile the file
  // cannot hold (a character its encoding lacks) is left as it was.
  std::optional<FileFailure> SaveInfoToIniFile(const std::string& comText, const std::string& baudText,
                                          const std::string& parityText, const std::string& preFile) const;
  // Section Option: the code set last sent, in one replacement of the file.
  std::optional<FileFailure> SaveCodeSet(const CodeSet& codes) const;
  // Section McuData: keys "0" to count - 1, "0" for each one missing.
  std::vector<std::string> ReadMcuData(std::size_t count, FileFailure* failure = nullptr) const;
  // Section McuData: value i under key i, in one replacement of the file.
  std::optional<FileFailure> SaveMcuData(const std::vector<std::string>& values) const;
  // Section Opt, key VerifyAfterDownload: the pop-up item "写入后校验", on unless the value is "0".
  bool ReadVerifyAfterDownload() const;
  std::optional<FileFailure> SaveVerifyAfterDownload(bool on) const;
  // Section Opt, key Language: "zh", "en" or "auto" (the pop-up item "语言 / Language"); read at start-up.
  LanguageChoice ReadLanguage() const;
  std::optional<FileFailure> SaveLanguage(LanguageChoice choice) const;
  // The backup history's folder, `backups` beside Config.ini (backup_store.h).
  std::string BackupDir() const;
  // Section SendToPrj, verbatim, with its defaults.
  PresetFields ReadSendToPrj() const;
  // Section SelPrjType read against the number of listed series. model is the stored position (0
  // to 99) or -1; the dialog selects it only when the restored series has that many models.
  StoredSelection ReadStoredSelection(std::size_t seriesCount) const;
  // "选择": SendToPrj (Open, Close, Video, Rgb, BaudRate, Parity) then SelPrjType (Series, Model).
  std::optional<FileFailure> SavePresetChoice(const PresetFields& fields, int seriesPos, int modelPos) const;

 private:
  std::string path_;
  bool lockSaves_ = false;
};

}  // namespace ccu
