// The preset dialog on a real library folder tree and a real Config.ini in a temporary folder.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QComboBox>
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QtTest/QTest>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "config/ini_file.h"
#include "config/preset_library.h"
#include "app/projecter_set.h"
#include "app/translation.h"
#include "support/dialogs_qt_app.h"
#include "support/fake_confirmer.h"
#include "support/file_bytes.h"
#include "support/recording_notice_sink.h"
#include "support/temp_dir.h"

namespace ccu::test {
namespace {

namespace fs = std::filesystem;

// Plays the main window's part for the dialog. A chosen preset leaves one entry in `applied`, so
// an empty list shows that the choice was refused, and `CurrentCodes` gives the codes that saving
// as a preset takes.
struct RecordingTarget : PresetTarget {
  std::vector<std::pair<PresetFields, std::optional<std::string>>> applied;
  void ApplyPreset(const PresetFields& fields, const std::optional<std::string>& mainParity) override {
    // Keeps both arguments, because the parity travels twice: inside the fields as the dialog's
    // item text, and apart from them as the main window's own word, or nullopt when the model
    // gives none.
    applied.emplace_back(fields, mainParity);
  }
  // The order here is open, close, video, rgb, baud, parity, while `PresetFields` starts with baud
  // and parity. The same values come back from a saved model file as {"19200", "Even(偶)", "01 02",
  // "03", "", "0A 0B"}.
  CodeSet current{"01 02", "03", "", "0A 0B", "19200", "偶校验"};
  CodeSet CurrentCodes() const override { return current; }
};

// Answers "存为预设值"'s question for a name from a list, then cancels.
struct ScriptedNames : PresetNamePrompt {
  // Used up from the front, one answer for each question.
  std::vector<Name> answers;
  std::vector<std::pair<QString, QString>> asked;  // maker and model offered
  // Overwritten at each question, so it holds the makers of the last one.
  QStringList makersOffered;
  std::optional<Name> Ask(const QStringList& makers, const QString& maker, const QString& model) override {
    asked.emplace_back(maker, model);
    makersOffered = makers;
    // Running out of answers counts as cancelling. That ends the dialog's asking again after a
    // refused name, so a test gives the answers it wants and the next question stops the loop.
    if (answers.empty()) return std::nullopt;
    Name next = answers.front();
    answers.erase(answers.begin());
    return next;
  }
};

// Must equal the number of entries in `kParityByModel`, which `SetUp` indexes up to this bound.
// Tests also build on it: rows run from 0 to 6, so a stored Model=7 is the first one past the
// list.
constexpr int kModelsPerSeries = 7;
// Four series, so rows 0 to 3 exist and a stored Series=4 is just past the end. The last one has a
// name outside ASCII, to take UTF-8 folder names through listing, clicking and reading.
const char* const kSeries[] = {"Epson", "Hitachi", "NEC", "明基"};
// Model Mk.ini of every series: parity by k, distinct codes.
const char* const kParityByModel[] = {"1", "3", "0", "2", "1", "2", "0"};

// What the dialog and the main window make of a model file's Parity.
std::string ShownParity(const std::string& digit) {
  // Digits 0 to 2 become items of the parity box. Everything else, a missing line included,
  // becomes the bare "None", which is a different text from the item "None(无)" and means that no
  // parity was given.
  return digit == "0" ? "None(无)" : digit == "1" ? "Odd(奇)" : digit == "2" ? "Even(偶)" : "None";
}
// Takes the same digit as `ShownParity` but gives the main window's wording. An unknown digit
// gives nullopt, which tells the main window to keep the parity it has.
std::optional<std::string> MainParity(const std::string& digit) {
  if (digit == "0") return "无校验";
  if (digit == "1") return "奇校验";
  if (digit == "2") return "偶校验";
  return std::nullopt;
}

// Config.ini is GBK on disk.
constexpr const char* kOddGbk = "Odd(\xC6\xE6)";
// Spelled as bytes because a plain literal in this source would be UTF-8. Read through the dialog,
// the two values are expected back as the UTF-8 items "Odd(奇)" and "Even(偶)".
constexpr const char* kEvenGbk = "Even(\xC5\xBC)";

// Builds a marker such as "OP NEC 3". It is no hex code, but it differs by field, series and
// model, so a value from the wrong file or in the wrong box fails the comparison. Loading and
// choosing pass the text on as it is.
std::string Code(const std::string& what, const std::string& series, int model) {
  return what + " " + series + " " + std::to_string(model);
}


// Gives each test its own folder that serves as the program's directory, with a generated library
// of four series and seven models each. Config.ini is not created, so a test that wants stored
// values writes it before calling `Open`, which builds the dialog from what is on disk at that
// moment.
class ProjecterSetTest : public ::testing::Test {
 protected:
  // Declared first because `dir` and `exeDir` are initialised from it, and members are initialised
  // in the order of declaration.
  TempDir folder{"ccu-dialogs"};
  fs::path dir{folder.path()};
  std::string exeDir{folder.Dir()};
  fs::path library;
  // Just the path. The tests use the file's absence as the sign that nothing was saved.
  fs::path config;
  RecordingTarget target;
  RecordingNoticeSink errors;
  // Null until `Open` runs, so the helpers that look up controls need an open dialog.
  std::unique_ptr<TProjecterSet> dialog;

  // Model m of a series gets the parity at index m and 57600 baud, except model 0 with 19200.
  // NEC's M2.ini, for example, holds Parity=0, BaudRate=57600 and Open=OP NEC 2. `ModelFields`
  // repeats these rules and must change with them.
  void SetUp() override {
    library = dir / "Prj232Code";
    config = dir / "Config.ini";
    for (const char* series : kSeries) {
      // The names are UTF-8 literals, and `u8path` says so whatever the locale is.
      fs::create_directories(library / fs::u8path(series));
      for (int m = 0; m < kModelsPerSeries; ++m) {
        WriteModel(series, "M" + std::to_string(m) + ".ini",
                   "[Option]\r\nParity=" + std::string(kParityByModel[m]) + "\r\nBaudRate=" + (m == 0 ? "19200" : "57600") +
                       "\r\nOpen=" + Code("OP", series, m) + "\r\nClose=" + Code("CL", series, m) + "\r\nVideo=" +
                       Code("VI", series, m) + "\r\nRgb=" + Code("RG", series, m) + "\r\n");
      }
    }
  }
  // Destroys the dialog while everything it refers to still exists. Member order alone would not
  // do: members of a derived fixture are destroyed before those of this class, and
  // `SaveAsPresetTest` gives the dialog the addresses of its own `names` and `confirmer`.
  void TearDown() override { dialog.reset(); }

  // Creates the series folder when it is missing, so a test can add a new series as well as a new
  // model. Some tests write the same name again with other text.
  void WriteModel(const std::string& series, const std::string& model, const std::string& text) {
    fs::create_directories(library / fs::u8path(series));
    WriteFileBytes(library / fs::u8path(series) / fs::u8path(model), text);
  }

  // Stands for a new start of the program: a second call builds a new dialog that reads Config.ini
  // and the library again. The earlier dialog is destroyed by the assignment, so pointers to its
  // controls must be fetched anew afterwards.
  TProjecterSet& Open() {
    dialog = std::make_unique<TProjecterSet>(exeDir, target, errors);
    dialog->show();
    return *dialog;
  }

  // Finds a control by its object name at any depth. A wrong name is recorded as a failure but
  // still returns null, so a caller that goes on to use the pointer would crash.
  template <class W>
  W* Child(const char* name) {
    auto* w = dialog->findChild<W*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
  }
  QListWidget* SeriesList() { return Child<QListWidget>("ListBoxPrjSeries"); }
  QListWidget* ModelList() { return Child<QListWidget>("ListBoxPrjModel"); }

  // Asks for the selection and not for `currentRow`, because a list that merely has the focus can
  // have a current row with nothing selected. Gives -1 when nothing is selected.
  static int Selected(QListWidget* list) {
    const auto items = list->selectedItems();
    return items.isEmpty() ? -1 : list->row(items.first());
  }
  // Takes hidden rows too. For what a search leaves visible there is `Shown` in
  // `PresetSearchTest`.
  static QStringList Entries(QListWidget* list) {
    QStringList names;
    for (int i = 0; i < list->count(); ++i) names << list->item(i)->text();
    return names;
  }
  static QStringList Q(const std::vector<std::string>& names) {
    QStringList out;
    for (const auto& n : names) out << QString::fromStdString(n);
    return out;
  }
  // Row of the first entry whose whole text matches, or -1, which `ClickRow` then reports as a
  // failure.
  static int RowOf(QListWidget* list, const std::string& text) {
    const auto found = list->findItems(QString::fromStdString(text), Qt::MatchExactly);
    return found.isEmpty() ? -1 : list->row(found.first());
  }
  // By mouse, as the user picks an entry.
  static void ClickRow(QListWidget* list, int row) {
    // These checks keep `item(row)` from being null below. A failing ASSERT leaves this helper but
    // not the test that called it, which runs on.
    ASSERT_GE(row, 0);
    ASSERT_LT(row, list->count());
    // The click goes to the viewport because `visualItemRect` is given in viewport coordinates,
    // not in those of the list widget with its frame.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
  }
  void ClickSeries(const std::string& name) { ClickRow(SeriesList(), RowOf(SeriesList(), name)); }
  void ClickModel(const std::string& name) { ClickRow(ModelList(), RowOf(ModelList(), name)); }
  // Button4 is the one captioned "选择". Nothing is asserted here, so the same click serves for
  // choices that must succeed and for those that must do nothing.
  void Choose() { QTest::mouseClick(Child<QPushButton>("Button4"), Qt::LeftButton); }

  // Opens the file anew at each call, so it sees what was really written. The "<absent>" default
  // keeps a missing key apart from one that is there but empty.
  std::string Stored(const char* section, const char* key) {
    return IniFile(config.string()).ReadString(section, key, "<absent>");
  }
  // Gathers the stored section in the member order of `PresetFields`, so it can be compared with
  // `Fields()` in one step.
  PresetFields StoredSendToPrj() {
    return {Stored("SendToPrj", "BaudRate"), Stored("SendToPrj", "Parity"), Stored("SendToPrj", "Open"),
            Stored("SendToPrj", "Close"),    Stored("SendToPrj", "Video"),  Stored("SendToPrj", "Rgb")};
  }
  // What the dialog must show for a generated model. The parity is passed in because the file
  // holds a digit while the dialog shows an item text.
  PresetFields ModelFields(const std::string& series, int m, const std::string& parityShown) {
    return {m == 0 ? "19200" : "57600", parityShown,         Code("OP", series, m),
            Code("CL", series, m),      Code("VI", series, m), Code("RG", series, m)};
  }
};

TEST_F(ProjecterSetTest, LaysOutTheWindowAsItsTable) {
  Open();
  EXPECT_EQ(dialog->windowTitle(), QStringLiteral("ProjecterSet"));
  // The table's area, and beside it the column of search, source and "存为预设值".
  EXPECT_EQ(dialog->minimumSize(), QSize(681 + 256, 380));
  // Minimum and maximum are both 937 by 380, which fixes the size of the window.
  EXPECT_EQ(dialog->maximumSize(), QSize(681 + 256, 380));

  struct Row {
    const char* name;
    const char* parent;
    QRect geometry;  // an empty size: the label sizes itself to its text
    // Null for the controls that have no caption, and then the text is not checked.
    const char* text;
  };
  // Positions are relative to the parent named in the same row, so moving a control into another
  // group box changes its numbers even when it stays in place on the screen.
  const Row rows[] = {
      {"GroupBox3", "ProjecterSet", {0, 0, 681, 380}, "投影机设置"},
      {"GroupBox1", "GroupBox3", {24, 24, 281, 345}, "种类"},
      {"Label3", "GroupBox1", {216, 8, 0, 0}, "   系列     "},
      {"ListBoxPrjSeries", "GroupBox1", {16, 24, 249, 137}, nullptr},
      {"Label4", "GroupBox1", {224, 168, 0, 0}, "   型号       "},
      {"ListBoxPrjModel", "GroupBox1", {16, 184, 249, 145}, nullptr},
      {"GroupBox2", "GroupBox3", {312, 24, 353, 345}, "参数"},
      {"Label5", "GroupBox2", {40, 24, 0, 0}, "     波特率       "},
      {"ComboBoxPrjRs232Buad", "GroupBox2", {24, 40, 105, 21}, nullptr},
      {"Label6", "GroupBox2", {192, 24, 0, 0}, "    校验      "},
      {"ComboBoxPrjRs232CheckBit", "GroupBox2", {176, 40, 105, 21}, nullptr},
      {"Label7", "GroupBox2", {16, 80, 0, 0}, "    开机（16进制码）                  "},
      {"EditPrjRs232CodeOpen", "GroupBox2", {24, 96, 305, 21}, nullptr},
      {"Label8", "GroupBox2", {16, 128, 0, 0}, "    关机（16进制码）             "},
      {"EditPrjRs232CodeClose", "GroupBox2", {24, 144, 305, 21}, nullptr},
      {"Label9", "GroupBox2", {16, 176, 0, 0}, "    视频（16进制码）           "},
      {"EditPrjRs232CodeVideo", "GroupBox2", {24, 192, 305, 21}, nullptr},
      {"Label10", "GroupBox2", {16, 224, 0, 0}, "    电脑（16进制码）           "},
      {"EditPrjRs232CodeComputer", "GroupBox2", {24, 240, 305, 21}, nullptr},
      {"Button4", "GroupBox2", {240, 288, 75, 25}, "选择"},
      {"Button2", "GroupBox2", {48, 272, 75, 25}, "读取"},
      {"Button1", "GroupBox2", {144, 272, 75, 25}, "保存"},
      {"Button3", "GroupBox2", {240, 272, 75, 25}, "发送"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    auto* w = Child<QWidget>(row.name);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->parentWidget()->objectName(), QString::fromLatin1(row.parent));
    // A 0 by 0 rectangle counts as empty, so for the labels just the corner is compared and the
    // width is left to the font.
    if (row.geometry.isEmpty()) {
      EXPECT_EQ(w->pos(), row.geometry.topLeft());
      EXPECT_GE(w->width(), w->sizeHint().width());  // the whole text fits
    } else {
      EXPECT_EQ(w->geometry(), row.geometry);
    }
    if (row.text) {
      // A group box keeps its caption in `title`; labels and buttons both have a `text` property,
      // which reads without knowing their class.
      const QString text = qobject_cast<QGroupBox*>(w) ? qobject_cast<QGroupBox*>(w)->title() : w->property("text").toString();
      EXPECT_EQ(text, QString::fromUtf8(row.text));
    }
  }
  EXPECT_TRUE(Child<QPushButton>("Button4")->isVisible());
  // Button3 covers y 272 to 297 and Button4 288 to 313 from the same x, so the two would overlap
  // if both were visible.
  for (const char* hidden : {"Button2", "Button1", "Button3"}) EXPECT_FALSE(Child<QPushButton>(hidden)->isVisible()) << hidden;

  for (QListWidget* list : {SeriesList(), ModelList()}) {
    EXPECT_EQ(list->selectionMode(), QAbstractItemView::SingleSelection);
    // Rows must stay in the order in which the library lists them, because Config.ini stores the
    // choice as row numbers.
    EXPECT_FALSE(list->isSortingEnabled());
    EXPECT_EQ(list->viewport()->backgroundRole(), QPalette::Window);
  }
  auto* baud = Child<QComboBox>("ComboBoxPrjRs232Buad");
  auto* parity = Child<QComboBox>("ComboBoxPrjRs232CheckBit");
  // Both boxes must take free text: a model file can hold a rate or a parity that is none of the
  // items.
  EXPECT_TRUE(baud->isEditable());
  EXPECT_TRUE(parity->isEditable());
  QStringList baudItems, parityItems;
  for (int i = 0; i < baud->count(); ++i) baudItems << baud->itemText(i);
  for (int i = 0; i < parity->count(); ++i) parityItems << parity->itemText(i);
  EXPECT_EQ(baudItems, QStringList({"4800", "9600", "19200", "38400", "57600", "76800", "115200"}));
  EXPECT_EQ(parityItems, QStringList({"None(无)", "Odd(奇)", "Even(偶)"}));
}

// There is no Config.ini here, so the fields come from built-in defaults: 9600 for the baud rate
// and "0" for the rest, the parity included.
TEST_F(ProjecterSetTest, FreshStartListsSeriesShowsDefaultsAndSelectsNothing) {
  Open();
  EXPECT_EQ(Entries(SeriesList()), Q(ListSeries(exeDir)));
  EXPECT_EQ(SeriesList()->count(), 4);
  EXPECT_EQ(Selected(SeriesList()), -1);
  EXPECT_EQ(ModelList()->count(), 0);
  EXPECT_EQ(dialog->Fields(), (PresetFields{"9600", "0", "0", "0", "0", "0"}));

  // With no model selected the choice does nothing at all. It does not even create Config.ini.
  Choose();
  EXPECT_FALSE(fs::exists(config));
  EXPECT_TRUE(target.applied.empty());
}

// The stored position 0/0 would be valid with a library, so the test shows that an empty list is
// handled before the position is used.
TEST_F(ProjecterSetTest, WithoutLibraryBothListsStayEmptyAndNothingHappens) {
  fs::remove_all(library);
  WriteFileBytes(config, std::string("[SendToPrj]\r\nOpen=AA\r\nBaudRate=4800\r\nParity=") + kEvenGbk +
                        "\r\n[SelPrjType]\r\nSeries=0\r\nModel=0\r\n");
  // The whole file is compared later, so any write would show, even one that changes nothing but
  // the layout.
  const std::string before = ReadFileBytes(config);
  Open();
  EXPECT_EQ(SeriesList()->count(), 0);
  EXPECT_EQ(ModelList()->count(), 0);
  // The fields come from SendToPrj even without a library. Keys that are missing there fall back
  // one by one, so Close, Video and Rgb read "0".
  EXPECT_EQ(dialog->Fields(), (PresetFields{"4800", "Even(偶)", "AA", "0", "0", "0"}));
  // The handlers are called directly because empty lists have no row to click.
  dialog->ListBoxPrjSeriesClick();
  dialog->ListBoxPrjModelClick();
  Choose();
  EXPECT_EQ(ReadFileBytes(config), before);
  EXPECT_TRUE(target.applied.empty());
}

// Follows the whole path of a choice: the series lists its models, the model fills the fields, the
// user edits one, and "选择" writes the fields and both rows to Config.ini and hands the same fields
// to the target.
TEST_F(ProjecterSetTest, SeriesThenModelLoadsTheFileAndChoiceSavesTheEditedFields) {
  Open();
  ClickSeries("NEC");
  const int seriesRow = Selected(SeriesList());
  ASSERT_EQ(seriesRow, RowOf(SeriesList(), "NEC"));
  EXPECT_EQ(Entries(ModelList()), Q(ListModels(exeDir, "NEC")));
  EXPECT_EQ(Selected(ModelList()), -1);
  EXPECT_EQ(dialog->Fields(), (PresetFields{"9600", "0", "0", "0", "0", "0"}));  // a series alone loads nothing

  // The keyboard works as well as the mouse: Down from no entry picks the first.
  ModelList()->setFocus();
  QTest::keyClick(ModelList(), Qt::Key_Down);
  ASSERT_EQ(Selected(ModelList()), 0);
  // The number is read out of the name, "M0.ini" giving 0, so the expectation holds whichever
  // model the library lists first.
  const int m = ModelList()->item(0)->text().mid(1, 1).toInt();
  const char* const digit = kParityByModel[m];
  EXPECT_EQ(dialog->Fields(), ModelFields("NEC", m, ShownParity(digit)));

  auto* open = Child<QLineEdit>("EditPrjRs232CodeOpen");
  open->clear();
  QTest::keyClicks(open, "BE EF");
  Choose();

  PresetFields expected = ModelFields("NEC", m, ShownParity(digit));
  // The edited text must win over the model file, both in Config.ini and in what the target
  // receives.
  expected.open = "BE EF";
  EXPECT_EQ(StoredSendToPrj(), expected);
  EXPECT_EQ(Stored("SelPrjType", "Series"), std::to_string(seriesRow));
  EXPECT_EQ(Stored("SelPrjType", "Model"), "0");
  ASSERT_EQ(target.applied.size(), 1u);
  EXPECT_EQ(target.applied[0].first, expected);
  EXPECT_EQ(target.applied[0].second, MainParity(digit));
  // Choosing leaves the dialog open, so that another model can be tried.
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_TRUE(errors.shown.empty());
}

TEST_F(ProjecterSetTest, ModelParityDigitsMapToItemsAndOnToTheMainWindow) {
  struct Case {
    const char* model;
    const char* parityLine;  // the Parity line of the file, or nothing
    const char* shown;
    std::optional<std::string> mainParity;
  };
  // Beside the three known digits there are an unknown digit, a word and a missing line. These
  // last three must end alike: "None" is shown and stored, and the main window gets no parity.
  const Case cases[] = {
      {"p0.ini", "Parity=0\r\n", "None(无)", "无校验"},
      {"p1.ini", "Parity=1\r\n", "Odd(奇)", "奇校验"},
      {"p2.ini", "Parity=2\r\n", "Even(偶)", "偶校验"},
      {"p3.ini", "Parity=3\r\n", "None", std::nullopt},
      {"pw.ini", "Parity=Odd\r\n", "None", std::nullopt},
      {"px.ini", "", "None", std::nullopt},
  };
  for (const auto& c : cases) {
    // Video and Rgb are left out on purpose. A missing key shows the default "0", as the expected
    // fields below say.
    WriteModel("Parity", c.model, std::string("[Option]\r\n") + c.parityLine + "BaudRate=38400\r\nOpen=01\r\nClose=02\r\n");
  }
  Open();
  ClickSeries("Parity");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.model);
    // Emptied in each round, so that the single entry expected below belongs to this model.
    target.applied.clear();
    ClickModel(c.model);
    const PresetFields shown{"38400", c.shown, "01", "02", "0", "0"};
    EXPECT_EQ(dialog->Fields(), shown);
    Choose();
    EXPECT_EQ(Stored("SendToPrj", "Parity"), c.shown);
    ASSERT_EQ(target.applied.size(), 1u);
    EXPECT_EQ(target.applied[0].first, shown);
    EXPECT_EQ(target.applied[0].second, c.mainParity);
  }
}

// Changing the series drops the model selection but not the fields. The next choice must therefore
// be refused, although the boxes still show a complete preset of the former series.
TEST_F(ProjecterSetTest, AnotherSeriesRelistsModelsAndKeepsTheFields) {
  Open();
  ClickSeries("Epson");
  ClickModel("M3.ini");
  const PresetFields loaded = ModelFields("Epson", 3, "Even(偶)");
  ASSERT_EQ(dialog->Fields(), loaded);

  ClickSeries("明基");
  // Both makers have models of the same names, so the list alone would not show a mix-up. The
  // fields checked at the end do, as their codes carry the series name.
  EXPECT_EQ(Entries(ModelList()), Q(ListModels(exeDir, "明基")));
  EXPECT_EQ(Selected(ModelList()), -1);
  EXPECT_EQ(dialog->Fields(), loaded);
  Choose();  // no model selected now
  EXPECT_TRUE(target.applied.empty());

  ClickModel("M2.ini");
  EXPECT_EQ(dialog->Fields(), ModelFields("明基", 2, "None(无)"));
}

TEST_F(ProjecterSetTest, RestoresTheStoredChoiceWithFieldsFromSendToPrj) {
  // None of these values occurs in a generated model file, so they prove that the fields were
  // restored from SendToPrj and not loaded from the selected model.
  WriteFileBytes(config,
            std::string("[SendToPrj]\r\nOpen=11 22\r\nClose=33\r\nVideo=44\r\nRgb=55\r\nBaudRate=115200\r\nParity=") +
                kOddGbk + "\r\n[SelPrjType]\r\nSeries=2\r\nModel=5\r\n");
  Open();
  const auto series = ListSeries(exeDir);
  ASSERT_GE(series.size(), 3u);
  EXPECT_EQ(Selected(SeriesList()), 2);
  EXPECT_EQ(Entries(ModelList()), Q(ListModels(exeDir, series[2])));
  EXPECT_EQ(Selected(ModelList()), 5);
  const PresetFields stored{"115200", "Odd(奇)", "11 22", "33", "44", "55"};
  EXPECT_EQ(dialog->Fields(), stored);  // the model file is not read

  Choose();  // the restored selection is a real one
  EXPECT_EQ(Stored("SelPrjType", "Series"), "2");
  EXPECT_EQ(Stored("SelPrjType", "Model"), "5");
  ASSERT_EQ(target.applied.size(), 1u);
  // The stored fields go out unchanged, and no click on a model was needed first.
  EXPECT_EQ(target.applied[0].first, stored);
}

TEST_F(ProjecterSetTest, StoredModelBeyondTheListSelectsOnlyTheSeries) {
  // The models have rows 0 to 6, so 7 is the first one past the end and 50 is far past it. In both
  // cases the series is still restored and its models are listed.
  for (const char* model : {"7", "50"}) {
    SCOPED_TRACE(model);
    WriteFileBytes(config, std::string("[SelPrjType]\r\nSeries=1\r\nModel=") + model + "\r\n");
    const std::string before = ReadFileBytes(config);
    Open();
    EXPECT_EQ(Selected(SeriesList()), 1);
    EXPECT_EQ(Entries(ModelList()), Q(ListModels(exeDir, ListSeries(exeDir)[1])));
    EXPECT_EQ(Selected(ModelList()), -1);
    Choose();
    // Without a selected model the choice must not touch the file, so the stored position that
    // does not fit stays as it is.
    EXPECT_EQ(ReadFileBytes(config), before);
    EXPECT_TRUE(target.applied.empty());
  }
}

TEST_F(ProjecterSetTest, AFocusedListWithoutSelectionHasNoModelToChoose) {
  Open();
  ClickSeries("Epson");
  // The window must be active for `setFocus` to give the list real focus, and it is the focus
  // event that makes its first row current.
  QApplication::setActiveWindow(dialog.get());
  ModelList()->setFocus(Qt::TabFocusReason);
  QApplication::processEvents();
  // Focus gives the list a current entry but selects nothing.
  ASSERT_EQ(ModelList()->currentRow(), 0);
  // Row 0 is current but not selected. A dialog that went by the current row would choose the
  // first model here without the user having picked one.
  ASSERT_EQ(Selected(ModelList()), -1);
  Choose();
  EXPECT_TRUE(target.applied.empty());
  EXPECT_FALSE(fs::exists(config));
  EXPECT_EQ(dialog->Fields(), (PresetFields{"9600", "0", "0", "0", "0", "0"}));
}

TEST_F(ProjecterSetTest, UnusableStoredPositionsSelectNothing) {
  // Covers positions that are too large, negative, missing, empty or not a number. A bad Model
  // also costs the series its selection here: Series=0 with Model=100 or Model=-1 selects nothing,
  // whereas Model=50 in the test above still selects the series.
  const char* const cases[] = {
      "Series=100\r\nModel=0\r\n", "Series=-1\r\nModel=0\r\n", "Model=0\r\n",          "Series=0\r\nModel=100\r\n",
      "Series=0\r\nModel=-1\r\n",  "Series=4\r\nModel=0\r\n",  "Series=x\r\nModel=0\r\n", "Series=\r\nModel=0\r\n",
  };
  for (const char* c : cases) {
    SCOPED_TRACE(c);
    // Written before `Open`, because the stored position is read when the dialog is built.
    WriteFileBytes(config, std::string("[SelPrjType]\r\n") + c);
    Open();
    EXPECT_EQ(SeriesList()->count(), 4);
    EXPECT_EQ(Selected(SeriesList()), -1);
    EXPECT_EQ(ModelList()->count(), 0);
  }
}

TEST_F(ProjecterSetTest, ReopeningShowsTheSameListsSelectionsAndFields) {
  Open();
  ClickSeries("Hitachi");
  ClickModel("M4.ini");
  // Makes the fields differ from the model file. If opening the dialog again read the file anew,
  // the rate would fall back from 76800 to 57600.
  Child<QComboBox>("ComboBoxPrjRs232Buad")->setEditText("76800");
  const QStringList series = Entries(SeriesList()), models = Entries(ModelList());
  const int seriesRow = Selected(SeriesList()), modelRow = Selected(ModelList());
  const PresetFields fields = dialog->Fields();
  // Turns null when the dialog is deleted, so the check below catches a dialog that deletes itself
  // on closing without touching freed memory.
  QPointer<TProjecterSet> alive(dialog.get());

  // Two openings, so that a state lost or doubled by the first closing also shows in the second.
  for (int opening = 0; opening < 2; ++opening) {
    ShowModalOnce(*dialog);
    ASSERT_FALSE(alive.isNull());
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(Entries(SeriesList()), series);
    EXPECT_EQ(Entries(ModelList()), models);
    EXPECT_EQ(Selected(SeriesList()), seriesRow);
    EXPECT_EQ(Selected(ModelList()), modelRow);
    EXPECT_EQ(dialog->Fields(), fields);
  }
}

// Names as a Windows archive unpacks them here: GBK bytes, or bytes that are neither GBK nor UTF-8.
// They show decoded, and the folder and file are still found by their own bytes.
TEST_F(ProjecterSetTest, NamesInGbkBytesShowDecodedAndReachTheirFiles) {
  struct Case {
    std::string series, seriesShown, model, modelShown;
  };
  // The byte FF begins no character in GBK or in UTF-8, so a name with it cannot be decoded whole.
  const std::string gbkMingJi = "\xC3\xF7\xBB\xF9", gbkXingHao = "\xD0\xCD\xBA\xC5", notGbk = "\xFF";
  // U+FFFD in UTF-8, which is expected to stand in the shown name for the byte that cannot be
  // decoded.
  const std::string replacement = "\xEF\xBF\xBD";
  const Case cases[] = {
      {gbkMingJi, "明基", gbkXingHao + "A.ini", "型号A.ini"},
      {notGbk + "Odd", replacement + "Odd", "M" + notGbk + ".ini", "M" + replacement + ".ini"},
  };
  fs::remove_all(library / fs::u8path("明基"));  // the UTF-8 twin would list under the same text
  for (const auto& c : cases) {
    // The names are joined as plain strings, without `u8path`, because their bytes have to reach
    // the file system unchanged.
    fs::create_directories(library / c.series);
    WriteFileBytes(library / c.series / c.model,
              "[Option]\r\nParity=2\r\nBaudRate=4800\r\nOpen=0A\r\nClose=0B\r\nVideo=0C\r\nRgb=0D\r\n");
  }
  const PresetFields inFile{"4800", "Even(偶)", "0A", "0B", "0C", "0D"};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.seriesShown);
    const QStringList modelShown{QString::fromStdString(c.modelShown)};
    // Removes the choice stored by the round before, so that this one starts with nothing
    // selected.
    fs::remove(config);
    Open();
    const int seriesRow = RowOf(SeriesList(), c.seriesShown);
    ASSERT_GE(seriesRow, 0) << Entries(SeriesList()).join(" | ").toStdString();
    ClickSeries(c.seriesShown);
    EXPECT_EQ(Entries(ModelList()), modelShown);
    ClickModel(c.modelShown);
    // Reading the file succeeds only by its own bytes: the shown text, decoded or with a
    // replacement character, names no folder on the disk.
    EXPECT_EQ(dialog->Fields(), inFile);
    Choose();
    EXPECT_EQ(Stored("SelPrjType", "Series"), std::to_string(seriesRow));

    // The restore at the next start lists the models by the same bytes.
    Open();
    EXPECT_EQ(Selected(SeriesList()), seriesRow);
    EXPECT_EQ(Entries(ModelList()), modelShown);
    EXPECT_EQ(Selected(ModelList()), 0);
  }
}

// A list box runs its click handler on every click, on the entry already selected too.
TEST_F(ProjecterSetTest, ClickingTheSelectedModelReloadsItsFile) {
  Open();
  ClickSeries("Epson");
  ClickModel("M3.ini");
  const PresetFields inFile = ModelFields("Epson", 3, "Even(偶)");
  ASSERT_EQ(dialog->Fields(), inFile);
  auto* open = Child<QLineEdit>("EditPrjRs232CodeOpen");
  // The edit makes the reload visible: the selection does not change with the click, so only the
  // fields can tell that the handler ran.
  open->setText("EDITED");
  ClickModel("M3.ini");
  EXPECT_EQ(dialog->Fields(), inFile);

  // Picked by keyboard first, then clicked: the click still loads.
  ModelList()->setFocus();
  QTest::keyClick(ModelList(), Qt::Key_Up);
  // The text is taken from the list and then checked, so the click below surely hits the entry
  // that the key selected.
  const std::string above = ModelList()->item(Selected(ModelList()))->text().toStdString();
  ASSERT_EQ(above, "M2.ini");
  open->setText("EDITED");
  ClickModel(above);
  EXPECT_EQ(dialog->Fields(), ModelFields("Epson", 2, "None(无)"));
}

TEST_F(ProjecterSetTest, ClickingTheRestoredModelLoadsItsFile) {
  WriteFileBytes(config, "[SendToPrj]\r\nOpen=11\r\nBaudRate=115200\r\n[SelPrjType]\r\nSeries=2\r\nModel=5\r\n");
  Open();
  ASSERT_EQ(Selected(ModelList()), 5);
  // Parity, Close, Video and Rgb are not stored, so they show their defaults. The restored model's
  // own values must not appear before the click.
  ASSERT_EQ(dialog->Fields(), (PresetFields{"115200", "0", "11", "0", "0", "0"}));
  const std::string series = SeriesList()->item(2)->text().toStdString();
  ASSERT_EQ(ModelList()->item(5)->text(), QStringLiteral("M5.ini"));
  // This row is already selected, so a handler tied to changes of the selection would not run.
  ClickRow(ModelList(), 5);
  EXPECT_EQ(dialog->Fields(), ModelFields(series, 5, ShownParity(kParityByModel[5])));
}

TEST_F(ProjecterSetTest, ClickingTheSelectedSeriesListsItsModelsAnew) {
  WriteFileBytes(config, "[SelPrjType]\r\nSeries=0\r\nModel=1\r\n");
  Open();
  const std::string series = SeriesList()->item(0)->text().toStdString();
  ASSERT_EQ(Selected(ModelList()), 1);
  // Added after the models were listed, so it can appear only if the click reads the folder again.
  WriteModel(series, "Added.ini", "[Option]\r\n");
  ClickSeries(series);
  EXPECT_EQ(Selected(SeriesList()), 0);
  EXPECT_EQ(Entries(ModelList()), Q(ListModels(exeDir, series)));
  EXPECT_TRUE(Entries(ModelList()).contains("Added.ini"));
  // Listing anew drops the restored model, although its file is still there.
  EXPECT_EQ(Selected(ModelList()), -1);
}

// The press that changes the selection runs the handler; its release does not run it again.
TEST_F(ProjecterSetTest, OneClickOnAnotherSeriesListsItsModelsOnce) {
  Open();
  QListWidget* list = SeriesList();
  const QPoint at = list->visualItemRect(list->item(RowOf(list, "NEC"))).center();
  QTest::mousePress(list->viewport(), Qt::LeftButton, {}, at);
  ASSERT_EQ(Selected(list), RowOf(list, "NEC"));
  const QStringList listed = Entries(ModelList());
  // A file added between press and release gives a second run away: if the release ran the handler
  // too, Later.ini would be in the list.
  WriteModel("NEC", "Later.ini", "[Option]\r\n");
  QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, at);
  EXPECT_EQ(Entries(ModelList()), listed);
}

TEST_F(ProjecterSetTest, UsesItsEightPointFontAndNoControlCrowdsAFrame) {
  Open();
  // This is the name asked for. The system may draw with another font, so the size is checked
  // through `QFontInfo`, which describes the font really used.
  EXPECT_EQ(dialog->font().families().value(0), QStringLiteral("Tahoma"));
  EXPECT_EQ(QFontInfo(dialog->font()).pointSize(), 8);
  for (const char* name : {"GroupBox3", "GroupBox1", "GroupBox2", "GroupBoxPrjFind"}) {
    SCOPED_TRACE(name);
    const auto crowded = ControlsCrowdingTheFrame(*Child<QGroupBox>(name));
    EXPECT_TRUE(crowded.empty()) << Describe(crowded);
  }
}

TEST_F(ProjecterSetTest, FailingConfigWriteIsReportedAndNothingIsCopied) {
  Open();
  ClickSeries("Epson");
  ClickModel("M1.ini");
  // A folder where Config.ini should be: no write can replace it.
  fs::create_directories(config / "blocker");
  Choose();
  ASSERT_EQ(errors.shown.size(), 1u);
  // The message carries the full path, so the user can see which file could not be written.
  EXPECT_EQ(errors.shown[0].text, "Unable to write to " + config.string());
  EXPECT_FALSE(errors.shown[0].title.empty());
  EXPECT_TRUE(errors.shown[0].platformError);
  // Shows the order within a choice: Config.ini is written first, and when that fails the main
  // window is not told, so the two do not drift apart.
  EXPECT_TRUE(target.applied.empty());
  EXPECT_TRUE(dialog->isVisible());
}

// A library as installers have it, beside the generated one: makers in English with Chinese names.
class PresetSearchTest : public ProjecterSetTest {
 protected:
  // Adds two makers to the four generated ones, six in all. The base runs first because it sets
  // the `library` path that `WriteModel` uses.
  void SetUp() override {
    ProjecterSetTest::SetUp();
    // Has Video and Rgb present but empty, and comment lines for the source display. The other two
    // models differ from it: LP740 has neither link nor comment, and EX785 has odd parity.
    WriteModel("InFocus", "IN3144.ini",
               "; InFocus IN3144: \"IN3144 manual\", https://example.org/in3144, p.64\r\n; inputs: SRC11, SRC0\r\n"
               "[Option]\r\nOpen=28 50 57 52 31 29\r\nClose=28 50 57 52 30 29\r\nVideo=\r\nRgb=\r\n"
               "BaudRate=19200\r\nParity=0\r\n");
    WriteModel("InFocus", "LP740.ini", "[Option]\r\nOpen=28 50 57 52 31 29\r\nClose=28 50 57 52 30 29\r\n");
    WriteModel("Optoma", "EX785.ini", "; Optoma EX785\r\n[Option]\r\nOpen=7E\r\nBaudRate=9600\r\nParity=1\r\n");
  }
  QLineEdit* SearchBox() { return Child<QLineEdit>("EditPrjSearch"); }
  // Key by key; QTest has no keys for Chinese or full-width letters, which come as an input method
  // commits them.
  void Type(const QString& text) {
    // Clearing first puts the dialog through an empty search, so a new text does not build on the
    // rows left by the one before.
    SearchBox()->clear();
    for (const QChar c : text) {
      if (c.unicode() < 0x80) {
        QTest::keyClick(SearchBox(), c.toLatin1());
      } else {
        SearchBox()->insert(QString(c));
      }
    }
  }
  // The search hides rows instead of removing them, which keeps the row numbers of the whole list
  // valid. That is why this differs from `Entries`.
  QStringList Shown(QListWidget* list) {
    QStringList names;
    for (int i = 0; i < list->count(); ++i) {
      if (!list->isRowHidden(i)) names << list->item(i)->text();
    }
    return names;
  }
  QString Selection(QListWidget* list) {
    const int row = Selected(list);
    return row < 0 ? QString() : list->item(row)->text();
  }
};

TEST_F(PresetSearchTest, FiltersBothListsAsOneTypesInEitherLanguageAndAnyCase) {
  struct Case {
    const char* typed;
    QStringList series;  // shown
    const char* model;   // selected and loaded
    QStringList models;  // shown
  };
  const QStringList infocus{"IN3144.ini", "LP740.ini"};
  // The words of a search may be met by the series and the model together: "nec m3" leaves one
  // model of one series. "m6" fits a model in four series, and then the first of them is selected.
  const Case cases[] = {
      {"infoc", {"InFocus"}, "IN3144.ini", infocus},
      {"INFOC", {"InFocus"}, "IN3144.ini", infocus},
      {"富可视", {"InFocus"}, "IN3144.ini", infocus},
      {"ｉｎｆｏｃ", {"InFocus"}, "IN3144.ini", infocus},  // full-width, as a Chinese input method types
      {"benq m5", {"明基"}, "M5.ini", {"M5.ini"}},       // the folder is named in Chinese
      {"nec m3", {"NEC"}, "M3.ini", {"M3.ini"}},
      {"lp7", {"InFocus"}, "LP740.ini", {"LP740.ini"}},
      {"m6", {"Epson", "Hitachi", "NEC", "明基"}, "M6.ini", {"M6.ini"}},
      {"ex785", {"Optoma"}, "EX785.ini", {"EX785.ini"}},
  };
  Open();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    Type(QString::fromUtf8(c.typed));
    EXPECT_EQ(Shown(SeriesList()), c.series);
    EXPECT_EQ(Selection(SeriesList()), c.series.front());
    EXPECT_EQ(Shown(ModelList()), c.models);
    EXPECT_EQ(Selection(ModelList()), QString::fromUtf8(c.model));
    // A model found by the search is not just selected but loaded, so its fields must equal those
    // read straight from its file.
    EXPECT_EQ(dialog->Fields(), ReadModelFile(ModelPath(exeDir, Selection(SeriesList()).toStdString(), c.model)));
  }
  // Nothing found: nothing selected, nothing to choose, and the dialog says so.
  Type("zzz");
  EXPECT_TRUE(Shown(SeriesList()).isEmpty());
  EXPECT_EQ(Selected(SeriesList()), -1);
  // With no series selected there are no models to list, so this list is empty and not merely
  // hidden.
  EXPECT_EQ(ModelList()->count(), 0);
  EXPECT_EQ(Child<QPlainTextEdit>("TextPrjSource")->toPlainText(), QStringLiteral("没有找到“zzz”"));
  // Enter chooses when there is a hit; here it must do nothing.
  QTest::keyClick(SearchBox(), Qt::Key_Return);
  EXPECT_TRUE(target.applied.empty());
  // An empty search lists everything again.
  SearchBox()->clear();
  EXPECT_EQ(Shown(SeriesList()), Entries(SeriesList()));
  EXPECT_EQ(SeriesList()->count(), 6);
}

TEST_F(PresetSearchTest, TypeArrowsAndEnterChooseWithTheKeyboardAlone) {
  Open();
  QApplication::setActiveWindow(dialog.get());
  QApplication::processEvents();
  ASSERT_TRUE(SearchBox()->hasFocus());  // the dialog opens ready for typing
  // Typing alone selects and loads the first hit, so Enter could follow at once.
  QTest::keyClicks(SearchBox(), "infoc");
  ASSERT_EQ(Selection(ModelList()), QStringLiteral("IN3144.ini"));
  // The arrows are sent to the search box, which passes them on as a move through the models
  // found. The user does not have to leave the box.
  QTest::keyClick(SearchBox(), Qt::Key_Down);
  EXPECT_EQ(Selection(ModelList()), QStringLiteral("LP740.ini"));
  EXPECT_EQ(dialog->Fields().baudRate, "9600");  // LP740 names no link
  QTest::keyClick(SearchBox(), Qt::Key_Down);    // the last one found stays
  EXPECT_EQ(Selection(ModelList()), QStringLiteral("LP740.ini"));
  QTest::keyClick(SearchBox(), Qt::Key_Up);
  EXPECT_EQ(Selection(ModelList()), QStringLiteral("IN3144.ini"));
  QTest::keyClick(SearchBox(), Qt::Key_Return);
  ASSERT_EQ(target.applied.size(), 1u);
  EXPECT_EQ(target.applied[0].first,
            (PresetFields{"19200", "None(无)", "28 50 57 52 31 29", "28 50 57 52 30 29", "", ""}));
  // IN3144.ini has Parity=0, which the target gets as its own word. The empty Video and Rgb above
  // stay empty, unlike missing keys, which would read "0".
  EXPECT_EQ(target.applied[0].second, "无校验");
  // The stored positions are those of the whole lists, as the next start restores them.
  EXPECT_EQ(Stored("SelPrjType", "Series"), std::to_string(RowOf(SeriesList(), "InFocus")));
  // IN3144.ini is row 0 of its series. The series row above counts the rows that the search has
  // hidden.
  EXPECT_EQ(Stored("SelPrjType", "Model"), "0");

  // Down runs on from one series' models into the next one's.
  Type("m6");
  ASSERT_EQ(Selection(SeriesList()), QStringLiteral("Epson"));
  QTest::keyClick(SearchBox(), Qt::Key_Down);
  EXPECT_EQ(Selection(SeriesList()), QStringLiteral("Hitachi"));
  EXPECT_EQ(Selection(ModelList()), QStringLiteral("M6.ini"));
  // Crossing into the next series loads the new model as well, so fields and selection stay
  // together.
  EXPECT_EQ(dialog->Fields(), ModelFields("Hitachi", 6, "None(无)"));
  QTest::keyClick(SearchBox(), Qt::Key_Up);
  EXPECT_EQ(Selection(SeriesList()), QStringLiteral("Epson"));

  // Enter on the model list chooses as well; Escape empties the search before it closes.
  target.applied.clear();
  ModelList()->setFocus();
  // Sends the Enter key of the number pad; the search box above was tested with Return.
  QTest::keyClick(ModelList(), Qt::Key_Enter);
  EXPECT_EQ(target.applied.size(), 1u);
  SearchBox()->setFocus();
  // The first Escape empties the search and must not close the dialog, which would lose the user's
  // place.
  QTest::keyClick(SearchBox(), Qt::Key_Escape);
  EXPECT_TRUE(SearchBox()->text().isEmpty());
  EXPECT_TRUE(dialog->isVisible());
}

TEST_F(PresetSearchTest, ShowsTheModelsSourceAndLinkBeforeItIsChosen) {
  Open();
  ClickSeries("InFocus");
  ClickModel("IN3144.ini");
  // Shows the comment lines of the model file without their semicolons, with an empty line after
  // the first, which names the source.
  auto* source = Child<QPlainTextEdit>("TextPrjSource");
  auto* link = Child<QLabel>("LabelPrjLink");
  EXPECT_EQ(source->toPlainText(),
            QStringLiteral("InFocus IN3144: \"IN3144 manual\", https://example.org/in3144, p.64\n\ninputs: SRC11, SRC0"));
  // Worded from the file's link keys, here BaudRate=19200 and Parity=0. A key that is missing is
  // named as not given, together with what then applies, as LP740 shows below.
  EXPECT_EQ(link->text(), QStringLiteral("19200 波特，无校验"));
  ClickModel("LP740.ini");
  EXPECT_EQ(source->toPlainText(), QStringLiteral("这个型号文件没有写明来源"));
  EXPECT_EQ(link->text(), QStringLiteral("波特率未给出（按 9600），校验未给出（主窗口的校验不变）"));
  EXPECT_TRUE(target.applied.empty());
  // Another series: no model selected, nothing shown.
  ClickSeries("Optoma");
  EXPECT_TRUE(link->text().isEmpty());
  EXPECT_TRUE(source->toPlainText().isEmpty());
}

// "None" of a model without a parity must not look like the item "None(无)" (shown "None" in
// English): the field is left empty over a "not set" placeholder, and "选择" keeps the main
// window's parity.
TEST_F(PresetSearchTest, AModelWithoutParityShowsItAsNotSetInBothLanguages) {
  for (const auto language : {Language::Chinese, Language::English}) {
    SCOPED_TRACE(language == Language::English ? "en" : "zh");
    // Made before `Open`, so the dialog is built in this language, and kept until the end of the
    // round.
    const Translations translations(language);
    target.applied.clear();
    Open();
    auto* parity = Child<QComboBox>("ComboBoxPrjRs232CheckBit");
    ClickSeries("InFocus");
    ClickModel("LP740.ini");
    EXPECT_TRUE(parity->currentText().isEmpty());
    EXPECT_EQ(parity->lineEdit()->placeholderText(),
              language == Language::English ? QStringLiteral("not set") : QStringLiteral("未设置"));
    // If the placeholder read like an item, an unset parity could not be told from a chosen one.
    for (int i = 0; i < parity->count(); ++i) EXPECT_NE(parity->itemText(i), parity->lineEdit()->placeholderText());
    // The box is empty, yet the field reads "None", so a parity that was not set still has a value
    // that can be stored and restored.
    EXPECT_EQ(dialog->Fields().parity, "None");
    Choose();
    ASSERT_EQ(target.applied.size(), 1u);
    EXPECT_EQ(target.applied[0].second, std::nullopt);
    EXPECT_EQ(Stored("SendToPrj", "Parity"), "None");
    // Restored at the next start from SendToPrj, it reads as not set again.
    Open();
    EXPECT_TRUE(Child<QComboBox>("ComboBoxPrjRs232CheckBit")->currentText().isEmpty());
    EXPECT_EQ(dialog->Fields().parity, "None");
    // Once the user picks an item, it is that item.
    parity = Child<QComboBox>("ComboBoxPrjRs232CheckBit");
    parity->setCurrentIndex(1);
    // Qt sends `activated` only for a choice made by the user, not for `setCurrentIndex`, so the
    // test sends it itself to act as the user.
    emit parity->activated(1);
    // The value is the same in both languages: translation changes what the box shows, not what is
    // stored.
    EXPECT_EQ(dialog->Fields().parity, "Odd(奇)");
  }
}

// A folder whose name ends in ".ini" is listed among the models as the folder search lists it; it
// holds no values, so choosing it says so and leaves the fields and the main window as they were.
TEST_F(ProjecterSetTest, AFolderNamedLikeAModelIsListedAndRefusedWithItsReason) {
  // Loaded first, so that the fields hold values of their own and a partial load of the folder
  // would show as a difference.
  WriteModel("Epson", "M9.ini", "[Option]\r\nBaudRate=4800\r\nOpen=AA\r\n");
  fs::create_directories(library / "Epson" / "Broken.ini");
  for (const auto language : {Language::Chinese, Language::English}) {
    SCOPED_TRACE(language == Language::English ? "en" : "zh");
    const Translations translations(language);
    // Both rounds share these recorders, so they are emptied to let the counts below speak for one
    // language.
    errors.shown.clear();
    target.applied.clear();
    Open();
    ClickSeries("Epson");
    ASSERT_GE(RowOf(ModelList(), "Broken.ini"), 0);
    ClickModel("M9.ini");
    const PresetFields before = dialog->Fields();
    ClickModel("Broken.ini");
    ASSERT_EQ(errors.shown.size(), 1u);
    // The message must name the entry, as the user sees no other difference between a folder and a
    // model in the list.
    EXPECT_NE(errors.shown[0].text.find("Broken.ini"), std::string::npos) << errors.shown[0].text;
    EXPECT_EQ(dialog->Fields(), before);
    EXPECT_TRUE(target.applied.empty());
    // Although the fields stay, the link display is emptied: it describes the selected model, and
    // this one has no link to describe.
    EXPECT_TRUE(Child<QLabel>("LabelPrjLink")->text().isEmpty());  // not the last model's link
  }
}

// A baud rate none of the baud box's items is not shown as a rate: the transfer would send the
// first rate for it.
TEST_F(PresetSearchTest, ALinkBaudRateThatIsNoneOfTheRatesIsShownAsRefusedInBothLanguages) {
  struct Case {
    const char* value;
    const char* zh;
    const char* en;
  };
  // A rate must match an item as a whole: "9600bps" and the plain number 2400 are both refused.
  // Blanks around a value do not count, so " 115200 " passes. A long value is cut after 12
  // characters, so the 16 digits show as "123456789012…".
  const Case cases[] = {
      {"abc", "波特率“abc”不可用（传送时按 4800），无校验", "baud rate \"abc\" cannot be used (sent as 4800), no parity"},
      {"", "波特率“”不可用（传送时按 4800），无校验", "baud rate \"\" cannot be used (sent as 4800), no parity"},
      {"2400", "波特率“2400”不可用（传送时按 4800），无校验", "baud rate \"2400\" cannot be used (sent as 4800), no parity"},
      {"9600bps", "波特率“9600bps”不可用（传送时按 4800），无校验",
       "baud rate \"9600bps\" cannot be used (sent as 4800), no parity"},
      {"1234567890123456", "波特率“123456789012…”不可用（传送时按 4800），无校验",
       "baud rate \"123456789012…\" cannot be used (sent as 4800), no parity"},
      {" 115200 ", "115200 波特，无校验", "115200 baud, no parity"},
      {"4800", "4800 波特，无校验", "4800 baud, no parity"},
  };
  for (const auto language : {Language::Chinese, Language::English}) {
    const Translations translations(language);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(language == Language::English ? "en: " : "zh: ") + c.value);
      // The same file is written again for each case, and the dialog opened after it reads the new
      // value.
      WriteModel("Optoma", "Odd.ini", std::string("[Option]\r\nOpen=7E\r\nParity=0\r\nBaudRate=") + c.value + "\r\n");
      Open();
      ClickSeries("Optoma");
      ClickModel("Odd.ini");
      EXPECT_EQ(Child<QLabel>("LabelPrjLink")->text().toStdString(), language == Language::English ? c.en : c.zh);
      // The field and "选择" keep the text as the file has it.
      EXPECT_EQ(dialog->Fields().baudRate, std::string(TrimBlanks(c.value)));
    }
  }
}

// Adds the two questions that saving can ask, for a name and for leave to replace, with scripted
// answers. A test calls `Open`, then `Prompts`, then sets the answers and calls `Save`.
class SaveAsPresetTest : public PresetSearchTest {
 protected:
  ScriptedNames names;
  FakeConfirmer confirmer;
  // Saved presets go into a folder of their own beside the shipped library.
  fs::path User() { return dir / "UserPrj232Code"; }
  // Must follow each `Open` that is to save, since a new dialog knows nothing of the prompts given
  // to the one before. The dialog gets plain addresses, and both objects stay owned by the
  // fixture.
  void Prompts() { dialog->SetPrompts(&names, &confirmer); }
  void Save() { QTest::mouseClick(Child<QPushButton>("ButtonPrjSaveAs"), Qt::LeftButton); }
};

TEST_F(SaveAsPresetTest, SavesTheMainWindowsCodesAsTheUsersOwnListedAndChosenLikeAnyOther) {
  Open();
  Prompts();
  ClickSeries("NEC");
  names.answers = {{"Room Maker", "Room 101"}};
  Save();
  ASSERT_EQ(names.asked.size(), 1u);
  EXPECT_EQ(names.asked[0].first, QStringLiteral("NEC"));  // the selected series is offered
  EXPECT_TRUE(names.makersOffered.contains(QStringLiteral("明基")));
  // The typed model name has no extension; saving adds ".ini".
  const fs::path file = User() / "Room Maker" / "Room 101.ini";
  ASSERT_TRUE(fs::exists(file));
  const std::string bytes = ReadFileBytes(file);
  EXPECT_TRUE(bytes.starts_with("; Room Maker Room 101: saved from the main window")) << bytes;
  // The model file format of the shipped library: parity as its digit.
  EXPECT_EQ(ReadModelFile(file.string()), (PresetFields{"19200", "Even(偶)", "01 02", "03", "", "0A 0B"}));
  // A save that worked shows no box.
  EXPECT_TRUE(errors.shown.empty());

  // Listed after the shipped series, marked, selected and loaded.
  const int row = RowOf(SeriesList(), "Room Maker（我的）");
  // The user's series come after the shipped ones, so adding them leaves the stored row numbers of
  // the shipped series valid. The mark in the shown name is not part of the folder name.
  EXPECT_EQ(row, SeriesList()->count() - 1);
  EXPECT_EQ(Selected(SeriesList()), row);
  EXPECT_EQ(Selection(ModelList()), QStringLiteral("Room 101.ini"));
  EXPECT_EQ(dialog->Fields(), ReadModelFile(file.string()));
  EXPECT_TRUE(Child<QPlainTextEdit>("TextPrjSource")->toPlainText().startsWith(QStringLiteral("你自己的预设值：")));

  // At the next opening: listed, found by search, chosen and restored by position.
  Open();
  Prompts();
  Type("room 1");
  EXPECT_EQ(Shown(SeriesList()), QStringList{"Room Maker（我的）"});
  QTest::keyClick(SearchBox(), Qt::Key_Return);
  ASSERT_EQ(target.applied.size(), 1u);
  EXPECT_EQ(target.applied[0].first.open, "01 02");
  // The parity has gone full circle: from the main window's "偶校验" to the digit in the file, to
  // "Even(偶)" in the dialog and back to the main window's word.
  EXPECT_EQ(target.applied[0].second, "偶校验");
  // The row counts on through the user's series after the shipped ones, so the next opening finds
  // the preset in the same place.
  EXPECT_EQ(Stored("SelPrjType", "Series"), std::to_string(row));
  Open();
  EXPECT_EQ(Selected(SeriesList()), row);
  EXPECT_EQ(Selection(ModelList()), QStringLiteral("Room 101.ini"));
  // The shipped library is not touched.
  EXPECT_FALSE(fs::exists(library / "Room Maker"));
}

TEST_F(SaveAsPresetTest, AnExistingNameIsReplacedOnlyWhenTheUserSaysSo) {
  WriteFileBytes(config, "");
  fs::create_directories(User() / "Mine");
  WriteFileBytes(User() / "Mine" / "A.ini", "[Option]\r\nOpen=FF\r\n");
  Open();
  Prompts();
  names.answers = {{"Mine", "A"}};  // then the prompt is cancelled
  confirmer.answer = false;
  Save();
  ASSERT_EQ(confirmer.asked.size(), 1u);
  EXPECT_EQ(confirmer.asked[0].second, "你的预设值“Mine/A”已经存在。要替换它吗？");
  // The first question got Mine/A, the user declined to replace it, and the second question met an
  // empty answer list, which cancels the save.
  EXPECT_EQ(names.asked.size(), 2u);  // asked again for another name
  // The declined name is offered again, so the user can change it instead of typing it anew.
  EXPECT_EQ(names.asked[1], (std::pair<QString, QString>("Mine", "A")));
  // Declining must leave the old file as it was, byte for byte.
  EXPECT_EQ(ReadFileBytes(User() / "Mine" / "A.ini"), "[Option]\r\nOpen=FF\r\n");

  confirmer.answer = true;
  names.answers = {{"Mine", "A"}};
  Save();
  // "01 02" is the main window's open code; the old file had FF, so the file was replaced.
  EXPECT_EQ(ReadModelFile((User() / "Mine" / "A.ini").string()).open, "01 02");
}

// A preset "传送" would refuse is not kept: the transfer's own box names the code, nothing is asked.
TEST_F(SaveAsPresetTest, CodesTheTransferRefusesAreNotSaved) {
  Open();
  Prompts();
  // The "x" is no hex digit, so the transfer would not take this code.
  target.current.close = "0x01";
  names.answers = {{"Mine", "A"}};
  Save();
  ASSERT_EQ(errors.shown.size(), 1u);
  EXPECT_EQ(errors.shown[0].text, "数据有错，检查关代码");
  // The name was ready but not asked for: the codes are checked first, so the user does not name a
  // preset that cannot be kept.
  EXPECT_TRUE(names.asked.empty());
  EXPECT_FALSE(fs::exists(User()));
  // These are 994 hex digits, or 497 bytes, each of them valid. Here the length alone is the
  // reason for the refusal.
  target.current.close = std::string(497 * 2, 'A');  // a code over what one queue slot holds
  errors.shown.clear();
  Save();
  ASSERT_EQ(errors.shown.size(), 1u);
  EXPECT_EQ(errors.shown[0].text, "数据有错，检查关代码");
}

TEST_F(SaveAsPresetTest, NamesWindowsRefusesAreRefusedWithTheReason) {
  struct Case {
    PresetNamePrompt::Name name;
    const char* says;  // part of the box's text
  };
  // Device names are refused in lower case too, for maker and model alike, and with an extension:
  // "nul.txt" is reported as "nul". The last two cases are refused although they hold no forbidden
  // character: an empty name, and one that starts with a dot.
  const Case cases[] = {
      {{"Epson", "CON"}, "“CON”是 Windows 保留的设备名"},
      {{"com1", "X1"}, "“com1”是 Windows 保留的设备名"},
      {{"Epson", "nul.txt"}, "“nul”是 Windows 保留的设备名"},
      {{"Epson", "a<b"}, "名称不能含有字符 <"},
      {{"Ep:son", "X"}, "名称不能含有字符 :"},
      {{"Epson", "what?"}, "名称不能含有字符 ?"},
      {{"Epson", "a/b"}, "名称不能含有字符 /"},
      {{"Epson", "end."}, "不能以点或空格结尾"},
      {{"Epson", "end "}, "不能以点或空格结尾"},
      {{"", "X"}, "厂家名称不能用：名称是空的"},
      {{".hidden", "X"}, "不能以点开头"},
  };
  Open();
  Prompts();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.says);
    errors.shown.clear();
    names.asked.clear();
    // One bad name, then the prompt cancels. This gives two questions in all, the second one being
    // the chance to correct the name.
    names.answers = {c.name};
    Save();
    ASSERT_EQ(errors.shown.size(), 1u);
    EXPECT_NE(errors.shown[0].text.find(c.says), std::string::npos) << errors.shown[0].text;
    EXPECT_EQ(names.asked.size(), 2u);  // the user may correct the name
    // The user's folder may exist after a refusal, but nothing may have been put into it, not even
    // an empty folder for the maker.
    EXPECT_FALSE(fs::exists(User()) && !fs::is_empty(User()));
  }
}

}  // namespace
}  // namespace ccu::test
