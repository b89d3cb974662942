// The backup history: names by time and label, never a file replaced, whole files only.
#include <stdlib.h>
#include <time.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "config/backup_store.h"
#include "config/ini_file.h"
#include "support/config_support.h"
#include "support/file_watch.h"
#include "support/processes.h"

namespace ccu::test {
namespace {

namespace fs = std::filesystem;

constexpr std::time_t kWhen = 1798121109;  // 2026-12-24 14:05:09 UTC

// One whole image: 64 values, stored under keys 0 to 63, of 256 equal characters each. Giving each
// write its own character lets a test tell from a file's content which write made it.
std::vector<std::string> Values(char digit) { return std::vector<std::string>(64, std::string(256, digit)); }

// Writes and gives the new file's path; a failure fails the test.
std::string Written(const BackupStore& store, const std::vector<std::string>& values, const std::string& label,
                    std::time_t when) {
  std::string path;
  const auto failed = store.Write(values, label, when, &path);
  EXPECT_FALSE(failed.has_value()) << failed->path << ": " << FileFailureKindId(failed->kind);
  return path;
}

// Labels put Chinese characters into the names, so paths are converted from UTF-8 explicitly; on
// Windows a narrow string would be taken in the system's code page.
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
    // Changing TZ alone need not reach every conversion to local time: localtime_r, for one, is
    // not required to look at the variable again.
    tzset();
#endif
  }
  // The folder is not made here. Tests that put files in it first create it themselves; the others
  // rely on Write to make it.
  std::string Backups() const { return Path("backups"); }
  // Each call gives a new store, so what a test expects of counters and listings has to come from
  // the folder and not from an object that remembers earlier writes.
  BackupStore Store() const { return BackupStore(Backups()); }
  // Unlike List(), this also shows dot files and staging files, which is how the tests see what a
  // write left behind.
  std::vector<std::string> Names() const { return Entries(Backups()); }
};

TEST_F(BackupStoreTest, TheFolderIsBesideConfigIni) {
  EXPECT_EQ(BackupDirFor("/opt/tool/Config.ini"), "/opt/tool/backups");
}

TEST_F(BackupStoreTest, NamesTheFileByTimeAndLabelAndHoldsSectionMcuData) {
  const std::string path = Written(Store(), Values('A'), "教室 101", kWhen);
  EXPECT_EQ(path, Backups() + "/2026-12-24_14-05-09_教室 101.ini");
  const IniFile file(path);
  // Keys 0 and 63 are the two ends of the image. The default "-" cannot be mistaken for a stored
  // value, so a missing key fails the test.
  EXPECT_EQ(file.ReadString("McuData", "0", "-"), std::string(256, 'A'));
  EXPECT_EQ(file.ReadString("McuData", "63", "-"), std::string(256, 'A'));
  // The listing turns the stamp in the name, 2026-12-24_14-05-09, into "2026-12-24 14:05:09" and
  // takes what follows the next underscore as the label.
  EXPECT_EQ(Store().List(), (std::vector<BackupEntry>{{path, "2026-12-24 14:05:09", "教室 101"}}));
  EXPECT_EQ(Names(), (std::vector<std::string>{"2026-12-24_14-05-09_教室 101.ini"}));  // nothing left beside it
}

TEST_F(BackupStoreTest, ASecondFileInTheSameSecondGetsTheNextCounterAndTheFirstStays) {
  const std::string first = Written(Store(), Values('1'), "", kWhen);
  const std::string firstBytes = ReadBytes(first);
  const std::string second = Written(Store(), Values('2'), "", kWhen);
  // One second later the name is free again (14-05-10), so this file needs no counter.
  const std::string third = Written(Store(), Values('3'), "", kWhen + 1);
  EXPECT_EQ(fs::path(first).filename(), "2026-12-24_14-05-09.ini");
  EXPECT_EQ(fs::path(second).filename(), "2026-12-24_14-05-09-2.ini");
  EXPECT_EQ(ReadBytes(first), firstBytes);
  EXPECT_EQ(IniFile(second).ReadString("McuData", "5", "-"), std::string(256, '2'));
  const auto list = Store().List();
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].path, third);  // newest first
  // Within one second the higher counter is the newer file. Sorting the names in descending order
  // would not give this: '-' (0x2D) comes before '.' (0x2E), so "...09.ini" would land ahead of
  // "...09-2.ini".
  EXPECT_EQ(list[1].path, second);
  EXPECT_EQ(list[2].path, first);
}

TEST_F(BackupStoreTest, AFileUnderTheNameIsNeverReplaced) {
  fs::create_directories(Backups());
  const std::string taken = Backups() + "/2026-12-24_14-05-09_x.ini";
  WriteBytes(taken, "[McuData]\r\n0=mine\r\n");
  const std::string path = Written(Store(), Values('B'), "x", kWhen);
  EXPECT_EQ(ReadBytes(taken), "[McuData]\r\n0=mine\r\n");
  // The counter belongs to the time and stands before the label: "-2_x", not "_x-2".
  EXPECT_EQ(fs::path(path).filename(), "2026-12-24_14-05-09-2_x.ini");
}

TEST_F(BackupStoreTest, AnUnfinishedWriteOfAKilledRunIsNotMergedIn) {
  fs::create_directories(Backups());
  const std::string leftover = Backups() + "/.2026-12-24_14-05-09.pending.ini";
  // A section that no backup has. An INI write keeps the sections it does not touch, so building
  // the new file on top of this one would carry [Other] into the backup.
  WriteBytes(leftover, "[Other]\r\nKey=old\r\n");
  const std::string path = Written(Store(), Values('C'), "", kWhen);
  EXPECT_EQ(IniFile(path).ReadString("Other", "Key", "none"), "none");
  // Left for the clean-up at the start, which tells whose it is.
  EXPECT_EQ(Names(), (std::vector<std::string>{".2026-12-24_14-05-09.pending.ini", "2026-12-24_14-05-09.ini"}));
  EXPECT_EQ(ReadBytes(leftover), "[Other]\r\nKey=old\r\n");
}

TEST_F(BackupStoreTest, AFolderThatCannotBeMadeIsAWriteError) {
  WriteBytes(Backups(), "a file where the folder should be");
  const auto failed = Store().Write(Values('D'), "", kWhen);
  ASSERT_TRUE(failed.has_value());
  EXPECT_EQ(failed->path, Backups());
  EXPECT_EQ(failed->access, FileAccess::Write);
  EXPECT_TRUE(failed->Failed());
  EXPECT_NE(failed->systemCode, 0);  // the system's refusal, with its words
  EXPECT_FALSE(failed->systemText.empty());
}

TEST_F(BackupStoreTest, ListsOtherIniFilesAfterTheDatedOnesAndSkipsTheRest) {
  EXPECT_TRUE(Store().List().empty());  // no folder yet
  // Makes the backups folder as well. The name is a valid stamp with the right extension, so only
  // a check of the entry's type can keep it out of the list.
  fs::create_directories(Backups() + "/2026-01-01_00-00-00.ini");  // a folder, not a file
  WriteBytes(Backups() + "/Room 7 before repair.ini", "[McuData]\r\n");
  WriteBytes(Backups() + "/notes.txt", "");
  WriteBytes(Backups() + "/.2026-12-24_14-05-09.pending.ini", "");
  WriteBytes(Backups() + "/2026-13-01_bad.ini", "");  // not a stamp: listed by its name
  const std::string dated = Written(Store(), Values('E'), "", kWhen);
  // Entries without a stamp have an empty time and their name without the extension as label. They
  // follow the dated ones in name order, "2026-13-01_bad" before "Room 7 before repair".
  EXPECT_EQ(Store().List(), (std::vector<BackupEntry>{{dated, "2026-12-24 14:05:09", ""},
                                                      {Backups() + "/2026-13-01_bad.ini", "", "2026-13-01_bad"},
                                                      {Backups() + "/Room 7 before repair.ini", "", "Room 7 before repair"}}));
}

struct LabelCase {
  const char* name;
  std::string typed;
  std::string clean;
};
// GoogleTest finds this through the argument's namespace, so it must stay beside the struct;
// otherwise a case is printed as raw bytes.
void PrintTo(const LabelCase& c, std::ostream* os) { *os << c.name; }

class BackupLabel : public ::testing::TestWithParam<LabelCase> {};

TEST_P(BackupLabel, StandsInAFileNameOnAnySystem) { EXPECT_EQ(CleanBackupLabel(GetParam().typed), GetParam().clean); }

// Each forbidden character becomes one underscore, with no merging of neighbours. Blanks at the
// ends are dropped instead, so trimming has to precede replacement: in SpacesAround the final tab
// vanishes, while the tab inside ControlCharacters turns into "_".
INSTANTIATE_TEST_SUITE_P(
    Table, BackupLabel,
    ::testing::Values(LabelCase{"Plain", "教室 101", "教室 101"}, LabelCase{"Empty", "", ""},
                      LabelCase{"SpacesAround", "  A楼 3层 \t", "A楼 3层"},
                      LabelCase{"Forbidden", "a/b\\c:d*e?f\"g<h>i|j", "a_b_c_d_e_f_g_h_i_j"},
                      LabelCase{"ControlCharacters", "x\ny\tz", "x_y_z"},
                      // Each character that turns or isolates the direction of text, or ends a line.
                      LabelCase{"DirectionOverride", "教室\u202E3.ini", "教室_3.ini"},
                      LabelCase{"DirectionMarksAndEmbeddings",
                                "a\u200Eb\u200Fc\u202Ad\u202Be\u202Cf\u202Dg\u061Ch", "a_b_c_d_e_f_g_h"},
                      LabelCase{"DirectionIsolates", "a\u2066b\u2067c\u2068d\u2069e", "a_b_c_d_e"},
                      LabelCase{"LineAndParagraphSeparators", "a\u2028b\u2029c\u0085d", "a_b_c_d"},
                      // Their neighbours in the same blocks stay.
                      LabelCase{"OtherPunctuationStays", "a\u2014b\u2030c\u00A9d", "a\u2014b\u2030c\u00A9d"},
                      LabelCase{"TrailingDots", "room..", "room"},
                      // 21 characters of 3 bytes: cut to 20 whole ones (60 bytes), none split.
                      LabelCase{"LongCutOnACharacter", "一二三四五六七八九十一二三四五六七八九十一",
                                "一二三四五六七八九十一二三四五六七八九十"},
                      LabelCase{"LongAscii", std::string(70, 'k'), std::string(60, 'k')}),
    [](const auto& p) { return std::string(p.param.name); });

// A copy made on Windows, where names are not case-sensitive, may end in ".INI".
TEST_F(BackupStoreTest, ListsIniFilesOfAnyCase) {
  fs::create_directories(Backups());
  // In "image.ini.bak" the last extension is what counts, so it is left out.
  for (const char* name : {"2026-12-24_14-05-09_A.INI", "copied.Ini", "notes.txt", "image.ini.bak"}) {
    WriteBytes(Backups() + "/" + name, "[McuData]\r\n");
  }
  std::vector<std::string> listed;
  for (const BackupEntry& e : Store().List()) listed.push_back(fs::path(e.path).filename().string());
  EXPECT_EQ(listed, (std::vector<std::string>{"2026-12-24_14-05-09_A.INI", "copied.Ini"}));
  EXPECT_EQ(Store().List().front().label, "A");
}

// The listing looks at names only: an entry of many gigabytes (sparse, so it costs no disk) is
// listed at once, and loading it says what it is instead of reading it.
TEST_F(BackupStoreTest, AHugeEntryIsListedWithoutBeingReadAndRefusedWhenLoaded) {
  fs::create_directories(Backups());
  const std::string huge = Backups() + "/2026-12-24_14-05-09_huge.ini";
  WriteBytes(huge, "[McuData]\r\n");
  std::error_code ec;
  fs::resize_file(platform::PathFromUtf8(huge), 3ull << 30, ec);
  if (ec) GTEST_SKIP() << "no 3 GB file here: " << ec.message();
  const auto listed = Store().List();
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0].label, "huge");
  FileFailure unread;
  const auto values = ConfigIni(huge).ReadMcuData(64, &unread);
  EXPECT_EQ(values, std::vector<std::string>(64, "0"));
  EXPECT_EQ(unread, MakeFileFailure(FileFailureKind::TooLarge, huge, FileAccess::Read, 3ull << 30));
}

// Staging files are the store's own, named by the process that writes them. Those of processes
// that ended, and any more than an hour old, are left over from a kill; one of a running program
// is its write in progress.
TEST_F(BackupStoreTest, StaleStagingFilesGoAndALiveWriteStays) {
  fs::create_directories(Backups());
  // Must live until the clean-up has run: once this process ends, the file named live would count
  // as left over.
  const RunningProcess running;
  const std::string ended = ".pending-" + std::to_string(EndedProcessId()) + "-0-2026-12-24_14-05-09.ini";
  const std::string live = ".pending-" + std::to_string(running.Id()) + "-3-2026-12-24_14-05-09.ini";
  const std::string oldLive = ".pending-" + std::to_string(running.Id()) + "-4-2026-12-24_14-05-09.ini";
  const std::string oldForm = ".2026-12-24_14-05-09.pending.ini";
  // The old form carries no process id, so age alone decides, and this one is fresh.
  const std::string recentOldForm = ".room.ini.pending";
  for (const std::string& name : {ended, live, oldLive, oldForm, recentOldForm, std::string(".hidden-note.ini")}) {
    WriteBytes(Backups() + "/" + name, "[McuData]\r\n0=half\r\n");
  }
  const auto twoHoursAgo = fs::file_time_type::clock::now() - std::chrono::hours(2);
  // The ages are set after the loop, since writing a file sets its time to now. Two hours is past
  // the one-hour limit, so this file goes although its process still runs.
  fs::last_write_time(platform::PathFromUtf8(Backups() + "/" + oldLive), twoHoursAgo);
  fs::last_write_time(platform::PathFromUtf8(Backups() + "/" + oldForm), twoHoursAgo);
  // The three are ended (its process is gone), oldLive and oldForm (both too old).
  EXPECT_EQ(Store().RemoveStaleStaging(), 3);
  EXPECT_EQ(Names(), (std::vector<std::string>{".hidden-note.ini", live, recentOldForm}));
}

TEST_F(BackupStoreTest, AWriteNeverTouchesAnotherProgramsStagingFile) {
  fs::create_directories(Backups());
  const RunningProcess running;
  // Same second as the write below; the process id in the name is what keeps the two staging files
  // apart.
  const std::string theirs = Backups() + "/.pending-" + std::to_string(running.Id()) + "-0-2026-12-24_14-05-09.ini";
  WriteBytes(theirs, "[McuData]\r\n0=theirs\r\n");
  const std::string path = Written(Store(), Values('E'), "", kWhen);
  EXPECT_EQ(IniFile(path).ReadString("McuData", "0", "-"), std::string(256, 'E'));
  EXPECT_EQ(ReadBytes(theirs), "[McuData]\r\n0=theirs\r\n");
}

TEST_F(BackupStoreTest, SavingAnImageFileReplacesTheChosenFileWhole) {
  const std::string target = Path("room7.ini");
  // The old [Option] section must be gone afterwards: the save puts a new file in place and does
  // not edit the keys of the old one.
  WriteBytes(target, "[Option]\r\nOpen=1\r\n[McuData]\r\n0=old\r\n");
  EXPECT_EQ(SaveImageFile(target, Values('F')), std::nullopt);
  EXPECT_EQ(IniFile(target).ReadString("Option", "Open", "none"), "none");
  EXPECT_EQ(IniFile(target).ReadString("McuData", "0", "-"), std::string(256, 'F'));
  // Dir() ends in a slash, so its parent_path() is the folder itself without that slash.
  EXPECT_EQ(fs::path(target).parent_path(), fs::path(Dir()).parent_path());
  EXPECT_EQ(Entries(Dir()), (std::vector<std::string>{"room7.ini"}));
}

// An export over a file the user chose never leaves that name without a file, in a folder named in
// Chinese as well.
TEST_F(BackupStoreTest, AnImageExportNeverLeavesNoFile) {
  fs::create_directory(platform::PathFromUtf8(Path("导出 镜像")));
  const std::string target = Path("导出 镜像/教室 7.ini");
  ASSERT_EQ(SaveImageFile(target, Values('0')), std::nullopt);
  const WatchCount count = WatchWhile(target, [&] {
    for (int i = 0; i < 200; ++i) ASSERT_EQ(SaveImageFile(target, Values(static_cast<char>('A' + i % 6))), std::nullopt);
  });
  EXPECT_EQ(count.missing, 0) << "of " << count.looks << " looks";
  EXPECT_EQ(IniFile(target).ReadString("McuData", "63", "-"), std::string(256, 'A' + 199 % 6));
  EXPECT_EQ(Entries(Path("导出 镜像")), (std::vector<std::string>{"教室 7.ini"}));
}

}  // namespace
}  // namespace ccu::test
