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
            (std::vector<std::string>{"Acer", "BenQ", "Boxlight", "Canon", "Casio", "Christie", "Dell", "Epson",
                                      "Hitachi", "InFocus", "LG", "Mitsubishi", "NEC", "Optoma", "Panasonic",
                                      "Promethean", "Ricoh", "Sanyo", "Sharp", "Sony", "ViewSonic", "Vivitek"}));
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
      // The first line names the model and where its codes were seen: the document and its site.
      const std::string first = bytes.substr(0, bytes.find("\r\n"));
      EXPECT_TRUE(first.starts_with("; " + series + " " + ModelStem(model) + ": ")) << first;
      EXPECT_TRUE(std::regex_search(first, std::regex("[A-Za-z0-9-]+\\.(com|org|net|[a-z]{2,4})\\b"))) << first;
      EXPECT_TRUE(std::regex_search(first, std::regex("p\\.[0-9]|page|manual|forum|driver|PDF"))) << first;
      EXPECT_EQ(ReadModelNotes(path).comments.front(), GbkToUtf8(first.substr(2)));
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
      // A model whose page shows a single code (NEC VT695: power off only) still serves for that one.
      EXPECT_GE(given, 1);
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
  EXPECT_GE(models, 80u);
}

// A few models as their documents give them: link per model (Sony alone is even parity), the
// terminators as bytes, the immediate power-off of the "C" sets, the left-out link of a model
// whose link was not seen.
TEST(SampleLibrary, ModelsHoldTheirDocumentsBytesAndLinks) {
  struct Case {
    const char* series;
    const char* model;
    PresetFields fields;
  };
  const Case cases[] = {
      {"NEC", "P474W.ini",
       {"38400", "None(无)", "02 00 00 00 00 02", "02 01 00 00 00 03", "02 03 00 00 02 01 06 0E",
        "02 03 00 00 02 01 01 09"}},
      {"Sony", "VPL-HW.ini",
       {"38400", "Even(偶)", "A9 17 2E 00 00 00 3F 9A", "A9 17 2F 00 00 00 3F 9A", "", "A9 17 2B 00 00 00 3F 9A"}},
      {"InFocus", "IN3144.ini",
       {"19200", "None(无)", "28 50 57 52 31 29", "28 50 57 52 30 29", "28 53 52 43 31 31 29", "28 53 52 43 30 29"}},
      {"InFocus", "LightPro P161.ini", {"9600", "None", "43 30 30 0D", "43 30 31 0D", "43 30 37 0D", "43 30 35 0D"}},
      {"BenQ", "MX854UST.ini",
       {"9600", "None(无)", "0D 2A 70 6F 77 3D 6F 6E 23 0D", "0D 2A 70 6F 77 3D 6F 66 66 23 0D",
        "0D 2A 73 6F 75 72 3D 76 69 64 23 0D", "0D 2A 73 6F 75 72 3D 52 47 42 23 0D"}},
      {"Sharp", "PG-M15X.ini",
       {"9600", "None(无)", "50 4F 57 52 20 20 20 31 0D", "50 4F 57 52 20 20 20 30 0D", "49 56 45 44 20 20 20 32 0D",
        "49 52 47 42 20 20 20 32 0D"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.model);
    EXPECT_EQ(ReadModelFile(ModelPath(kSourceDir, c.series, c.model)), c.fields);
  }
  const ModelNotes p161 = ReadModelNotes(ModelPath(kSourceDir, "InFocus", "LightPro P161.ini"));
  EXPECT_FALSE(p161.baudRate);
  EXPECT_FALSE(p161.parity);
  EXPECT_EQ(ReadModelNotes(ModelPath(kSourceDir, "Sony", "VPL-HW.ini")).parity, "2");
}

// The "C" sets turn the projector off at once with C01; C02 only asks "Power off?" on its screen,
// and a unit that sends it once leaves the projector on.
TEST(SampleLibrary, PowerOffIsTheImmediateOne) {
  std::size_t cSets = 0;
  for (const std::string& series : ListSeries(kSourceDir)) {
    for (const std::string& model : ListModels(kSourceDir, series)) {
      const std::string close = IniFile(ModelPath(kSourceDir, series, model)).ReadString("Option", "Close", "");
      if (!close.starts_with("43 30 3")) continue;
      ++cSets;
      EXPECT_EQ(close, "43 30 31 0D") << series << "/" << model;
    }
  }
  EXPECT_GE(cSets, 10u);
}

TEST(SampleLibrary, EpsonModelReadsIntoTheDialog) {
  EXPECT_EQ(ReadModelFile(ModelPath(kSourceDir, "Epson", "EMP-54.ini")),
            (PresetFields{"9600", "None(无)", "50 57 52 20 4F 4E 0D", "50 57 52 20 4F 46 46 0D",
                          "53 4F 55 52 43 45 20 34 31 0D", "53 4F 55 52 43 45 20 31 31 0D"}));
}

}  // namespace
}  // namespace ccu::test
