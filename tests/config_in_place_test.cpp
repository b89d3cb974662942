// The in-place rewrite of a settings file, where the folder takes no new file: the file keeps its
// identity and mode, ends as exactly the new bytes, and never holds a NUL byte, growing or shrinking,
// in one-byte and two-byte encodings.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <string>

#include "config/platform/file_in_place.h"
#include "support/config_support.h"
#include "support/file_bytes.h"

namespace ccu::test {
namespace {

using namespace std::string_literals;

// Runs each old and new content pair through platform::RewriteInPlace on a real file, then
// compares the bytes on disk and, outside Windows, the inode and mode taken before and after. The
// padding and first-difference helpers are checked separately on short strings, without a file.
struct RewriteCase {
  const char* name;
  // blankLine is one line feed in the encoding of old and now: one byte, or two for the UTF-16
  // cases.
  std::string old, now, blankLine;
};
void PrintTo(const RewriteCase& c, std::ostream* os) { *os << c.name; }

class InPlaceRewrite : public FolderTest, public ::testing::WithParamInterface<RewriteCase> {};

TEST_P(InPlaceRewrite, EndsAsTheNewBytesInTheSameFile) {
  const RewriteCase& c = GetParam();
  const std::string path = Path("Config.ini");
  // The temporary stream closes at the end of this statement, so the old bytes are on disk before
  // the rewrite starts.
  std::ofstream(path, std::ios::binary) << c.old;
#ifndef _WIN32
  ::chmod(path.c_str(), 0640);
  struct stat before {};
  ASSERT_EQ(::stat(path.c_str(), &before), 0);
#endif
  ASSERT_TRUE(platform::RewriteInPlace(path, c.now, c.blankLine));
  EXPECT_EQ(ReadFileBytes(path), c.now);
#ifndef _WIN32
  struct stat after {};
  ASSERT_EQ(::stat(path.c_str(), &after), 0);
  // A new file renamed over the path would have the right bytes but another inode.
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_mode & 07777, 0640u);
#endif
}

const std::string kSection = "[Opt]\r\nCaption=x\r\n[McuData]\r\n";
// The UTF-16 literals need the s suffix: without it the string would end at its first NUL.
INSTANTIATE_TEST_SUITE_P(
    Files, InPlaceRewrite,
    ::testing::Values(
        RewriteCase{"grows", kSection + "0=AB\r\n", kSection + "0=" + std::string(9000, 'C') + "\r\n", "\n"},
        RewriteCase{"shrinks", kSection + "0=" + std::string(9000, 'C') + "\r\n", kSection + "0=AB\r\n", "\n"},
        RewriteCase{"same_length", kSection + "0=AB\r\n", kSection + "0=CD\r\n", "\n"},
        RewriteCase{"unchanged", kSection, kSection, "\n"},
        RewriteCase{"from_nothing", "", kSection, "\n"},
        RewriteCase{"utf16_grows", "\xFF\xFE[\0A\0]\0\n\0"s, "\xFF\xFE[\0A\0]\0\n\0k\0=\0v\0\n\0"s, "\n\0"s},
        RewriteCase{"utf16_shrinks", "\xFF\xFE[\0A\0]\0\n\0k\0=\0v\0\n\0"s, "\xFF\xFE[\0B\0]\0\n\0"s, "\n\0"s}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(InPlacePadding, BlankLinesOnlyAndTheFirstDifference) {
  EXPECT_EQ(platform::PaddedToLength("ab", 5, "\n"), "ab\n\n\n");
  // Text already past the length comes back whole, never cut.
  EXPECT_EQ(platform::PaddedToLength("abcdef", 5, "\n"), "abcdef");
  // Two bytes plus one pair make 4, still short of 5, so a second pair brings it to 6.
  EXPECT_EQ(platform::PaddedToLength("ab", 5, "\r\n"), "ab\r\n\r\n");  // one unit more at most
  EXPECT_EQ(platform::PaddedToLength({}, 3, "\n"), "\n\n\n");
  EXPECT_EQ(platform::FirstDifference("abcd", "abXd"), 2u);
  // When one text is a prefix of the other, the shorter length is the answer.
  EXPECT_EQ(platform::FirstDifference("ab", "abcd"), 2u);
  EXPECT_EQ(platform::FirstDifference("", "abcd"), 0u);
}

}  // namespace
}  // namespace ccu::test
