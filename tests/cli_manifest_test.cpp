// The batch manifest: what a building's CSV may hold and what is refused before any unit is asked.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "cli/cli_texts.h"
#include "cli/manifest.h"
#include "cli/manifest_check.h"
#include "ops/mcu_image.h"
#include "tests/support/temp_dir.h"
#include "ops/notices.h"

namespace ccu::cli {
namespace {

// The byte order mark must not become part of the first column's name, or "port" would be unknown.
// The comma in the second room's name is inside quotes and so does not end the cell.
TEST(Manifest, ReadsRowsInAnyColumnOrderWithQuotesCrlfAndABom) {
  const Manifest m = ParseManifest(
      "\xEF\xBB\xBFport,room,backup,codes,options,download\r\n"
      "/dev/ttyUSB0,101,/b,,,\r\n"
      "\r\n"
      "\"COM3\",\"教室 2, 北\",,c.ini,\"CheckBox1=1  CheckBoxBuzzer=0\",img.ini\r\n");
  ASSERT_EQ(m.Error(), "");
  ASSERT_EQ(m.rows.size(), 2u);
  EXPECT_EQ(m.Text(m.rows[0].room), "101");
  EXPECT_EQ(m.Text(m.rows[0].port), "/dev/ttyUSB0");
  EXPECT_EQ(m.Text(m.rows[0].backup), "/b");
  EXPECT_EQ(m.rows[0].line, 2);
  EXPECT_EQ(m.Text(m.rows[1].room), "教室 2, 北");
  EXPECT_EQ(m.Text(m.rows[1].port), "COM3");
  EXPECT_EQ(m.Text(m.rows[1].codes), "c.ini");
  EXPECT_EQ(m.Text(m.rows[1].download), "img.ini");
  // Two spaces separate the options, and they must not count as an empty third one.
  EXPECT_EQ(m.Changes(m.rows[1]).size(), 2u);
  EXPECT_EQ(m.rows[1].line, 4);
}

TEST(Manifest, OnlyRoomAndPortAreNeeded) {
  const Manifest m = ParseManifest("room,port\n1,a\n2,b\n");
  ASSERT_EQ(m.Error(), "");
  ASSERT_EQ(m.rows.size(), 2u);
  // A column the header leaves out reads as an empty cell.
  EXPECT_TRUE(m.rows[1].backup.empty());
  EXPECT_TRUE(m.Changes(m.rows[1]).empty());
}

TEST(Manifest, RefusesWhatCannotBeRunAndSaysWhere) {
  // The messages are worded in the run's language, so it has to be set before texts are compared.
  SetRunLanguage(NoticeLanguage::English);
  // The error is the complete text, one problem to a line. Within a row the room comes first, then
  // the port, then the options: "1,a,Buzz=1" after "1,a" gives three problems for its line, in
  // that order. A quote left open is reported at the line where it opens.
  const struct {
    const char* text;
    const char* error;
  } cases[] = {
      {"", "no header (room,port,backup,codes,options,download)"},
      {"room,port,colour\n1,a,red\n", "line 1: unknown column \"colour\""},
      {"room,backup\n1,b\n", "line 1: the columns room and port are needed"},
      {"room,port,room\n", "line 1: column \"room\" given twice"},
      {"room,port\n1,a\n1,b\n", "line 3: room \"1\" is given twice"},
      {"room,port\n1,a\n2,a\n", "line 3: port \"a\" is given twice"},
      {"room,port\n,a\n", "line 2: room and port may not be empty"},
      {"room,port\n1,a,extra\n", "line 2: more cells than columns"},
      {"room,port,options\n1,a,CheckBox1=7\n", "line 2: CheckBox1 takes 0 or 1"},
      {"room,port,options\n1,a,CloseSysDlyTime=0\n", "line 2: CloseSysDlyTime takes 1-9 minutes"},
      {"room,port,options\n1,a,CheckBoxBuzzer\n", "line 2: CheckBoxBuzzer takes 0 or 1"},
      {"room,port,options\n1,a,CheckBoxBuzer=1\n", "line 2: unknown option CheckBoxBuzer (did you mean CheckBoxBuzzer)"},
      {"room,port,options\n1,a,buzzer=1\n", "line 2: unknown option buzzer (did you mean CheckBoxBuzzer)"},
      {"room,port,options\n1,a,蜂鸣器=1\n", "line 2: unknown option 蜂鸣器 (did you mean 开启蜂鸣器)"},
      {"room,port,options\n1,a,Colour=1\n", "line 2: unknown option Colour"},
      {"room,port\n\"1,a\n", "line 2: a quote is not closed"},
      {"room,port\n\n", "no unit in the manifest"},
      // Every faulty row is named, not only the first.
      {"room,port,options\n1,a,CheckBox1=2\n2,b,\n2,c,Buzz=1 StoreVolume=1\n",
       "line 2: CheckBox1 takes 0 or 1\nline 4: room \"2\" is given twice\n"
       "line 4: unknown option Buzz (did you mean CheckBoxBuzzer)"},
      // A line's problems in one order, the lines in theirs, a row with too many cells among them.
      {"room,port,options\n1,a\n1,a,Buzz=1\n2,b,c,d\n,a\n",
       "line 3: room \"1\" is given twice\nline 3: port \"a\" is given twice\n"
       "line 3: unknown option Buzz (did you mean CheckBoxBuzzer)\nline 4: more cells than columns\n"
       "line 5: room and port may not be empty\nline 5: port \"a\" is given twice"},
      {"room,port\n1,a\n1,b\n\"2,c\n", "line 3: room \"1\" is given twice\nline 4: a quote is not closed"},
      // The same value quoted and written plainly is one room.
      {"room,port\n\"A\"\"1\",a\nA\"1,b\n", "line 3: room \"A\"1\" is given twice"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const Manifest m = ParseManifest(c.text);
    // Compared whole, so a problem too many, one too few or a changed order fails as well.
    EXPECT_EQ(m.Error(), c.error);
    EXPECT_FALSE(m.Ok());
  }
  // Words the same faults in Chinese. The setting outlasts this test, so tests that compare
  // English messages set English themselves.
  SetRunLanguage(NoticeLanguage::Chinese);
  EXPECT_EQ(ParseManifest("room,port\n1,a\n1,b\n").Error(), "第 3 行：房间“1”重复");
  EXPECT_EQ(ParseManifest("room,port,options\n1,a,CheckBoxBuzer=1\n").Error(),
            "第 2 行：未知的设置项 CheckBoxBuzer（是否是 CheckBoxBuzzer？）");
}

// A cell's value as the CSV reader takes it, whether the manifest holds it as written or not.
TEST(Manifest, ReadsEachCellAsWrittenWhateverItsQuotes) {
  // Quotes work as quotes when they open the cell, after blanks if there are any: a"b keeps its
  // quote, while "a"b loses the pair and keeps the b after it. Inside them a doubled quote stands
  // for one. Blanks at the ends go even when quoted, so " a " gives a. A lone \r is dropped
  // outside quotes and kept inside.
  const struct {
    const char* cell;
    const char* value;
  } cases[] = {
      {"A104", "A104"},
      {"\"A\"\"1\"", "A\"1"},
      {"  \"a, b\"  ", "a, b"},
      {"\" a \"", "a"},
      {"\"a\"b", "ab"},
      {"a\"b", "a\"b"},
      {"a\rb", "ab"},
      {"\"a\rb\"", "a\rb"},
      {"\"two\nlines\"", "two\nlines"},
      {"\"\"\"\"", "\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cell);
    // The second row shows that the reader found the end of the cell. If a quote were taken as
    // still open, "last" would be swallowed and the count of rows would be wrong.
    const Manifest m = ParseManifest(std::string("room,port\n") + c.cell + ",p\nlast,q\n");
    ASSERT_EQ(m.Error(), "");
    ASSERT_EQ(m.rows.size(), 2u);
    EXPECT_EQ(m.Text(m.rows[0].room), c.value);
    EXPECT_EQ(m.Text(m.rows[0].port), "p");
    EXPECT_EQ(m.Text(m.rows[1].room), "last");
  }
}

// A building's rows mostly name one code-set or folder: the rows after the first share its text.
TEST(Manifest, RowsWithTheValueOfTheRowBeforeShareIt) {
  // A and B spell one value in two ways, quoted with doubled quotes and plain, and must share all
  // the same. D returns to that value after C's different one; for D just the text is checked.
  const Manifest m = ParseManifest("room,port,codes,options\n"
                                   "A,p1,\"c \"\"1\"\".ini\",CheckBox1=1\n"
                                   "B,p2,c \"1\".ini,CheckBox1=1\n"
                                   "C,p3,d.ini,CheckBox1=1\n"
                                   "D,p4,c \"1\".ini,CheckBox1=0\n");
  ASSERT_EQ(m.Error(), "");
  ASSERT_EQ(m.rows.size(), 4u);
  const char* codes[] = {"c \"1\".ini", "c \"1\".ini", "d.ini", "c \"1\".ini"};
  const char* rooms[] = {"A", "B", "C", "D"};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(m.Text(m.rows[i].codes), codes[i]);
    EXPECT_EQ(m.Text(m.rows[i].room), rooms[i]);
  }
  // "at" is compared, not the text: equal places mean that the value is held once.
  EXPECT_EQ(m.rows[0].codes.at, m.rows[1].codes.at);
  // A and C are two rows apart, yet share because B between them has the same options.
  EXPECT_EQ(m.rows[0].options.at, m.rows[2].options.at);
  // D differs from the row before by one digit, so it must get its own 0 and not the shared 1.
  EXPECT_EQ(m.Changes(m.rows[3]), (std::vector<OptionChange>{{FlagIoCheckOpen, 0}}));
}

TEST(Manifest, CountsLinesAcrossBlankLinesCrlfAndBreaksInQuotes) {
  SetRunLanguage(NoticeLanguage::English);
  const Manifest m = ParseManifest(
      "\r\nroom,port,options\r\n\r\n\r\nA,p1,CheckBox1=1\r\n  ,  \r\nB,\"p\r\n2\",\r\nC,p3,\"CheckBoxBuzzer=0\tCheckBox1=1\"\r\n");
  ASSERT_EQ(m.Error(), "");
  ASSERT_EQ(m.rows.size(), 3u);
  EXPECT_EQ(m.rows[0].line, 5);
  EXPECT_EQ(m.rows[1].line, 7);
  // Inside quotes the line break belongs to the value, with its \r.
  EXPECT_EQ(m.Text(m.rows[1].port), "p\r\n2");
  EXPECT_EQ(m.rows[2].line, 9);
  EXPECT_EQ(m.Text(m.rows[2].room), "C");
  EXPECT_EQ(m.Changes(m.rows[0]), (std::vector<OptionChange>{{FlagIoCheckOpen, 1}}));
  EXPECT_TRUE(m.Changes(m.rows[1]).empty());
  // A tab separates options as a space does, and the changes keep the order in which they were
  // written.
  EXPECT_EQ(m.Changes(m.rows[2]), (std::vector<OptionChange>{{FlagBuzzer, 0}, {FlagIoCheckOpen, 1}}));
  EXPECT_EQ(ParseManifest("room,port\r\n\r\n1,a\r\n1,b\r\n").Error(), "line 4: room \"1\" is given twice");
}

// The options dialog's captions are names as good as its control names, in any letter case.
TEST(OptionNames, TakeTheControlNamesAndTheCaptions) {
  // The caption with "io" in small letters shows that letter case is ignored inside Chinese
  // captions as well. The delay takes a number of minutes, the other options 0 or 1.
  const struct {
    const char* pair;
    int flag;
    int value;
  } cases[] = {
      {"CheckBoxBuzzer=1", FlagBuzzer, 1},
      {"checkboxbuzzer=0", FlagBuzzer, 0},
      {"开启蜂鸣器=1", FlagBuzzer, 1},
      {"投影机关机延时=3", kDelay, 3},
      {"开启io检测关机=1", FlagIoCheckClose, 1},
      {"CheckBox2=1", FlagPrjClose232Twice, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pair);
    const auto change = ParseOptionChange(c.pair);
    // Has to stop here on failure, because the next line reads the value out of the optional.
    ASSERT_TRUE(change);
    EXPECT_EQ(*change, (OptionChange{c.flag, c.value}));
  }
  // Refused for a missing name or value, for a value that is no number or out of range (10 for a
  // switch, 0 for a delay of 1-9), and for a name that does not exist.
  for (const char* bad : {"", "=", "=1", "CheckBox1=", "CheckBox1=10", "CheckBox1=x", "投影机关机延时=0", "CheckBox9=1"}) {
    EXPECT_FALSE(ParseOptionChange(bad)) << bad;
  }
}

TEST(OptionNames, SuggestTheNearestNameInTheScriptItIsWrittenIn) {
  // "CheckBox4" is one character away from both CheckBox1 and CheckBox2, and the answer is the
  // first. "volume" finds StoreVolume although its beginning is missing. Text too far from each
  // name, too short or not valid UTF-8 gives an empty answer.
  const struct {
    const char* typed;
    const char* nearest;
  } cases[] = {
      {"CheckBoxBuzer", "CheckBoxBuzzer"},
      {"ChekBoxPrjAutoOpen", "CheckBoxPrjAutoOpen"},
      {"CheckBox4", "CheckBox1"},
      {"StoreVolum", "StoreVolume"},
      {"volume", "StoreVolume"},
      {"CloseSysDelayTime", "CloseSysDlyTime"},
      {"蜂鸣器", "开启蜂鸣器"},
      {"投影机自动开", "投影机自动开机"},
      {"Colour", ""},
      {"x", ""},
      {"", ""},
      {"\xFF\xFE", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    // With an empty answer the refusal has no "did you mean", as the "Colour=1" case above shows.
    EXPECT_EQ(NearestOptionName(c.typed), c.nearest);
  }
}

class ManifestFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    SetRunLanguage(NoticeLanguage::English);
    Write("codes.ini", "[Option]\r\nOpen=A5 01\r\nClose=B6\r\nVideo=0D\r\nRgb=0E\r\nBaudRate=19200\r\nParity=2\r\n");
    // "A5 0" ends in a single digit, the fourth character, which is the one the expected message
    // points at.
    Write("bad-codes.ini", "[Option]\r\nOpen=A5 0\r\nClose=B6\r\nVideo=0D\r\nRgb=0E\r\n");
    std::string image = "[McuData]\r\n";
    // Each chunk is 256 characters. A is a hex digit and G is not, so chunk 7 is the one at fault
    // and its number must appear in the message.
    for (int i = 0; i < kChunkCount; ++i) image += std::to_string(i) + "=" + std::string(256, i == 7 ? 'G' : 'A') + "\r\n";
    Write("bad-image.ini", image);
    Write("empty-image.ini", "[McuData]\r\n");
    // A plain file, used where a backup folder is expected and as the parent of one.
    Write("a-file", "x");
    std::filesystem::create_directories(dir.path() / "sub");
  }
  void Write(const std::string& name, const std::string& text) { std::ofstream(dir.Path(name), std::ios::binary) << text; }
  Manifest Check(const std::string& rows) {
    Manifest m = ParseManifest("room,port,backup,codes,download\n" + rows);
    EXPECT_EQ(m.Error(), "") << "the rows themselves are good";
    ResolveAndCheck(m, (dir.path() / "sub").string());
    return m;
  }
  test::TempDir dir{"ccu-manifest"};
};

TEST_F(ManifestFiles, RelativePathsAreTakenFromTheManifestsFolder) {
  const Manifest m = Check("A,p1,../backups,../codes.ini,\nB,p2," + dir.Path("abs") + ",,\n");
  ASSERT_EQ(m.Error(), "");
  // The ".." is folded away: the path has no "sub/.." left in it.
  EXPECT_EQ(m.Text(m.rows[0].backup), (dir.path() / "backups").string());
  EXPECT_EQ(m.Text(m.rows[0].codes), (dir.path() / "codes.ini").string());
  EXPECT_EQ(m.Text(m.rows[1].backup), dir.Path("abs"));
  // Made before any unit is asked, so that no backup is lost for want of a folder.
  EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "backups"));
  EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "abs"));
}

// A file named the same way by many rows is one path, kept once; the rows' other cells stay as read.
TEST_F(ManifestFiles, RowsNamingOneFileShareItsPath) {
  // Row C's double slash is another spelling of the same path; its text must come out the same.
  // B's quoted room is there to show that rewriting the paths leaves the neighbouring cells
  // readable.
  const Manifest m = Check(
      "A,p1,,../codes.ini,\n\"B\"\"2\",p2,,../codes.ini,\nC,p3,,..//codes.ini,\nD,p4,,../codes.ini,\n");
  ASSERT_EQ(m.Error(), "");
  ASSERT_EQ(m.rows.size(), 4u);
  for (const ManifestRow& row : m.rows) EXPECT_EQ(m.Text(row.codes), dir.Path("codes.ini"));
  EXPECT_EQ(m.rows[0].codes.at, m.rows[1].codes.at);
  // D shares A's path although C, spelt differently, stands between them.
  EXPECT_EQ(m.rows[0].codes.at, m.rows[3].codes.at);
  EXPECT_EQ(m.Text(m.rows[1].room), "B\"2");
  EXPECT_EQ(m.Text(m.rows[3].room), "D");
  EXPECT_EQ(m.Text(m.rows[3].port), "p4");
}

TEST_F(ManifestFiles, EveryFileProblemIsNamedWithItsLine) {
  const std::string sub = (dir.path() / "sub").string();
  // A lone "." resolves to "sub" itself, with no dot left at the end. "a-file/x" fails because its
  // parent is a file, and the message ends with the system's own words.
  const struct {
    std::string row;
    std::string error;
  } cases[] = {
      {"A,p,,missing.ini,", "line 2: " + sub + "/missing.ini: no such file"},
      {"A,p,,../bad-codes.ini,",
       "line 2: " + dir.Path("bad-codes.ini") + ": Bad data: check the power-on code (Character 4 “0” is a single digit at the end: put a space after it, "
       "or write two digits (such as 00).)"},
      {"A,p,,,../bad-image.ini", "line 2: " + dir.Path("bad-image.ini") + ": The data is not in the right format (chunk 7)"},
      {"A,p,,,../empty-image.ini", "line 2: " + dir.Path("empty-image.ini") + ": No data to use"},
      {"A,p,,,.", "line 2: " + sub + ": is a folder"},
      {"A,p,../a-file,,", "line 2: the backup place " + dir.Path("a-file") + " is not a folder"},
      {"A,p,../a-file/x,,", "line 2: the backup folder " + dir.Path("a-file/x") + " cannot be made: Not a directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row);
    EXPECT_EQ(Check(c.row + "\n").Error(), c.error);
  }
  // Problems in the order of their lines; a file many rows share is named once, at its first row.
  EXPECT_EQ(Check("A,p1,,,../empty-image.ini\nB,p2,,gone.ini,../empty-image.ini\n").Error(),
            "line 2: " + dir.Path("empty-image.ini") + ": No data to use\nline 3: " + sub + "/gone.ini: no such file");
}

TEST_F(ManifestFiles, AFolderThatTakesNoFilesIsRefused) {
  // Root is not held back by permission bits, so the refusal could not be seen.
  if (::geteuid() == 0) GTEST_SKIP() << "root writes into any folder";
  std::filesystem::create_directories(dir.path() / "locked");
  // Read and execute stay, so the folder can still be entered and listed; just writing is taken
  // away.
  std::filesystem::permissions(dir.path() / "locked", std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  EXPECT_EQ(Check("A,p,../locked,,\n").Error(), "line 2: the backup folder " + dir.Path("locked") + " cannot be written to");
}

TEST_F(ManifestFiles, LoadManifestFindsItsFilesBesideItFromAnyCurrentFolder) {
  Write("sub/rooms.csv", "room,port,backup,codes\nA,p1,bk,../codes.ini\n");
  const auto cwd = std::filesystem::current_path();
  // From / the relative paths would lead elsewhere if the current folder were used. The old folder
  // is restored before the first ASSERT, which could otherwise leave the test early and the
  // following tests in /.
  std::filesystem::current_path("/");
  const Manifest m = LoadManifest(dir.Path("sub/rooms.csv"));
  std::filesystem::current_path(cwd);
  ASSERT_EQ(m.Error(), "");
  EXPECT_EQ(m.Text(m.rows[0].backup), (dir.path() / "sub/bk").string());
  EXPECT_EQ(m.Text(m.rows[0].codes), dir.Path("codes.ini"));
  // A manifest that cannot be opened gives an error without a line number, as there is no line to
  // name.
  EXPECT_EQ(LoadManifest(dir.Path("nothing.csv")).Error(), "cannot read " + dir.Path("nothing.csv") + ": no such file");
}

}  // namespace
}  // namespace ccu::cli
