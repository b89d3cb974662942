#include "config/main_settings.h"

#include "config/ini_file.h"

namespace ccu {

namespace {
constexpr const char* kVerifyKey = "VerifyAfterDownload";
}  // namespace

std::string ParityFromIniValue(const std::string& value) {
  if (value == "0") return kParityNone;
  if (value == "1") return kParityOdd;
  if (value == "2") return kParityEven;
  return value;
}

std::optional<std::string> ParityToIniDigit(const std::string& text) {
  if (text == kParityNone) return "0";
  if (text == kParityOdd) return "1";
  if (text == kParityEven) return "2";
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
  // One replacement of the file: either all four keys are stored or none.
  IniFile(configPath)
      .WriteStrings("COM",
                    {{"COM", comText}, {"BaudRate", baudText}, {"Parity", parityText}, {"PreFile", preFile}});
}

StartupSettings LoadStartupSettings(const std::string& configPath) {
  StartupSettings settings;
  {
    IniFile ini(configPath);
    settings.comName = ini.ReadString("COM", "COM", "COM1");
    settings.caption = ini.ReadString("Opt", "Caption", "0");
    settings.verifyAfterDownload = ini.ReadString("Opt", kVerifyKey, "1") != "0";
    if (settings.caption == "0") {
      settings.caption = kDefaultCaption;
      ini.WriteString("Opt", "Caption", kDefaultCaption);  // on a first start this creates the file
    }
  }
  settings.codes = ReadInfoFromIniFile(configPath);
  return settings;
}

void SaveVerifyAfterDownload(const std::string& configPath, bool on) {
  IniFile(configPath).WriteString("Opt", kVerifyKey, on ? "1" : "0");
}

}  // namespace ccu
