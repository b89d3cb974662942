// The INI accessor: what a read finds, what a write changes (and all it must not), encodings, and
// the atomic replacement of the file.
#ifndef _WIN32
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>

#include "config/ini_file.h"
#include "config/platform/file_replace.h"
#include "config/text_codec.h"
#include "support/config_support.h"
#include "support/file_watch.h"
#include "support/processes.h"

namespace ccu::test {
namespace {

using namespace std::string_literals;

const std::string kZhongKongGbk = "\xD6\xD0\xBF\xD8";  // 中控 in code page 936
const std::string kFffd = "\xEF\xBF\xBD";

class IniFileTest : public FolderTest {};

struct ReadCase {
  const char* name;
  std::string file;
  std::string section, key;
  std::string expected;  // the default is "<def>"
};

class IniRead : public FolderTest, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(IniRead, FindsTheValue) {
  const ReadCase& c = GetParam();
  WriteFileBytes(Path("t.ini"), c.file);
  EXPECT_EQ(IniFile(Path("t.ini")).ReadString(c.section, c.key, "<def>"), c.expected);
  // Several keys from one reading find the same, each on its own.
  EXPECT_EQ(IniFile(Path("t.ini")).ReadStrings(c.section, {"no-such-key", c.key, c.key}, "<def>"),
            (std::vector<std::string>{"<def>", c.expected, c.expected}));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, IniRead,
    ::testing::Values(
        ReadCase{"NamesIgnoreCase", "[option]\r\nbaudrate=19200\r\n", "Option", "BaudRate", "19200"},
        ReadCase{"NamesIgnoreCaseTheOtherWay", "[OPTION]\r\nBAUDRATE=19200\r\n", "option", "baudrate",
                 "19200"},
        ReadCase{"MissingSectionGivesDefault", "[COM]\r\nCOM=COM3\r\n", "Option", "COM", "<def>"},
        ReadCase{"MissingKeyGivesDefault", "[COM]\r\nCOM=COM3\r\n", "COM", "BaudRate", "<def>"},
        ReadCase{"EmptyFileGivesDefault", "", "COM", "COM", "<def>"},
        ReadCase{"EmptyValueIsEmpty", "[Opt]\r\nCaption=\r\n", "Opt", "Caption", ""},
        ReadCase{"LeadingBlanksDroppedTrailingSpacesKept", "[Option]\r\nOpen= \t1 2 3 \r\n", "Option", "Open",
                 "1 2 3 "},
        ReadCase{"TrailingTabDropped", "[Option]\r\nClose=CC\t\r\n", "Option", "Close", "CC"},
        ReadCase{"PresetCodeTextKeepsTrailingSpaces", "[SendToPrj]\r\nVideo=1 2 3 \r\n", "SendToPrj", "Video",
                 "1 2 3 "},
        // Every other value as Windows reads it: the blanks that end it go.
        ReadCase{"OtherValueLosesTrailingSpaces", "[Opt]\r\nCaption=0 \r\n", "Opt", "Caption", "0"},
        ReadCase{"OtherValueOfOptionLosesTrailingBlanks", "[Option]\r\nBaudRate=9600 \t \r\n", "Option",
                 "BaudRate", "9600"},
        ReadCase{"KeyOpenOfAnotherSectionIsNoCodeText", "[COM]\r\nOpen=1 2 3 \r\n", "COM", "Open", "1 2 3"},
        ReadCase{"QuotedOtherValueKeepsItsSpaces", "[COM]\r\nCOM=\"COM3 \"\r\n", "COM", "COM", "COM3 "},
        ReadCase{"TrailingSpacesKeptUpToATab", "[Option]\r\nOpen=1 2 3  \t \r\n", "Option", "Open", "1 2 3  "},
        ReadCase{"DoubleQuotesDropped", "[Option]\r\nClose=\"CC\"\r\n", "Option", "Close", "CC"},
        ReadCase{"SingleQuotesKeepSpacesInside", "[Option]\r\nOpen='1 2 3 '\r\n", "Option", "Open", "1 2 3 "},
        ReadCase{"BlanksOutsideQuotesDropped", "[Option]\nOpen=\t\"x\"  \t\n", "Option", "Open", "x"},
        ReadCase{"EmptyQuotes", "[Option]\r\nOpen=\"\"\r\n", "Option", "Open", ""},
        ReadCase{"UnmatchedQuotesKept", "[Option]\r\nOpen=\"CC'\r\n", "Option", "Open", "\"CC'"},
        ReadCase{"LoneQuoteKept", "[Option]\r\nOpen=\"\r\n", "Option", "Open", "\""},
        ReadCase{"QuotesInsideKept", "[Option]\r\nOpen=a \"b\" c\r\n", "Option", "Open", "a \"b\" c"},
        ReadCase{"OnlyOnePairDropped", "[Option]\r\nOpen=\"\"x\"\"\r\n", "Option", "Open", "\"x\""},
        ReadCase{"SpacesAroundKeyIgnored", "[Option]\r\n  Open \t=50 57\r\n", "Option", "Open", "50 57"},
        ReadCase{"SpacesAroundSectionIgnored", "  [ Option ]  \r\nOpen=1\r\n", "Option", "Open", "1"},
        ReadCase{"TextAfterBracketIgnored", "[Option] ; codes\r\nOpen=1\r\n", "Option", "Open", "1"},
        ReadCase{"FirstDuplicateKeyCounts", "[A]\r\nk=1\r\nk=2\r\n", "A", "k", "1"},
        ReadCase{"FirstDuplicateKeyCountsAnyCase", "[A]\r\nKEY=1\r\nkey=2\r\n", "A", "Key", "1"},
        ReadCase{"FirstDuplicateSectionCounts", "[A]\r\nk=1\r\n[B]\r\n[a]\r\nk=2\r\n", "A", "k", "1"},
        ReadCase{"LaterDuplicateSectionIsNotRead", "[A]\r\nk=1\r\n[a]\r\nj=2\r\n", "A", "j", "<def>"},
        ReadCase{"EqualsSignInValue", "[A]\r\nk=a=b\r\n", "A", "k", "a=b"},
        ReadCase{"CommentIsNoKey", "[A]\r\n;k=1\r\n  ;k=2\r\nk=3\r\n", "A", "k", "3"},
        ReadCase{"KeyBeforeAnySectionBelongsToNone", "k=1\r\n[A]\r\n", "A", "k", "<def>"},
        ReadCase{"UnclosedHeaderIsNoSection", "[A]\r\nk=1\r\n[B\r\nj=2\r\n", "A", "j", "2"},
        ReadCase{"LfLineEnds", "[A]\nk=1\nj=2\n", "A", "j", "2"},
        ReadCase{"LoneCrLineEnds", "[A]\rk=1\rj=2\r", "A", "j", "2"},
        ReadCase{"MixedLineEnds", "[A]\r\nk=1\rj=2\nl=3", "A", "j", "2"},
        ReadCase{"NoNewlineAtEnd", "[A]\r\nk=last", "A", "k", "last"},
        ReadCase{"NulBytesKept", "[A]\r\nk=a\0b\r\n"s, "A", "k", "a\0b"s},
        ReadCase{"GbkValue", "[Opt]\r\nCaption=" + kZhongKongGbk + "\r\n", "Opt", "Caption", "中控"},
        ReadCase{"Utf8Value", "[Opt]\r\nCaption=中控\r\n", "Opt", "Caption", "中控"},
        ReadCase{"BomBeforeFirstSection", "\xEF\xBB\xBF[Opt]\r\nCaption=中控\r\n", "Opt", "Caption", "中控"},
        // 0x81 needs a trail byte of 0x40 or more, 0xFF is never valid: each is marked, the rest read.
        ReadCase{"InvalidGbkBytesMarked", "[A]\r\nk=\x81 ok\xFF" + kZhongKongGbk + "\r\n", "A", "k",
                 kFffd + " ok" + kFffd + "中控"},
        ReadCase{"GbkLeadByteCutOffAtLineEnd", "[A]\r\nk=" + kZhongKongGbk + "\xD6\r\n", "A", "k",
                 "中控" + kFffd},
        ReadCase{"InvalidUtf8AfterBomMarked", "\xEF\xBB\xBF[A]\r\nk=\xC3x\r\n", "A", "k", kFffd + "x"}),
    CaseName());

TEST_F(IniFileTest, ReadOfMissingFileOrFolderGivesDefault) {
  EXPECT_EQ(IniFile(Path("none.ini")).ReadString("A", "k", "d"), "d");
  EXPECT_EQ(IniFile(Path("no/such/dir.ini")).ReadString("A", "k", "d"), "d");
  std::filesystem::create_directory(Path("folder.ini"));
  EXPECT_EQ(IniFile(Path("folder.ini")).ReadString("A", "k", "d"), "d");
}

struct WriteCase {
  const char* name;
  std::string before;  // "<none>": no file
  std::string section, key, value;
  std::string after;
};

class IniWrite : public FolderTest, public ::testing::WithParamInterface<WriteCase> {};

TEST_P(IniWrite, ChangesOnlyWhatItMust) {
  const WriteCase& c = GetParam();
  if (c.before != "<none>") WriteFileBytes(Path("t.ini"), c.before);
  IniFile ini(Path("t.ini"));
  ini.WriteString(c.section, c.key, c.value);
  EXPECT_EQ(ReadFileBytes(Path("t.ini")), c.after);
  EXPECT_EQ(ini.ReadString(c.section, c.key, "<def>"), c.value);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, IniWrite,
    ::testing::Values(
        WriteCase{"ReplacesValueKeepsTheRest", "; head\r\n[A]\r\nk=1\r\nj=2\r\n\r\n[B]\r\nx=9\r\n", "A", "k",
                  "22", "; head\r\n[A]\r\nk=22\r\nj=2\r\n\r\n[B]\r\nx=9\r\n"},
        WriteCase{"KeepsKeySpellingAndSpaces", "[a]\n  K \t=old\n", "A", "k", "new", "[a]\n  K \t=new\n"},
        WriteCase{"KeepsEachLineEnd", "[A]\r\nk=1\nj=2\r[B]\r\n", "A", "j", "3", "[A]\r\nk=1\nj=3\r[B]\r\n"},
        WriteCase{"ReplacesEmptyValue", "[A]\r\nk=\r\n", "A", "k", "v", "[A]\r\nk=v\r\n"},
        WriteCase{"WritesEmptyValue", "[A]\r\nk=v\r\n", "A", "k", "", "[A]\r\nk=\r\n"},
        WriteCase{"KeepsSpacesOfACodeText", "[Option]\r\n", "Option", "Open", "1 2 3 ",
                  "[Option]\r\nOpen=1 2 3 \r\n"},
        WriteCase{"KeepsSpacesOfAPresetCodeText", "[SendToPrj]\r\n", "SendToPrj", "Rgb", "0D ",
                  "[SendToPrj]\r\nRgb=0D \r\n"},
        // Any other value would lose them when read.
        WriteCase{"QuotesOtherValueEndingInSpace", "[COM]\r\n", "COM", "COM", "COM3 ", "[COM]\r\nCOM=\"COM3 \"\r\n"},
        WriteCase{"QuotesKeyOpenOfAnotherSection", "[A]\r\n", "A", "Open", "1 2 3 ", "[A]\r\nOpen=\"1 2 3 \"\r\n"},
        // Values that would not read back bare are written inside quotes.
        WriteCase{"QuotesValueWithLeadingSpace", "[A]\r\n", "A", "Close", " 0B 1 ", "[A]\r\nClose=\" 0B 1 \"\r\n"},
        WriteCase{"QuotesValueEndingInTab", "[A]\r\n", "A", "k", "x\t", "[A]\r\nk=\"x\t\"\r\n"},
        WriteCase{"QuotesQuotedValue", "[A]\r\n", "A", "k", "'CC'", "[A]\r\nk=\"'CC'\"\r\n"},
        WriteCase{"QuoteInsideNotQuoted", "[A]\r\n", "A", "k", "\"CC", "[A]\r\nk=\"CC\r\n"},
        WriteCase{"NewKeyAfterLastKeyBeforeBlankAndComment", "[A]\r\nk=1\r\n\r\n; about B\r\n[B]\r\nx=1\r\n",
                  "A", "n", "5", "[A]\r\nk=1\r\nn=5\r\n\r\n; about B\r\n[B]\r\nx=1\r\n"},
        WriteCase{"NewKeyAfterHeaderOfEmptySection", "[A]\n\n[B]\nx=1\n", "A", "n", "5",
                  "[A]\nn=5\n\n[B]\nx=1\n"},
        WriteCase{"NewKeyTakesLineEndOfItsAnchor", "[A]\r\nk=1\n[B]\r\n", "A", "n", "5",
                  "[A]\r\nk=1\nn=5\n[B]\r\n"},
        WriteCase{"NewKeyAtEndWithoutNewline", "[A]\r\nk=1", "A", "n", "5", "[A]\r\nk=1\r\nn=5"},
        WriteCase{"NewKeyWithLoneCrLineEnds", "[A]\rk=1\r", "A", "n", "2", "[A]\rk=1\rn=2\r"},
        WriteCase{"NewSectionAtEnd", "[A]\r\nk=1\r\n", "B", "x", "1", "[A]\r\nk=1\r\n[B]\r\nx=1\r\n"},
        WriteCase{"NewSectionAfterLineWithoutNewline", "[A]\nk=1", "B", "x", "1", "[A]\nk=1\n[B]\nx=1\n"},
        WriteCase{"NewFileIsGbkWithCrLf", "<none>", "Opt", "Caption", "中控",
                  "[Opt]\r\nCaption=" + kZhongKongGbk + "\r\n"},
        WriteCase{"EmptyFileGetsSection", "", "A", "k", "1", "[A]\r\nk=1\r\n"},
        WriteCase{"FirstOfDuplicatesUpdated", "[A]\nk=1\nk=2\n[a]\nk=3\n", "A", "K", "9",
                  "[A]\nk=9\nk=2\n[a]\nk=3\n"},
        WriteCase{"NewKeyGoesToFirstDuplicateSection", "[A]\nk=1\n[A]\nj=3\n", "A", "j", "9",
                  "[A]\nk=1\nj=9\n[A]\nj=3\n"},
        WriteCase{"InvalidGbkElsewhereKept", "[A]\r\nbad=\x81\xFF\x80 " + kZhongKongGbk + "\r\nk=1\r\n", "A",
                  "k", "2", "[A]\r\nbad=\x81\xFF\x80 " + kZhongKongGbk + "\r\nk=2\r\n"},
        WriteCase{"NulBytesElsewhereKept", "[A]\r\nz=\0\0\r\nk=1\r\n\0"s, "A", "k", "2",
                  "[A]\r\nz=\0\0\r\nk=2\r\n\0"s},
        WriteCase{"AsciiFileBecomesGbk", "[Opt]\nCaption=x\n", "Opt", "Caption", "中控",
                  "[Opt]\nCaption=" + kZhongKongGbk + "\n"},
        WriteCase{"GbkFileStaysGbk", "[Opt]\r\nCaption=" + kZhongKongGbk + "\r\n", "Opt", "Parity", "奇校验",
                  "[Opt]\r\nCaption=" + kZhongKongGbk + "\r\nParity=\xC6\xE6\xD0\xA3\xD1\xE9\r\n"},
        WriteCase{"Utf8FileStaysUtf8", "[Opt]\nCaption=中控\n", "Opt", "Caption", "教室",
                  "[Opt]\nCaption=教室\n"},
        WriteCase{"BomFileStaysUtf8WithBom", "\xEF\xBB\xBF[Opt]\nCaption=x\n", "Opt", "Caption", "中控",
                  "\xEF\xBB\xBF[Opt]\nCaption=中控\n"},
        WriteCase{"Utf8FileMayLoseItsLastChinese", "[A]\nk=中\n", "A", "k", "x", "[A]\nk=x\n"},
        WriteCase{"BomOnlyFileGetsSectionAfterBom", "\xEF\xBB\xBF", "A", "k", "1",
                  "\xEF\xBB\xBF[A]\r\nk=1\r\n"},
        // Two-byte GBK that is also valid two-byte UTF-8 must not turn the file into UTF-8.
        WriteCase{"EvenParityTextStaysGbk", "[SendToPrj]\r\n", "SendToPrj", "Parity", "Even(偶)",
                  "[SendToPrj]\r\nParity=Even(\xC5\xBC)\r\n"}),
    CaseName());

TEST_F(IniFileTest, WriteStringsSetsSeveralKeysInOrder) {
  WriteFileBytes(Path("t.ini"), "[COM]\r\nParity=x\r\n[Option]\r\nOpen=1\r\n");
  IniFile(Path("t.ini"))
      .WriteStrings("com", {{"COM", "COM3"}, {"Parity", "无校验"}, {"PreFile", "/a b/c.ini"}});
  EXPECT_EQ(
      ReadFileBytes(Path("t.ini")),
      "[COM]\r\nParity=\xCE\xDE\xD0\xA3\xD1\xE9\r\nCOM=COM3\r\nPreFile=/a b/c.ini\r\n[Option]\r\nOpen=1\r\n");
}

TEST_F(IniFileTest, WriteOfUnchangedValueLeavesFileAlone) {
  WriteFileBytes(Path("t.ini"), "[A]\r\nk=1\r\n");
  const auto before = std::filesystem::last_write_time(Path("t.ini"));
  std::filesystem::last_write_time(Path("t.ini"), before - std::chrono::hours(1));
  IniFile(Path("t.ini")).WriteString("A", "k", "1");
  EXPECT_EQ(std::filesystem::last_write_time(Path("t.ini")), before - std::chrono::hours(1));
}

// Writes that cannot be stored as asked are refused whole, with the file as it was.
struct RefusedCase {
  const char* name;
  std::string before;
  std::string section, key, value;
};

class IniRefusedWrite : public FolderTest, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(IniRefusedWrite, RaisesAndKeepsFile) {
  const RefusedCase& c = GetParam();
  WriteFileBytes(Path("t.ini"), c.before);
  IniFile ini(Path("t.ini"));
  EXPECT_THROW(ini.WriteStrings(c.section, {{"First", "1"}, {c.key, c.value}}), IniWriteError);
  EXPECT_EQ(ReadFileBytes(Path("t.ini")), c.before);
  EXPECT_EQ(Entries(Dir()), std::vector<std::string>{"t.ini"});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, IniRefusedWrite,
    ::testing::Values(
        RefusedCase{"NotEncodableInGbk", "[A]\r\nk=" + kZhongKongGbk + "\r\n", "A", "k", "x😀"},
        RefusedCase{"InvalidUtf8Value", "[A]\r\n", "A", "k", "\xC3"},
        RefusedCase{"InvalidUtf8IntoUtf8File", "[A]\nk=中\n", "A", "k", "\xFF"},
        // 唷班啊 in GBK (E0 A1 B0 E0 B0 A1) is also valid UTF-8: the file would read as UTF-8 after.
        RefusedCase{"GbkThatWouldReadAsUtf8", "[A]\r\n", "A", "k", "唷班啊"},
        // Without its only three-byte character the rest (é) would read as GBK.
        RefusedCase{"Utf8ThatWouldReadAsGbk", "[A]\nk=中\nj=\xC3\xA9\n", "A", "k", "x"},
        RefusedCase{"LineFeedInValue", "[A]\r\n", "A", "k", "1\nB=2"},
        RefusedCase{"CarriageReturnInValue", "[A]\r\n", "A", "k", "1\r"},
        RefusedCase{"EqualsInKey", "[A]\r\n", "A", "k=j", "1"},
        RefusedCase{"EmptyKey", "[A]\r\n", "A", "  ", "1"},
        RefusedCase{"CommentKey", "[A]\r\n", "A", ";k", "1"},
        RefusedCase{"BracketInSection", "[A]\r\n", "A]", "k", "1"}),
    CaseName());

// Text as a UTF-16 file holds it: the byte order mark, then each unit in the given byte order.
std::string Utf16File(std::u16string_view text, bool bigEndian) {
  std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
  for (const char16_t u : text) {
    const char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
    out += bigEndian ? hi : lo;
    out += bigEndian ? lo : hi;
  }
  return out;
}

class Utf16Ini : public FolderTest, public ::testing::WithParamInterface<bool> {};

// What Notepad saves as "Unicode": read as text, and written back in UTF-16 with its mark, every
// line not written unit for unit as it was (an unpaired surrogate and LF-only line end included;
// new lines take the file's first line end, here LF).
TEST_P(Utf16Ini, ReadsAndWritesInPlace) {
  const bool big = GetParam();
  const std::u16string head = u"; 中控的设置 \xD800 odd\n[Opt]\r\nCaption=中控\r\n[Option]\r\n";
  WriteFileBytes(Path("t.ini"), Utf16File(head + u"Open = A5 01\r\nClose=\"CC\"\r\n", big));
  IniFile ini(Path("t.ini"));
  EXPECT_EQ(ini.ReadString("opt", "caption", "<def>"), "中控");
  EXPECT_EQ(ini.ReadStrings("Option", {"Open", "Close", "Video"}, "<def>"),
            (std::vector<std::string>{"A5 01", "CC", "<def>"}));

  ini.WriteString("Option", "Open", "B6 ");
  ini.WriteString("Option", "Video", "投影 1 ");
  ini.WriteStrings("COM", {{"PreFile", "/home/Straße/😀.ini"}});
  EXPECT_EQ(ReadFileBytes(Path("t.ini")),
            Utf16File(head + u"Open =B6 \r\nClose=\"CC\"\r\nVideo=投影 1 \r\n[COM]\nPreFile=/home/Straße/😀.ini\n", big));
  EXPECT_EQ(ini.ReadString("Option", "Video", "<def>"), "投影 1 ");
  EXPECT_EQ(ini.ReadString("COM", "PreFile", "<def>"), "/home/Straße/😀.ini");
  EXPECT_EQ(Entries(Dir()), std::vector<std::string>{"t.ini"});
}

INSTANTIATE_TEST_SUITE_P(ByteOrders, Utf16Ini, ::testing::Bool(),
                         [](const auto& p) { return std::string(p.param ? "BigEndian" : "LittleEndian"); });

// A mark followed by anything: nothing crashes, what is read is valid UTF-8, a write lands and the
// mark and an odd last byte (which belongs to no unit) stay where they are.
TEST_F(IniFileTest, BrokenUtf16FilesReadAndWrite) {
  const std::vector<std::string> files{"\xFF\xFE"s,
                                       "\xFE\xFF"s,
                                       "\xFF\xFE\x41"s,
                                       "\xFE\xFF\xD8\x00\x00\x5B\xDC\x00"s,
                                       "\xFF\xFE[\0A\0]\0\r\0k\0=\0\x00\xD8\x01"s,
                                       "\xFE\xFF\0[\0A\0]\0\n\0k\0=\xDC\x00\0\n\x7F"s};
  for (const std::string& file : files) {
    WriteFileBytes(Path("t.ini"), file);
    IniFile ini(Path("t.ini"));
    EXPECT_TRUE(IsValidUtf8(ini.ReadString("A", "k", "")));
    ASSERT_NO_THROW(ini.WriteString("A", "k", "1"));
    const std::string after = ReadFileBytes(Path("t.ini"));
    EXPECT_EQ(after.substr(0, 2), file.substr(0, 2));
    EXPECT_EQ(after.size() % 2, file.size() % 2);
    if (file.size() % 2 == 1) {
      EXPECT_EQ(after.back(), file.back());
    }
    EXPECT_EQ(ini.ReadString("A", "k", "<def>"), "1");
  }
}

TEST_F(IniFileTest, NotEncodableValueGoesIntoUtf8File) {
  WriteFileBytes(Path("t.ini"), "[A]\nk=中\n");
  IniFile(Path("t.ini")).WriteString("A", "k", "x😀");
  EXPECT_EQ(ReadFileBytes(Path("t.ini")), "[A]\nk=x😀\n");
}

TEST_F(IniFileTest, FailedWriteNamesThePath) {
  const std::string path = Path("missing/Config.ini");
  try {
    IniFile(path).WriteString("Opt", "Caption", "中控");
    FAIL() << "no error";
  } catch (const IniWriteError& e) {
    EXPECT_EQ(std::string(e.what()), "Unable to write to " + path);
    EXPECT_EQ(e.path(), path);
  }
}

// These fail for root too: the folder is missing, is a file, or the target is a folder.
TEST_F(IniFileTest, WriteWhereNoFileCanBeRaises) {
  WriteFileBytes(Path("plain"), "x");
  std::filesystem::create_directory(Path("folder.ini"));
  WriteFileBytes(Path("folder.ini/inside"), "y");
  EXPECT_THROW(IniFile(Path("missing/t.ini")).WriteString("A", "k", "1"), IniWriteError);
  EXPECT_THROW(IniFile(Path("plain/t.ini")).WriteString("A", "k", "1"), IniWriteError);
  EXPECT_THROW(IniFile(Path("folder.ini")).WriteString("A", "k", "1"), IniWriteError);
  EXPECT_EQ(ReadFileBytes(Path("plain")), "x");
  EXPECT_EQ(Entries(Dir()), (std::vector<std::string>{"folder.ini", "plain"}));
  EXPECT_EQ(Entries(Path("folder.ini")), std::vector<std::string>{"inside"});
}

#ifndef _WIN32
// A FIFO, or a link to a device, is not a settings file and is never replaced by one.
TEST_F(IniFileTest, WriteToSomethingNotAFileRaisesAndLeavesIt) {
  ASSERT_EQ(mkfifo(Path("pipe.ini").c_str(), 0644), 0);
  std::filesystem::create_symlink("/dev/null", Path("null.ini"));
  EXPECT_THROW(IniFile(Path("pipe.ini")).WriteString("A", "k", "1"), IniWriteError);
  EXPECT_THROW(IniFile(Path("null.ini")).WriteString("A", "k", "1"), IniWriteError);
  EXPECT_TRUE(std::filesystem::is_fifo(Path("pipe.ini")));
  EXPECT_TRUE(std::filesystem::is_character_file("/dev/null"));
  EXPECT_EQ(Entries(Dir()), (std::vector<std::string>{"null.ini", "pipe.ini"}));
  EXPECT_EQ(IniFile(Path("pipe.ini")).ReadString("A", "k", "d"), "d");
}
#else
CCU_SKIPPED_ON_WINDOWS_F(IniFileTest, WriteToSomethingNotAFileRaisesAndLeavesIt, "a FIFO and /dev/null")

// A device name opens the device, not a file: it is read as missing and never replaced.
TEST_F(IniFileTest, WriteToADeviceRaises) {
  EXPECT_THROW(IniFile("NUL").WriteString("A", "k", "1"), IniWriteError);
  EXPECT_THROW(IniFile(Path("nul")).WriteString("A", "k", "1"), IniWriteError);
  EXPECT_EQ(IniFile("NUL").ReadString("A", "k", "d"), "d");
  EXPECT_EQ(Entries(Dir()), std::vector<std::string>{});
}
#endif

#ifndef _WIN32
// Exit statuses of the unprivileged writes below.
constexpr int kWritten = 0, kRefused = 3, kWrongMessage = 4;

int WriteAndTell(const std::function<void()>& write, const std::string& path) {
  try {
    write();
    return kWritten;
  } catch (const IniWriteError& e) {
    return std::string(e.what()) == "Unable to write to " + path ? kRefused : kWrongMessage;
  }
}

// A read-only folder takes no temporary file. Without a writable Config.ini in it nothing can be
// saved: a file its user may not write, or no file at all, raises and leaves the folder as it was.
TEST_F(IniFileTest, WriteIntoReadOnlyFolderWithoutWritableFileRaises) {
  OpenToOthers();
  std::filesystem::create_directory(Path("ro"));
  const std::string path = Path("ro/Config.ini");
  const std::string before = "[Opt]\r\nCaption=" + kZhongKongGbk + "\r\n";
  WriteFileBytes(path, before);
  ASSERT_EQ(chmod(path.c_str(), IsRoot() ? 0644 : 0444), 0);  // root's file, not nobody's
  ASSERT_EQ(chmod(Path("ro").c_str(), 0555), 0);
  const std::string missing = Path("ro/New.ini");
  const int status = RunUnprivileged([&] {
    const int existing = WriteAndTell([&] { IniFile(path).WriteString("Opt", "Caption", "x"); }, path);
    const int created = WriteAndTell([&] { IniFile(missing).WriteString("Opt", "Caption", "x"); }, missing);
    return existing == kRefused && created == kRefused ? 0 : 10 + existing * 5 + created;
  });
  if (status == kCannotSwitchUser) GTEST_SKIP() << "cannot switch to the user nobody";
  EXPECT_EQ(status, 0);
  EXPECT_EQ(ReadFileBytes(path), before);
  EXPECT_EQ(Entries(Path("ro")), std::vector<std::string>{"Config.ini"});
}

// A shared install folder: no new file may be made in it, but Config.ini itself is writable. The
// file is then rewritten in place, shorter or longer, and stays the same file with its mode. A
// write that cannot get its space is refused before the old content is touched.
TEST_F(IniFileTest, WriteIntoReadOnlyFolderRewritesWritableFileInPlace) {
  OpenToOthers();
  std::filesystem::create_directory(Path("ro"));
  const std::string path = Path("ro/Config.ini");
  WriteFileBytes(path, "[Opt]\r\nCaption=" + kZhongKongGbk + "\r\n[McuData]\r\n0=" + std::string(64, 'A') + "\r\n");
  ASSERT_EQ(chmod(path.c_str(), 0666), 0);
  ASSERT_EQ(chmod(Path("ro").c_str(), 0555), 0);
  struct stat old {};
  ASSERT_EQ(stat(path.c_str(), &old), 0);

  const int status = RunUnprivileged([&] {
    if (WriteAndTell([&] { IniFile(path).WriteString("McuData", "0", "B"); }, path) != kWritten) return 10;
    if (WriteAndTell([&] { IniFile(path).WriteString("Opt", "Caption", "中控 x"); }, path) != kWritten) return 11;
    signal(SIGXFSZ, SIG_IGN);
    rlimit small{4096, 4096};
    if (setrlimit(RLIMIT_FSIZE, &small) != 0) return 12;
    const int big = WriteAndTell([&] { IniFile(path).WriteString("McuData", "1", std::string(8192, 'C')); }, path);
    return big == kRefused ? 0 : 13;
  });
  if (status == kCannotSwitchUser) GTEST_SKIP() << "cannot switch to the user nobody";
  EXPECT_EQ(status, 0);
  EXPECT_EQ(ReadFileBytes(path), "[Opt]\r\nCaption=" + kZhongKongGbk + " x\r\n[McuData]\r\n0=B\r\n");
  EXPECT_EQ(Entries(Path("ro")), std::vector<std::string>{"Config.ini"});
  struct stat now {};
  ASSERT_EQ(stat(path.c_str(), &now), 0);
  EXPECT_EQ(now.st_ino, old.st_ino);
  EXPECT_EQ(now.st_mode & 07777, 0666u);
}

TEST_F(IniFileTest, WriteToUnreadableFileRaisesAndKeepsIt) {
  if (IsRoot()) GTEST_SKIP() << "root reads every file";
  WriteFileBytes(Path("t.ini"), "[A]\r\nk=1\r\nother=keep\r\n");
  std::filesystem::permissions(Path("t.ini"), std::filesystem::perms::owner_write);
  EXPECT_THROW(IniFile(Path("t.ini")).WriteString("A", "k", "2"), IniWriteError);
  std::filesystem::permissions(Path("t.ini"), std::filesystem::perms::owner_read);
  EXPECT_EQ(ReadFileBytes(Path("t.ini")), "[A]\r\nk=1\r\nother=keep\r\n");
}
#else
CCU_SKIPPED_ON_WINDOWS_F(IniFileTest, WriteIntoReadOnlyFolderWithoutWritableFileRaises,
                         "folder permissions and running as another user")
CCU_SKIPPED_ON_WINDOWS_F(IniFileTest, WriteIntoReadOnlyFolderRewritesWritableFileInPlace,
                         "folder permissions, running as another user and a file-size limit")
CCU_SKIPPED_ON_WINDOWS_F(IniFileTest, WriteToUnreadableFileRaisesAndKeepsIt, "a file its owner may not read")
#endif

// The folder is writable, so only the file's own read-only state can stop the rename over it: a
// read-only Config.ini is refused as the in-place write of the profile functions would refuse it.
TEST_F(IniFileTest, WriteToReadOnlyFileRaisesAndKeepsIt) {
  const std::string path = Path("Config.ini");
  const std::string before = "[Opt]\r\nCaption=" + kZhongKongGbk + "\r\n";
  WriteFileBytes(path, before);
  const auto readOnly = std::filesystem::perms::owner_read | std::filesystem::perms::group_read |
                        std::filesystem::perms::others_read;
  std::filesystem::permissions(path, readOnly);  // on Windows the read-only attribute
  try {
    IniFile(path).WriteString("Opt", "Caption", "x");
    FAIL() << "no error";
  } catch (const IniWriteError& e) {
    EXPECT_EQ(std::string(e.what()), "Unable to write to " + path);
  }
  EXPECT_THROW(IniFile(path).WriteStrings("McuData", {{"0", "AA"}}), IniWriteError);
  EXPECT_EQ(ReadFileBytes(path), before);
  EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::all, readOnly);
  EXPECT_EQ(Entries(Dir()), std::vector<std::string>{"Config.ini"});
  std::filesystem::permissions(path, std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
}

#ifndef _WIN32
// A file size limit makes the temporary file's write fail as a full disk would, for root too.
TEST_F(IniFileTest, WriteThatRunsOutOfSpaceKeepsFile) {
  const std::string path = Path("Config.ini");
  const std::string before = "[McuData]\r\n0=" + std::string(256, 'A') + "\r\n";
  WriteFileBytes(path, before);
  rlimit old{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  const auto oldHandler = signal(SIGXFSZ, SIG_IGN);
  rlimit small = old;
  small.rlim_cur = 4096;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  bool raised = false;
  FileFailure failure;
  try {
    IniFile(path).WriteString("McuData", "1", std::string(8192, 'B'));
  } catch (const IniWriteError& e) {
    raised = std::string(e.what()) == "Unable to write to " + path;
    failure = e.failure();
  }
  setrlimit(RLIMIT_FSIZE, &old);
  signal(SIGXFSZ, oldHandler);
  EXPECT_TRUE(raised);
  // The system's own refusal, named as such.
  EXPECT_EQ(failure.kind, FileFailureKind::TooLarge) << failure.systemCode << " " << failure.systemText;
  EXPECT_EQ(failure.systemCode, EFBIG);
  EXPECT_EQ(failure.path, path);
  EXPECT_EQ(failure.access, FileAccess::Write);
  EXPECT_EQ(ReadFileBytes(path), before);
  EXPECT_EQ(Entries(Dir()), std::vector<std::string>{"Config.ini"});
}
#else
CCU_SKIPPED_ON_WINDOWS_F(IniFileTest, WriteThatRunsOutOfSpaceKeepsFile, "a file-size limit (RLIMIT_FSIZE)")
#endif

// A save killed half way leaves its temporary file; while the file is there, the next save removes
// those of dead processes and leaves everything else alone.
TEST_F(IniFileTest, WriteRemovesTemporariesOfDeadProcesses) {
  const std::string child = std::to_string(EndedProcessId());
  const RunningProcess running;
  const std::string dead = ".Config.ini.tmp-" + child + "-0";
  const std::string deadSealed = ".Config.ini.tmp-" + child + "-1-4-0123456789abcdef";
  const std::string alive = ".Config.ini.tmp-" + std::to_string(running.Id()) + "-0";
  WriteFileBytes(Path("Config.ini"), "[A]\r\nk=0\r\n");
  for (const std::string& name : {dead, deadSealed, alive, ".Other.ini.tmp-" + child + "-0", ".Config.ini.tmp-x-0"s}) {
    WriteFileBytes(Path(name), "half");
  }
  IniFile(Path("Config.ini")).WriteString("A", "k", "1");
  EXPECT_FALSE(std::filesystem::exists(Path(dead)));
  EXPECT_FALSE(std::filesystem::exists(Path(deadSealed)));
  std::vector<std::string> kept{alive, ".Config.ini.tmp-x-0", ".Other.ini.tmp-" + child + "-0", "Config.ini"};
  std::sort(kept.begin(), kept.end());
  EXPECT_EQ(Entries(Dir()), kept);
}

// The new file takes the old one's place in one step: a reader looking all the while never finds
// no file (Wine's ReplaceFileW left none for about a tenth of the time).
TEST_F(IniFileTest, AReaderNeverFindsTheFileMissingDuringSaves) {
  const std::string path = Path("Config.ini");
  IniFile(path).WriteString("A", "k", "0");
  const WatchCount count = WatchWhile(path, [&] {
    for (int i = 1; i <= 300; ++i) IniFile(path).WriteString("A", "k", std::to_string(i) + std::string(1000, 'x'));
  });
  EXPECT_GT(count.looks, 300);
  EXPECT_EQ(count.missing, 0) << "of " << count.looks << " looks";
}

// The name of a temporary file as a save writes it: ".<file>.tmp-<pid>-<n>-<size>-<FNV-1a 64 hex>".
// Spelled out here because a file left by one version must be recovered by the next.
std::string SealedTempName(const std::string& file, std::uint32_t pid, int n, const std::string& bytes) {
  std::uint64_t h = 0xcbf29ce484222325ull;
  for (const char c : bytes) h = (h ^ static_cast<unsigned char>(c)) * 0x100000001b3ull;
  char hash[17];
  std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(h));
  return "." + file + ".tmp-" + std::to_string(pid) + "-" + std::to_string(n) + "-" + std::to_string(bytes.size()) +
         "-" + hash;
}

// A save killed after its new content was whole, while the file was away (Wine's replace moves the
// old file away first): the next start reads the new settings, and the content is the file again.
TEST_F(IniFileTest, ReadOfAMissingFileFinishesAKilledSave) {
  const std::string saved = "[Opt]\r\nCaption=" + kZhongKongGbk + "\r\n[COM]\r\nCOM=COM7\r\n";
  const std::string temp = SealedTempName("Config.ini", EndedProcessId(), 3, saved);
  WriteFileBytes(Path(temp), saved);
  EXPECT_EQ(IniFile(Path("Config.ini")).ReadString("COM", "COM", "COM1"), "COM7");
  EXPECT_EQ(ReadFileBytes(Path("Config.ini")), saved);
  EXPECT_EQ(Entries(Dir()), std::vector<std::string>{"Config.ini"});
}

// Of two whole ones, the later save's content is taken; the other goes at the next save.
TEST_F(IniFileTest, TheLatestWholeSaveIsTaken) {
  const std::uint32_t dead = EndedProcessId();
  const std::string older = "[A]\r\nk=old\r\n", newer = "[A]\r\nk=new\r\n";
  WriteFileBytes(Path(SealedTempName("t.ini", dead, 0, older)), older);
  std::filesystem::last_write_time(platform::PathFromUtf8(Path(SealedTempName("t.ini", dead, 0, older))),
                                   std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
  WriteFileBytes(Path(SealedTempName("t.ini", dead, 1, newer)), newer);
  EXPECT_EQ(IniFile(Path("t.ini")).ReadString("A", "k", "none"), "new");
  IniFile(Path("t.ini")).WriteString("A", "k", "next");
  EXPECT_EQ(Entries(Dir()), std::vector<std::string>{"t.ini"});
}

struct LeftoverCase {
  const char* name;
  std::function<std::string(const std::string& whole)> bytesOnDisk;  // what the killed save got written
  bool fromRunningProcess = false;
  bool oldName = false;  // ".Config.ini.tmp-<pid>-<n>" of earlier versions: nothing tells it whole
};

class IniLeftover : public FolderTest, public ::testing::WithParamInterface<LeftoverCase> {};

// A temporary file that cannot be shown whole (or is a save going on) never becomes the file, and
// with the file missing it is not deleted either: it may be all that is left of the settings.
TEST_P(IniLeftover, IsNeitherTakenNorDeletedWithoutTheFile) {
  const LeftoverCase& c = GetParam();
  const std::string whole = "[A]\r\nk=" + std::string(5000, 'x') + "\r\n";
  const RunningProcess running;
  const std::uint32_t pid = c.fromRunningProcess ? running.Id() : EndedProcessId();
  const std::string name = c.oldName ? ".Config.ini.tmp-" + std::to_string(pid) + "-0"
                                     : SealedTempName("Config.ini", pid, 0, whole);
  const std::string onDisk = c.bytesOnDisk(whole);
  WriteFileBytes(Path(name), onDisk);
  EXPECT_EQ(IniFile(Path("Config.ini")).ReadString("A", "k", "none"), "none");
  EXPECT_FALSE(std::filesystem::exists(Path("Config.ini")));
  IniFile(Path("Config.ini")).WriteString("B", "k", "1");
  EXPECT_EQ(ReadFileBytes(Path(name)), onDisk);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, IniLeftover,
    ::testing::Values(
        LeftoverCase{"CutShort", [](const std::string& w) { return w.substr(0, w.size() / 2); }},
        LeftoverCase{"LongEnoughButNotWhat", [](const std::string& w) { return std::string(w.size(), '\0'); }},
        LeftoverCase{"ASaveGoingOn", [](const std::string& w) { return w; }, true},
        LeftoverCase{"NamedTheOldWay", [](const std::string& w) { return w; }, false, true}),
    CaseName());

#ifndef _WIN32
TEST_F(IniFileTest, WriteKeepsPermissionBits) {
  WriteFileBytes(Path("t.ini"), "[A]\r\nk=1\r\n");
  chmod(Path("t.ini").c_str(), 0640);
  IniFile(Path("t.ini")).WriteString("A", "k", "2");
  struct stat st {};
  ASSERT_EQ(stat(Path("t.ini").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST_F(IniFileTest, NewFileGetsModeOfUmask) {
  const mode_t mask = umask(022);
  IniFile(Path("t.ini")).WriteString("A", "k", "1");
  umask(mask);
  struct stat st {};
  ASSERT_EQ(stat(Path("t.ini").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0644u);
}
#else
CCU_SKIPPED_ON_WINDOWS_F(IniFileTest, WriteKeepsPermissionBits, "permission bits")
CCU_SKIPPED_ON_WINDOWS_F(IniFileTest, NewFileGetsModeOfUmask, "a umask")

// The replaced file keeps its attributes, as the profile functions' in-place write keeps them.
TEST_F(IniFileTest, WriteKeepsAttributes) {
  WriteFileBytes(Path("t.ini"), "[A]\r\nk=1\r\n");
  const std::wstring wide = platform::PathFromUtf8(Path("t.ini")).wstring();
  constexpr DWORD kWord = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE;
  ASSERT_TRUE(SetFileAttributesW(wide.c_str(), kWord));
  IniFile(Path("t.ini")).WriteString("A", "k", "2");
  EXPECT_EQ(ReadFileBytes(Path("t.ini")), "[A]\r\nk=2\r\n");
  EXPECT_EQ(GetFileAttributesW(wide.c_str()), kWord);
  SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_NORMAL);
}
#endif

#ifndef _WIN32
TEST_F(IniFileTest, WriteThroughSymlinkKeepsLink) {
  WriteFileBytes(Path("real.ini"), "[A]\r\nk=1\r\n");
  std::filesystem::create_symlink("real.ini", Path("link.ini"));
  IniFile(Path("link.ini")).WriteString("A", "k", "2");
  EXPECT_TRUE(std::filesystem::is_symlink(Path("link.ini")));
  EXPECT_EQ(ReadFileBytes(Path("real.ini")), "[A]\r\nk=2\r\n");
}
#else
CCU_SKIPPED_ON_WINDOWS_F(IniFileTest, WriteThroughSymlinkKeepsLink,
                         "symbolic links (an administrator's right on Windows, none under Wine)")
#endif

// Ten megabytes with a one-megabyte line: each read and write is one pass over the file.
TEST_F(IniFileTest, HugeFileReadsAndWrites) {
  std::string big = "[Head]\r\nlong=" + std::string(1 << 20, 'x') + "\r\n[McuData]\r\n";
  for (int i = 0; big.size() < 10u * 1024 * 1024; ++i)
    big += std::to_string(i) + "=" + std::string(250, 'C') + "\r\n";
  big += "[Tail]\r\nk=end\r\n";
  WriteFileBytes(Path("big.ini"), big);
  IniFile ini(Path("big.ini"));
  EXPECT_EQ(ini.ReadString("Tail", "k", ""), "end");
  EXPECT_EQ(ini.ReadString("Head", "long", "").size(), std::size_t{1} << 20);
  ini.WriteString("Tail", "k", "changed");
  EXPECT_EQ(ini.ReadString("Tail", "k", ""), "changed");
  EXPECT_EQ(ReadFileBytes(Path("big.ini")).size(), big.size() + 4);
}

struct DetectCase {
  const char* name;
  std::string bytes;
  TextEncoding expected;
};

class Detect : public ::testing::TestWithParam<DetectCase> {};

TEST_P(Detect, TellsTheEncoding) { EXPECT_EQ(DetectEncoding(GetParam().bytes), GetParam().expected); }

INSTANTIATE_TEST_SUITE_P(
    Cases, Detect,
    ::testing::Values(DetectCase{"Empty", "", TextEncoding::Gbk},
                      DetectCase{"Ascii", "[A]\r\nk=1\r\n", TextEncoding::Gbk},
                      DetectCase{"Gbk", "k=" + kZhongKongGbk, TextEncoding::Gbk},
                      DetectCase{"Utf8Chinese", "k=中控", TextEncoding::Utf8},
                      DetectCase{"Utf8ThenInvalidByte", "k=中控\xFF", TextEncoding::Gbk},
                      DetectCase{"OnlyTwoByteSequences", "k=Even(\xC5\xBC)", TextEncoding::Gbk},
                      DetectCase{"Bom", "\xEF\xBB\xBFk=1", TextEncoding::Utf8Bom},
                      DetectCase{"BomWithInvalidBytes", "\xEF\xBB\xBF\xFF", TextEncoding::Utf8Bom},
                      DetectCase{"OverlongIsNotUtf8", "k=\xE0\x80\xAF", TextEncoding::Gbk},
                      DetectCase{"SurrogateIsNotUtf8", "k=\xED\xA0\x80", TextEncoding::Gbk},
                      DetectCase{"Utf16Le", "\xFF\xFEk\0", TextEncoding::Utf16Le},
                      DetectCase{"Utf16Be", "\xFE\xFF\0k", TextEncoding::Utf16Be}),
    CaseName());

TEST(TextCodec, ConvertsBothWays) {
  EXPECT_EQ(GbkToUtf8(kZhongKongGbk), "中控");
  EXPECT_EQ(Utf8ToGbk("中控"), kZhongKongGbk);
  EXPECT_EQ(GbkToUtf8("\x80"), "€");  // code page 936 has the euro sign at 0x80
  EXPECT_EQ(Utf8ToGbk("😀"), std::nullopt);
  EXPECT_EQ(Utf8ToGbk("\xC3"), std::nullopt);
  EXPECT_EQ(GbkToUtf8("\xFF\xFF"), kFffd + kFffd);
  EXPECT_EQ(SanitizeUtf8("a\xC3"
                         "b\xE4\xB8"),
            "a" + kFffd + "b" + kFffd + kFffd);
}

// The user-defined areas of GBK (A140-A7A0, AAA1-AFFE, F8A1-FEFE and single cells such as A2E3 and
// FE50) hold no character on either system: code page 936 maps them to private-use characters
// that mean something only with one PC's own fonts, glibc refuses them. The tool refuses them
// everywhere: the lead byte reads as U+FFFD and the next byte as what it is on its own.
struct UserAreaCase {
  const char* name;
  std::string gbk;
  std::string utf8;
};

void PrintTo(const UserAreaCase& c, std::ostream* os) { *os << c.name; }

class UserDefinedArea : public ::testing::TestWithParam<UserAreaCase> {};

TEST_P(UserDefinedArea, CodeReadsAsReplacement) { EXPECT_EQ(GbkToUtf8(GetParam().gbk), GetParam().utf8); }

INSTANTIATE_TEST_SUITE_P(
    Codes, UserDefinedArea,
    ::testing::Values(UserAreaCase{"A140", "\xA1\x40", kFffd + "@"},
                      UserAreaCase{"A7A0", "\xA7\xA0", kFffd + kFffd},
                      UserAreaCase{"AAA1", "\xAA\xA1", kFffd + kFffd},
                      UserAreaCase{"AFFE", "\xAF\xFE", kFffd + kFffd},
                      UserAreaCase{"F8A1", "\xF8\xA1", kFffd + kFffd},
                      UserAreaCase{"FEFE", "\xFE\xFE", kFffd + kFffd},
                      UserAreaCase{"A2E3", "\xA2\xE3", kFffd + kFffd},
                      UserAreaCase{"FE50", "\xFE\x50", kFffd + "P"},
                      UserAreaCase{"BetweenCharacters", "k=\xA1\x40" + kZhongKongGbk, "k=" + kFffd + "@中控"}),
    CaseName());

bool HasPrivateUseCharacter(const std::string& utf8) {
  for (std::size_t i = 0; i + 1 < utf8.size(); ++i) {
    const auto b0 = static_cast<unsigned char>(utf8[i]), b1 = static_cast<unsigned char>(utf8[i + 1]);
    if (b0 == 0xEE || (b0 == 0xEF && b1 >= 0x80 && b1 <= 0xA3)) return true;  // U+E000..U+F8FF
  }
  return false;
}

TEST(UserDefinedAreas, NoCodeReadsAsAPrivateUseCharacter) {
  std::string all;
  for (int lead = 0x81; lead <= 0xFE; ++lead) {
    for (int trail = 0x40; trail <= 0xFE; ++trail) {
      all += static_cast<char>(lead);
      all += static_cast<char>(trail);
      all += ' ';  // keeps a refused code from taking the next one's lead byte
    }
  }
  EXPECT_FALSE(HasPrivateUseCharacter(GbkToUtf8(all)));
  std::size_t codes = 0;
  for (int lead = 0x81; lead <= 0xFE; ++lead) {
    for (int trail = 0x40; trail <= 0xFE; ++trail) {
      const std::string code{static_cast<char>(lead), static_cast<char>(trail)};
      codes += HasPrivateUseCharacter(GbkToUtf8(code)) ? 1 : 0;
    }
  }
  EXPECT_EQ(codes, 0u);
}

TEST(UserDefinedAreas, PrivateUseCharacterIsNotWritten) {
  for (char32_t u : {U'\uE000', U'\uE4C6', U'\uE815', U'\uF8FF'}) {
    std::string utf8{static_cast<char>(0xE0 | (u >> 12)), static_cast<char>(0x80 | ((u >> 6) & 0x3F)),
                     static_cast<char>(0x80 | (u & 0x3F))};
    EXPECT_EQ(Utf8ToGbk(utf8), std::nullopt) << std::hex << static_cast<unsigned>(u);
    EXPECT_EQ(Utf8ToGbk("中" + utf8), std::nullopt) << std::hex << static_cast<unsigned>(u);
  }
  // Just above the private-use area the compatibility ideographs have codes of their own.
  EXPECT_EQ(Utf8ToGbk("\uF92C"), "\xFD\x9C");
}

// A file over the bound is refused before any of it is read: reads give the defaults and say why,
// writes raise with the file's size and leave it as it was. The bound itself is still read.
class IniFileBoundTest : public FolderTest {
 protected:
  // A file of size bytes that starts with text; sparse where the system allows it.
  bool MakeFile(const std::string& path, const std::string& text, std::uintmax_t size) {
    WriteFileBytes(path, text);
    std::error_code ec;
    std::filesystem::resize_file(platform::PathFromUtf8(path), size, ec);
    return !ec;
  }
};

TEST_F(IniFileBoundTest, AFileOverTheBoundIsNotReadAndSaysItsSize) {
  const std::string path = Path("Config.ini");
  const std::uintmax_t size = platform::kMaxReadBytes + 1;
  ASSERT_TRUE(MakeFile(path, "[COM]\r\nCOM=COM3\r\n", size));
  FileFailure failure;
  EXPECT_EQ(IniFile(path).ReadStrings("COM", {"COM"}, "COM1", &failure), std::vector<std::string>{"COM1"});
  EXPECT_EQ(failure, MakeFileFailure(FileFailureKind::TooLarge, path, FileAccess::Read, size));
  const std::string words = "cannot read " + path + ": 16777217 bytes, more than the 16 MB a file of this tool can have";
  try {
    IniFile(path).WriteString("COM", "COM", "COM4");
    FAIL() << "no error";
  } catch (const IniWriteError& e) {
    EXPECT_EQ(std::string(e.what()), words);
    EXPECT_EQ(e.failure(), failure);
  }
  EXPECT_EQ(std::filesystem::file_size(platform::PathFromUtf8(path)), size);
  // The start-up load ends with the same words.
  try {
    ConfigIni(path).LoadStartupSettings();
    FAIL() << "no error";
  } catch (const IniWriteError& e) {
    EXPECT_EQ(std::string(e.what()), words);
  }
}

TEST_F(IniFileBoundTest, AFileAtTheBoundIsRead) {
  const std::string path = Path("t.ini");
  ASSERT_TRUE(MakeFile(path, "[COM]\r\nCOM=COM3\r\n", platform::kMaxReadBytes));
  FileFailure failure = MakeFileFailure(FileFailureKind::Other, "unset", FileAccess::Read);
  EXPECT_EQ(IniFile(path).ReadStrings("COM", {"COM"}, "COM1", &failure), std::vector<std::string>{"COM3"});
  EXPECT_EQ(failure, FileFailure{});
}

// A code-set file, a model file and a stored image say the same through their readers.
TEST_F(IniFileBoundTest, EveryReaderOfAFileOverTheBoundSaysSo) {
  const std::string path = Path("codes.ini");
  ASSERT_TRUE(MakeFile(path, "[Option]\r\nOpen=1\r\n", 5ull << 30));
  const FileFailure tooLarge = MakeFileFailure(FileFailureKind::TooLarge, path, FileAccess::Read, 5ull << 30);
  FileFailure codes, model, image;
  EXPECT_EQ(ReadInfoFromIniFile(path, &codes), (CodeSet{"0", "0", "0", "0", "9600", "无校验"}));
  ReadModelFile(path, &model);
  ConfigIni(path).ReadMcuData(64, &image);
  for (const auto* failure : {&codes, &model, &image}) EXPECT_EQ(*failure, tooLarge);
  // A missing file is no failure.
  FileFailure missing = MakeFileFailure(FileFailureKind::Other, "unset", FileAccess::Read);
  ReadInfoFromIniFile(Path("none.ini"), &missing);
  EXPECT_EQ(missing, FileFailure{});
}

#ifndef _WIN32
// The system's reason, as the unprivileged user meets it (root reads every file).
TEST_F(IniFileBoundTest, AFileThatCannotBeReadGivesTheSystemsReason) {
  const std::string path = Path("Config.ini");
  WriteFileBytes(path, "[Option]\r\nOpen=1\r\n");
  std::filesystem::permissions(path, std::filesystem::perms::owner_write);
  OpenToOthers();
  const int status = RunUnprivileged([&] {
    FileFailure failure;
    ConfigIni(path).ReadMcuData(64, &failure);
    return failure.kind == FileFailureKind::PermissionDenied && failure.path == path &&
                   failure.systemCode == EACCES && failure.systemText == "Permission denied" &&
                   failure.access == FileAccess::Read
               ? 0
               : 1;
  });
  if (status == kCannotSwitchUser) GTEST_SKIP() << "cannot run as another user";
  EXPECT_EQ(status, 0);
}
#endif

// The one UTF-8 decoder, strict and lossy: a valid text decodes the same both ways; an invalid
// byte fails the strict one and stands for itself in the lossy one (a preset's name compared as NTFS
// compares it), so no two different names decode as one.
TEST(Utf8Decoder, StrictAndLossyAgree) {
  struct Case {
    std::string utf8;
    std::u16string lossy;
    bool valid;
  };
  const Case cases[] = {
      {"EB-X05", u"EB-X05", true},
      {"投影机", u"投影机", true},
      {"\xF0\x9F\x98\x80", u"\U0001F600", true},            // a surrogate pair
      {"a\xFF" "b", std::u16string{u'a', u'\xFF', u'b'}, false},  // no sequence starts with FF
      {"\xC0\xAF", std::u16string{u'\xC0', u'\xAF'}, false},  // an overlong "/"
      {"\xED\xA0\x80", std::u16string{u'\xED', u'\xA0', u'\x80'}, false},  // a lone surrogate
      {"\xE6\x8A", std::u16string{u'\xE6', u'\x8A'}, false},  // cut short
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.utf8);
    EXPECT_EQ(Utf8ToUtf16Lossy(c.utf8), c.lossy);
    EXPECT_EQ(Utf8ToUtf16(c.utf8).has_value(), c.valid);
    if (c.valid) {
      EXPECT_EQ(*Utf8ToUtf16(c.utf8), c.lossy);
    }
  }
}

}  // namespace
}  // namespace ccu::test
