// The start-up load through the window: Config.ini beside the executable, the port list, the manifest.
#include <unistd.h>

#include <QComboBox>
#include <QLineEdit>

#include "support/app_support.h"
#include "config/app_paths.h"
#include "config/ini_file.h"

namespace ccu::test {
namespace {

// A snapshot of the texts on display. All members are strings, so the order here must match the
// initializer list in WhatIsShown: a swapped pair would still compile.
struct Shown {
  std::string title, com, baud, parity, open, close, video, rgb;
};

// Set fills Config.ini first and Make then builds the window that loads it. A second Make replaces
// the window, so one test can go through several starts on the same folder.
class StartupTest : public FormTest {
 protected:
  Shown WhatIsShown() const {
    auto text = [this](const char* name) { return Find<QLineEdit>(name)->text().toStdString(); };
    auto box = [this](const char* name) { return Find<QComboBox>(name)->currentText().toStdString(); };
    return {form->windowTitle().toStdString(),
            box("COMlist"),
            box("BuadList"),
            box("ParityCheckList"),
            text("OpenEdit"),
            text("CloseEdit"),
            text("VideoEdit"),
            text("RgbEdit")};
  }
  void Set(const std::string& section, const std::string& key, const std::string& value) {
    IniFile(ConfigFile().string()).WriteString(section, key, value);
  }
};

// Drops line ends and blank lines, so a comparison sees only sections and keys:
// "[Opt]\r\n\r\nA=1\r\n" gives "[Opt]" and "A=1".
std::vector<std::string> NonEmptyLines(const std::string& bytes) {
  std::vector<std::string> lines;
  std::istringstream in(bytes);
  for (std::string line; std::getline(in, line);) {
    // getline removes only the '\n'. The '\r' has to go before the empty check, or a blank CRLF
    // line would count as text.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

TEST_F(StartupTest, FirstStartShowsTheDefaultsAndWritesOnlyTheCaption) {
  ASSERT_FALSE(std::filesystem::exists(ConfigFile()));
  Make();
  const Shown shown = WhatIsShown();
  EXPECT_EQ(shown.title, "中控");
  // Make lists no ports by default, so this name comes from the default setting and not from the
  // list.
  EXPECT_EQ(shown.com, "COM1");
  EXPECT_EQ(shown.baud, "9600");
  EXPECT_EQ(shown.parity, "无校验");
  EXPECT_EQ(shown.open, "0");
  EXPECT_EQ(shown.close, "0");
  EXPECT_EQ(shown.video, "0");
  EXPECT_EQ(shown.rgb, "0");
  // The bytes are 中控 in GBK, the file's encoding, while the window's text is compared as UTF-8.
  // Comparing all the lines also shows that no other default was saved.
  EXPECT_EQ(NonEmptyLines(ConfigBytes()), (std::vector<std::string>{"[Opt]", "Caption=\xD6\xD0\xBF\xD8"}));
}

TEST_F(StartupTest, SavedValuesComeBack) {
  Set("COM", "COM", "COM7");  // a port the machine does not have
  Set("Opt", "Caption", "三楼 302");
  Set("Option", "Open", "A0 01");
  Set("Option", "Close", "A0 02");
  Set("Option", "Video", "A0 03");
  Set("Option", "Rgb", "A0 04");
  Set("Option", "BaudRate", "19200");
  // Taken after the last Set, so that a difference later can only come from the start itself.
  const std::string before = ConfigBytes();
  Make([] { return std::vector<std::string>{"COM1", "COM2"}; });
  const Shown shown = WhatIsShown();
  EXPECT_EQ(shown.title, "三楼 302");
  EXPECT_EQ(shown.com, "COM7");
  EXPECT_EQ(shown.baud, "19200");
  EXPECT_EQ(shown.open, "A0 01");
  EXPECT_EQ(shown.close, "A0 02");
  EXPECT_EQ(shown.video, "A0 03");
  EXPECT_EQ(shown.rgb, "A0 04");
  EXPECT_EQ(ConfigBytes(), before);  // a caption other than "0" is not written back
}

TEST_F(StartupTest, ParityValueThroughTheMapping) {
  // 0, 1 and 2 become captions; other values, such as a caption already stored as text, "3" or
  // nothing, are shown as they stand.
  const std::pair<std::string, std::string> cases[] = {{"0", "无校验"},      {"1", "奇校验"}, {"2", "偶校验"},
                                                       {"奇校验", "奇校验"}, {"3", "3"},      {"", ""}};
  for (const auto& [stored, expected] : cases) {
    SCOPED_TRACE(stored);
    Set("Option", "Parity", stored);
    Make();
    EXPECT_EQ(WhatIsShown().parity, expected);
  }
}

TEST_F(StartupTest, CaptionZeroIsReplacedAndEmptyCaptionStaysEmpty) {
  Set("Opt", "Caption", "0");
  Make();
  EXPECT_EQ(form->windowTitle(), "中控");
  // "?" would come back if the key were missing, so this also shows that the replacement reached
  // the file.
  EXPECT_EQ(IniFile(ConfigFile().string()).ReadString("Opt", "Caption", "?"), "中控");

  Set("Opt", "Caption", "");
  // An empty caption is a value that is present: the default does not step in, and the file keeps
  // its bytes.
  const std::string before = ConfigBytes();
  Make();
  EXPECT_EQ(form->windowTitle(), "");
  EXPECT_EQ(ConfigBytes(), before);
}

TEST_F(StartupTest, BaudRateOfSectionComIsNotTheLinkBaudRate) {
  // The rate that counts is in section Option. 19200 differs from the default 9600, so reading the
  // wrong section would show.
  Set("COM", "BaudRate", "19200");
  Make();
  EXPECT_EQ(WhatIsShown().baud, "9600");
}

TEST_F(StartupTest, ConfigIniIsFoundBesideTheExecutableNotInTheWorkingDirectory) {
  TempDir elsewhere;
  WriteFileBytes(elsewhere.path() / "Config.ini", "[Opt]\r\nCaption=wrong\r\n");
  const auto cwd = std::filesystem::current_path();
  // The working directory belongs to the whole process. It is put back before the checks and
  // before the temporary folder is removed.
  std::filesystem::current_path(elsewhere.path());
  Make();
  std::filesystem::current_path(cwd);
  EXPECT_EQ(form->windowTitle(), "中控");
  EXPECT_TRUE(std::filesystem::exists(ConfigFile()));
  EXPECT_EQ(ReadFileBytes(elsewhere.path() / "Config.ini"), "[Opt]\r\nCaption=wrong\r\n");
}

TEST_F(StartupTest, FailedCaptionWriteEndsTheStart) {
  // This folder is never created, so the default caption cannot be written there and the
  // constructor throws.
  const std::string missing = exe.Dir() + "gone/";
  Session elsewhere(device, ConfigIni::Beside(missing));
  EXPECT_THROW(TForm1(missing, elsewhere), IniWriteError);
}

TEST_F(StartupTest, PortsAreListedSortedAsText) {
  Make([] { return std::vector<std::string>{"COM2", "COM10", "COM1"}; });
  auto* list = Find<QComboBox>("COMlist");
  QStringList items;
  for (int i = 0; i < list->count(); ++i) items << list->itemText(i);
  // Compared character by character, COM10 precedes COM2 because '1' is less than '2'.
  EXPECT_EQ(items, (QStringList{"COM1", "COM10", "COM2"}));
  EXPECT_EQ(list->currentText(), "COM1");
}

TEST(PortNames, SortIgnoresLetterCase) {
  std::vector<std::string> names{"/dev/ttyUSB0", "/dev/ttyS10", "/dev/ttyS2", "/dev/ttyACM0", "/dev/ttys1"};
  SortPortNames(names);
  // By plain byte values ttys1 would come last, since 's' is greater than 'U'. Without case, it is
  // a prefix of ttyS10 and goes before it.
  EXPECT_EQ(names, (std::vector<std::string>{"/dev/ttyACM0", "/dev/ttys1", "/dev/ttyS10", "/dev/ttyS2",
                                             "/dev/ttyUSB0"}));
}

TEST(PortNames, ShownWithoutTheDevFolder) {
  // Only the leading device folder goes, so pts/3 keeps its subfolder. A prefix with nothing after
  // it stays whole, as the name would otherwise be empty.
  const std::pair<std::string, std::string> cases[] = {{"/dev/ttyUSB0", "ttyUSB0"},
                                                       {"/dev/pts/3", "pts/3"},
                                                       {"COM1", "COM1"},
                                                       {"\\\\.\\COM10", "COM10"},
                                                       {"\\\\.\\", "\\\\.\\"},
                                                       {"/dev/", "/dev/"},
                                                       {"/tmp/x", "/tmp/x"}};
  for (const auto& [path, shown] : cases) EXPECT_EQ(PortDisplayName(path), shown) << path;
}

TEST_F(StartupTest, NoPortsLeaveTheSavedName) {
  Set("COM", "COM", "/dev/ttyUSB3");
  Make();
  // With no items, the text can only be the box's own edit text. It keeps the saved path in full,
  // /dev/ included.
  EXPECT_EQ(Find<QComboBox>("COMlist")->count(), 0);
  EXPECT_EQ(WhatIsShown().com, "/dev/ttyUSB3");
}

class ManifestTest : public FormTest {
 protected:
  // Only the file name is taken from the running test program; the folder is the temporary one, so
  // nothing lands in the build folder.
  std::filesystem::path Target() const {
    return exe.path() / (std::filesystem::path(ExecutablePath()).filename().string() + ".manifest");
  }
  std::filesystem::path Source() const { return exe.path() / "Prj232Code" / "Quellaris.exe.manifest"; }
  void PlaceSource() {
    std::filesystem::create_directories(Source().parent_path());
    WriteFileBytes(Source(), "<assembly/>");
  }
};

TEST_F(ManifestTest, CopiedWhenMissingBesideTheExecutable) {
  PlaceSource();
  Make();
  EXPECT_EQ(ReadFileBytes(Target()), "<assembly/>");
}

TEST_F(ManifestTest, ExistingManifestIsLeftAlone) {
  PlaceSource();
  // Contents unlike the source's tell a kept file from an overwritten one.
  WriteFileBytes(Target(), "mine");
  TempDir elsewhere;
  const auto cwd = std::filesystem::current_path();
  std::filesystem::current_path(elsewhere.path());
  Make();
  std::filesystem::current_path(cwd);
  EXPECT_EQ(ReadFileBytes(Target()), "mine");
  // The start ran with this empty folder as working directory, so a path resolved against it would
  // have left a file here.
  EXPECT_TRUE(std::filesystem::is_empty(elsewhere.path()));
}

TEST_F(ManifestTest, NoSourceMeansNoCopyAndNoBox) {
  Make();
  EXPECT_FALSE(std::filesystem::exists(Target()));
  EXPECT_TRUE(boxes.shown.empty());
}

}  // namespace
}  // namespace ccu::test
