// Re-runs and drift without a unit: the rooms --only names, the rooms a report says failed, the
// manifest cut down to them, and the differences batch --check tells.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string_view>
#include <string>

#include "cli/batch_texts.h"
#include "cli/batch_view.h"
#include "cli/cli_texts.h"
#include "cli/drift.h"
#include "cli/terminal_text.h"
#include "cli/manifest.h"
#include "cli/rerun.h"
#include "ops/notices.h"
#include "tests/support/temp_dir.h"

namespace ccu::cli {
namespace {

using Rooms = std::set<std::string>;

// Spaces around a name are dropped and those inside it kept, so " A104 , 教室 2 " gives "A104" and
// "教室 2". One empty name, at either end or between two commas, refuses the whole list.
TEST(Rerun, RoomListsAreCommaSeparatedNames) {
  EXPECT_EQ(ParseRoomList("A104,B208"), (Rooms{"A104", "B208"}));
  EXPECT_EQ(ParseRoomList(" A104 , 教室 2 "), (Rooms{"A104", "教室 2"}));
  for (const char* bad : {"", ",", "A104,", ",A104", "A104,,B208", " "}) EXPECT_FALSE(ParseRoomList(bad)) << bad;
}

// A room counts as not succeeded whether it failed, was interrupted or was not run. An empty set
// is not the same as no set: a report whose units are all ok gives the first, a file that is no
// report gives nullopt and a reason in `why`.
TEST(Rerun, AReportGivesTheRoomsThatDidNotSucceed) {
  SetRunLanguage(NoticeLanguage::English);
  test::TempDir dir("ccu-rerun");
  // The stream is a temporary that closes at the end of its statement, so the text is written out
  // before FailedRoomsOf opens the path.
  const auto write = [&](const std::string& name, const std::string& text) {
    std::ofstream(dir.Path(name), std::ios::binary) << text;
    return dir.Path(name);
  };
  const struct {
    std::string text;
    std::optional<Rooms> rooms;
    std::string why;
  } cases[] = {
      {R"({"ok":false,"operation":"batch","units":[{"room":"A101","ok":true,"state":"done"},
          {"room":"A104","ok":false,"state":"failed"},{"room":"B208","ok":false,"state":"interrupted"},
          {"room":"C1","ok":false,"state":"not_run"}]})",
       Rooms{"A104", "B208", "C1"}, ""},
      {R"({"ok":true,"units":[{"room":"A101","ok":true}]})", Rooms{}, ""},
      {"not json", std::nullopt, "is not a report of ccu-cli"},
      {R"({"ok":true,"operation":"read","outcome":"done"})", std::nullopt, "is not a report of ccu-cli"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::string why;
    EXPECT_EQ(FailedRoomsOf(write("r.json", c.text), why), c.rooms);
    // An empty expected reason is found in any string, so this line tests only the refused cases.
    EXPECT_NE(why.find(c.why), std::string::npos) << why;
  }
  std::string why;
  EXPECT_FALSE(FailedRoomsOf(dir.Path("none.json"), why));
  EXPECT_NE(why.find("cannot read " + dir.Path("none.json") + ": no such file"), std::string::npos) << why;
}

// KeepRooms cuts the manifest in place and leaves its refusal in the manifest's own Error(). One
// known room is not enough: with A101 present and Z9 absent, the error names Z9.
TEST(Rerun, TheManifestKeepsJustThoseRoomsAndRefusesOnesItLacks) {
  SetRunLanguage(NoticeLanguage::English);
  Manifest m = ParseManifest("room,port\nA101,p1\nA104,p2\nB208,p3\n");
  KeepRooms(m, {"B208", "A104"});
  ASSERT_EQ(m.Error(), "");
  ASSERT_EQ(m.rows.size(), 2u);
  EXPECT_EQ(m.Text(m.rows[0].room), "A104");
  EXPECT_EQ(m.Text(m.rows[1].room), "B208");
  Manifest gone = ParseManifest("room,port\nA101,p1\n");
  KeepRooms(gone, {"A101", "Z9"});
  EXPECT_EQ(gone.Error(), "no room Z9 in the manifest");
}

TEST(Drift, NamesTheOptionsTheUnitDoesNotHoldAndTheChunks) {
  SetRunLanguage(NoticeLanguage::English);
  OptionsState unit;
  unit.delayIndex = 4;  // 5 minutes
  unit.flags[FlagBuzzer] = false;
  unit.flags[FlagStoreVolume] = true;
  const auto wanted = [](std::initializer_list<const char*> pairs) {
    std::vector<OptionChange> changes;
    for (const char* p : pairs) changes.push_back(*ParseOptionChange(p));
    return changes;
  };
  EXPECT_TRUE(OptionsDrift(unit, wanted({"CloseSysDlyTime=5", "StoreVolume=1", "CheckBoxBuzzer=0"})).empty());
  // StoreVolume is asked twice and the last value counts: 1 is what the unit holds, so two of the
  // four pairs remain. The lines below start with CloseSysDlyTime although the buzzer was asked
  // first, so they do not follow the order of the request.
  const auto drift = OptionsDrift(unit, wanted({"CheckBoxBuzzer=1", "CloseSysDlyTime=3", "StoreVolume=0", "StoreVolume=1"}));
  ASSERT_EQ(drift.size(), 2u);
  EXPECT_EQ(DriftLines(drift, {17, 40}, true),
            (std::vector<std::string>{"CloseSysDlyTime: unit 5, manifest 3", "CheckBoxBuzzer: unit 0, manifest 1",
                                      "image differs: chunks 17, 40",
                                      "codes: the unit cannot report them back, not checked"}));
  // DriftLines words the same `drift` in the language set when it is called. Passing false leaves
  // out the line on codes.
  SetRunLanguage(NoticeLanguage::Chinese);
  EXPECT_EQ(DriftLines(drift, {3}, false),
            (std::vector<std::string>{"CloseSysDlyTime：设备 5，清单 3", "CheckBoxBuzzer：设备 0，清单 1",
                                      "映像不同：第 3 块"}));
}

// Both columns of every row, each naming the same {values}.
TEST(BatchTexts, EveryRowHasBothLanguagesWithTheSameValues) {
  // A multiset ignores the order, which may differ between the languages, but still counts a value
  // used twice: "{n} of {n}" gives "{n}" two times.
  const auto values = [](std::string_view text) {
    std::multiset<std::string> found;
    for (std::size_t open = text.find('{'); open != std::string_view::npos; open = text.find('{', open + 1)) {
      found.emplace(text.substr(open, text.find('}', open) - open + 1));
    }
    return found;
  };
  for (const BatchTextRow& row : BatchTextTable()) {
    SCOPED_TRACE(row.enText);
    EXPECT_STRNE(row.text, "");
    EXPECT_STRNE(row.enText, "");
    EXPECT_EQ(values(row.text), values(row.enText));
  }
}

TEST(BatchView, TheSummaryNamesTheRoomsToActOn) {
  SetRunLanguage(NoticeLanguage::English);
  using E = RoomEnd;
  // Once a room is not done, the failed list is told even when empty, as "-", while the
  // interrupted and not-run lists appear only when they have rooms.
  const struct {
    std::vector<RoomSummary> rooms;
    const char* en;
    const char* zh;
  } cases[] = {
      {{{"A101", E::Done}, {"A102", E::Done}}, "all 2 succeeded", "2 台全部成功"},
      {{{"A101", E::Done}, {"A104", E::Failed}, {"B208", E::Failed}}, "1 of 3 succeeded; failed: A104, B208",
       "3 台中 1 台成功；失败：A104、B208"},
      {{{"A101", E::Interrupted}, {"A102", E::NotRun}}, "0 of 2 succeeded; failed: -; interrupted: A101; not run: A102",
       "2 台中 0 台成功；失败：-；已中断：A101；未执行：A102"},
  };
  for (const auto& c : cases) {
    SetRunLanguage(NoticeLanguage::English);
    EXPECT_EQ(SummaryLine(c.rooms), c.en);
    SetRunLanguage(NoticeLanguage::Chinese);
    EXPECT_EQ(SummaryLine(c.rooms), c.zh);
  }
  SetRunLanguage(NoticeLanguage::English);
  // Only the rooms that differ or failed are passed, so the matches are what is left: 3 - 1 - 1 =
  // 1.
  EXPECT_EQ(CheckSummaryLine(3, {"A104"}, {"B208"}), "1 of 3 match; differ: A104; failed: B208");
  EXPECT_EQ(CheckSummaryLine(2, {}, {}), "all 2 match the manifest");
}

TEST(BatchView, TextIsCutAndWrappedToTheColumnsItHas) {
  EXPECT_EQ(Fit("abcdef", 6), "abcdef");
  EXPECT_EQ(Columns(Fit("abcdefgh", 6)), 6u);
  EXPECT_EQ(Fit("abcdefgh", 6).substr(0, 4), "abcd");
  // A Chinese character takes two columns, so a cut may end below 7 and only the upper bound is
  // checked.
  EXPECT_LE(Columns(Fit("中控没有应答中控没有应答", 7)), 7u);
  // The indent counts towards the width: "  one two" has 9 columns and " three" would make it 15;
  // "  three four" would have 12.
  EXPECT_EQ(Wrap("one two three four", 10, "  "), (std::vector<std::string>{"  one two", "  three", "  four"}));
  for (const std::string& line : Wrap("中控没有应答：检查串口线是否插好、中控是否通电，以及线是否接在中控的 RS-232 口上。", 30, "  ")) {
    EXPECT_LE(Columns(line), 30u) << line;
  }
  EXPECT_EQ(Wrap("short", 40, ""), (std::vector<std::string>{"short"}));
}

TEST(BatchView, ProgressIsALineAUnitWhileTheyFitElseOneLine) {
  SetRunLanguage(NoticeLanguage::English);
  const std::vector<std::string> three{"A101  ttyUSB0  backup 40%", "A102  ttyUSB1  codes 0%", "A103  ttyUSB2  done"};
  EXPECT_EQ(ProgressFrame(three, 1, 3, TerminalSize{24, 80}),
            (std::vector<std::string>{three[0], three[1], three[2], "1/3"}));
  // Four lines need five rows: one row short, one line in all, cut to the width.
  const auto one = ProgressFrame(three, 1, 3, TerminalSize{4, 40});
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0].rfind("1/3 finished, A101  ttyUSB0", 0), 0u) << one[0];
  // Lines stay one column short of the terminal, 39 of 40 here and 11 of 12 below, as a terminal
  // may wrap a line that fills its last column.
  EXPECT_LE(Columns(one[0]), 39u);
  for (const std::string& line : ProgressFrame(three, 0, 3, TerminalSize{24, 12})) EXPECT_LE(Columns(line), 11u) << line;
  EXPECT_EQ(ProgressFrame(three, 0, 3, std::nullopt).size(), 4u);
}

}  // namespace
}  // namespace ccu::cli
