/*
 * Checks the conversions between code text and bytes in both directions, and the mapping of the
 * parity and baud combo texts to their code numbers. Parsing is driven by a table that pairs each
 * text with its bytes or with an error; separate tests cover partial results, long input and the
 * round trip through FormatCodeText. The functions are called directly, with no port or fixture
 * behind them.
 */
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "config/config_ini.h"
#include "ops/code_text.h"
#include "ops/link_codes.h"

namespace ccu {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(HexDigitValue, MapsBothCasesAndRejectsEverythingElse) {
  for (int c = 0; c < 256; ++c) {
    // 255 marks a character that is no hex digit. It cannot be mistaken for a digit's value, since
    // those end at 15.
    int expected = 255;
    if (c >= '0' && c <= '9') expected = c - '0';
    if (c >= 'A' && c <= 'F') expected = c - 'A' + 10;
    if (c >= 'a' && c <= 'f') expected = c - 'a' + 10;
    EXPECT_EQ(HexDigitValue(static_cast<std::uint8_t>(c)), expected) << "char " << c;
  }
}

struct ParseCase {
  const char* name;
  std::string text;
  // An empty Bytes is different from nothing: blank text parses successfully to no bytes.
  std::optional<Bytes> bytes;  // nothing: a parse error
  friend void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.name; }
};

class ParseCodeTextCases : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseCodeTextCases, GivesTheBytesOrAnError) {
  const ParseCase& c = GetParam();
  Bytes bytes{0xEE};  // leftovers from an earlier parse must not leak in
  const ParseResult status = ParseCodeText(c.text, bytes);
  if (c.bytes) {
    EXPECT_EQ(status, ParseResult::Ok);
    EXPECT_EQ(bytes, *c.bytes);
  } else {
    EXPECT_EQ(status, ParseResult::Error);
  }
}

// Digits are taken in pairs, and a lone digit makes a byte only if a space follows it. So "123 "
// gives 12 and then 03, while "123" fails because the 3 is followed by the end of the text. The
// space is the only separator; tabs, line breaks and commas are errors.
INSTANTIATE_TEST_SUITE_P(
    CodeText, ParseCodeTextCases,
    ::testing::Values(
        ParseCase{"Empty", "", Bytes{}},
        ParseCase{"OnlySpaces", "    ", Bytes{}},
        ParseCase{"SingleDigitsEachFollowedBySpace", "1 2 3 ", Bytes{0x01, 0x02, 0x03}},
        ParseCase{"SingleDigitAtTheEnd", "1 2 3", std::nullopt},
        ParseCase{"MixedCasePairsWithoutSeparator", "a5B6", Bytes{0xA5, 0xB6}},
        ParseCase{"SpacesAround", " A5 ", Bytes{0xA5}},
        ParseCase{"ManySpacesBetween", "A5    B6", Bytes{0xA5, 0xB6}},
        ParseCase{"OddRunEndingInSpace", "123 ", Bytes{0x12, 0x03}},
        ParseCase{"EvenRun", "1234", Bytes{0x12, 0x34}},
        ParseCase{"OddRunAtTheEnd", "123", std::nullopt},
        ParseCase{"OddLettersAtTheEnd", "ABC", std::nullopt},
        ParseCase{"Comma", "A5,B6", std::nullopt},
        ParseCase{"HexPrefix", "0xA5", std::nullopt},
        ParseCase{"Tab", "A5\t", std::nullopt},
        ParseCase{"LineBreak", "A5\nB6", std::nullopt},
        ParseCase{"CarriageReturn", "A5\r", std::nullopt},
        ParseCase{"LetterAfterF", "A5 G1", std::nullopt},
        ParseCase{"SecondDigitAfterF", "AG", std::nullopt},
        ParseCase{"NonAscii", "A5 ＡＢ", std::nullopt},
        ParseCase{"NonAsciiSecondDigit", "A\xC3\xA9", std::nullopt},
        ParseCase{"SingleDigitThenSpaceThenPair", "5 A5", Bytes{0x05, 0xA5}},
        ParseCase{"AllDigits", "0123456789abcdefABCDEF", Bytes{0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF,
                                                               0xAB, 0xCD, 0xEF}}),
    [](const auto& p) { return std::string(p.param.name); });

// Parsing stops at the comma, with A5 and B6 already stored and C7 never reached. A caller must
// therefore go by the result, not by whether bytes were filled in.
TEST(ParseCodeText, KeepsWhatWasReadBeforeAnError) {
  Bytes bytes;
  EXPECT_EQ(ParseCodeText("A5 B6,C7", bytes), ParseResult::Error);
  EXPECT_EQ(bytes, (Bytes{0xA5, 0xB6}));
}

TEST(ParseCodeText, ReadsLongCodesWhole) {
  std::string text;
  for (int i = 0; i < 497; ++i) text += "3C";
  Bytes bytes;
  ASSERT_EQ(ParseCodeText(text, bytes), ParseResult::Ok);
  EXPECT_EQ(bytes, Bytes(497, 0x3C));
}

// The leading zero matters for reading the text back: a code ending in a single digit, such as
// "5", would be a parse error. No space follows the last pair.
TEST(FormatCodeText, WritesUppercasePairsSeparatedBySpaces) {
  EXPECT_EQ(FormatCodeText({}), "");
  EXPECT_EQ(FormatCodeText({0x05}), "05");
  EXPECT_EQ(FormatCodeText({0xA5, 0x0B, 0xFF, 0x00}), "A5 0B FF 00");
}

TEST(FormatCodeText, ParsesBackToTheSameBytes) {
  Bytes all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<std::uint8_t>(b));
  Bytes back;
  ASSERT_EQ(ParseCodeText(FormatCodeText(all), back), ParseResult::Ok);
  EXPECT_EQ(back, all);
}

// 2 is the code for no parity and also the answer to any text not recognised, including the digits
// "0" and "1". Blanks are trimmed at the ends only, so one inside the word makes it unknown.
TEST(ParityCode, ComparesTheComboTextWithoutSurroundingBlanks) {
  const std::vector<std::pair<std::string, int>> cases{
      {"奇校验", 0}, {"偶校验", 1}, {"无校验", 2}, {"", 2},       {"奇校验 ", 0},
      {"\t偶校验", 1}, {"奇 校验", 2}, {"0", 2}, {"1", 2}, {"Odd(奇)", 2}};
  for (const auto& [text, code] : cases) EXPECT_EQ(ParityCode(text), code) << text;
}

// The codes follow the rates upwards, from 0 for 4800 to 6 for 115200. Unknown or empty text also
// gives 0, so the result alone cannot tell a real 4800 from a text such as "2400" or "96 00".
TEST(BaudCode, ComparesTheComboTextWithoutSurroundingBlanks) {
  const std::vector<std::pair<std::string, int>> cases{
      {"4800", 0},   {"9600", 1}, {"19200", 2}, {"38400", 3},    {"57600", 4},  {"76800", 5}, {"115200", 6},
      {"2400", 0},   {"", 0},     {" 9600", 1}, {"19200\t ", 2}, {"96 00", 0}, {"abc", 0}};
  for (const auto& [text, code] : cases) EXPECT_EQ(BaudCode(text), code) << text;
}

}  // namespace
}  // namespace ccu
