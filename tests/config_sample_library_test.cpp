// The sample library shipped beside the executable: every model lists and reads, and every code
// it holds is a code text the transfer will accept.
#include <algorithm>
#include <regex>
#include <string>

#include "config/ini_file.h"
#include "config/preset_library.h"
#include "config/text_codec.h"
#include "support/config_support.h"

namespace ccu::test {
namespace {

const std::string kSourceDir = CCU_SOURCE_DIR "/";

TEST(SampleLibrary, ListsItsSeries) {
  EXPECT_EQ(ListSeries(kSourceDir),
            (std::vector<std::string>{"Epson", "Mitsubishi", "NEC", "Optoma", "Ricoh"}));
}

TEST(SampleLibrary, EveryModelHoldsValidCodesAndNamesItsSource) {
  // Canonical code text: two hex digits a byte, one space between bytes.
  const std::regex code("[0-9A-F]{2}( [0-9A-F]{2})*");
  const std::vector<std::string> bauds{"4800", "9600", "19200", "38400", "57600", "76800", "115200"};
  std::size_t models = 0;
  for (const std::string& series : ListSeries(kSourceDir)) {
    const auto names = ListModels(kSourceDir, series);
    EXPECT_FALSE(names.empty()) << series;
    for (const std::string& model : names) {
      ++models;
      const std::string path = ModelPath(kSourceDir, series, model);
      SCOPED_TRACE(path);
      const std::string bytes = ReadFileBytes(path);
      EXPECT_EQ(DetectEncoding(bytes), TextEncoding::Gbk);
      EXPECT_TRUE(bytes.starts_with("; ")) << "the first line names the source document";
      const IniFile ini(path);
      int given = 0;
      // Every code is there: a missing one would show the default "0", which cannot be sent. A code
      // the maker's documents do not give is empty, and a comment line says why.
      for (const char* key : {"Open", "Close", "Video", "Rgb"}) {
        const std::string value = ini.ReadString("Option", key, "<absent>");
        ASSERT_NE(value, "<absent>") << key;
        if (value.empty()) {
          const std::regex why(std::string("(^|\\n);[^\\n]*\\b") + key + "\\b[^\\n]*empty");
          EXPECT_TRUE(std::regex_search(bytes, why)) << "no comment says why " << key << " is empty";
          continue;
        }
        ++given;
        EXPECT_TRUE(std::regex_match(value, code)) << key << "=" << value;
      }
      EXPECT_GE(given, 2);
      const std::string baud = ini.ReadString("Option", "BaudRate", "<absent>");
      if (baud != "<absent>") {
        EXPECT_NE(std::find(bauds.begin(), bauds.end(), baud), bauds.end()) << baud;
      }
      const std::string parity = ini.ReadString("Option", "Parity", "<absent>");
      if (parity != "<absent>") {
        EXPECT_TRUE(parity == "0" || parity == "1" || parity == "2") << parity;
      }
    }
  }
  EXPECT_GE(models, 5u);
}

TEST(SampleLibrary, EpsonModelReadsIntoTheDialog) {
  EXPECT_EQ(ReadModelFile(ModelPath(kSourceDir, "Epson", "EMP-54.ini")),
            (PresetFields{"9600", "None(无)", "50 57 52 20 4F 4E 0D", "50 57 52 20 4F 46 46 0D",
                          "53 4F 55 52 43 45 20 34 31 0D", "53 4F 55 52 43 45 20 31 31 0D"}));
}

}  // namespace
}  // namespace ccu::test
