// Import and export of code sets through the window, with the file dialogs faked.
#include <QComboBox>
#include <QLineEdit>

#include "support/app_support.h"
#include "config/code_set_file.h"
#include "config/ini_file.h"

namespace ccu::test {
namespace {

// Runs import and export on a real form whose file dialogs answer from files.openAnswer and
// files.saveAnswer; a test that sets neither sees a cancelled dialog. Results are checked both in
// the controls and in the files on disk.
class FilesTest : public FormTest {
 protected:
  void Fill(const CodeSet& codes) {
    Find<QLineEdit>("OpenEdit")->setText(QString::fromStdString(codes.open));
    Find<QLineEdit>("CloseEdit")->setText(QString::fromStdString(codes.close));
    Find<QLineEdit>("VideoEdit")->setText(QString::fromStdString(codes.video));
    Find<QLineEdit>("RgbEdit")->setText(QString::fromStdString(codes.rgb));
    Find<QComboBox>("BuadList")->setEditText(QString::fromStdString(codes.baudRate));
    Find<QComboBox>("ParityCheckList")->setEditText(QString::fromStdString(codes.parity));
  }
  std::string Read(const std::filesystem::path& file, const std::string& section,
                   const std::string& key) const {
    // Opens the file anew on each call, so it sees what was really written. The fallback text
    // tells a missing key from one stored with an empty value.
    return IniFile(file.string()).ReadString(section, key, "<none>");
  }
  // The empty rgb code is deliberate: it must come back as empty and not as the default for a
  // missing key.
  const CodeSet kCodes{"A0 01 FF", "A0 02", "7 8", "", "19200", "偶校验"};
};

TEST_F(FilesTest, ExportThenImportBringsBackAllSixControls) {
  Make();
  Fill(kCodes);
  // Given without an extension, so the export has to add .ini to reach the target below.
  files.saveAnswer = (exe.path() / "codes").string();
  form->Button4Click();
  const auto target = exe.path() / "codes.ini";
  ASSERT_TRUE(std::filesystem::exists(target));
  // The code set file holds parity as a digit, here 2 for 偶校验, while the control shows the name.
  EXPECT_EQ(Read(target, "Option", "Parity"), "2");
  EXPECT_EQ(Read(target, "Option", "Open"), "A0 01 FF");
  EXPECT_EQ(Read(target, "Option", "Rgb"), "");

  // All six controls get different values first; otherwise the comparison after the import would
  // pass even if nothing had been loaded.
  Fill({"1", "2", "3", "4", "4800", "奇校验"});
  files.openAnswer = target.string();
  form->Button1Click();
  EXPECT_EQ(form->CodesFromControls(), kCodes);
  EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(FilesTest, BothDialogsGetTheCodeSetFilterAndTheImportStartsInTheWorkingDirectory) {
  Make();
  TempDir elsewhere;
  const auto cwd = std::filesystem::current_path();
  std::filesystem::current_path(elsewhere.path());
  form->Button1Click();
  // The working directory belongs to the whole process, so it is put back before the temporary
  // directory goes away and before other tests run.
  std::filesystem::current_path(cwd);
  form->Button4Click();
  ASSERT_EQ(files.openDirs.size(), 1u);
  EXPECT_EQ(std::filesystem::path(files.openDirs[0]), elsewhere.path());
  EXPECT_EQ(files.openFilters, std::vector<std::string>{kCodeSetFilter});
  EXPECT_EQ(files.saveFilters, std::vector<std::string>{kCodeSetFilter});
}

TEST_F(FilesTest, ImportWritesSectionComButNotTheCodes) {
  Make();
  const auto file = exe.path() / "in.ini";
  // Only parity and the open code are present, so the baud rate and the close code show what the
  // import puts in for missing keys: 9600 and 0.
  WriteFileBytes(file, "[Option]\r\nParity=1\r\nOpen=55 66\r\n");
  Find<QComboBox>("COMlist")->setEditText("COM3");
  Find<QComboBox>("BuadList")->setEditText("38400");  // the file has none: back to 9600
  files.openAnswer = file.string();
  form->Button1Click();
  EXPECT_EQ(Find<QComboBox>("BuadList")->currentText(), "9600");
  EXPECT_EQ(Find<QComboBox>("ParityCheckList")->currentText(), "奇校验");
  EXPECT_EQ(Find<QLineEdit>("OpenEdit")->text(), "55 66");
  EXPECT_EQ(Find<QLineEdit>("CloseEdit")->text(), "0");
  // The port comes from the control, as the imported file names none. Parity is stored here by
  // name, unlike the digit in a code set file.
  EXPECT_EQ(Read(ConfigFile(), "COM", "COM"), "COM3");
  EXPECT_EQ(Read(ConfigFile(), "COM", "BaudRate"), "9600");
  EXPECT_EQ(Read(ConfigFile(), "COM", "Parity"), "奇校验");
  EXPECT_EQ(Read(ConfigFile(), "COM", "PreFile"), file.string());
  EXPECT_EQ(Read(ConfigFile(), "Option", "Open"), "<none>");

  // After a restart the window shows Config.ini's codes, not the imported ones.
  Make();
  // The import left no Open key in Config.ini, so the new window falls back to 0 instead of 55 66.
  // The port was saved and survives.
  EXPECT_EQ(Find<QLineEdit>("OpenEdit")->text(), "0");
  EXPECT_EQ(Find<QComboBox>("COMlist")->currentText(), "COM3");
}

TEST_F(FilesTest, CancelChangesNothing) {
  Make();
  Fill(kCodes);
  // Taken after the controls are filled, so any write caused by the two cancelled dialogs would
  // show as a difference.
  const std::string before = ConfigBytes();
  form->Button1Click();
  form->Button4Click();
  EXPECT_EQ(form->CodesFromControls(), kCodes);
  EXPECT_EQ(ConfigBytes(), before);
  // Config.ini and the lock file of its saves only.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(exe.path()), {}), 2);
  EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(FilesTest, ExportNameRule) {
  Make();
  Fill(kCodes);
  // The existing content shows that an export updates the file rather than replacing it: the
  // foreign section must survive, and so must the old Parity when no new one is written.
  WriteFileBytes(exe.path() / "codes.ini", "[Other]\r\nKeep=1\r\n[Option]\r\nParity=1\r\n");
  // A name picked in the dialog that ends in .ini is the file written; others get .ini added.
  files.saveAnswer = (exe.path() / "codes.ini").string();
  Find<QComboBox>("ParityCheckList")->setEditText("mark");  // none of the three names: no Parity written
  form->Button4Click();
  EXPECT_FALSE(std::filesystem::exists(exe.path() / "codes.ini.ini"));
  EXPECT_EQ(Read(exe.path() / "codes.ini", "Option", "Open"), "A0 01 FF");
  EXPECT_EQ(Read(exe.path() / "codes.ini", "Option", "Parity"), "1");
  EXPECT_EQ(Read(exe.path() / "codes.ini", "Other", "Keep"), "1");
}

TEST_F(FilesTest, FailedConfigWriteIsShownAndTheProgramGoesOn) {
  Make();
  const auto file = exe.path() / "in.ini";
  WriteFileBytes(file, "[Option]\r\nOpen=11\r\n");
  std::filesystem::remove(ConfigFile());
  // The file has to be removed first, since a directory cannot be created under a name that a file
  // still holds.
  std::filesystem::create_directory(ConfigFile());  // no file can be written there
  files.openAnswer = file.string();
  form->Button1Click();
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0], (Notice{"Unable to write to " + ConfigFile().string(), kErrorBoxTitle, true}));
  EXPECT_EQ(Find<QLineEdit>("OpenEdit")->text(), "11");  // the controls hold the import by then

  // The window still works.
  files.saveAnswer = (exe.path() / "out").string();
  // Exports to a different path, which the blocked Config.ini does not affect.
  form->Button4Click();
  EXPECT_TRUE(std::filesystem::exists(exe.path() / "out.ini"));
}

TEST_F(FilesTest, PresetGoesIntoTheControls) {
  Make();
  Fill(kCodes);
  // Without a second argument the parity control keeps its value: 偶校验 from Fill() stays although
  // the preset's own label says Odd. The next call passes a name, and that name is what the
  // control shows.
  form->ApplyPreset({"115200", "Odd(奇)", "1", "2", "3", "4"}, std::nullopt);
  EXPECT_EQ(form->CodesFromControls(), (CodeSet{"1", "2", "3", "4", "115200", "偶校验"}));
  form->ApplyPreset({"4800", "None(无)", "5", "6", "7", "8"}, std::string("无校验"));
  EXPECT_EQ(form->CodesFromControls(), (CodeSet{"5", "6", "7", "8", "4800", "无校验"}));
}

TEST(QtFileFilter, BarPairsBecomeQtFilters) {
  EXPECT_EQ(QtFileFilter(kCodeSetFilter), "Text files (*.ini);;All files (*)");
  // Semicolons between patterns become spaces within one Qt filter, while the double semicolon in
  // the case above separates whole filters.
  EXPECT_EQ(QtFileFilter("Codes|*.ini;*.txt"), "Codes (*.ini *.txt)");
}

}  // namespace
}  // namespace ccu::test
