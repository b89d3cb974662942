// The program itself: ccu-config --screenshot FILE starts up, saves the main window and exits 0; a
// start that cannot write Config.ini ends with the error and without the window; the options for
// scripted runs open a port and end the program.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QImage>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "app/start_options.h"
#include "support/program_run.h"
#include "support/pty_pair.h"
#include "support/temp_dir.h"

namespace {

std::filesystem::path Program() {
  const char* buildDir = std::getenv("CCU_BUILD_DIR");
  return buildDir ? std::filesystem::path(buildDir) / "ccu-config" : std::filesystem::path();
}

// A copy of the program in a folder of its own: its Config.ini lands there, not in the build folder.
class CopiedProgram {
 public:
  CopiedProgram() {
    if (std::filesystem::exists(Program())) std::filesystem::copy_file(Program(), dir() / "ccu-config");
  }
  bool ok() const { return std::filesystem::exists(path()); }
  std::filesystem::path path() const { return dir() / "ccu-config"; }
  const std::filesystem::path& dir() const { return folder_.path(); }

 private:
  ccu::test::TempDir folder_{"ccu-shot"};
};

// Exit status of program --screenshot png, stderr into errFile.
int RunScreenshot(const std::filesystem::path& program, const std::filesystem::path& png,
                  const std::filesystem::path& errFile) {
  const std::string command = "QT_QPA_PLATFORM=offscreen '" + program.string() + "' --screenshot '" +
                              png.string() + "' 2>'" + errFile.string() + "'";
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(Screenshot, SavesAPngOfTheMainWindow) {
  const CopiedProgram program;
  ASSERT_TRUE(program.ok()) << "CCU_BUILD_DIR";
  const std::filesystem::path png = program.dir() / "main.png";

  EXPECT_EQ(RunScreenshot(program.path(), png, program.dir() / "stderr"), 0);

  QImage image;
  ASSERT_TRUE(image.load(QString::fromStdString(png.string()), "PNG"));
  // The client area under the menu bar.
  // 600 wide as laid out; longer texts of the system's language widen it.
  EXPECT_GE(image.width(), 600);
  EXPECT_LE(image.width(), 808);
  const int bar = image.height() - 340;
  EXPECT_GT(bar, 10);
  EXPECT_LT(bar, 40);
  // The gradient starts blue at the top left.
  const QColor corner = image.pixelColor(4, bar + 4);
  EXPECT_LT(corner.red(), 40);
  EXPECT_GT(corner.blue(), 220);
}

// --window memory: the memory window instead, after a compare against the unit inside the tool has
// coloured the chunk that differs from the backup.
TEST(Screenshot, SavesAPngOfTheMemoryWindowAfterACompare) {
  const CopiedProgram program;
  ASSERT_TRUE(program.ok()) << "CCU_BUILD_DIR";
  std::filesystem::create_directory(program.dir() / "backups");
  {
    // The simulated unit starts erased; the backup differs from it in chunk 9 only.
    std::ofstream backup(program.dir() / "backups" / "2026-12-24_08-00-00_room.ini", std::ios::binary);
    backup << "[McuData]\r\n";
    for (int i = 0; i < 64; ++i) backup << i << "=" << std::string(256, i == 9 ? '0' : 'F') << "\r\n";
  }
  const std::filesystem::path png = program.dir() / "memory.png";
  const std::string command = "QT_QPA_PLATFORM=offscreen timeout 30 '" + program.path().string() +
                              "' --sim --click Button2 --click CompareButton --window memory "
                              "--screenshot-after-ms 4000 --screenshot '" + png.string() + "' 2>/dev/null";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);

  QImage image;
  ASSERT_TRUE(image.load(QString::fromStdString(png.string()), "PNG"));
  EXPECT_GT(image.width(), 600);
  // Pixels of the "differs" colour (red) and of the "read" one (blue) in the left half, the map's.
  int red = 0, blue = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width() / 2; ++x) {
      const QColor c = image.pixelColor(x, y);
      if (c == QColor(230, 70, 60)) ++red;
      if (c == QColor(140, 190, 240)) ++blue;
    }
  }
  // One cell differs (and the legend has a swatch of each); 63 are read.
  EXPECT_GT(blue, 30 * red) << red << " red, " << blue << " blue";
  EXPECT_LT(blue, 90 * red) << red << " red, " << blue << " blue";
}

TEST(Screenshot, FailedCaptionWriteEndsTheStartWithoutTheWindow) {
  const auto program = Program();
  ASSERT_TRUE(std::filesystem::exists(program)) << "CCU_BUILD_DIR";
  const ccu::test::TempDir folder("ccu-shot");
  const std::filesystem::path& dir = folder.path();
  // A copy of the program whose Config.ini cannot be written: a folder stands in its place.
  std::filesystem::copy_file(program, dir / "ccu-config");
  std::filesystem::create_directory(dir / "Config.ini");
  const auto png = dir / "main.png";

  EXPECT_EQ(RunScreenshot(dir / "ccu-config", png, dir / "stderr"), 1);
  EXPECT_FALSE(std::filesystem::exists(png));
  std::ifstream err(dir / "stderr");
  const std::string text((std::istreambuf_iterator<char>(err)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("Unable to write to " + (dir / "Config.ini").string()), std::string::npos) << text;
  std::filesystem::remove_all(dir);
}

// Exit status of the copied program with arguments; 124 when it had to be stopped after 30 s.
int RunTool(const CopiedProgram& program, const std::string& arguments) {
  const std::string command = "QT_QPA_PLATFORM=offscreen timeout 30 '" + program.path().string() + "' " +
                              arguments + " 2>/dev/null";
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(ScriptedRun, OpensTheGivenPortWithTheButtonAndEnds) {
  const CopiedProgram copy;
  ASSERT_TRUE(copy.ok()) << "CCU_BUILD_DIR";
  ccu::test::PtyPair pty;  // starts at 9600 baud; the tool's open sets 38400, its close restores 9600
  ASSERT_TRUE(pty.ok());
  const std::string program = copy.path().string();
  const std::string port = pty.SlaveName();
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    execl(program.c_str(), program.c_str(), "--port", port.c_str(), "--click", "Button2", "--exit-after-ms",
          "3000", static_cast<char*>(nullptr));
    _exit(127);
  }
  // Watches the line settings while the tool runs; it ends on its own.
  bool sawOpen = false;
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    const termios settings = pty.SlaveSettings();
    if (cfgetospeed(&settings) == B38400) sawOpen = true;
    usleep(1000);  // polling the pty, not timing the tool
  }
  EXPECT_TRUE(sawOpen);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(ScriptedRun, UnknownButtonIsRefused) {
  const CopiedProgram program;
  ASSERT_TRUE(program.ok()) << "CCU_BUILD_DIR";
  EXPECT_EQ(RunTool(program, "--click Button99 --exit-after-ms 0"), 2);
}

// Nobody is there to close the error box of a scripted run: the start-up error ends it at once.
TEST(ScriptedRun, StartUpErrorEndsTheRunWithoutWaitingForABox) {
  const CopiedProgram program;
  ASSERT_TRUE(program.ok()) << "CCU_BUILD_DIR";
  std::filesystem::create_directory(program.dir() / "Config.ini");
  EXPECT_EQ(RunTool(program, "--exit-after-ms 0"), 1);
  EXPECT_EQ(RunTool(program, "--port pts/0 --click Button2"), 1);
}

// The language from --lang, else Config.ini's [Opt] Language, else the system's: seen in the width of
// the options dialog, which only the English captions widen.
TEST(Language, TheProgramPicksItsLanguageFromLangThenConfigIniThenTheSystem) {
  const CopiedProgram program;
  ASSERT_TRUE(program.ok()) << "CCU_BUILD_DIR";
  const std::filesystem::path png = program.dir() / "options.png";
  auto optionsWidth = [&](const std::string& locale, const std::string& arguments) {
    std::filesystem::remove(png);
    const std::string command = "env -u LC_ALL -u LC_MESSAGES -u LANGUAGE LANG=" + locale +
                                " QT_QPA_PLATFORM=offscreen timeout 30 '" + program.path().string() + "' " + arguments +
                                " --window options --screenshot '" + png.string() + "' 2>/dev/null";
    const int status = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
    QImage image;
    return image.load(QString::fromStdString(png.string()), "PNG") ? image.width() : -1;
  };
  constexpr int kChinese = 369;
  EXPECT_EQ(optionsWidth("zh_CN.UTF-8", ""), kChinese);
  EXPECT_EQ(optionsWidth("zh_TW.UTF-8", ""), kChinese);
  const int english = optionsWidth("en_US.UTF-8", "");
  EXPECT_GT(english, kChinese);
  EXPECT_EQ(optionsWidth("de_DE.UTF-8", ""), english);
  EXPECT_EQ(optionsWidth("en_US.UTF-8", "--lang zh"), kChinese);
  EXPECT_EQ(optionsWidth("zh_CN.UTF-8", "--lang en"), english);
  {
    std::ofstream config(program.dir() / "Config.ini", std::ios::binary);
    config << "[Opt]\r\nCaption=Test\r\nLanguage=zh\r\n";
  }
  EXPECT_EQ(optionsWidth("en_US.UTF-8", ""), kChinese);
  EXPECT_EQ(optionsWidth("zh_CN.UTF-8", "--lang en"), english);
}

TEST(Language, AnUnknownLangIsRefused) {
  const CopiedProgram program;
  ASSERT_TRUE(program.ok()) << "CCU_BUILD_DIR";
  EXPECT_EQ(RunTool(program, "--lang fr --exit-after-ms 0"), 2);
}

// A wrong command line is told, exit 2, also where there is no display for Qt to open: over ssh,
// in a script. The window system's own options (one dash or two) are no mistake of the line.
TEST(CommandLine, AWrongLineIsToldWithoutADisplay) {
  const CopiedProgram program;
  ASSERT_TRUE(program.ok()) << "CCU_BUILD_DIR";
  struct Case {
    const char* locale;
    std::vector<std::string> args;
    std::string told;
  };
  // Told in the language --help would speak: --lang's, else the system's.
  const std::vector<Case> cases = {
      {"en_US.UTF-8", {"--bogus"}, "bogus"},
      {"en_US.UTF-8", {"--lang", "xx"}, "--lang takes zh or en, not xx"},
      {"zh_CN.UTF-8", {"--lang", "xx"}, "--lang 只取 zh 或 en，不取 xx"},
      {"en_US.UTF-8", {"extra"}, "unexpected argument extra"},
      {"en_US.UTF-8", {"--lang", "zh", "extra"}, "多余的参数 extra"},
      {"zh_CN.UTF-8", {"--lang", "en", "extra"}, "unexpected argument extra"},
      {"en_US.UTF-8", {"-style", "fusion", "--exit-after-ms", "soon"}, "--exit-after-ms takes a number"},
      {"en_US.UTF-8", {"--platform", "offscreen", "-reverse", "--bogus"}, "bogus"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> argv{"/usr/bin/env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "-u", "QT_QPA_PLATFORM",
                                  "-u", "LC_ALL", "-u", "LC_MESSAGES", "-u", "LANGUAGE", std::string("LANG=") + c.locale,
                                  program.path().string()};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const ccu::test::ProgramResult run = ccu::test::RunProgram(argv);
    EXPECT_EQ(run.status, 2) << c.locale << " " << c.args.back() << "\n" << run.err;
    EXPECT_EQ(run.err.rfind("ccu-config: ", 0), 0u) << run.err;
    EXPECT_NE(run.err.find(c.told), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("platform plugin"), std::string::npos) << run.err;
  }
  EXPECT_FALSE(std::filesystem::exists(program.dir() / "Config.ini"));
  // The window system's options on a right line reach Qt, which takes them.
  const std::filesystem::path png = program.dir() / "main.png";
  const ccu::test::ProgramResult shot = ccu::test::RunProgram(
      {"/usr/bin/env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "-u", "QT_QPA_PLATFORM", program.path().string(),
       "-platform", "offscreen", "-style=fusion", "--screenshot", png.string()});
  EXPECT_EQ(shot.status, 0) << shot.err;
  EXPECT_TRUE(std::filesystem::exists(png));
}

TEST(CommandLine, TheWindowSystemsOptionsAreLeftToIt) {
  struct Case {
    QStringList in;
    QStringList kept;
  };
  const std::vector<Case> cases = {
      {{"ccu-config", "-platform", "offscreen", "--sim"}, {"ccu-config", "--sim"}},
      {{"ccu-config", "--style", "fusion", "-reverse", "--lang", "zh"}, {"ccu-config", "--lang", "zh"}},
      {{"ccu-config", "-qmljsdebugger=port:1234", "-style=fusion", "--bogus"}, {"ccu-config", "--bogus"}},
      // The program's own options and their values stay, whatever the values say.
      {{"ccu-config", "--port", "COM3", "--window", "memory", "--menu", "MenuFile"},
       {"ccu-config", "--port", "COM3", "--window", "memory", "--menu", "MenuFile"}},
      {{"ccu-config", "--platforms", "-stylish"}, {"ccu-config", "--platforms", "-stylish"}},
      {{"-platform"}, {"-platform"}},  // the program's own name
  };
  for (const Case& c : cases) EXPECT_EQ(WithoutWindowSystemOptions(c.in), c.kept) << c.in.join(' ').toStdString();
}

}  // namespace
