/*
 * Checks how a memory chunk is turned into request frames and into the hex text kept in
 * Config.ini, and how stored texts are judged to be a whole image. The frame and text tests
 * compare against bytes built by hand or by the fixture helpers, so they need no port. The image
 * check is run twice: on lists made in memory, and on values that went through a real ini file in
 * a temporary folder. In both, the result is the index of the first value that is no chunk, or -1.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>

#include "config/ini_file.h"
#include "ops/mcu_image.h"
#include "support/ops_fixture.h"

namespace ccu::test {
namespace {

// The input must not be longer than the chunk, as copy does not check the target's size. A shorter
// input would leave zeros at the end.
ChunkData AsChunk(const Bytes& data) {
  ChunkData chunk{};
  std::copy(data.begin(), data.end(), chunk.begin());
  return chunk;
}

TEST(ChunkChecksum, IsTheEightBitSum) {
  const Bytes data(128, 0xFF);
  EXPECT_EQ(ChunkChecksum(data.data(), data.size()), 0x80);  // 128 * 255 = 0x7F80
  EXPECT_EQ(ChunkChecksum(data.data(), 0), 0);
  // The sum is 1 + 2 + 254 = 257 = 0x101, and only the low byte 0x01 stays.
  const Bytes some{0x01, 0x02, 0xFE};
  EXPECT_EQ(ChunkChecksum(some.data(), some.size()), 0x01);
}

TEST(ChunkFrames, ReadRequestCarriesTheIndexLittleEndian) {
  EXPECT_EQ(BuildReadChunkRequest(0), (Bytes{0x75, 0x03, 0x00, 0xFD, 0x00, 0x00}));
  EXPECT_EQ(BuildReadChunkRequest(63), (Bytes{0x75, 0x03, 0x00, 0xFD, 0x3F, 0x00}));
  // An index far above 63 is used here because the real ones have a zero high byte and could not
  // show that it comes last.
  EXPECT_EQ(BuildReadChunkRequest(0x1234), (Bytes{0x75, 0x03, 0x00, 0xFD, 0x34, 0x12}));
}

TEST(ChunkFrames, WriteRequestIsHeaderIndexDataChecksum) {
  const Bytes data = ChunkPattern(7);
  // The length 0x84 is 132: one command byte, two index bytes, 128 data bytes and the checksum.
  // With the three bytes in front the frame has 135.
  Bytes expected{0x75, 0x84, 0x00, 0xFB, 0x07, 0x00};
  expected.insert(expected.end(), data.begin(), data.end());
  expected.push_back(Sum(data));
  EXPECT_EQ(BuildWriteChunkRequest(7, AsChunk(data)), expected);
  EXPECT_EQ(expected.size(), 135u);
}

TEST(ChunkText, IsUppercaseHexHighHalfFirst) {
  const Bytes data = ChunkPattern(0);
  const std::string text = ChunkToText(AsChunk(data));
  EXPECT_EQ(text.size(), 256u);
  EXPECT_EQ(text.substr(0, 6), "000AFF");
  EXPECT_EQ(text, HexUpper(data));
}

TEST(ChunkText, ReadsBackEitherCase) {
  const Bytes data = ChunkPattern(9);
  std::string lower = HexUpper(data);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  EXPECT_EQ(ChunkFromText(HexUpper(data)), AsChunk(data));
  EXPECT_EQ(ChunkFromText(lower), AsChunk(data));
}

TEST(ChunkText, RefusesAnythingButExactlyTwoHundredFiftySixHexDigits) {
  const std::string good = HexUpper(ChunkPattern(1));
  EXPECT_FALSE(ChunkFromText(good.substr(0, 255)));
  EXPECT_FALSE(ChunkFromText(good + "0"));
  EXPECT_FALSE(ChunkFromText("0"));
  EXPECT_FALSE(ChunkFromText(""));
  // Positions 0 and 1 are the two halves of the first byte, 255 the last half. The text keeps its
  // 256 characters, so only the digit check can refuse it. A space at 0 gives \" 2\", which a
  // parser like strtol would take for 2.
  for (std::size_t pos : {0u, 1u, 128u, 255u}) {
    for (char bad : {' ', 'G', 'x', '\0'}) {
      std::string text = good;
      text[pos] = bad;
      EXPECT_FALSE(ChunkFromText(text)) << "pos " << pos << " char " << int(bad);
    }
  }
}

// The check itself sees only the values read, so it needs no file.
struct CheckCase {
  const char* name;
  int badAt;         // -1: all 64 good
  std::string text;  // what stands at badAt
  std::size_t count;  // how many values are handed in
  int expected;
};

class CheckStoredImageCases : public ::testing::TestWithParam<CheckCase> {};

TEST_P(CheckStoredImageCases, ReportsTheFirstValueThatIsNoChunk) {
  const CheckCase& c = GetParam();
  std::vector<std::string> values;
  for (std::size_t i = 0; i < c.count; ++i) values.push_back(HexUpper(ChunkPattern(static_cast<int>(i))));
  if (c.badAt >= 0) values[static_cast<std::size_t>(c.badAt)] = c.text;
  const StoredImage image = CheckStoredImage(values);
  EXPECT_EQ(image.badIndex, c.expected);
  // The chunks before the bad value are kept: a fault at 63 leaves 63 of them, one at 0 leaves
  // none.
  EXPECT_EQ(image.chunks.size(), c.expected < 0 ? 64u : static_cast<std::size_t>(c.expected));
}

// With 20 good values and no more, the first missing index, 20, is the bad one.
INSTANTIATE_TEST_SUITE_P(
    Values, CheckStoredImageCases,
    ::testing::Values(CheckCase{"AllGood", -1, "", 64, -1}, CheckCase{"DefaultAtZero", 0, "0", 64, 0},
                      CheckCase{"LowerCaseIsGood", 5, std::string(256, 'a'), 64, -1},
                      CheckCase{"ShortAt63", 63, std::string(255, 'A'), 64, 63},
                      CheckCase{"TooFewValues", -1, "", 20, 20}),
    [](const auto& tc) { return std::string(tc.param.name); });

class StoredImageTest : public ::testing::Test {
 protected:
  TempDir folder{"ccu-image"};
  std::string path{folder.Path("Config.ini")};

  void Store(int from, int to) {
    std::vector<std::pair<std::string, std::string>> values;
    for (int i = from; i <= to; ++i) values.emplace_back(std::to_string(i), HexUpper(ChunkPattern(i)));
    IniFile(path).WriteStrings("McuData", values);
  }
};

TEST_F(StoredImageTest, WholeImageGivesAllChunksInOrder) {
  Store(0, 63);
  const StoredImage image = CheckStoredImage(ConfigIni(path).ReadMcuData(kChunkCount));
  EXPECT_EQ(image.badIndex, -1);
  ASSERT_EQ(image.chunks.size(), 64u);
  for (int i = 0; i < 64; ++i) EXPECT_EQ(image.chunks[i], AsChunk(ChunkPattern(i))) << i;
}

TEST_F(StoredImageTest, NoFileIsBadAtZero) { EXPECT_EQ(CheckStoredImage(ConfigIni(path).ReadMcuData(kChunkCount)).badIndex, 0); }

TEST_F(StoredImageTest, FirstBadIndexIsReported) {
  Store(0, 40);
  EXPECT_EQ(CheckStoredImage(ConfigIni(path).ReadMcuData(kChunkCount)).badIndex, 41);
  // This relies on the second write keeping keys 0 to 40. If it replaced the section, the first
  // bad index would be 0, not 41.
  Store(42, 63);
  EXPECT_EQ(CheckStoredImage(ConfigIni(path).ReadMcuData(kChunkCount)).badIndex, 41);
  Store(41, 41);
  IniFile(path).WriteString("McuData", "17", HexUpper(ChunkPattern(17)).substr(1));
  EXPECT_EQ(CheckStoredImage(ConfigIni(path).ReadMcuData(kChunkCount)).badIndex, 17);
  // Key 17 is still bad, but 3 comes first and is the one reported. The length is right this time,
  // so the digits must be what fails.
  IniFile(path).WriteString("mcudata", "3", std::string(256, 'Z'));  // section names match in any case
  EXPECT_EQ(CheckStoredImage(ConfigIni(path).ReadMcuData(kChunkCount)).badIndex, 3);
}

}  // namespace
}  // namespace ccu::test
