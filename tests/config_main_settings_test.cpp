// Config.ini as the main window uses it, and the export of code sets.

#include <string>

#include "config/code_set_file.h"
#include "config/ini_file.h"
#include "config/config_ini.h"
#include "config/text_codec.h"
#include "support/config_support.h"

namespace ccu::test {
namespace {

// Checks how settings and code sets go into and out of ini files, judging the raw bytes left on
// disk as well as the values returned. A test typically plants a file with WriteFileBytes, calls
// ConfigIni, ReadInfoFromIniFile or ExportCodeSet, then reads the file back. Expected values are
// UTF-8 text while the files hold GBK, so Chinese text in a byte comparison is spelled as escapes.
// MainSettings supplies the path of Config.ini inside the test folder and the parameterised
// fixtures build on it, except ExportTarget, which handles path text without touching a file.
const std::string kZhongKongGbk = "\xD6\xD0\xBF\xD8";  // 中控

class MainSettings : public FolderTest {
 protected:
  std::string Config() const { return Path("Config.ini"); }
};

// Loading is a read that can also write: with no Caption key the default goes to the file, while
// COM1, 9600 and the other defaults are returned without being stored. The byte comparison would
// catch a default that slipped into the file.
TEST_F(MainSettings, FirstStartShowsDefaultsAndCreatesFileWithCaptionOnly) {
  const StartupSettings s = ConfigIni(Config()).LoadStartupSettings();
  EXPECT_EQ(s.caption, "中控");
  EXPECT_EQ(s.comName, "COM1");
  EXPECT_EQ(s.codes, (CodeSet{"0", "0", "0", "0", "9600", "无校验"}));
  EXPECT_EQ(ReadFileBytes(Config()), "[Opt]\r\nCaption=" + kZhongKongGbk + "\r\n");
}

// file and fileAfter are raw bytes in GBK, title is the UTF-8 text that the load returns.
struct CaptionCase {
  const char* name;
  std::string file;
  std::string title;
  std::string fileAfter;
};

class StartupCaption : public MainSettings, public ::testing::WithParamInterface<CaptionCase> {};

TEST_P(StartupCaption, SetsTitleAndWritesOnlyForZero) {
  WriteFileBytes(Config(), GetParam().file);
  // The load has to come before the byte comparison, because it is the step that may rewrite
  // Caption.
  EXPECT_EQ(ConfigIni(Config()).LoadStartupSettings().caption, GetParam().title);
  EXPECT_EQ(ReadFileBytes(Config()), GetParam().fileAfter);
}

// A missing key and an empty one differ: Caption= gives an empty title and no write, while a
// missing [Opt] section gives the default. In OptionIsNotOpt the Caption under [Option] is passed
// over, since a section name must match whole, and a new [Opt] is put at the end. Trailing blanks
// are dropped from the title returned but stay in the file: "Room 3 \t " reads as Room 3 and its
// bytes are unchanged.
INSTANTIATE_TEST_SUITE_P(
    Cases, StartupCaption,
    ::testing::Values(CaptionCase{"ZeroBecomesDefault", "[Opt]\r\nCaption=0\r\n", "中控",
                                  "[Opt]\r\nCaption=" + kZhongKongGbk + "\r\n"},
                      CaptionCase{"EmptyStaysEmpty", "[Opt]\r\nCaption=\r\n", "", "[Opt]\r\nCaption=\r\n"},
                      CaptionCase{"OtherTextUnchanged", "[Opt]\r\nCaption=Room 3\r\n", "Room 3",
                                  "[Opt]\r\nCaption=Room 3\r\n"},
                      // Read as Windows reads it, "0 " is "0".
                      CaptionCase{"ZeroWithTrailingSpaceIsZero", "[Opt]\r\nCaption=0 \r\n", "中控",
                                  "[Opt]\r\nCaption=" + kZhongKongGbk + "\r\n"},
                      CaptionCase{"TrailingBlanksOfTheTitleDropped", "[Opt]\r\nCaption=Room 3 \t \r\n", "Room 3",
                                  "[Opt]\r\nCaption=Room 3 \t \r\n"},
                      CaptionCase{"GbkCaption", "[opt]\r\ncaption=" + kZhongKongGbk + "1\r\n", "中控1",
                                  "[opt]\r\ncaption=" + kZhongKongGbk + "1\r\n"},
                      CaptionCase{"OptionIsNotOpt", "[Option]\r\nCaption=x\r\n", "中控",
                                  "[Option]\r\nCaption=x\r\n[Opt]\r\nCaption=" + kZhongKongGbk + "\r\n"}),
    CaseName());

// Parity=1 comes back as the name 奇校验, and the baud rate falls back to 9600 because [OPTION] has
// none. The blank after 1 2 3 is kept: code text is not trimmed the way a caption is.
TEST_F(MainSettings, StartupReadsPortAndCodesAnyCase) {
  WriteFileBytes(
      Config(),
      "[com]\r\ncom=COM7\r\nBaudRate=19200\r\n[OPTION]\r\nOPEN=50 57 52 20 4F 4E 0D\r\nclose=1 2 3 \r\n"
      "Parity=1\r\n[Opt]\r\nCaption=x\r\n");
  const StartupSettings s = ConfigIni(Config()).LoadStartupSettings();
  EXPECT_EQ(s.comName, "COM7");
  // BaudRate of section COM is not the projector link's.
  EXPECT_EQ(s.codes, (CodeSet{"50 57 52 20 4F 4E 0D", "1 2 3 ", "0", "0", "9600", "奇校验"}));
}

// The write is forced by the absent Caption and fails because the folder does not exist. The error
// reaches the caller instead of defaults being returned.
TEST_F(MainSettings, StartupThatCannotWriteRaises) {
  EXPECT_THROW(ConfigIni(Path("missing/Config.ini")).LoadStartupSettings(), IniWriteError);
}

struct ParityCase {
  const char* name;
  std::string stored;
  std::string shown;
};

class ParityFromIni : public MainSettings, public ::testing::WithParamInterface<ParityCase> {};

// The direct call gets the text with its blanks, the second check gets it through a file. For " 3"
// the first gives " 3" back while the file gives 3, so the expectation there is the mapping of the
// trimmed text.
TEST_P(ParityFromIni, MapsDigitsOnly) {
  EXPECT_EQ(ParityFromIniValue(GetParam().stored), GetParam().shown);
  // Utf8ToGbk gives an optional that is dereferenced here, so a stored text must be one that GBK
  // can hold.
  WriteFileBytes(Config(), "[Option]\r\nParity=" + *Utf8ToGbk(GetParam().stored) + "\r\n");
  // Read from the file, blanks around the value go first.
  EXPECT_EQ(ReadInfoFromIniFile(Config()).parity, ParityFromIniValue(std::string(TrimBlanks(GetParam().stored))));
}

// The file's value is read as Windows reads it: "3 " is the text 3.
TEST_F(MainSettings, ParityWithTrailingSpaceReadsWithout) {
  // Both values end in a blank; Parity loses it and Open keeps it, so trimming depends on the key.
  WriteFileBytes(Config(), "[Option]\r\nParity=3 \r\nOpen=1 2 3 \r\n");
  const CodeSet codes = ReadInfoFromIniFile(Config());
  EXPECT_EQ(codes.parity, "3");
  EXPECT_EQ(codes.open, "1 2 3 ");
}

// Blanks are ignored for matching but not removed from what fails to match: " 1\t" gives 奇校验, " 3"
// stays " 3". Text without a mapping passes through unchanged, including empty text, which is not
// turned into 无校验.
INSTANTIATE_TEST_SUITE_P(Cases, ParityFromIni,
                         ::testing::Values(ParityCase{"Zero", "0", "无校验"},
                                           ParityCase{"One", "1", "奇校验"}, ParityCase{"Two", "2", "偶校验"},
                                           ParityCase{"Three", "3", "3"},
                                           ParityCase{"NameKept", "奇校验", "奇校验"},
                                           ParityCase{"Empty", "", ""}, ParityCase{"SpacedDigit", " 1\t", "奇校验"},
                                           ParityCase{"SpacedOther", " 3", " 3"},
                                           ParityCase{"PresetText", "Odd(奇)", "Odd(奇)"}),
                         CaseName());

// The reverse mapping takes the names and not the digits, so "0" yields nothing. Blanks around a
// name are ignored, but one inside it, as in "奇 校验", spoils the match. An empty optional
// corresponds to an export without a Parity line.
TEST(ParityToIniDigit, NamesGiveDigitsAnythingElseNothing) {
  EXPECT_EQ(ParityToIniDigit("无校验"), "0");
  EXPECT_EQ(ParityToIniDigit("奇校验"), "1");
  EXPECT_EQ(ParityToIniDigit("偶校验"), "2");
  EXPECT_EQ(ParityToIniDigit(" 奇校验\t"), "1");
  for (const char* other : {"0", "1", "", "奇 校验", "Odd(奇)", "none"})
    EXPECT_EQ(ParityToIniDigit(other), std::nullopt) << other;
}

TEST_F(MainSettings, ReadInfoOfMissingOrForeignFileGivesDefaults) {
  const CodeSet defaults{"0", "0", "0", "0", "9600", "无校验"};
  EXPECT_EQ(ReadInfoFromIniFile(Path("none.ini")), defaults);
  // The length is given because the bytes contain NULs: 8 bytes up to the second \n and 3 zeros
  // make 11. Built from the pointer alone, the string would end after 8.
  WriteFileBytes(Path("junk.ini"), std::string("\x89PNG\r\n\x1A\n\0\0\0", 11));
  EXPECT_EQ(ReadInfoFromIniFile(Path("junk.ini")), defaults);
}

// COM exists already and is changed in place; the keys not yet there follow it in the order
// BaudRate, Parity, PreFile. Parity is stored here as its GBK name, not as the digit an export
// writes. An empty result means that the save succeeded.
TEST_F(MainSettings, SaveInfoWritesComSectionInOrderAndKeepsTheRest) {
  WriteFileBytes(Config(), "[Opt]\r\nCaption=" + kZhongKongGbk + "\r\n[COM]\r\nCOM=COM1\r\n");
  EXPECT_FALSE(ConfigIni(Config()).SaveInfoToIniFile("COM7", "19200", "偶校验", "/home/u/codes.ini"));
  EXPECT_EQ(ReadFileBytes(Config()),
            "[Opt]\r\nCaption=" + kZhongKongGbk +
                "\r\n[COM]\r\nCOM=COM7\r\nBaudRate=19200\r\nParity=\xC5\xBC\xD0\xA3\xD1\xE9\r\n"
                "PreFile=/home/u/codes.ini\r\n");
}

// No operation reads PreFile: a chosen path that GBK cannot hold costs only that key, which keeps its
// old value. A file that takes no write at all still raises.
TEST_F(MainSettings, SaveInfoLeavesPreFileTheFileCannotHold) {
  // PreFile stands before the keys still to be added, so BaudRate and Parity land after it in the
  // expected bytes.
  const std::string before = "[Opt]\r\nCaption=" + kZhongKongGbk + "\r\n[COM]\r\nCOM=COM1\r\nPreFile=/old/a.ini\r\n";
  WriteFileBytes(Config(), before);
  // ß has no GBK code, so PreFile keeps /old/a.ini, yet the result is empty: a skipped PreFile
  // does not count as a failed save.
  EXPECT_FALSE(ConfigIni(Config()).SaveInfoToIniFile("COM7", "19200", "偶校验", "/home/Straße/codes.ini"));
  EXPECT_EQ(ReadFileBytes(Config()),
            "[Opt]\r\nCaption=" + kZhongKongGbk +
                "\r\n[COM]\r\nCOM=COM7\r\nPreFile=/old/a.ini\r\nBaudRate=19200\r\n"
                "Parity=\xC5\xBC\xD0\xA3\xD1\xE9\r\n");

  // The first save changed the file, so it is put back while it can still be written.
  WriteFileBytes(Config(), before);
  // Read-only (the attribute on Windows).
  std::filesystem::permissions(Config(), std::filesystem::perms::owner_write | std::filesystem::perms::group_write |
                                             std::filesystem::perms::others_write,
                               std::filesystem::perm_options::remove);
  // A file that refuses the write is reported in the returned value, with kind, path and access.
  EXPECT_EQ(ConfigIni(Config()).SaveInfoToIniFile("COM7", "19200", "偶校验", "/home/Straße/codes.ini"),
            MakeFileFailure(FileFailureKind::PermissionDenied, Config(), FileAccess::Write));
  // No key may have been written before the failure showed.
  EXPECT_EQ(ReadFileBytes(Config()), before);
  // Writable again, so that removing the test folder does not meet a read-only file.
  std::filesystem::permissions(Config(), std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
}

struct TargetCase {
  const char* name;
  std::string chosen, target;
};

class ExportTarget : public ::testing::TestWithParam<TargetCase> {};

TEST_P(ExportTarget, AppendsIniOnlyWhenMissing) {
  EXPECT_EQ(ExportTargetPath(GetParam().chosen), GetParam().target);
}

// The ending must be .ini with its dot, in any letter case, and the name's own case is kept.
// Another extension is added to, not replaced: /d/codes.txt becomes /d/codes.txt.ini.
INSTANTIATE_TEST_SUITE_P(Cases, ExportTarget,
                         ::testing::Values(TargetCase{"NoExtension", "/d/codes", "/d/codes.ini"},
                                           TargetCase{"LowerCase", "/d/codes.ini", "/d/codes.ini"},
                                           TargetCase{"UpperCase", "/d/CODES.INI", "/d/CODES.INI"},
                                           TargetCase{"MixedCase", "/d/codes.iNi", "/d/codes.iNi"},
                                           TargetCase{"OtherExtension", "/d/codes.txt", "/d/codes.txt.ini"},
                                           TargetCase{"IniInside", "/d/codes.ini.bak",
                                                      "/d/codes.ini.bak.ini"},
                                           TargetCase{"NoDot", "/d/codesini", "/d/codesini.ini"},
                                           TargetCase{"Chinese", "/d/投影机", "/d/投影机.ini"}),
                         CaseName());

// An empty code still gets its key, which lets Video= be read back as empty instead of as the
// default 0. Parity goes out as the digit 1 for 奇校验.
TEST_F(MainSettings, ExportWritesSixKeysInOrder) {
  ExportCodeSet(Path("codes.ini"), CodeSet{"50 57 52 20 4F 4E 0D", "1 2 ", "", "0A", "19200", "奇校验"});
  EXPECT_EQ(ReadFileBytes(Path("codes.ini")),
            "[Option]\r\nOpen=50 57 52 20 4F 4E 0D\r\nClose=1 2 "
            "\r\nVideo=\r\nRgb=0A\r\nBaudRate=19200\r\nParity=1\r\n");
}

// Mark has no digit in ParityToIniDigit, so the key is left out rather than written with the text.
TEST_F(MainSettings, ExportOfTypedParityWritesNoParityKey) {
  ExportCodeSet(Path("codes.ini"), CodeSet{"1", "2", "3", "4", "9600", "Mark"});
  EXPECT_EQ(ReadFileBytes(Path("codes.ini")),
            "[Option]\r\nOpen=1\r\nClose=2\r\nVideo=3\r\nRgb=4\r\nBaudRate=9600\r\n");
}

TEST_F(MainSettings, ExportMergesIntoExistingTarget) {
  const std::string before = "; mine\n[Option]\nOpen=old\nParity=2\nExtra=keep\n[Other]\nx=1\n";
  WriteFileBytes(Path("codes.ini"), before);
  // The parity "typed" gives no digit, so the old Parity=2 survives the export. Open changes where
  // it stands, the four missing keys go at the end of [Option] and before [Other], and the new
  // lines take the file's \n endings.
  ExportCodeSet(Path("codes.ini"), CodeSet{"A1", "B2", "C3", "D4", "4800", "typed"});
  EXPECT_EQ(ReadFileBytes(Path("codes.ini")),
            "; "
            "mine\n[Option]\nOpen=A1\nParity=2\nExtra=keep\nClose=B2\nVideo=C3\nRgb=D4\nBaudRate=4800\n["
            "Other]\nx=1\n");
}

TEST_F(MainSettings, ExportToUnwritablePlaceRaises) {
  // An export raises on failure, unlike SaveInfoToIniFile above, which returns it; the missing
  // folder is not created.
  EXPECT_THROW(ExportCodeSet(Path("missing/codes.ini"), CodeSet{}), IniWriteError);
}

class ExportRoundTrip : public MainSettings, public ::testing::WithParamInterface<const char*> {};

// Export and import must agree on blanks and empty values: " 1 2 3 " keeps its outer blanks, and
// the empty Rgb must not return as 0.
TEST_P(ExportRoundTrip, ImportBringsBackAllSix) {
  const CodeSet codes{"50 57 52 20 4F 4E 0D", "50 57 52 20 4F 46 46 0D", " 1 2 3 ", "", "115200", GetParam()};
  const std::string target = ExportTargetPath(Path("codes"));
  ExportCodeSet(target, codes);
  EXPECT_EQ(ReadInfoFromIniFile(target), codes);
}

// These are the names that have a digit and so survive the trip. Mark would be left out on export
// and come back as 无校验.
INSTANTIATE_TEST_SUITE_P(Parities, ExportRoundTrip, ::testing::Values("无校验", "奇校验", "偶校验"));

}  // namespace
}  // namespace ccu::test
