// From the bytes of a hand-made file to the frames "传送" sends: blanks and quotes around the values
// are read as the Windows tools read them, and the baud and parity texts still name their items,
// whichever way the values came in (Config.ini at start-up, an imported file, a preset model).
#include <tuple>

#include "config/config_ini.h"
#include "config/preset_library.h"
#include "support/ops_fixture.h"

namespace ccu::test {
namespace {

enum class Source { StartUp, Import, PresetModel };

struct ValueCase {
  const char* name;
  std::string option;         // the body of section Option
  std::vector<Bytes> frames;  // Open, Close, Video, Rgb, link
};

void PrintTo(Source s, std::ostream* os) { *os << static_cast<int>(s); }
void PrintTo(const ValueCase& c, std::ostream* os) { *os << c.name; }

class FileToFrames : public OpsTest, public ::testing::WithParamInterface<std::tuple<Source, ValueCase>> {
 protected:
  // The main window's six values after the file came in the given way.
  CodeSet CodesFrom(Source source, const std::string& fileBytes) {
    const std::filesystem::path hand = dir / "hand.ini";
    std::ofstream(source == Source::StartUp ? std::filesystem::path(configPath) : hand, std::ios::binary)
        << fileBytes;
    switch (source) {
      case Source::StartUp:
        return session.Config().LoadStartupSettings().codes;
      case Source::Import: {
        const CodeSet codes = ReadInfoFromIniFile(hand.string());
        EXPECT_FALSE(session.Config().SaveInfoToIniFile("COM1", codes.baudRate, codes.parity, hand.string()));
        return codes;
      }
      case Source::PresetModel: {
        const PresetFields f = ReadModelFile(hand.string());
        // As the preset dialog hands them over; a parity without a name leaves the box as it was.
        return {f.open, f.close, f.video, f.rgb, f.baudRate, MainParityFromPreset(f.parity).value_or(kParityNone)};
      }
    }
    return {};
  }
};

TEST_P(FileToFrames, TransferSendsWhatTheFileMeans) {
  const auto& [source, c] = GetParam();
  const CodeSet codes = CodesFrom(source, "[Option]\r\n" + c.option);
  OpenPort();
  ASSERT_EQ(controller.StartCodeTransfer(codes), std::nullopt);
  for (const std::uint8_t ack : {0x05, 0x04, 0x07, 0x06}) Answer(Reply(ack));
  EXPECT_EQ(device.writes, c.frames);
}

std::string CaseName(const ::testing::TestParamInfo<std::tuple<Source, ValueCase>>& info) {
  static const char* const kSources[] = {"StartUp", "Import", "PresetModel"};
  return std::string(kSources[static_cast<int>(std::get<0>(info.param))]) + "_" + std::get<1>(info.param).name;
}

const Bytes kA501{0x75, 0x03, 0x00, 0x05, 0xA5, 0x01};

INSTANTIATE_TEST_SUITE_P(
    Cases, FileToFrames,
    ::testing::Combine(
        ::testing::Values(Source::StartUp, Source::Import, Source::PresetModel),
        ::testing::Values(
            ValueCase{"SpacesAroundEquals",
                      "Open = A5 01\r\nClose = CC\r\nVideo = 1 2 3 \r\nRgb = 0D\r\nBaudRate = 19200\r\nParity = 1\r\n",
                      {kA501,
                       {0x75, 0x02, 0x00, 0x04, 0xCC},
                       {0x75, 0x04, 0x00, 0x07, 0x01, 0x02, 0x03},
                       {0x75, 0x02, 0x00, 0x06, 0x0D},
                       {0x75, 0x03, 0x00, 0x08, 0x00, 0x02}}},  // odd parity, 19200
            ValueCase{"QuotesAndTabs",
                      "Open=A5 01\t\r\nClose=\"CC\"\r\nVideo='1 2 3 '\r\nRgb=\t0D\t\r\nBaudRate=\"115200\"\r\n"
                      "Parity=2\t\r\n",
                      {kA501,
                       {0x75, 0x02, 0x00, 0x04, 0xCC},
                       {0x75, 0x04, 0x00, 0x07, 0x01, 0x02, 0x03},
                       {0x75, 0x02, 0x00, 0x06, 0x0D},
                       {0x75, 0x03, 0x00, 0x08, 0x01, 0x06}}},  // even parity, 115200
            ValueCase{"SpacesAfterClosingQuote",
                      "Open=\"A5 01\"  \r\nClose='CC' \t\r\nVideo=\"1 2 3 \" \r\nRgb=\"\"\r\nBaudRate='4800' \r\n"
                      "Parity=\"0\"\r\n",
                      {kA501,
                       {0x75, 0x02, 0x00, 0x04, 0xCC},
                       {0x75, 0x04, 0x00, 0x07, 0x01, 0x02, 0x03},
                       {0x75, 0x01, 0x00, 0x06},
                       {0x75, 0x03, 0x00, 0x08, 0x02, 0x00}}})),  // no parity, 4800
    CaseName);

}  // namespace
}  // namespace ccu::test
