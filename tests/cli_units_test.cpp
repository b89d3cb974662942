// The pieces of ccu-cli's runner that need no unit: what a terminal is shown of a manifest's
// text, which port a name reaches, and which image targets are refused before a unit is asked.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "cli/cli_texts.h"
#include "cli/port_identity.h"
#include "cli/terminal_text.h"
#include "cli/unit_files.h"

namespace ccu::cli {
namespace {

namespace fs = std::filesystem;

TEST(Printable, EscapesWhatWouldMoveOrReorderTheTerminalAndKeepsTheRest) {
  const struct {
    std::string in;
    std::string out;
  } cases[] = {
      {"教室101", "教室101"},
      {"room A-3 (east)", "room A-3 (east)"},
      {"B\x1b[31mred", "B\\x1B[31mred"},
      {"a\rb\nc\td", "a\\x0Db\\x0Ac\\x09d"},
      {"x\x7fy", "x\\x7Fy"},
      {"\u202Eevil", "\\u202Eevil"},                 // right-to-left override
      {"\u2066a\u2069\u200F", "\\u2066a\\u2069\\u200F"},  // isolates, a mark
      {"a\u2028b", "a\\u2028b"},                     // line separator
      {"\xC2\x85", "\\u0085"},                       // C1 next line
      {"bad\xFF\xC3", "bad\\xFF\\xC3"},              // no UTF-8
      {"\xE0\x80\xAF", "\\xE0\\x80\\xAF"},           // overlong
      {"back\\slash", "back\\\\slash"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(Printable(c.in), c.out);
  }
}

TEST(PortIdentity, OnePortUnderTwoSpellingsIsOne) {
  const fs::path dir = fs::temp_directory_path() / ("ccu-port-identity-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::ofstream(dir / "ttyFAKE0") << "";
  // The link and its target must exist on disk for the two paths to be resolved to one; a plain
  // file stands in for the device.
  fs::create_symlink(dir / "ttyFAKE0", dir / "unit-a");
  const struct {
    std::string a, b;
    bool same;
  } cases[] = {
      {"pts/4", "/dev/pts/4", true},
      {"/dev/pts/4", "/dev//pts/./4", true},
      {"pts/4", "pts/5", false},
      {(dir / "unit-a").string(), (dir / "ttyFAKE0").string(), true},
      {"COM3", "com3", true},
      {"\\\\.\\COM10", "COM10", true},
      {"COM1", "COM10", false},
      {"socket://Server.local:4001", "rfc2217://server.LOCAL:4001", true},
      {"socket://10.0.0.5:4001", "socket://10.0.0.5:4002", false},
      {"ttyUSB0", "TTYUSB0", false},  // Linux names keep their letter case
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.a + " / " + c.b);
    EXPECT_EQ(PortIdentity(c.a) == PortIdentity(c.b), c.same);
  }
  fs::remove_all(dir);
}

// Each test gets an empty folder named after the process, so parallel runs do not share one, and
// English messages to compare with.
class ImageTargetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetRunLanguage(NoticeLanguage::English);
    dir = fs::temp_directory_path() / ("ccu-image-target-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override {
    // This must come before the removal: a test here takes the write permission away, and entries
    // of such a folder cannot be deleted. gtest calls TearDown after a failed ASSERT or a skip
    // too.
    fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add);
    fs::remove_all(dir);
    SetRunLanguage(NoticeLanguage::Chinese);
  }
  fs::path dir;
};

TEST_F(ImageTargetTest, AFileTheSaveCouldNotReadBackIsRefusedWithItsSize) {
  const fs::path big = dir / "big.ini";
  std::ofstream(big) << "[COM]\n";
  // With an error code the resize does not throw, so a file system that cannot hold the size skips
  // the test. 17 * 1024 * 1024 is the 17825792 in the message; the later resize to exactly 16 MB
  // shows that the limit itself is still allowed.
  std::error_code ec;
  fs::resize_file(big, 17u * 1024 * 1024, ec);
  if (ec) GTEST_SKIP() << ec.message();
  const auto problem = CheckImageTarget(big.string());
  ASSERT_TRUE(problem);
  EXPECT_EQ(problem->failure.kind, FileFailureKind::TooLarge);
  EXPECT_EQ(problem->failure.path, big.string());
  EXPECT_EQ(problem->text, "cannot write " + big.string() +
                               ": 17825792 bytes, more than the 16 MB a file of this tool can have");
  fs::resize_file(big, 16u * 1024 * 1024, ec);
  EXPECT_FALSE(CheckImageTarget(big.string()));
}

// A name Windows would take for a device or refuse is refused on every system: the image could
// not be copied to the PC on site.
TEST_F(ImageTargetTest, ANameWindowsKeepsOrRefusesIsRefused) {
  // A device name counts with an extension and in either letter case; a trailing dot and a
  // question mark are refused as well.
  for (const char* name : {"NUL.ini", "com1.ini", "image.ini.", "a?b.ini"}) {
    const auto problem = CheckImageTarget((dir / name).string());
    ASSERT_TRUE(problem) << name;
    EXPECT_NE(problem->text.find("Windows"), std::string::npos) << problem->text;
    // The check must not create the file it refuses.
    EXPECT_FALSE(fs::exists(dir / name));
  }
}

TEST_F(ImageTargetTest, AFolderAMissingFolderAndAFolderThatTakesNoFile) {
  EXPECT_FALSE(CheckImageTarget((dir / "new.ini").string()));
  const auto folder = CheckImageTarget(dir.string());
  ASSERT_TRUE(folder);
  EXPECT_EQ(folder->failure.kind, FileFailureKind::IsFolder);
  EXPECT_EQ(folder->text, "cannot write " + dir.string() + ": is a folder");
  const auto missing = CheckImageTarget((dir / "none" / "a.ini").string());
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->failure.kind, FileFailureKind::NotFound);
  // Permission bits do not stop root, so the last case would not fail for it. The skip leaves the
  // test at once and therefore stands after the checks that hold for every user.
  if (::geteuid() == 0) GTEST_SKIP() << "root writes into any folder";
  fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec);
  const auto closed = CheckImageTarget((dir / "new.ini").string());
  ASSERT_TRUE(closed);
  EXPECT_EQ(closed->failure.kind, FileFailureKind::PermissionDenied);
}

}  // namespace
}  // namespace ccu::cli
