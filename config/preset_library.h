// The projector preset library: folder Prj232Code beside the executable, one sub-folder per
// series, one INI file per model. Listing and the dialog's values, without any window.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace ccu {

// Windows attribute flags; elsewhere the entry kinds and permissions are mapped onto them.
namespace attr {
inline constexpr std::uint32_t kReadOnly = 0x1, kHidden = 0x2, kSystem = 0x4, kVolume = 0x8, kDirectory = 0x10,
                               kArchive = 0x20, kDevice = 0x40, kNormal = 0x80, kTemporary = 0x100,
                               kSparse = 0x200, kReparsePoint = 0x400, kCompressed = 0x800, kOffline = 0x1000,
                               kNotIndexed = 0x2000, kEncrypted = 0x4000;
}
// The word a Windows folder search reports for this entry (see config/platform/file_attributes.h).
std::uint32_t AttributeWord(const std::filesystem::path& entry);

// The order in which an NTFS folder lists its entries: names compared as UTF-16 code units after
// upper-casing, so letter case does not count. Names that differ only in case (possible here,
// not on Windows) follow in byte order, so a folder lists the same at every start.
bool ListingOrderLess(const std::string& a, const std::string& b);

// Series names of the library in exeDir + "Prj232Code", in listing order.
std::vector<std::string> ListSeries(const std::string& exeDir);
// Model names (".ini" included) of one series, in listing order.
std::vector<std::string> ListModels(const std::string& exeDir, const std::string& series);
std::string ModelPath(const std::string& exeDir, const std::string& series, const std::string& model);

// The six fields of the preset dialog.
struct PresetFields {
  std::string baudRate;  // ComboBoxPrjRs232Buad
  std::string parity;    // ComboBoxPrjRs232CheckBit
  std::string open, close, video, rgb;
  bool operator==(const PresetFields&) const = default;
};

// Section SendToPrj of Config.ini, verbatim, with its defaults.
PresetFields ReadSendToPrj(const std::string& configPath);
// A model file, its Parity digit mapped to "None(无)", "Odd(奇)", "Even(偶)" or "None".
PresetFields ReadModelFile(const std::string& modelPath);
// "None(无)" -> "无校验", "Odd(奇)" -> "奇校验", "Even(偶)" -> "偶校验"; nothing for any other text.
std::optional<std::string> MainParityFromPreset(const std::string& presetParity);

struct StoredSelection {
  int series = -1;  // -1: nothing selected
  int model = -1;   // -1: no model selected (the series may still be)
};
// Section SelPrjType read against the number of listed series. model is the stored position (0 to
// 99) or -1; the dialog selects it only when the restored series has that many models.
StoredSelection ReadStoredSelection(const std::string& configPath, std::size_t seriesCount);

// "选择": SendToPrj (Open, Close, Video, Rgb, BaudRate, Parity) then SelPrjType (Series, Model).
// Throws IniWriteError.
void SavePresetChoice(const std::string& configPath, const PresetFields& fields, int seriesPos, int modelPos);

}  // namespace ccu
