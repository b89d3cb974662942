// ccu-cli's text table: a row for every id, the English column naming the same values.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "cli/cli_texts.h"
#include "support/placeholders.h"

namespace ccu::cli {
namespace {

using test::Placeholders;

// A row's id must equal its index, so a new id and its row go in at the same place in both.
// Placeholders are compared because one set of values fills either column.
TEST(CliTextTable, EveryRowHasItsIdAndAnEnglishColumnNamingTheSameValues) {
  const auto rows = TextTable();
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(rows[i].enText);
    EXPECT_EQ(static_cast<std::size_t>(rows[i].id), i);
    EXPECT_STRNE(rows[i].text, "");
    EXPECT_STRNE(rows[i].enText, "");
    EXPECT_EQ(Placeholders(rows[i].text), Placeholders(rows[i].enText));
  }
}

// The language is state shared by the whole process, so each lookup follows the last
// SetRunLanguage.
TEST(CliTextTable, TheRunsLanguagePicksTheColumn) {
  SetRunLanguage(NoticeLanguage::English);
  EXPECT_EQ(Text(TextId::ManifestRoomTwice, {.n = 4, .name = "A"}), "line 4: room \"A\" is given twice");
  SetRunLanguage(NoticeLanguage::Chinese);
  EXPECT_EQ(Text(TextId::ManifestRoomTwice, {.n = 4, .name = "A"}), "第 4 行：房间“A”重复");
}

}  // namespace
}  // namespace ccu::cli
