// What the boxes say below their text: the port, the system's reason, what to check, and where a
// code text goes wrong; and that the session and the tick put it below the right boxes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "link/frame.h"
#include "ops/code_text.h"
#include "ops/commands.h"
#include "ops/notice_details.h"
#include "ops/notices.h"
#include "ops/session.h"
#include "support/fake_serial_device.h"
#include "support/recording_notice_sink.h"

namespace ccu::test {
namespace {

constexpr NoticeLanguage kZh = NoticeLanguage::Chinese;

#ifdef _WIN32
constexpr bool kWindows = true;
#else
constexpr bool kWindows = false;
#endif

struct HintCase {
  const char* name;
  PortFailureKind kind;
  std::vector<std::string> mentions;  // what the hint must name for the user to act on it
  std::vector<std::string> onWindows = {};  // where Windows' hint names other things
};
// GoogleTest calls this to print a case by its name instead of its raw bytes.
void PrintTo(const HintCase& c, std::ostream* os) { *os << c.name; }

class OpenFailureHints : public ::testing::TestWithParam<HintCase> {};

TEST_P(OpenFailureHints, NameWhatToDo) {
  const std::string hint = OpenFailureHint(GetParam().kind, NoticeLanguage::Chinese);
  const auto& mentions = kWindows && !GetParam().onWindows.empty() ? GetParam().onWindows : GetParam().mentions;
  for (const std::string& word : mentions) {
    EXPECT_NE(hint.find(word), std::string::npos) << word << " in " << hint;
  }
  EXPECT_FALSE(hint.empty());  // every kind has one
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, OpenFailureHints,
    ::testing::Values(HintCase{"PermissionDenied", PortFailureKind::PermissionDenied, {"用户组", "dialout", "重新登录"},
                               {"管理员"}},
                      // What usually holds a port, by name: Linux's services, or Windows' other programs.
                      HintCase{"Busy", PortFailureKind::Busy, {"关闭", "ModemManager", "brltty", "另一个副本"},
                               {"关闭", "串口调试工具", "另一个副本"}},
                      HintCase{"NotFound", PortFailureKind::NotFound, {"USB", "拔出"}, {"USB", "设备管理器"}},
                      HintCase{"NoName", PortFailureKind::NoName, {"选择串口"}},
                      HintCase{"BadSettings", PortFailureKind::BadSettings, {"38400", "不是串口"}},
                      HintCase{"Refused", PortFailureKind::Refused, {"服务器", "端口号"}},
                      HintCase{"TimedOut", PortFailureKind::TimedOut, {"网络", "端口号"}},
                      HintCase{"Dropped", PortFailureKind::Dropped, {"拔出", "重新打开串口"}},
                      HintCase{"Other", PortFailureKind::Other, {"串口线"}},
                      HintCase{"None", PortFailureKind::None, {"串口线"}}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(OpenFailureDetail, PortReasonAndHintOneALine) {
  // The kind in the tool's words, the system's own in brackets after it.
  EXPECT_EQ(OpenFailureDetail("ttyUSB0", PortFailureKind::PermissionDenied, "Permission denied", kZh),
            "串口：ttyUSB0\n原因：没有使用这个串口的权限（Permission denied）\n" +
                OpenFailureHint(PortFailureKind::PermissionDenied, kZh));
  // Lines with nothing to say are left out, and a hint that opens with the reason stands for it.
  EXPECT_EQ(OpenFailureDetail("", PortFailureKind::NoName, "", kZh), OpenFailureHint(PortFailureKind::NoName, kZh));
  EXPECT_EQ(OpenFailureDetail("COM3", PortFailureKind::Other, "参数错误。", kZh),
            "串口：COM3\n原因：无法打开串口（参数错误。）\n检查串口线和设备，然后重新打开串口。");
}

TEST(NoConnectionDetail, NamesThePortAndTheWayToTheUnit) {
  const std::string detail = NoConnectionDetail("COM3", kZh);
  // rfind with position 0 can only match at the very start, so it serves as a test for the
  // beginning of the text.
  EXPECT_EQ(detail.rfind("串口：COM3\n", 0), 0u) << detail;
  for (const char* word : {"串口线", "通电", "RS-232"}) EXPECT_NE(detail.find(word), std::string::npos) << word;
}

struct BadCodeCase {
  // Becomes the last part of the test's name, so it must be made of letters and digits and be
  // unique in the list.
  const char* name;
  std::string text;
  // Empty for a text that can be sent, the empty text included.
  std::string detail;
};
void PrintTo(const BadCodeCase& c, std::ostream* os) { *os << c.name; }

class CodeTextDetails : public ::testing::TestWithParam<BadCodeCase> {};

TEST_P(CodeTextDetails, SayWhereTheTextGoesWrong) { EXPECT_EQ(CodeTextDetail(GetParam().text, kZh), GetParam().detail); }

// The common end of the messages for a wrong character; each case puts the place and the character
// in front of it.
const std::string kNoDigit = "不是十六进制数字：只能用 0-9、A-F 和空格。";

// A single digit is allowed when a space follows, so \"A5 B6 1 \" passes but \"A5 B6 C\" fails at
// character 7. In \"ABC\" the first two make a pair and C is left over. Characters without a
// visible shape are named in brackets instead of quoted. The long text has 994 digits, which is
// 497 bytes and one more than allowed.
INSTANTIATE_TEST_SUITE_P(
    Texts, CodeTextDetails,
    ::testing::Values(
        BadCodeCase{"Sendable", "A5 B6 1 ", ""}, BadCodeCase{"Empty", "", ""},
        BadCodeCase{"Comma", "A5,B6", "第 3 个字符“,”" + kNoDigit},
        BadCodeCase{"HexPrefix", "0xA5", "第 2 个字符“x”" + kNoDigit},
        BadCodeCase{"SecondDigitBad", "A5 1G", "第 5 个字符“G”" + kNoDigit},
        BadCodeCase{"Tab", "A5\tB6", "第 3 个字符（制表符）" + kNoDigit},
        BadCodeCase{"LineBreak", "A5\n", "第 3 个字符（换行符）" + kNoDigit},
        BadCodeCase{"Control", std::string("A5\x01", 3), "第 3 个字符（U+0001）" + kNoDigit},
        // Counted in characters as the user sees them, not in bytes.
        BadCodeCase{"AfterChineseText", "开A5", "第 1 个字符“开”" + kNoDigit},
        BadCodeCase{"FullWidthComma", "A5，B6", "第 3 个字符“，”" + kNoDigit},
        BadCodeCase{"FullWidthSpace", "A5\u3000B6", "第 3 个字符（全角空格）" + kNoDigit},
        BadCodeCase{"LoneDigitAtTheEnd", "A5 B6 C", "第 7 个字符“C”是末尾单独的一位数字：在它后面加空格，或写成两位（如 0C）。"},
        BadCodeCase{"OddRunAtTheEnd", "ABC", "第 3 个字符“C”是末尾单独的一位数字：在它后面加空格，或写成两位（如 0C）。"},
        BadCodeCase{"TooLong", std::string(497 * 2, 'A'), "代码共 497 字节，最多 496 字节。"}),
    [](const auto& p) { return std::string(p.param.name); });

// In English the details come in English too, the port and the system's words as they are.
TEST(NoticeDetails, InEnglish) {
  constexpr NoticeLanguage en = NoticeLanguage::English;
  EXPECT_EQ(OpenFailureDetail("ttyUSB0", PortFailureKind::Busy, "Device or resource busy", en),
            "Port: ttyUSB0\nReason: another program holds the port (Device or resource busy)\n" +
                OpenFailureHint(PortFailureKind::Busy, en));
  EXPECT_NE(OpenFailureHint(PortFailureKind::PermissionDenied, en).find(kWindows ? "administrator" : "dialout"),
            std::string::npos);
  EXPECT_EQ(NoConnectionDetail("COM3", en).rfind("Port: COM3\nThe unit does not answer", 0), 0u);
  EXPECT_EQ(CodeTextDetail("A5,B6", en), "Character 3 “,” is not a hexadecimal digit: only 0-9, A-F and spaces may be used.");
  EXPECT_EQ(CodeTextDetail("A5\tB6", en),
            "Character 3 (a tab) is not a hexadecimal digit: only 0-9, A-F and spaces may be used.");
  EXPECT_EQ(CodeTextDetail("ABC", en),
            "Character 3 “C” is a single digit at the end: put a space after it, or write two digits (such as 0C).");
  // Every hint that has something to say, in both languages.
  for (const PortFailureKind kind :
       {PortFailureKind::NoName, PortFailureKind::NotFound, PortFailureKind::PermissionDenied, PortFailureKind::Busy,
        PortFailureKind::Refused, PortFailureKind::TimedOut, PortFailureKind::Dropped, PortFailureKind::BadSettings,
        PortFailureKind::Other}) {
    EXPECT_FALSE(OpenFailureHint(kind, en).empty());
    EXPECT_NE(OpenFailureHint(kind, en), OpenFailureHint(kind, kZh));
  }
}

// The notice table gives each box its detail in the language of the boxes.
TEST(NoticeDetails, TheTableTellsThemInTheLanguageOfTheBoxes) {
  Outcome timedOut;
  timedOut.op = Operation::Read;
  timedOut.kind = OutcomeKind::TimedOut;
  timedOut.port = "COM3";
  EXPECT_EQ(NoticesFor(timedOut, kZh).front().detail, NoConnectionDetail("COM3", kZh));
  const std::string english = NoticesFor(timedOut, NoticeLanguage::English).front().detail;
  EXPECT_EQ(english, NoConnectionDetail("COM3", NoticeLanguage::English));
}

TEST(ParseCodeText, ReportsTheOffsetOfTheCharacterAtFault) {
  std::vector<std::uint8_t> bytes;
  // 99 lies beyond the end of these texts, so it shows whether the function has written an offset
  // at all.
  std::size_t at = 99;
  EXPECT_EQ(ParseCodeText("A5 B", bytes, &at), ParseResult::Error);
  // Offsets count from 0, while the messages for the user count from 1: B is at offset 3 and would
  // be called character 4.
  EXPECT_EQ(at, 3u);  // the lone digit
  EXPECT_EQ(ParseCodeText("A5 B,", bytes, &at), ParseResult::Error);
  // With the comma behind it, B is no longer the end of the text, and the fault moves to the
  // character that cannot complete the pair.
  EXPECT_EQ(at, 4u);  // the comma after it
  at = 99;
  EXPECT_EQ(ParseCodeText("A5 B6", bytes, &at), ParseResult::Ok);
  // On success the offset is left as it was, so a caller may look at it only after an error.
  EXPECT_EQ(at, 99u);
}

// The boxes as the operations raise them.
class DetailedBoxes : public ::testing::Test {
 protected:
  FakeSerialDevice device;
  RecordingNoticeSink sink;
  // Declared last because it is given both the device and the sink. The path lies in a folder that
  // is not expected to exist, so no stored settings play a part.
  Session session{device, ConfigIni("/nonexistent-dir/Config.ini"), &sink};
};

TEST_F(DetailedBoxes, PortThatWillNotOpenGetsTheDevicesReason) {
  device.refuseWith = PortFailure{PortFailureKind::Busy, 16, "Device or resource busy", ""};
  EXPECT_FALSE(session.PortButton("ttyUSB0"));
  ASSERT_EQ(sink.shown.size(), 1u);
  EXPECT_EQ(sink.shown[0].text, "串口打开错误");
  EXPECT_EQ(sink.shown[0].detail, OpenFailureDetail("ttyUSB0", PortFailureKind::Busy, "Device or resource busy", kZh));
}

TEST_F(DetailedBoxes, TimeOutNamesThePortItWaitedOn) {
  device.existing.insert("ttyUSB1");
  ASSERT_TRUE(session.PortButton("ttyUSB1"));
  session.StartMemoryRead();
  for (int i = 0; i < SendQueue::kReplyTimeoutTicks && sink.shown.empty(); ++i) session.Tick();
  ASSERT_EQ(sink.shown.size(), 1u);
  EXPECT_EQ(sink.shown[0].text, "设备未连接");
  // The read stopped at its first chunk, and says so above what to check.
  EXPECT_EQ(sink.shown[0].detail, "串口：ttyUSB1\n原因：中控没有应答，停在第 0 块\n" +
                                      NoConnectionDetail("ttyUSB1", kZh).substr(std::string("串口：ttyUSB1\n").size()));
}

TEST_F(DetailedBoxes, BadCodeTextSaysWhere) {
  ASSERT_TRUE(session.PortButton("COM1"));
  // The first three codes are valid, so the detail has to be about the fourth: its x is character
  // 2.
  session.StartCodeTransfer(CodeSet{"01", "02", "03", "0x04", "9600", "无校验"});
  ASSERT_EQ(sink.shown.size(), 1u);
  EXPECT_EQ(sink.shown[0].text, "数据有错，检查电脑代码");
  EXPECT_EQ(sink.shown[0].detail, CodeTextDetail("0x04", kZh));
  // The comparison above would also hold if both texts were empty, so this line makes sure there
  // is something to read.
  EXPECT_FALSE(sink.shown[0].detail.empty());
}

// The boxes without anything to add keep an empty detail.
TEST_F(DetailedBoxes, OtherBoxesHaveNone) {
  // The port was never opened, so the start is refused at once; this box already says all there is
  // to say.
  session.StartMemoryRead();  // "串口未开"
  ASSERT_EQ(sink.shown.size(), 1u);
  EXPECT_EQ(sink.shown[0].detail, "");
}

}  // namespace
}  // namespace ccu::test
