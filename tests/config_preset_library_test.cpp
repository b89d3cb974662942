// The preset library over a real folder tree, the dialog's values and the stored selection.
#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#endif

#include <string>

#include "config/ini_file.h"
#include "config/preset_library.h"
#include "config/text_codec.h"
#include "support/config_support.h"

namespace ccu::test {
namespace {

namespace fs = std::filesystem;

// Checks a preset library kept as folders on disk, one folder per series with .ini entries as its
// models, from listing and reading to searching, saving and resolving names. The helpers build the
// tree under Lib(); the tests then pass Dir() to ListSeries and ListModels, or a full path to
// ReadModelFile. Config() is a separate file that keeps the chosen fields and list positions.
// Links, FIFOs and attribute flags differ by platform, so some tests have a Windows and a POSIX
// form. On Windows, TearDown clears the flags before the base class cleans up.
class PresetLibrary : public FolderTest {
 protected:
  // The closing slash belongs to the value, because the helpers append rel straight to it.
  // ListSeries and ListModels get Dir() instead and find Prj232Code below it themselves.
  std::string Lib() const { return Path("Prj232Code/"); }
  std::string Config() const { return Path("Config.ini"); }
  void Folder(const std::string& rel) { fs::create_directories(platform::PathFromUtf8(Lib() + rel)); }
  // Creates the parent folders first, so a test can name S/A.ini without calling Folder. The
  // default is an empty file, which is enough for listings.
  void File(const std::string& rel, const std::string& bytes = "") {
    fs::create_directories(platform::PathFromUtf8(Lib() + rel).parent_path());
    WriteFileBytes(platform::PathFromUtf8(Lib() + rel), bytes);
  }
  // Clears the write bits of owner, group and others. A folder should be filled before this is
  // called on it, since POSIX then refuses new entries to an ordinary user.
  void ReadOnly(const std::string& rel) {
    fs::permissions(Lib() + rel, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
  }
#ifdef _WIN32
  // The attribute word as a Windows tool would leave it.
  void SetWord(const std::string& rel, DWORD word) {
    // Replaces the whole attribute word, so flags to be kept must be passed again. ASSERT leaves
    // just this helper, not the test that called it.
    ASSERT_TRUE(SetFileAttributesW(platform::PathFromUtf8(Lib() + rel).c_str(), word)) << rel;
  }
  void TearDown() override {
    // Read-only and system entries must be plain again to be removed.
    std::error_code ec;
    // Some tests never create the library; ec is then set and the loop does not run. Stepping with
    // increment(ec) reports a failed step through ec instead of throwing.
    for (auto it = fs::recursive_directory_iterator(platform::PathFromUtf8(Lib()), ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
      // Overwriting the word drops hidden, system and read-only in one call.
      SetFileAttributesW(it->path().c_str(), it->is_directory() ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL);
    }
    FolderTest::TearDown();
  }
#endif
};

#ifndef _WIN32
TEST_F(PresetLibrary, AttributeWordOfEachKindOfEntry) {
  Folder("Plain");
  Folder(".Hidden");
  Folder("Locked");
  ReadOnly("Locked");
  File("file.ini");
  File(".hidden.ini");
  File("ro.ini");
  ReadOnly("ro.ini");
  // A relative link target is resolved from the folder the link stands in, so plain names reach
  // the neighbours in the library.
  fs::create_directory_symlink("Plain", Lib() + "DirLink");
  fs::create_symlink("file.ini", Lib() + "FileLink.ini");
  ASSERT_EQ(mkfifo((Lib() + "pipe.ini").c_str(), 0644), 0);

  // The word is put together from the entry's kind and name: 0x10 for a folder, 0x20 for a file,
  // 0x02 added for a leading dot, 0x01 for a file without write permission. A link has its
  // target's word plus 0x400, so DirLink gives 0x410 and FileLink.ini 0x420. Locked stays 0x10,
  // since missing write permission is not reported for a folder, and a path with no entry gives
  // 0x1000.
  const struct {
    const char* entry;
    std::uint32_t word;
  } cases[] = {{"Plain", 0x10},       {".Hidden", 0x12},   {"Locked", 0x10},   {"file.ini", 0x20},
               {".hidden.ini", 0x22}, {"ro.ini", 0x21},    {"DirLink", 0x410}, {"FileLink.ini", 0x420},
               {"pipe.ini", 0x40},    {"vanished", 0x1000}};
  for (const auto& c : cases) EXPECT_EQ(AttributeWord(Lib() + c.entry), c.word) << c.entry;
}

TEST_F(PresetLibrary, SeriesArePlainFoldersInNtfsOrder) {
  // The order compares upper-cased names: abc and a_x become ABC and A_X, and B (0x42) comes
  // before _ (0x5F). For the same reason nec falls between Locked and Optoma. X.ini is listed
  // because it is a folder, whatever its name ends in.
  for (const char* name : {"Epson", "nec", "Optoma", "a_x", "abc", "X.ini", "Locked", ".hidden", "Real"})
    Folder(name);
  ReadOnly("Locked");
  File("readme.txt");
  File("app.manifest");
  File("Loose.ini");
  fs::create_directory_symlink("Real", Lib() + "Link");
  ASSERT_EQ(mkfifo((Lib() + "pipe").c_str(), 0644), 0);
  // Files, the hidden folder, the link and the FIFO are no series; a read-only folder is one.
  EXPECT_EQ(ListSeries(Dir()),
            (std::vector<std::string>{"abc", "a_x", "Epson", "Locked", "nec", "Optoma", "Real", "X.ini"}));
}

#else
CCU_SKIPPED_ON_WINDOWS_F(PresetLibrary, AttributeWordOfEachKindOfEntry,
                         "the mapping of entry kinds and modes (Windows gives the word itself)")
CCU_SKIPPED_ON_WINDOWS_F(PresetLibrary, SeriesArePlainFoldersInNtfsOrder, "FIFOs and folder modes")

// Windows gives the word itself: what a tool set is what the listing sees. (Only flags that Wine
// keeps on a Linux file system are set, so the test means the same there.)
TEST_F(PresetLibrary, AttributeWordIsTheSystemsOwn) {
  Folder("Plain");
  Folder("Flags");
  // The directory flag is repeated because SetWord replaces the word; 0x10 + 0x02 + 0x04 gives the
  // 0x16 expected below.
  SetWord("Flags", FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
  File("file.ini");
  File("flags.ini");
  // With the archive flag in the word the expected sum is 0x02 + 0x04 + 0x20 = 0x26.
  SetWord("flags.ini", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE);
  File("ro.ini");
  ReadOnly("ro.ini");
  const struct {
    const char* entry;
    std::uint32_t word;
  } cases[] = {{"Plain", 0x10}, {"Flags", 0x16},  {"file.ini", 0x20},
               {"flags.ini", 0x26}, {"ro.ini", 0x21}, {"vanished", 0x1000}};
  for (const auto& c : cases) EXPECT_EQ(AttributeWord(Lib() + c.entry), c.word) << c.entry;
}

// A series is a folder with no other flag: a hidden or system folder is none.
TEST_F(PresetLibrary, SeriesAreFoldersWithoutOtherFlags) {
  for (const char* name : {"Epson", "nec", "Optoma", "a_x", "abc", "X.ini", "Hidden", "System"}) Folder(name);
  // Hidden now has the word 0x12 and System gets 0x14, no longer the bare 0x10 of a listed folder.
  SetWord("Hidden", FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN);
  SetWord("System", FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_SYSTEM);
  File("readme.txt");
  File("Loose.ini");
  EXPECT_EQ(ListSeries(Dir()), (std::vector<std::string>{"abc", "a_x", "Epson", "nec", "Optoma", "X.ini"}));
}
#endif

// Names are UTF-8 both ways, also where the system's own narrow names are in another code page.
TEST_F(PresetLibrary, ChineseNamesListAndRead) {
  File("爱普生/投影机 A.ini", "[Option]\r\nBaudRate=19200\r\nOpen=01 02\r\n");
  Folder("明基");
  // Chinese names sort by code unit: 明 is U+660E and 爱 is U+7231.
  EXPECT_EQ(ListSeries(Dir()), (std::vector<std::string>{"明基", "爱普生"}));
  EXPECT_EQ(ListModels(Dir(), "爱普生"), std::vector<std::string>{"投影机 A.ini"});
  // PresetFields starts with baud rate and parity, then the four codes; CodeSet has those two
  // last. The file has no Parity line, which gives None, and the codes it lacks read as 0.
  EXPECT_EQ(ReadModelFile(ModelPath(Dir(), "爱普生", "投影机 A.ini")),
            (PresetFields{"19200", "None", "01 02", "0", "0", "0"}));
  // Creates the file in the empty folder made above. The next check looks for it through the file
  // system's own path, the last one through the listing, so the name must come out the same both
  // ways.
  IniFile(ModelPath(Dir(), "明基", "新.ini")).WriteString("Option", "Open", "03");
  EXPECT_TRUE(fs::is_regular_file(platform::PathFromUtf8(Lib() + "明基/新.ini")));
  EXPECT_EQ(ListModels(Dir(), "明基"), std::vector<std::string>{"新.ini"});
}

// A library folder that does not exist gives empty lists, not an exception.
TEST_F(PresetLibrary, NoLibraryNoSeries) {
  EXPECT_TRUE(ListSeries(Dir()).empty());
  EXPECT_TRUE(ListModels(Dir(), "Epson").empty());
}

#ifndef _WIN32
// F.ini is left out because a link to a file has the word 0x420, above the mask, while the FIFO's
// 0x40 is within it. S/ini has no dot and H.ini.bak has another ending, but e.INI and b.iNi pass
// in their own letter case. The dot (0x2E) sorts before the letters, so .B.ini comes first.
TEST_F(PresetLibrary, ModelsAreIniEntriesWithinTheMask) {
  Folder("S");
  File("S/A.ini", "[Option]\r\n");
  File("S/.B.ini");
  Folder("S/C.ini");
  File("S/D.txt");
  File("S/e.INI");
  File("S/G.ini");
  ReadOnly("S/G.ini");
  File("S/H.ini.bak");
  File("S/ini");
  File("S/b.iNi");
  fs::create_symlink("A.ini", Lib() + "S/F.ini");
  ASSERT_EQ(mkfifo((Lib() + "S/P.ini").c_str(), 0644), 0);
  EXPECT_EQ(ListModels(Dir(), "S"),
            (std::vector<std::string>{".B.ini", "A.ini", "b.iNi", "C.ini", "e.INI", "G.ini", "P.ini"}));
}
#else
CCU_SKIPPED_ON_WINDOWS_F(PresetLibrary, ModelsAreIniEntriesWithinTheMask, "FIFOs and symbolic links")

// A model is an .ini entry whose word has no flag above 0x100: hidden, read-only and system files,
// and even folders, are models.
TEST_F(PresetLibrary, ModelsAreIniEntriesWithinTheWordsMask) {
  Folder("S");
  File("S/A.ini", "[Option]\r\n");
  File("S/B.ini");
  // Overwriting the word leaves 0x06 with no archive flag, and the entry still counts as a model.
  SetWord("S/B.ini", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
  Folder("S/C.ini");
  File("S/D.txt");
  File("S/e.INI");
  File("S/G.ini");
  ReadOnly("S/G.ini");
  File("S/H.ini.bak");
  EXPECT_EQ(ListModels(Dir(), "S"), (std::vector<std::string>{"A.ini", "B.ini", "C.ini", "e.INI", "G.ini"}));
}
#endif

#ifndef _WIN32
// Directory iteration has no promised order, so the names must be sorted by a rule that leaves no
// ties between different names. A and a are equal once upper-cased, and byte order then puts A
// (0x41) before a (0x61).
TEST_F(PresetLibrary, ListingIsTheSameAtEveryStart) {
  for (const char* name : {"b", "A", "C", "a", "B"}) Folder(name);
  const auto first = ListSeries(Dir());
  EXPECT_EQ(first, (std::vector<std::string>{"A", "a", "B", "b", "C"}));
  EXPECT_EQ(ListSeries(Dir()), first);
}
#else
CCU_SKIPPED_ON_WINDOWS_F(PresetLibrary, ListingIsTheSameAtEveryStart, "names that differ only in letter case")
#endif

TEST(ListingOrder, UpperCasedUtf16CodeUnits) {
  // Upper-cased names are compared first, the original bytes decide a tie. ÿ becomes Ÿ, so ÿb
  // against Ÿa is decided by b and a; left as it is, U+00FF would come before U+0178 and the
  // answer would flip. Full-width ａ likewise becomes Ａ (U+FF21), which is before Ｂ (U+FF22). The
  // row with abc twice keeps the comparison strict, as std::sort requires.
  const struct {
    const char* a;
    const char* b;
    bool less;
  } cases[] = {
      {"a", "B", true},
      {"B", "a", false},
      {"abc", "a_x", true},  // '_' sorts after the letters
      {"abc", "ABC", false},
      {"ABC", "abc", true},  // same name: byte order keeps it stable
      {"abc", "abc", false},
      {"ab", "abc", true},
      {"Z", "中", true},
      {"é", "F", false},
      {"é", "É", false},
      {"É", "é", true},
      {"ÿb", "Ÿa", false},
      {"ж", "Ж", false},
      {"Жb", "жa", false},
      {"ąb", "Ąa", false},
      {"Жa", "жb", true},
      // U+1F600 is D83D DE00 in UTF-16, so it comes before U+FF21 there, not after it as by code point.
      {"😀", "Ａ", true},
      {"ａ", "Ｂ", true},
  };
  for (const auto& c : cases) EXPECT_EQ(ListingOrderLess(c.a, c.b), c.less) << c.a << " < " << c.b;
}

// The parts are joined as text and the file need not exist. The model name already carries its
// extension, as ListModels returns it.
TEST_F(PresetLibrary, ModelPathJoinsTheParts) {
  EXPECT_EQ(ModelPath("/opt/ccu/", "Epson", "EMP-54.ini"), "/opt/ccu/Prj232Code/Epson/EMP-54.ini");
}

// A missing Parity reads as 0 here, whereas ReadModelFile gives None. Stored text comes back as it
// is: x is accepted as a baud rate, Odd(奇) is not mapped and the blank after 50 57 stays. The
// lower-case sendtoprj shows that letter case does not matter in the section name.
TEST_F(PresetLibrary, SendToPrjDefaultsAndVerbatimValues) {
  EXPECT_EQ(ConfigIni(Config()).ReadSendToPrj(), (PresetFields{"9600", "0", "0", "0", "0", "0"}));
  IniFile(Config()).WriteStrings("sendtoprj", {{"Parity", "Odd(奇)"}, {"Open", "50 57 "}, {"BaudRate", "x"}});
  EXPECT_EQ(ConfigIni(Config()).ReadSendToPrj(), (PresetFields{"x", "Odd(奇)", "50 57 ", "0", "0", "0"}));
}

struct ModelParityCase {
  const char* name;
  std::string line;  // the Parity line, or "" for none
  std::string shown;
};

class ModelParity : public PresetLibrary, public ::testing::WithParamInterface<ModelParityCase> {};

TEST_P(ModelParity, MapsWholeDigitsOnly) {
  // The line brings its own line end, so an empty one leaves no trace in the file. The file sits
  // in the library's root because ReadModelFile takes a path and needs no series.
  File("m.ini", "[Option]\r\n" + GetParam().line + "BaudRate=19200\r\nOpen=01 02\r\n");
  const PresetFields f = ReadModelFile(Lib() + "m.ini");
  EXPECT_EQ(f.parity, GetParam().shown);
  // Whatever stands in the Parity line, the other fields must come through unchanged.
  EXPECT_EQ(f, (PresetFields{"19200", GetParam().shown, "01 02", "0", "0", "0"}));
}

// The digit 0 gives None(无), but a missing, empty or unknown value gives the bare None. The two
// must stay distinct, because MainParityFromPreset accepts the first and not the second. Blanks or
// double quotes around a digit are dropped before matching. Unlike in ParityFromIniValue, a 3 is
// not passed through.
INSTANTIATE_TEST_SUITE_P(
    Cases, ModelParity,
    ::testing::Values(ModelParityCase{"Zero", "Parity=0\r\n", "None(无)"},
                      ModelParityCase{"One", "Parity=1\r\n", "Odd(奇)"},
                      ModelParityCase{"Two", "parity=2\r\n", "Even(偶)"},
                      ModelParityCase{"Three", "Parity=3\r\n", "None"},
                      ModelParityCase{"Word", "Parity=Odd\r\n", "None"},
                      ModelParityCase{"Name", "Parity=\xC6\xE6\xD0\xA3\xD1\xE9\r\n", "None"},  // 奇校验
                      ModelParityCase{"Spaced", "Parity= 1 \t\r\n", "Odd(奇)"},
                      ModelParityCase{"Quoted", "Parity=\"2\"\r\n", "Even(偶)"},
                      ModelParityCase{"SpaceInside", "Parity=1 2\r\n", "None"},
                      ModelParityCase{"Empty", "Parity=\r\n", "None"}, ModelParityCase{"Absent", "", "None"}),
    CaseName());

TEST_F(PresetLibrary, VanishedModelOrFolderReadsAsDefaults) {
  const PresetFields defaults{"9600", "None", "0", "0", "0", "0"};
  EXPECT_EQ(ReadModelFile(Lib() + "gone.ini"), defaults);
  // ListModels can return a folder called C.ini as a model, so reading one has to end in defaults
  // too.
  Folder("C.ini");
  EXPECT_EQ(ReadModelFile(Lib() + "C.ini"), defaults);
#ifndef _WIN32
  Folder("S");
  ASSERT_EQ(mkfifo((Lib() + "S/P.ini").c_str(), 0644), 0);
  EXPECT_EQ(ReadModelFile(Lib() + "S/P.ini"), defaults);  // and does not wait for a writer
#else
  EXPECT_EQ(ReadModelFile("NUL"), defaults);  // a device
#endif
}

// The match is exact, including letter case, so odd(奇) gives nothing. The digits 0 and 1 and the
// main window's own 奇校验 are refused as well.
TEST(MainParityFromPreset, ItemsOnly) {
  EXPECT_EQ(MainParityFromPreset("None(无)"), "无校验");
  EXPECT_EQ(MainParityFromPreset("Odd(奇)"), "奇校验");
  EXPECT_EQ(MainParityFromPreset("Even(偶)"), "偶校验");
  for (const char* other : {"None", "0", "1", "奇校验", "odd(奇)", ""})
    EXPECT_EQ(MainParityFromPreset(other), std::nullopt) << other;
}

// An absent key is nullptr and an empty value is "", two different states of the file. seriesCount
// is the upper bound the series position is tested against.
struct SelectionCase {
  const char* name;
  const char* series;  // nullptr: key absent
  const char* model;
  std::size_t seriesCount;
  StoredSelection expected;
};

class StoredPositions : public PresetLibrary, public ::testing::WithParamInterface<SelectionCase> {};

TEST_P(StoredPositions, RestoreOnlyUsablePositions) {
  const SelectionCase& c = GetParam();
  // The section is there but empty, so the keys of a case are the one thing that varies.
  WriteFileBytes(Config(), "[Opt]\r\nCaption=x\r\n[SelPrjType]\r\n");
  if (c.series) IniFile(Config()).WriteString("SelPrjType", "Series", c.series);
  if (c.model) IniFile(Config()).WriteString("SelPrjType", "Model", c.model);
  const StoredSelection s = ConfigIni(Config()).ReadStoredSelection(c.seriesCount);
  EXPECT_EQ(s.series, c.expected.series);
  EXPECT_EQ(s.model, c.expected.model);
}

// A position must be a whole number from 0 to 99, and the series must also be below seriesCount:
// 99 of 100 passes, 3 of 3 does not. If either position is unusable, both become -1. 4294967297 is
// 2^32 + 1 and would wrap to the usable 1 in 32 bits, so it has to be caught as an overflow. One
// plus sign is accepted, but a blank after the digit is not.
INSTANTIATE_TEST_SUITE_P(
    Cases, StoredPositions,
    ::testing::Values(SelectionCase{"Valid", "2", "5", 3, {2, 5}},
                      SelectionCase{"Zeroes", "0", "0", 1, {0, 0}},
                      SelectionCase{"UpperEdge", "99", "99", 100, {99, 99}},
                      SelectionCase{"ModelBeyondListIsStillRestored", "1", "50", 2, {1, 50}},
                      SelectionCase{"SeriesHundred", "100", "0", 200, {-1, -1}},
                      SelectionCase{"SeriesNegative", "-1", "0", 3, {-1, -1}},
                      SelectionCase{"SeriesMissing", nullptr, "0", 3, {-1, -1}},
                      SelectionCase{"SeriesAtCount", "3", "0", 3, {-1, -1}},
                      SelectionCase{"NoSeriesListed", "0", "0", 0, {-1, -1}},
                      SelectionCase{"ModelHundredSelectsNothing", "0", "100", 3, {-1, -1}},
                      SelectionCase{"ModelNegative", "0", "-1", 3, {-1, -1}},
                      SelectionCase{"ModelMissing", "0", nullptr, 3, {-1, -1}},
                      SelectionCase{"SeriesNotInteger", "abc", "0", 3, {-1, -1}},
                      SelectionCase{"SeriesEmpty", "", "0", 3, {-1, -1}},
                      SelectionCase{"SeriesWithSpace", "1 ", "0", 3, {-1, -1}},
                      SelectionCase{"SeriesDecimalPoint", "1.0", "0", 3, {-1, -1}},
                      SelectionCase{"SeriesHex", "0x1", "0", 3, {-1, -1}},
                      SelectionCase{"SeriesOverflow", "4294967297", "0", 3, {-1, -1}},
                      SelectionCase{"ModelNotInteger", "1", "2a", 3, {-1, -1}},
                      SelectionCase{"ModelEmpty", "1", "", 3, {-1, -1}},
                      SelectionCase{"PlusSign", "+1", "+2", 3, {1, 2}},
                      SelectionCase{"PlusMinus", "+-1", "0", 3, {-1, -1}}),
    CaseName());

// A missing file is treated like missing keys, with -1 for no selection.
TEST_F(PresetLibrary, NoConfigSelectsNothing) {
  const StoredSelection s = ConfigIni(Config()).ReadStoredSelection(5);
  EXPECT_EQ(s.series, -1);
  EXPECT_EQ(s.model, -1);
}

TEST_F(PresetLibrary, SavePresetChoiceWritesBothSectionsInOrder) {
  WriteFileBytes(Config(), "[Opt]\r\nCaption=\xD6\xD0\xBF\xD8\r\n");
  // The values are in PresetFields order, but the file gets the codes first and BaudRate and
  // Parity after them.
  const PresetFields fields{"19200", "Odd(奇)", "50 57 52 20 4F 4E 0D", "1 2 ", "", "0A"};
  EXPECT_FALSE(ConfigIni(Config()).SavePresetChoice(fields, 2, 5));
  EXPECT_EQ(ReadFileBytes(Config()),
            "[Opt]\r\nCaption=\xD6\xD0\xBF\xD8\r\n[SendToPrj]\r\nOpen=50 57 52 20 4F 4E 0D\r\nClose=1 2 "
            "\r\nVideo=\r\n"
            "Rgb=0A\r\nBaudRate=19200\r\nParity=Odd(\xC6\xE6)\r\n[SelPrjType]\r\nSeries=2\r\nModel=5\r\n");
  // Reading back shows that the GBK bytes turn into the same text, with the blank after 1 2 and
  // the empty Video intact.
  EXPECT_EQ(ConfigIni(Config()).ReadSendToPrj(), fields);
  // The count must exceed the saved series 2, or both positions would come back as -1.
  const StoredSelection s = ConfigIni(Config()).ReadStoredSelection(3);
  EXPECT_EQ(s.series, 2);
  EXPECT_EQ(s.model, 5);
}

TEST_F(PresetLibrary, SavePresetChoiceThatCannotWriteSaysSo) {
  const std::string path = Path("missing/Config.ini");
  const auto failed = ConfigIni(path).SavePresetChoice(PresetFields{}, 0, 0);
  // The failure is a returned value, so the optional must be seen to hold one before its members
  // are read.
  ASSERT_TRUE(failed.has_value());
  EXPECT_EQ(failed->kind, FileFailureKind::NotFound);  // the folder it would go in is not there
  EXPECT_EQ(failed->path, path);
  EXPECT_EQ(failed->access, FileAccess::Write);
}


TEST(WindowsNames, RefusesWhatWindowsRefusesAndTakesTheRest) {
  // detail holds the offending part of the name as it was typed, and is empty where the problem
  // has no such part to show.
  struct Case {
    const char* name;
    std::optional<NameProblem> problem;
    const char* detail;
  };
  // A reserved name is recognised in any letter case and without its extension or the blanks
  // before that: "aux .txt" yields aux. COM with a superscript 1 (U+00B9) is reserved as well,
  // while COM0 and LPT10 are not. A name made of blanks counts as Empty, not as one that ends in a
  // blank.
  const Case cases[] = {
      {"P474W", std::nullopt, ""},       {"PJ WX3231N", std::nullopt, ""}, {"明基", std::nullopt, ""},
      {"CONSOLE", std::nullopt, ""},     {"COM0", std::nullopt, ""},       {"LPT10", std::nullopt, ""},
      {"a.b", std::nullopt, ""},         {"", NameProblem::Empty, ""},     {"   ", NameProblem::Empty, ""},
      {"CON", NameProblem::Reserved, "CON"},   {"nul", NameProblem::Reserved, "nul"},
      {"Com1", NameProblem::Reserved, "Com1"}, {"LPT9.ini", NameProblem::Reserved, "LPT9"},
      {"aux .txt", NameProblem::Reserved, "aux"}, {"COM\xC2\xB9", NameProblem::Reserved, "COM\xC2\xB9"},
      {"a<b", NameProblem::BadCharacter, "<"}, {"a>b", NameProblem::BadCharacter, ">"},
      {"a:b", NameProblem::BadCharacter, ":"}, {"a\"b", NameProblem::BadCharacter, "\""},
      {"a/b", NameProblem::BadCharacter, "/"}, {"a\\b", NameProblem::BadCharacter, "\\"},
      {"a|b", NameProblem::BadCharacter, "|"}, {"a?b", NameProblem::BadCharacter, "?"},
      {"a*b", NameProblem::BadCharacter, "*"}, {"a\tb", NameProblem::BadCharacter, "\t"},
      {"end.", NameProblem::TrailingDotOrSpace, ""}, {"end ", NameProblem::TrailingDotOrSpace, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto check = WindowsNameProblem(c.name);
    // Both sides must agree on having a problem before either optional is dereferenced.
    ASSERT_EQ(check.has_value(), c.problem.has_value());
    if (!check) continue;
    EXPECT_EQ(check->problem, *c.problem);
    EXPECT_EQ(check->detail, c.detail);
  }
  // The limit lies between these two lengths: 200 letters are accepted and 201 are too long.
  EXPECT_EQ(WindowsNameProblem(std::string(201, 'x'))->problem, NameProblem::TooLong);
  EXPECT_FALSE(WindowsNameProblem(std::string(200, 'x')));
}

TEST(PresetSearchIndex, EveryWordInTheMakersNamesOrTheModelsAnyCaseAndWidth) {
  PresetSearch index;
  // The series numbers are the caller's and may have gaps: 2 is skipped here, and hits carry the
  // same numbers back. Models are numbered from 0 by their place in the list passed.
  index.AddSeries(0, "Epson", {"EMP-54.ini", "EB-440W.ini"});
  index.AddSeries(1, "InFocus", {"IN3144.ini", "LP740.ini"});
  index.AddSeries(3, "明基", {"MX805ST.ini"});
  index.AddSeries(4, "NEC", {"P474W.ini", "P554W.ini"});
  using Hits = std::vector<std::pair<int, std::vector<int>>>;
  // Turns the hits into pairs and vectors, which bring the == that EXPECT_EQ needs.
  const auto find = [&](const char* q) {
    Hits out;
    for (const auto& h : index.Find(q)) out.emplace_back(h.series, h.models);
    return out;
  };
  EXPECT_EQ(find("infoc"), (Hits{{1, {0, 1}}}));
  EXPECT_EQ(find("INFOC"), (Hits{{1, {0, 1}}}));
  EXPECT_EQ(find("\xEF\xBD\x89nfoc"), (Hits{{1, {0, 1}}}));  // a full-width i
  // Makers are also found by names that were not passed to AddSeries: 爱普生 leads to Epson and benq
  // to 明基.
  EXPECT_EQ(find("爱普生"), (Hits{{0, {0, 1}}}));
  EXPECT_EQ(find("benq"), (Hits{{3, {0}}}));
  EXPECT_EQ(find("p4"), (Hits{{4, {0}}}));
  // Words may match in different places: nec is in the maker's name and 554 in the model's, which
  // leaves P554W at position 1.
  EXPECT_EQ(find("nec 554"), (Hits{{4, {1}}}));
  // Blanks around the query are ignored; w occurs in EB-440W, P474W and P554W.
  EXPECT_EQ(find("  w "), (Hits{{0, {1}}, {4, {0, 1}}}));
  // Both words occur in the index but not for the same model, so nothing is found.
  EXPECT_EQ(find("epson 3144"), (Hits{}));
  EXPECT_EQ(find("ini"), (Hits{}));  // the extension is no part of the name
  // An empty query excludes nothing and returns the whole index, 2 + 2 + 1 + 2 = 7 models.
  EXPECT_EQ(find(""), (Hits{{0, {0, 1}}, {1, {0, 1}}, {3, {0}}, {4, {0, 1}}}));
  EXPECT_EQ(index.ModelCount(), 7u);
}

TEST_F(PresetLibrary, ModelNotesAreTheHeadCommentsAndTheLinkAsWritten) {
  // The head ends at the first section. Both ; and # start a comment there, the blank line between
  // comments is skipped, and the mark with the blank after it is removed, while quotes and commas
  // stay.
  File("S/a.ini", "; first: \"Doc\", https://x.org, p.1\r\n# second\r\n\r\n;third\r\n[Option]\r\n; not a note\r\nParity=2\r\n");
  File("S/b.ini", "[Option]\r\nBaudRate=19200\r\n");
  File("S/c.ini", "; \xC3\xF7\xBB\xF9 \xD0\xCD\xBA\xC5\r\n[Option]\r\n");  // GBK
  const ModelNotes a = ReadModelNotes(Lib() + "S/a.ini");
  EXPECT_EQ(a.comments, (std::vector<std::string>{"first: \"Doc\", https://x.org, p.1", "second", "third"}));
  // A missing key stays an empty optional instead of the 9600 that ReadModelFile would supply, and
  // parity is the stored digit, not Even(偶).
  EXPECT_FALSE(a.baudRate);
  EXPECT_EQ(a.parity, "2");
  const ModelNotes b = ReadModelNotes(Lib() + "S/b.ini");
  EXPECT_TRUE(b.comments.empty());
  EXPECT_EQ(b.baudRate, "19200");
  EXPECT_FALSE(b.parity);
  EXPECT_EQ(ReadModelNotes(Lib() + "S/c.ini").comments, (std::vector<std::string>{"明基 型号"}));
  EXPECT_TRUE(ReadModelNotes(Lib() + "S/vanished.ini").comments.empty());
}

TEST_F(PresetLibrary, AUsersPresetIsAModelFileOfTheShippedFormat) {
  // This root stands beside Prj232Code and does not exist yet, so the save has to create it and
  // the maker's folder. ListSeriesIn and ListModelsIn take such a root as it is, without adding a
  // folder name.
  const std::string user = Path("UserPrj232Code/");
  const CodeSet codes{"50 57 52 20 4F 4E 0D", "1 2 ", "", "0A", "19200", "奇校验"};
  std::string reason;
  ASSERT_EQ(SaveUserPreset(user, "明基", "教室 1", codes, false, &reason), SavePresetResult::Saved) << reason;
  const std::string path = user + "明基/教室 1.ini";
  const std::string bytes = ReadFileBytes(platform::PathFromUtf8(path));
  // The Chinese names in the head comment are what shows the encoding; ASCII alone has the same
  // bytes in GBK and UTF-8.
  EXPECT_EQ(DetectEncoding(bytes), TextEncoding::Gbk);
  EXPECT_TRUE(bytes.starts_with("; \xC3\xF7\xBB\xF9 \xBD\xCC\xCA\xD2 1: saved from the main window")) << bytes;
  EXPECT_NE(bytes.find("\r\n[Option]\r\nOpen=50 57 52 20 4F 4E 0D\r\nClose=1 2 \r\nVideo=\r\nRgb=0A\r\nBaudRate=19200\r\n"
                       "Parity=1\r\n"),
            std::string::npos)
      << bytes;
  // The parity passes through three forms: 奇校验 in the code set, 1 in the file and Odd(奇) in the
  // preset fields.
  EXPECT_EQ(ReadModelFile(path), (PresetFields{"19200", "Odd(奇)", "50 57 52 20 4F 4E 0D", "1 2 ", "", "0A"}));
  EXPECT_EQ(ListSeriesIn(user), (std::vector<std::string>{"明基"}));
  EXPECT_EQ(ListModelsIn(user, "明基"), (std::vector<std::string>{"教室 1.ini"}));

  // There already: nothing written unless replacing; a parity the box does not name stays out.
  const CodeSet other{"AA", "BB", "", "", "9600", "Mark"};
  EXPECT_EQ(SaveUserPreset(user, "明基", "教室 1", other, false, &reason), SavePresetResult::Exists);
  // Exists must leave the first preset unchanged byte for byte.
  EXPECT_EQ(ReadFileBytes(platform::PathFromUtf8(path)), bytes);
  EXPECT_EQ(SaveUserPreset(user, "明基", "教室 1", other, true, &reason), SavePresetResult::Saved);
  // Replacing does not merge as ExportCodeSet does: Mark has no digit and the earlier Parity=1
  // must not survive, so the parity reads as None.
  EXPECT_EQ(ReadModelFile(path), (PresetFields{"9600", "None", "AA", "BB", "", ""}));
  EXPECT_EQ(Entries(user + "明基"), (std::vector<std::string>{"教室 1.ini"}));  // no temporary file left
}

TEST_F(PresetLibrary, AUserPresetThatCannotBeWrittenSaysWhy) {
  std::string reason;
  File("blocker");  // a file where the maker's folder should be
  // A folder cannot be created where a file of the same name stands. The failure comes back as a
  // result, with its text in reason.
  EXPECT_EQ(SaveUserPreset(Lib(), "blocker", "X", CodeSet{}, false, &reason), SavePresetResult::Failed);
  EXPECT_FALSE(reason.empty());
}

TEST_F(PresetLibrary, ResolvesMakerSlashModelInTheUsersLibraryFirst) {
  File("NEC/P474W.ini", "[Option]\r\n");
  File("NEC/P554W.ini", "[Option]\r\n");
  File("Epson/EMP-54.ini", "[Option]\r\n");
  const std::string user = Path("UserPrj232Code/");
  fs::create_directories(platform::PathFromUtf8(user + "Epson"));
  // The same maker and model as in the other library, so that the lookup has to choose between two
  // files.
  WriteFileBytes(platform::PathFromUtf8(user + "Epson/EMP-54.ini"), "[Option]\r\n");
  // Letter case, blanks around the parts, an .INI ending and a backslash as separator are
  // tolerated, and 日电 stands for NEC. The expected paths carry the spelling on disk, not the one
  // typed.
  const struct {
    const char* name;
    std::string path;
  } found[] = {
      {"NEC/P474W", Lib() + "NEC/P474W.ini"},     {"nec/p474w.INI", Lib() + "NEC/P474W.ini"},
      {" NEC / P474W ", Lib() + "NEC/P474W.ini"}, {"NEC\\P554W", Lib() + "NEC/P554W.ini"},
      {"日电/P554W", Lib() + "NEC/P554W.ini"},    {"Epson/EMP-54", user + "Epson/EMP-54.ini"},
  };
  for (const auto& c : found) {
    SCOPED_TRACE(c.name);
    const PresetLookup r = ResolvePreset(Dir(), user, c.name);
    EXPECT_EQ(r.path, c.path);
    // A match leaves nearest empty; suggestions belong to a failed lookup.
    EXPECT_TRUE(r.nearest.empty());
  }
  const PresetLookup unknown = ResolvePreset(Dir(), user, "NEC/P47");
  EXPECT_TRUE(unknown.path.empty());
  // P47 begins P474W but is no full model name, so it does not resolve. EMP-54 is suggested once
  // although both libraries have it.
  EXPECT_EQ(unknown.nearest, (std::vector<std::string>{"NEC/P474W", "NEC/P554W", "Epson/EMP-54"}));
  // Both parts are misspelt, and the closest entry still comes first.
  EXPECT_EQ(ResolvePreset(Dir(), user, "Epsn/EMP54").nearest.front(), "Epson/EMP-54");
  // The maker typed right keeps its models first, however short the model typed.
  EXPECT_EQ(ResolvePreset(Dir(), user, "NEC/X").nearest,
            (std::vector<std::string>{"NEC/P474W", "NEC/P554W", "Epson/EMP-54"}));
  EXPECT_EQ(ResolvePreset(Dir(), user, "P554").nearest.front(), "NEC/P554W");  // no maker: any maker's
  EXPECT_EQ(ResolvePreset(Dir(), "", "NEC").path, "");  // a maker alone names no model
}

}  // namespace
}  // namespace ccu::test
