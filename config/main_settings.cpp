#include "config/main_settings.h"

#include "config/ini_file.h"

namespace ccu {

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

std::string ParityFromIniValue(const std::string& value) {
  const std::string_view digit = TrimBlanks(value);
  if (digit == "0") return kParityNone;
  if (digit == "1") return kParityOdd;
  if (digit == "2") return kParityEven;
  return value;
}

std::optional<std::string> ParityToIniDigit(const std::string& text) {
  const std::string_view name = TrimBlanks(text);
  if (name == kParityNone) return "0";
  if (name == kParityOdd) return "1";
  if (name == kParityEven) return "2";
  return std::nullopt;
}

CodeSet ReadInfoFromIniFile(const std::string& path) {
  const IniFile ini(path);
  CodeSet codes;
  codes.baudRate = ini.ReadString("Option", "BaudRate", "9600");
  codes.parity = ParityFromIniValue(ini.ReadString("Option", "Parity", "0"));
  codes.open = ini.ReadString("Option", "Open", "0");
  codes.close = ini.ReadString("Option", "Close", "0");
  codes.video = ini.ReadString("Option", "Video", "0");
  codes.rgb = ini.ReadString("Option", "Rgb", "0");
  return codes;
}

void SaveInfoToIniFile(const std::string& configPath, const std::string& comText, const std::string& baudText,
                       const std::string& parityText, const std::string& preFile) {
  // One replacement of the file: either the keys are stored or none.
  IniFile ini(configPath);
  try {
    ini.WriteStrings("COM",
                     {{"COM", comText}, {"BaudRate", baudText}, {"Parity", parityText}, {"PreFile", preFile}});
  } catch (const IniWriteError&) {
    // No operation reads PreFile: a path the file's encoding cannot hold must not cost the other
    // three keys. It keeps its old value; a file that takes no write at all raises here again.
    ini.WriteStrings("COM", {{"COM", comText}, {"BaudRate", baudText}, {"Parity", parityText}});
  }
}

StartupSettings LoadStartupSettings(const std::string& configPath) {
  StartupSettings settings;
  {
    IniFile ini(configPath);
    settings.comName = ini.ReadString("COM", "COM", "COM1");
    settings.caption = ini.ReadString("Opt", "Caption", "0");
    if (settings.caption == "0") {
      settings.caption = kDefaultCaption;
      ini.WriteString("Opt", "Caption", kDefaultCaption);  // on a first start this creates the file
    }
  }
  settings.codes = ReadInfoFromIniFile(configPath);
  return settings;
}

}  // namespace ccu
