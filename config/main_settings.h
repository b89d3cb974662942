// The main window's settings in Config.ini: the start-up load, ReadInfoFromIniFile and
// SaveInfoToIniFile. The window hands texts in and shows what comes back.
#pragma once

#include <optional>
#include <string>
#include <string_view>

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

inline constexpr const char* kParityNone = "无校验";
inline constexpr const char* kParityOdd = "奇校验";
inline constexpr const char* kParityEven = "偶校验";
inline constexpr const char* kDefaultCaption = "中控";

// Spaces and tabs around a text; the parity and baud texts are matched without them.
std::string_view TrimBlanks(std::string_view s);

// "0" -> "无校验", "1" -> "奇校验", "2" -> "偶校验" (blanks around the digit aside); any other text
// unchanged.
std::string ParityFromIniValue(const std::string& value);
// The other way, for exported files (blanks around the name aside): nothing for a text that is
// none of the three names.
std::optional<std::string> ParityToIniDigit(const std::string& text);

// Section Option of any INI file, with the defaults ("9600", "无校验", "0" for each code).
CodeSet ReadInfoFromIniFile(const std::string& path);

// Section COM of Config.ini: COM, BaudRate, Parity, PreFile, in this order. A PreFile the file
// cannot hold (a character its encoding lacks) is left as it was. Throws IniWriteError.
void SaveInfoToIniFile(const std::string& configPath, const std::string& comText, const std::string& baudText,
                       const std::string& parityText, const std::string& preFile);

struct StartupSettings {
  std::string comName;  // section COM, key COM, default "COM1"
  std::string caption;  // window title
  CodeSet codes;        // ReadInfoFromIniFile(Config.ini)
};
// Steps 1 and 4 of the start-up load; writes Caption=中控 when the stored caption is "0".
// Throws IniWriteError (the start then ends).
StartupSettings LoadStartupSettings(const std::string& configPath);

}  // namespace ccu
