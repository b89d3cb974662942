// The notice table: what each outcome is told in, and the English column held to the source.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <new>
#include <stdexcept>
#include <set>
#include <string>
#include <vector>

#include "config/file_names.h"
#include "config/ini_file.h"
#include "ops/notices.h"
#include "support/notices.h"
#include "support/placeholders.h"

namespace ccu::test {
namespace {

// Each row's id has to equal its index, so inserting or moving a row means changing the enum in
// the same order. The trace names the row, since the checks run in a loop and a bare failure would
// not say which one broke.
TEST(NoticeTable, EveryRowHasItsIdAUniqueNameAndAnEnglishColumnNamingTheSameValues) {
  std::set<std::string> names;
  const auto rows = NoticeTable();
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(rows[i].name);
    EXPECT_EQ(static_cast<std::size_t>(rows[i].id), i);
    // insert() reports false in second for a name already in the set, so a duplicate fails at its
    // second row.
    EXPECT_TRUE(names.insert(rows[i].name).second);
    EXPECT_STRNE(rows[i].enText, "");
    EXPECT_STRNE(rows[i].enTitle, "");
    // Compares only the placeholders of the two columns, so a translation may be reworded freely
    // but may not drop or rename a value that gets filled in.
    EXPECT_EQ(Placeholders(rows[i].text), Placeholders(rows[i].enText));
  }
}

// Whole vectors are compared, so the number of boxes and their order count as well as their words.
// An empty list means that the ending is told in no box.
TEST(NoticesFor, EachEndingIsToldInItsBoxesInOrder) {
  Outcome differs = Ended(Operation::ReadBack, OutcomeKind::Differs);
  differs.chunks = {17, 40};
  Outcome compare = Ended(Operation::Compare, OutcomeKind::Differs);
  compare.chunks = {3};
  // One outcome can raise two boxes: the bad write status gives the chip error first, then the
  // progress of 5 and 7 gives MemoryIncomplete(5, 7).
  Outcome cut = Ended(Operation::Download, OutcomeKind::BadReply);
  cut.fault = ReplyFault::WriteStatus;
  cut.download = DownloadProgress{5, 7, false};
  Outcome checksum = Ended(Operation::Read, OutcomeKind::BadReply);
  checksum.fault = ReplyFault::ChunkChecksum;
  Outcome unchecked = Ended(Operation::ReadBack, OutcomeKind::TimedOut);
  unchecked.download = DownloadProgress{64, 64, true};
  // The slot picks which code the text names: slot 2 is told as the video code.
  Outcome code = Ended(Operation::CodeTransfer, OutcomeKind::BadCodeText);
  code.codeSlot = 2;
  const struct {
    Outcome outcome;
    std::vector<Notice> boxes;
  } cases[] = {
      {Ended(Operation::Read, OutcomeKind::Done), {kReadDone}},
      {Ended(Operation::ReadBack, OutcomeKind::Done), {kDownloadDone}},
      {differs, {{"写入后校验失败：第 17、40 块与存储的数据不同", "校验错误"}}},
      {compare, {{"第 3 块与备份不同", "存储映像"}}},
      {cut, {kChipError, MemoryIncomplete(5, 7)}},
      {checksum, {kError}},
      {unchecked, {kNoConnection, kVerifyUnfinished}},
      {code, {{"数据有错，检查视频代码", "com error"}}},
      {Ended(Operation::OptionsRead, OutcomeKind::Done), {}},
      {Ended(Operation::CodeTransfer, OutcomeKind::EndedEarly), {}},
      {Ended(Operation::Erase, OutcomeKind::PortNotOpen), {kPortClosed}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(OperationId(c.outcome.op)) + " " + OutcomeKindId(c.outcome.kind));
    EXPECT_EQ(NoticesFor(c.outcome, NoticeLanguage::Chinese), c.boxes);
  }
}

// The chunk list is joined per language: 17 and 40 read "17, 40" here but "17、40" in the Chinese
// boxes. The id is the same in either language.
TEST(NoticesFor, InEnglishTheSameEndingsReadInEnglishAndTheIdsStay) {
  Outcome differs = Ended(Operation::Compare, OutcomeKind::Differs);
  differs.chunks = {17, 40};
  const auto boxes = NoticesFor(differs, NoticeLanguage::English);
  const auto read = NoticesFor(Ended(Operation::Read, OutcomeKind::Done), NoticeLanguage::English);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "chunks 17, 40 differ from the backup");
  EXPECT_EQ(boxes[0].title, "Memory image");
  EXPECT_EQ(boxes[0].id, "compare_differs");
  ASSERT_EQ(read.size(), 1u);
  // The expected Notice is built from text and title alone, so the id gets its own check on the
  // next line.
  EXPECT_EQ(read[0], (Notice{"Read complete", "MCU data"}));
  EXPECT_EQ(read[0].id, "read_done");
}

// Holds a callable instead of a finished exception, so that library errors come from the real
// failing call and keep their own type.
struct ExceptionCase {
  const char* name;
  std::function<void()> raise;
  std::string text;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ExceptionCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const ExceptionCase& c, std::ostream* os) { *os << c.name; }

class ExceptionWords : public ::testing::TestWithParam<ExceptionCase> {};

// A box never shows the name of a C++ exception: the tool's and the system's errors keep their
// words, out of memory says so, anything else is an internal error.
TEST_P(ExceptionWords, SayWhatHappenedInWords) {
  // Catching by reference keeps the dynamic type, which ExceptionText would lose if the exception
  // were sliced to std::exception.
  try {
    GetParam().raise();
    // Without this, a case whose callable returned normally would pass without checking anything.
    FAIL() << "nothing raised";
  } catch (const std::exception& e) {
    EXPECT_EQ(ExceptionText(e), GetParam().text);
  }
}

// The second argument selects English; the parameterised cases leave it out. The text of
// IniWriteError is the same both ways.
TEST(ExceptionWordsInEnglish, SayTheSameInTheOtherLanguage) {
  EXPECT_EQ(ExceptionText(std::bad_alloc(), true), kOutOfMemoryTextEn);
  EXPECT_EQ(ExceptionText(std::bad_function_call(), true), kInternalErrorTextEn);
  EXPECT_EQ(ExceptionText(IniWriteError("/x/Config.ini"), true), "Unable to write to /x/Config.ini");
}

// A write of Config.ini that fails outside an outcome (the start-up's caption, a guarded command)
// keeps the platform's text and says below it which file, why and what to do.
TEST(ExceptionNotice, AFailedWriteNamesTheFileTheReasonAndAHint) {
  // Designated initialisers must follow the order in which FileFailure declares its members.
  const FileFailure failure{.kind = FileFailureKind::PermissionDenied, .access = FileAccess::Write,
                            .path = "/x/Config.ini", .systemCode = 13, .systemText = "Permission denied"};
  const IniWriteError error(failure);
  const Notice notice = ExceptionNotice(&error, NoticeLanguage::Chinese);
  EXPECT_EQ(notice.text, "Unable to write to " + ShownPath("/x/Config.ini"));
  EXPECT_NE(notice.detail.find(ShownPath("/x/Config.ini")), std::string::npos) << notice.detail;
  EXPECT_NE(notice.detail.find("Permission denied"), std::string::npos) << notice.detail;
  // Two line breaks make at least three lines, one each for file, reason and hint; a longer hint
  // still passes.
  EXPECT_GE(std::count(notice.detail.begin(), notice.detail.end(), '\n'), 2) << notice.detail;
}

// A file the system could not read, on a Chinese system: the English box says it in English.
TEST(FileFailureNotice, InEnglishCarriesNoChineseSystemWords) {
  // The system text is Chinese on purpose. Searching the English box for its first two characters
  // also catches a partial copy, and the Chinese box must hold the full text, which shows that the
  // failure did carry it.
  const FileFailure failure{.kind = FileFailureKind::Other, .access = FileAccess::Read, .path = "/x/codes.ini",
                            .systemCode = 5, .systemText = "输入/输出错误"};
  const Notice en = FileFailureNotice(failure, NoticeLanguage::English);
  const Notice zh = FileFailureNotice(failure, NoticeLanguage::Chinese);
  EXPECT_EQ(en.text.find("输入"), std::string::npos) << en.text;
  EXPECT_EQ(en.detail.find("输入"), std::string::npos) << en.detail;
  EXPECT_NE(en.text.find(ShownPath("/x/codes.ini")), std::string::npos) << en.text;
  EXPECT_NE(zh.detail.find("输入/输出错误"), std::string::npos) << zh.detail;
}

// LengthError asks for one character more than max_size(), and the resulting std::length_error is
// told as out of memory, like bad_alloc. OutOfRange reads index 3 of a one-character string and
// counts as an internal error. SystemError takes its expected text from what() of an identical
// exception, because that wording differs between standard libraries. The names become part of the
// test names, so they must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, ExceptionWords,
    ::testing::Values(
        ExceptionCase{"BadAlloc", [] { throw std::bad_alloc(); }, kOutOfMemoryText},
        ExceptionCase{"LengthError", [] { std::string().reserve(std::string().max_size() + 1); }, kOutOfMemoryText},
        ExceptionCase{"OutOfRange", [] { (void)std::string("x").at(3); }, kInternalErrorText},
        ExceptionCase{"BadFunctionCall", [] { std::function<void()>()(); }, kInternalErrorText},
        ExceptionCase{"WriteError", [] { throw IniWriteError("/x/Config.ini"); }, "Unable to write to /x/Config.ini"},
        ExceptionCase{"SystemError",
                      [] { throw std::filesystem::filesystem_error("cannot copy", std::make_error_code(std::errc::io_error)); },
                      std::filesystem::filesystem_error("cannot copy", std::make_error_code(std::errc::io_error)).what()}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace ccu::test
