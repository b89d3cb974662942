// The batch manifest: what a building's CSV may hold and what is refused before any unit is asked.
#include <gtest/gtest.h>

#include <string>

#include "cli/manifest.h"
#include "ops/notices.h"

namespace ccu::cli {
namespace {

// Gives manifest text straight to ParseManifest and checks either the rows or the one message that
// refuses the whole text. An empty error means that the rows can be used, so it is asserted before
// they are indexed. Messages follow the language set through SetNoticeLanguage, a setting that
// outlives a call, so the test that compares them sets it first.
TEST(Manifest, ReadsRowsInAnyColumnOrderWithQuotesCrlfAndABom) {
  const Manifest m = ParseManifest(
      "\xEF\xBB\xBFport,room,backup,codes,options,download\r\n"
      "/dev/ttyUSB0,101,/b,,,\r\n"
      "\r\n"
      "\"COM3\",\"教室 2, 北\",,c.ini,\"CheckBox1=1  CheckBoxBuzzer=0\",img.ini\r\n");
  ASSERT_EQ(m.error, "");
  ASSERT_EQ(m.rows.size(), 2u);
  EXPECT_EQ(m.rows[0].room, "101");
  EXPECT_EQ(m.rows[0].port, "/dev/ttyUSB0");
  EXPECT_EQ(m.rows[0].backup, "/b");
  EXPECT_EQ(m.rows[0].line, 2);
  EXPECT_EQ(m.rows[1].room, "教室 2, 北");
  EXPECT_EQ(m.rows[1].port, "COM3");
  EXPECT_EQ(m.rows[1].codes, "c.ini");
  EXPECT_EQ(m.rows[1].download, "img.ini");
  // Two spaces part the changes in the cell, and no empty change comes of it.
  EXPECT_EQ(m.rows[1].changes.size(), 2u);
  EXPECT_EQ(m.rows[1].line, 4);
}

TEST(Manifest, OnlyRoomAndPortAreNeeded) {
  const Manifest m = ParseManifest("room,port\n1,a\n2,b\n");
  ASSERT_EQ(m.error, "");
  ASSERT_EQ(m.rows.size(), 2u);
  EXPECT_TRUE(m.rows[1].backup.empty());
  EXPECT_TRUE(m.rows[1].changes.empty());
}

TEST(Manifest, RefusesWhatCannotBeRunAndSaysWhere) {
  SetNoticeLanguage(NoticeLanguage::English);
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
      {"room,port,options\n1,a,CheckBox1=7\n", "line 2: not an option value: CheckBox1=7"},
      {"room,port\n\"1,a\n", "line 2: a quote is not closed"},
      {"room,port\n\n", "no unit in the manifest"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const Manifest m = ParseManifest(c.text);
    EXPECT_EQ(m.error, c.error);
  }
  // The same repeated room as above, now in Chinese: the whole sentence changes, not only its
  // words.
  SetNoticeLanguage(NoticeLanguage::Chinese);
  EXPECT_EQ(ParseManifest("room,port\n1,a\n1,b\n").error, "第 3 行：房间“1”重复");
}

}  // namespace
}  // namespace ccu::cli
