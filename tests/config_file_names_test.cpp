// Windows' rules for file names, and paths as boxes show them.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "config/backup_store.h"
#include "config/file_names.h"
#include "config/ini_file.h"
#ifdef _WIN32
#include "config/platform/utf8_path.h"
#include "config/platform/wide_text_windows.h"
#endif
#include "support/config_support.h"

namespace ccu::test {
namespace {

struct NameCase {
  const char* name;
  std::string path;
  std::optional<FileFailureKind> kind;  // nothing: a name Windows takes
};

class WindowsName : public ::testing::TestWithParam<NameCase> {};

TEST_P(WindowsName, IsRefusedSayingWhy) {
  const NameCase& c = GetParam();
  const auto failure = FileNameFailureOn(c.path, FileAccess::Write, true);
  ASSERT_EQ(failure.has_value(), c.kind.has_value()) << c.path;
  if (!failure) return;
  EXPECT_EQ(failure->kind, *c.kind);
  EXPECT_EQ(failure->access, FileAccess::Write);
  EXPECT_EQ(failure->path, c.path);
  // Read on Windows as well: COM5.ini would open the port.
  const auto read = FileNameFailureOn(c.path, FileAccess::Read, true);
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->kind, *c.kind);
  EXPECT_EQ(read->access, FileAccess::Read);
}

constexpr auto kReserved = FileFailureKind::ReservedName;
constexpr auto kBad = FileFailureKind::BadName;

INSTANTIATE_TEST_SUITE_P(
    Cases, WindowsName,
    ::testing::Values(
        NameCase{"PortWithExtension", "COM5.ini", kReserved}, NameCase{"LowerCase", "c:\\backups\\com9.INI", kReserved},
        NameCase{"Nul", "nul", kReserved}, NameCase{"TwoExtensions", "Nul.tar.gz", kReserved},
        NameCase{"Con", "D:/data/CON.ini", kReserved}, NameCase{"PrnAux", "aux.txt", kReserved},
        NameCase{"Printer", "LPT1.ini", kReserved}, NameCase{"SpaceBeforeDot", "con .ini", kReserved},
        NameCase{"Superscript", "COM\u00B9.ini", kReserved}, NameCase{"ConsoleInput", "CONIN$.ini", kReserved},
        NameCase{"DriveRelative", "C:com3.ini", kReserved},
        NameCase{"Com10IsAName", "COM10.ini", std::nullopt}, NameCase{"Com0IsAName", "COM0.ini", std::nullopt},
        NameCase{"ReservedInsideAName", "console.ini", std::nullopt},
        NameCase{"ReservedAfterTheDot", "backup.con", std::nullopt},
        NameCase{"ReservedFolderIsNotTheFile", "C:\\nul\\x.ini", std::nullopt},
        NameCase{"Chinese", "D:\\镜像\\教室 101.ini", std::nullopt},
        NameCase{"Colon", "room 1:2.ini", kBad}, NameCase{"Question", "what?.ini", kBad},
        NameCase{"Star", "*.ini", kBad}, NameCase{"Quote", "\"x\".ini", kBad}, NameCase{"Pipe", "a|b.ini", kBad},
        NameCase{"Angle", "<x>.ini", kBad}, NameCase{"Tab", "a\tb.ini", kBad},
        NameCase{"TrailingDot", "codes.", kBad}, NameCase{"TrailingSpace", "codes.ini ", kBad},
        NameCase{"NoName", "C:\\backups\\", kBad}, NameCase{"DotDot", "..", kBad}),
    CaseName());

// Elsewhere a file is made only under a name a Windows PC could take too, but an existing file of
// any name is read.
TEST(OtherSystemName, WritesAreCheckedReadsAreNot) {
  EXPECT_EQ(FileNameFailureOn("/home/a/COM5.ini", FileAccess::Write, false)->kind, FileFailureKind::ReservedName);
  EXPECT_EQ(FileNameFailureOn("/home/a/a:b.ini", FileAccess::Write, false)->kind, FileFailureKind::BadName);
  EXPECT_EQ(FileNameFailureOn("/home/a/COM5.ini", FileAccess::Read, false), std::nullopt);
  // A backslash is a character of the name here, and Windows refuses it.
  EXPECT_EQ(FileNameFailureOn("/home/a\\b.ini", FileAccess::Write, false)->kind, FileFailureKind::BadName);
  EXPECT_EQ(FileNameFailureOn("/home/镜像/教室.ini", FileAccess::Write, false), std::nullopt);
}

class NameRefused : public FolderTest {};

// The writers refuse such a name before they look at the file, saying why; nothing is made.
TEST_F(NameRefused, ByTheSettingsWriterAndTheImageExport) {
  for (const std::string name : {"COM5.ini", "aux.txt", "a|b.ini"}) {
    SCOPED_TRACE(name);
    const std::string path = Path(name);
    const std::string why = name == "a|b.ini" ? "a character or ending Windows refuses in a file name"
                                              : "a name Windows keeps for a device (CON, NUL, COM1 ...)";
    try {
      IniFile(path).WriteString("A", "k", "1");
      ADD_FAILURE() << "no error";
    } catch (const IniWriteError& e) {
      EXPECT_EQ(std::string(e.what()).rfind("Unable to write to " + path + ": " + why, 0), 0u) << e.what();
    }
    const auto failed = SaveImageFile(path, std::vector<std::string>(64, std::string(256, '0')));
    ASSERT_TRUE(failed.has_value());
    EXPECT_EQ(failed->kind, name == "a|b.ini" ? FileFailureKind::BadName : FileFailureKind::ReservedName);
    EXPECT_EQ(failed->path, path);
    EXPECT_EQ(NameRefusedText(*failed).rfind("Unable to write to " + path + ": " + why, 0), 0u)
        << NameRefusedText(*failed);
  }
  EXPECT_EQ(Entries(Dir()), std::vector<std::string>{});
}

struct ShownCase {
  const char* name;
  std::string path, onWindows;
};

class Shown : public ::testing::TestWithParam<ShownCase> {};

TEST_P(Shown, WindowsPathsHaveBackslashes) {
  const ShownCase& c = GetParam();
  EXPECT_EQ(ShownPathOn(c.path, true), c.onWindows);
  EXPECT_EQ(ShownPathOn(c.path, false), c.path);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Shown,
    ::testing::Values(ShownCase{"Forward", "C:/ccu/Config.ini", "C:\\ccu\\Config.ini"},
                      ShownCase{"Mixed", "C:\\ccu/backups/教室.ini", "C:\\ccu\\backups\\教室.ini"},
                      ShownCase{"LongPrefix", "\\\\?\\C:\\deep\\x.ini", "C:\\deep\\x.ini"},
                      ShownCase{"LongShare", "\\\\?\\UNC\\srv\\share\\x.ini", "\\\\srv\\share\\x.ini"},
                      ShownCase{"Share", "//srv/share/x.ini", "\\\\srv\\share\\x.ini"},
                      ShownCase{"Relative", "backups/x.ini", "backups\\x.ini"}),
    CaseName());

#ifdef _WIN32
// The one conversion for the W functions: backslashes always, and a path past the classic limit
// made absolute behind \\?\, so that CreateFileW takes it without the system's long-path setting.
TEST(WidePath, LongPathsGetThePrefix) {
  EXPECT_EQ(platform::WidePath("C:/ccu/镜像.ini"), L"C:\\ccu\\镜像.ini");
  std::string deep = "C:/ccu";
  while (deep.size() < 700) deep += "/很长的文件夹 folder";  // 300 UTF-16 units and more
  const std::wstring wide = platform::WidePath(deep + "/../x.ini");
  EXPECT_EQ(wide.rfind(L"\\\\?\\C:\\ccu\\", 0), 0u);
  EXPECT_EQ(wide.find(L".."), std::wstring::npos);
  EXPECT_EQ(wide.find(L'/'), std::wstring::npos);
  EXPECT_EQ(platform::WidePath("//srv/share/" + std::string(300, 'a')).rfind(L"\\\\?\\UNC\\srv\\share\\", 0), 0u);
  const std::wstring already = L"\\\\?\\C:\\" + std::wstring(300, L'b');
  EXPECT_EQ(platform::WidePath(platform::Narrow(already)), already);
}

// A file deep enough to need the prefix is written, replaced and read back by the INI writer.
TEST_F(NameRefused, ADeepFileIsWrittenAndReadBack) {
  std::string dir = Dir();
  while (dir.size() < 700) dir += "很长的文件夹 folder/";
  std::filesystem::create_directories(platform::PathFromUtf8(dir));
  const std::string path = dir + "配置.ini";
  IniFile(path).WriteString("A", "k", "1");
  IniFile(path).WriteString("A", "k", "2");
  EXPECT_EQ(IniFile(path).ReadString("A", "k", "-"), "2");
}
#endif

}  // namespace
}  // namespace ccu::test
