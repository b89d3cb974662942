// The executable's folder comes from the running image, not from the working directory.
#include <sys/stat.h>

#include <filesystem>

#include "config/app_paths.h"
#include "support/config_support.h"
#include "support/file_bytes.h"

namespace ccu::test {
namespace {

#ifdef _WIN32
constexpr const char* kProgram = "config_app_paths_test.exe";
#else
constexpr const char* kProgram = "config_app_paths_test";
#endif

TEST(AppPaths, ExecutableDirIsTheImagesFolderWhateverTheWorkingDirectory) {
  const std::string dir = ExecutableDir();
  ASSERT_FALSE(dir.empty());
  EXPECT_EQ(dir.back(), '/');
  EXPECT_EQ(dir.find('\\'), std::string::npos) << dir;
  EXPECT_EQ(std::filesystem::path(ExecutablePath()).filename(), kProgram);
  EXPECT_TRUE(std::filesystem::is_regular_file(platform::PathFromUtf8(ExecutablePath())));
  EXPECT_EQ(dir + kProgram, ExecutablePath());

  const auto old = std::filesystem::current_path();
  std::filesystem::current_path("/");
  EXPECT_EQ(ExecutableDir(), dir);
  std::filesystem::current_path(old);
}

TEST(AppPaths, ConfigIniBesideTheExecutable) { EXPECT_EQ(ConfigIniPath("/opt/ccu/"), "/opt/ccu/Config.ini"); }

// Where Config.ini goes: beside the executable while the user can write there, else the user's
// folder, which starts from the installed file. Run as the unprivileged user, for whom the
// folder's and the file's modes hold.
enum class Beside { None, Writable, ReadOnly };
struct ChoiceCase {
  const char* name;
  bool folderWritable;
  Beside file;
  bool userFileExists;
  bool expectBeside;
};

class ConfigIniChoiceTest : public FolderTest, public ::testing::WithParamInterface<ChoiceCase> {};

const std::string kInstalled = "[Opt]\r\nCaption=Room 101\r\n";
const std::string kUsers = "[Opt]\r\nCaption=mine\r\n";

TEST_P(ConfigIniChoiceTest, UsesTheFolderTheUserCanWrite) {
  const ChoiceCase& c = GetParam();
  OpenToOthers();
  const std::string exeDir = Path("program/");
  const std::string userDir = Path("home/ccu-config/");
  std::filesystem::create_directories(exeDir);
  std::filesystem::create_directories(Path("home"));
  ASSERT_EQ(chmod(Path("home").c_str(), 0777), 0);
  if (c.file != Beside::None) {
    WriteFileBytes(exeDir + "Config.ini", kInstalled);
    ASSERT_EQ(chmod((exeDir + "Config.ini").c_str(), c.file == Beside::Writable ? 0666 : 0444), 0);
  }
  if (c.userFileExists) {
    std::filesystem::create_directories(userDir);
    WriteFileBytes(userDir + "Config.ini", kUsers);
    ASSERT_EQ(chmod(userDir.c_str(), 0777), 0);
    ASSERT_EQ(chmod((userDir + "Config.ini").c_str(), 0666), 0);
  }
  ASSERT_EQ(chmod(exeDir.c_str(), c.folderWritable ? 0777 : 0555), 0);

  const int status = RunUnprivileged([&] {
    const ConfigIniLocation where = ChooseConfigIni(exeDir, userDir);
    if (where.besideExecutable) return where.path == exeDir + "Config.ini" ? 0 : 10;
    return where.path == userDir + "Config.ini" ? 1 : 11;
  });
  if (status == kCannotSwitchUser) GTEST_SKIP() << "cannot switch to the user nobody";
  ASSERT_EQ(status, c.expectBeside ? 0 : 1);

  // Nothing is left in the program's folder by the question, and its file is as it was.
  EXPECT_EQ(Entries(exeDir), c.file == Beside::None ? std::vector<std::string>{} : std::vector<std::string>{"Config.ini"});
  if (c.file != Beside::None) {
    EXPECT_EQ(ReadFileBytes(exeDir + "Config.ini"), kInstalled);
  }
  if (c.expectBeside) return;
  ASSERT_TRUE(std::filesystem::is_directory(userDir));
  if (c.userFileExists) {
    EXPECT_EQ(ReadFileBytes(userDir + "Config.ini"), kUsers);
  } else if (c.file == Beside::None) {
    EXPECT_FALSE(std::filesystem::exists(userDir + "Config.ini"));
  } else {
    EXPECT_EQ(ReadFileBytes(userDir + "Config.ini"), kInstalled);
    struct stat st {};
    ASSERT_EQ(stat((userDir + "Config.ini").c_str(), &st), 0);
    EXPECT_NE(st.st_mode & S_IWUSR, 0u) << "the copy must be the user's to write";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ConfigIniChoiceTest,
    ::testing::Values(ChoiceCase{"NoFileInAWritableFolder", true, Beside::None, false, true},
                      ChoiceCase{"WritableFileInAWritableFolder", true, Beside::Writable, false, true},
                      // The user's own read-only mark is kept: saves are refused with the error.
                      ChoiceCase{"ReadOnlyFileInAWritableFolder", true, Beside::ReadOnly, false, true},
                      // A shared folder: no new files, but Config.ini is writable.
                      ChoiceCase{"WritableFileInAReadOnlyFolder", false, Beside::Writable, false, true},
                      ChoiceCase{"NoFileInAReadOnlyFolder", false, Beside::None, false, false},
                      ChoiceCase{"ReadOnlyFileInAReadOnlyFolder", false, Beside::ReadOnly, false, false},
                      ChoiceCase{"TheUsersOwnFileIsKept", false, Beside::ReadOnly, true, false}),
    CaseName{});

// An installed program's folder is the installer's even where the user may write there (a per-user
// install, or any folder under Wine): with the installer's file beside the program, Config.ini is the
// user's own, starting from the installed one; without it, the same folder keeps Config.ini beside.
struct InstalledCase {
  const char* name;
  bool installed;
  bool configBeside;
  bool expectBeside;
};

class InstalledProgramTest : public FolderTest, public ::testing::WithParamInterface<InstalledCase> {};

TEST_P(InstalledProgramTest, KeepsConfigIniInTheUsersFolder) {
  const InstalledCase& c = GetParam();
  const std::string exeDir = Path("program/");
  const std::string userDir = Path("home/ccu-config/");
  std::filesystem::create_directories(platform::PathFromUtf8(exeDir));
  if (c.installed) WriteFileBytes(exeDir + kInstalledMark, "installed\r\n");
  if (c.configBeside) WriteFileBytes(exeDir + "Config.ini", kInstalled);
  const std::vector<std::string> before = Entries(exeDir);

  const ConfigIniLocation where = ChooseConfigIni(exeDir, userDir);
  EXPECT_EQ(where.besideExecutable, c.expectBeside);
  EXPECT_EQ(where.path, (c.expectBeside ? exeDir : userDir) + "Config.ini");
  EXPECT_EQ(InstalledByPackage(exeDir), c.installed);
  EXPECT_EQ(Entries(exeDir), before);
  if (c.expectBeside) return;
  if (c.configBeside) {
    EXPECT_EQ(ReadFileBytes(userDir + "Config.ini"), kInstalled);
  } else {
    EXPECT_FALSE(std::filesystem::exists(platform::PathFromUtf8(userDir + "Config.ini")));
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, InstalledProgramTest,
                         ::testing::Values(InstalledCase{"Installed", true, false, false},
                                           InstalledCase{"InstalledWithItsOwnConfigIni", true, true, false},
                                           InstalledCase{"Unpacked", false, false, true},
                                           InstalledCase{"UnpackedWithConfigIni", false, true, true}),
                         CaseName{});

}  // namespace
}  // namespace ccu::test
