// The backup history: names by time and label, never a file replaced, whole files only.
#include <stdlib.h>
#include <time.h>

#include <filesystem>
#include <string>
#include <vector>

#include "config/backup_store.h"
#include "config/ini_file.h"
#include "support/config_support.h"

namespace ccu::test {
namespace {

namespace fs = std::filesystem;

constexpr std::time_t kWhen = 1798121109;  // 2026-12-24 14:05:09 UTC

std::vector<std::string> Values(char digit) { return std::vector<std::string>(64, std::string(256, digit)); }

// Writes and gives the new file's path; a failure fails the test.
std::string Written(const BackupStore& store, const std::vector<std::string>& values, const std::string& label,
                    std::time_t when) {
  std::string path;
  const auto failed = store.Write(values, label, when, &path);
  EXPECT_FALSE(failed.has_value()) << failed->text;
  return path;
}

std::string ReadBytes(const std::string& path) { return ReadFileBytes(platform::PathFromUtf8(path)); }
void WriteBytes(const std::string& path, const std::string& bytes) {
  WriteFileBytes(platform::PathFromUtf8(path), bytes);
}

class BackupStoreTest : public FolderTest {
 protected:
  void SetUp() override {
    // Names are in local time; UTC here makes them the same on every machine.
#ifdef _WIN32
    _putenv_s("TZ", "UTC");
    _tzset();
#else
    setenv("TZ", "UTC", 1);
    tzset();
#endif
  }
  std::string Backups() const { return Path("backups"); }
  BackupStore Store() const { return BackupStore(Backups()); }
  std::vector<std::string> Names() const { return Entries(Backups()); }
};

TEST_F(BackupStoreTest, TheFolderIsBesideConfigIni) {
  EXPECT_EQ(BackupDirFor("/opt/tool/Config.ini"), "/opt/tool/backups");
}

TEST_F(BackupStoreTest, NamesTheFileByTimeAndLabelAndHoldsSectionMcuData) {
  const std::string path = Written(Store(), Values('A'), "教室 101", kWhen);
  EXPECT_EQ(path, Backups() + "/2026-12-24_14-05-09_教室 101.ini");
  const IniFile file(path);
  EXPECT_EQ(file.ReadString("McuData", "0", "-"), std::string(256, 'A'));
  EXPECT_EQ(file.ReadString("McuData", "63", "-"), std::string(256, 'A'));
  EXPECT_EQ(Store().List(), (std::vector<BackupEntry>{{path, "2026-12-24 14:05:09", "教室 101"}}));
  EXPECT_EQ(Names(), (std::vector<std::string>{"2026-12-24_14-05-09_教室 101.ini"}));  // nothing left beside it
}

TEST_F(BackupStoreTest, ASecondFileInTheSameSecondGetsTheNextCounterAndTheFirstStays) {
  const std::string first = Written(Store(), Values('1'), "", kWhen);
  const std::string firstBytes = ReadBytes(first);
  const std::string second = Written(Store(), Values('2'), "", kWhen);
  const std::string third = Written(Store(), Values('3'), "", kWhen + 1);
  EXPECT_EQ(fs::path(first).filename(), "2026-12-24_14-05-09.ini");
  EXPECT_EQ(fs::path(second).filename(), "2026-12-24_14-05-09-2.ini");
  EXPECT_EQ(ReadBytes(first), firstBytes);
  EXPECT_EQ(IniFile(second).ReadString("McuData", "5", "-"), std::string(256, '2'));
  const auto list = Store().List();
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].path, third);  // newest first
  EXPECT_EQ(list[1].path, second);
  EXPECT_EQ(list[2].path, first);
}

TEST_F(BackupStoreTest, AFileUnderTheNameIsNeverReplaced) {
  fs::create_directories(Backups());
  const std::string taken = Backups() + "/2026-12-24_14-05-09_x.ini";
  WriteBytes(taken, "[McuData]\r\n0=mine\r\n");
  const std::string path = Written(Store(), Values('B'), "x", kWhen);
  EXPECT_EQ(ReadBytes(taken), "[McuData]\r\n0=mine\r\n");
  EXPECT_EQ(fs::path(path).filename(), "2026-12-24_14-05-09-2_x.ini");
}

TEST_F(BackupStoreTest, AnUnfinishedWriteOfAKilledRunIsNotMergedIn) {
  fs::create_directories(Backups());
  const std::string leftover = Backups() + "/.2026-12-24_14-05-09.pending.ini";
  WriteBytes(leftover, "[Other]\r\nKey=old\r\n");
  const std::string path = Written(Store(), Values('C'), "", kWhen);
  EXPECT_EQ(IniFile(path).ReadString("Other", "Key", "none"), "none");
  // Left for the clean-up at the start, which tells whose it is.
  EXPECT_EQ(Names(), (std::vector<std::string>{".2026-12-24_14-05-09.pending.ini", "2026-12-24_14-05-09.ini"}));
  EXPECT_EQ(ReadBytes(leftover), "[Other]\r\nKey=old\r\n");
}

TEST_F(BackupStoreTest, AFolderThatCannotBeMadeIsAWriteError) {
  WriteBytes(Backups(), "a file where the folder should be");
  EXPECT_EQ(Store().Write(Values('D'), "", kWhen), PlatformError("Unable to write to " + Backups()));
}

TEST_F(BackupStoreTest, ListsOtherIniFilesAfterTheDatedOnesAndSkipsTheRest) {
  EXPECT_TRUE(Store().List().empty());  // no folder yet
  fs::create_directories(Backups() + "/2026-01-01_00-00-00.ini");  // a folder, not a file
  WriteBytes(Backups() + "/Room 7 before repair.ini", "[McuData]\r\n");
  WriteBytes(Backups() + "/notes.txt", "");
  WriteBytes(Backups() + "/.2026-12-24_14-05-09.pending.ini", "");
  WriteBytes(Backups() + "/2026-13-01_bad.ini", "");  // not a stamp: listed by its name
  const std::string dated = Written(Store(), Values('E'), "", kWhen);
  EXPECT_EQ(Store().List(), (std::vector<BackupEntry>{{dated, "2026-12-24 14:05:09", ""},
                                                      {Backups() + "/2026-13-01_bad.ini", "", "2026-13-01_bad"},
                                                      {Backups() + "/Room 7 before repair.ini", "", "Room 7 before repair"}}));
}

struct LabelCase {
  const char* name;
  std::string typed;
  std::string clean;
};
void PrintTo(const LabelCase& c, std::ostream* os) { *os << c.name; }

class BackupLabel : public ::testing::TestWithParam<LabelCase> {};

TEST_P(BackupLabel, StandsInAFileNameOnAnySystem) { EXPECT_EQ(CleanBackupLabel(GetParam().typed), GetParam().clean); }

INSTANTIATE_TEST_SUITE_P(
    Table, BackupLabel,
    ::testing::Values(LabelCase{"Plain", "教室 101", "教室 101"}, LabelCase{"Empty", "", ""},
                      LabelCase{"SpacesAround", "  A楼 3层 \t", "A楼 3层"},
                      LabelCase{"Forbidden", "a/b\\c:d*e?f\"g<h>i|j", "a_b_c_d_e_f_g_h_i_j"},
                      LabelCase{"ControlCharacters", "x\ny\tz", "x_y_z"},
                      LabelCase{"TrailingDots", "room..", "room"},
                      // 21 characters of 3 bytes: cut to 20 whole ones (60 bytes), none split.
                      LabelCase{"LongCutOnACharacter", "一二三四五六七八九十一二三四五六七八九十一",
                                "一二三四五六七八九十一二三四五六七八九十"},
                      LabelCase{"LongAscii", std::string(70, 'k'), std::string(60, 'k')}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(BackupStoreTest, SavingAnImageFileReplacesTheChosenFileWhole) {
  const std::string target = Path("room7.ini");
  WriteBytes(target, "[Option]\r\nOpen=1\r\n[McuData]\r\n0=old\r\n");
  EXPECT_EQ(SaveImageFile(target, Values('F')), std::nullopt);
  EXPECT_EQ(IniFile(target).ReadString("Option", "Open", "none"), "none");
  EXPECT_EQ(IniFile(target).ReadString("McuData", "0", "-"), std::string(256, 'F'));
  EXPECT_EQ(fs::path(target).parent_path(), fs::path(Dir()).parent_path());
  EXPECT_EQ(Entries(Dir()), (std::vector<std::string>{"room7.ini"}));
}

}  // namespace
}  // namespace ccu::test
