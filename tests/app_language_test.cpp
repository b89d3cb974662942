// The windows in Chinese (the source texts) and in English: what they show, that a file written
// under either language is the same byte for byte, and that every text fits its control.
#include <QAccessible>
#include <QRegularExpression>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/about_box.h"
#include "app/form2.h"
#include "app/memory_window.h"
#include "app/projecter_set.h"
#include "app/stored_combo.h"
#include "app/text_fit.h"
#include "app/traffic_monitor.h"
#include "app/translation.h"
#include "config/text_codec.h"
#include "support/app_support.h"

namespace ccu::test {
namespace {

namespace fs = std::filesystem;

const char* Name(Language language) { return language == Language::Chinese ? "zh" : "en"; }

// The main window with its two dialogs over a fake port, in a folder of the test's choosing, so that
// two runs in the two languages write the same paths.
struct Rig {
  explicit Rig(const std::string& dir) : session(device, ConfigIni::Beside(dir)) {
    form = std::make_unique<TForm1>(dir, session, [] { return std::vector<std::string>{}; });
    form->SetNoticeSink(&boxes);
    form->SetFileChooser(&files);
    form2 = new TForm2(form.get());
    form2->SetSession(&session);
    question.answer = true;  // "设置" before a read asks first
    form2->SetConfirmer(&question);
    presets = new TProjecterSet(dir, *form, boxes, form.get());
    form->SetDialogs(form2, presets);
  }

  template <class W>
  W* Find(const char* name) const {
    W* widget = form->findChild<W*>(name);
    EXPECT_NE(widget, nullptr) << name;
    return widget;
  }

  FakeSerialDevice device;
  Session session;
  RecordingNoticeSink boxes;
  FakeFileChooser files;
  FakeConfirmer question;
  std::unique_ptr<TForm1> form;
  TForm2* form2 = nullptr;
  TProjecterSet* presets = nullptr;
};

// The user picks item i of a box, as from its list.
void Pick(QComboBox* box, int i) {
  ASSERT_LT(i, box->count());
  box->setCurrentIndex(i);
  emit box->activated(i);
}

// The user types text into an editable box.
void Type(QComboBox* box, const QString& text) {
  box->lineEdit()->setText(text);
  emit box->lineEdit()->textEdited(text);
}

void WriteFile(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string Gbk(const std::string& utf8) { return Utf8ToGbk(utf8).value(); }

class LanguageTest : public ::testing::Test {
 public:
  LanguageTest() {
    // A library of one model, and a code-set file to import; both stay through the runs.
    WriteFile(dir.path() / "Prj232Code" / "Epson" / "EB-X05.ini",
              "[Option]\r\nOpen=7E 01\r\nClose=7E 02\r\nVideo=7E 03\r\nRgb=7E 04\r\nBaudRate=19200\r\nParity=2\r\n");
    WriteFile(dir.path() / "import.ini",
              "[Option]\r\nOpen=A0 01\r\nClose=A0 02\r\nVideo=A0 03\r\nRgb=A0 04\r\nBaudRate=4800\r\nParity=1\r\n");
  }

  // Runs act on a fresh start in language, from Config.ini as given (empty: none), and returns
  // what it left in the files that are written.
  std::map<std::string, std::string> Run(Language language, const std::string& configBefore,
                                         const std::function<void(Rig&)>& act) {
    for (const char* name : {"Config.ini", "export.ini"}) fs::remove(dir.path() / name);
    fs::remove_all(dir.path() / "backups");
    if (!configBefore.empty()) WriteFile(dir.path() / "Config.ini", configBefore);
    const Translations translations(language);
    {
      Rig rig(dir.Dir());
      act(rig);
    }
    std::map<std::string, std::string> written;
    for (const char* name : {"Config.ini", "export.ini"}) {
      if (fs::exists(dir.path() / name)) written[name] = ReadFileBytes(dir.path() / name);
    }
    return written;
  }

  void Export(Rig& rig) {
    rig.files.saveAnswer = (dir.path() / "export.ini").string();
    rig.form->Button4Click();
  }

  TempDir dir;
};

TEST_F(LanguageTest, TheLanguageChosenIsTheOneShown) {
  struct Row {
    const char* name;
    const char* chinese;
    const char* english;
  };
  const Row rows[] = {
      {"Label4", "    开    ", "Power-on code"},       {"Label1", "   校验位    ", "Parity"},
      {"Button2", "  打开串口  ", "Open port"}, {"Button3", "传送", "Send"},
      {"Button8", "擦除所有数据", "Erase all data"},
  };
  for (Language language : {Language::Chinese, Language::English}) {
    SCOPED_TRACE(Name(language));
    Run(language, "", [&](Rig& rig) {
      for (const Row& row : rows) {
        auto* widget = rig.Find<QWidget>(row.name);
        ASSERT_NE(widget, nullptr);
        const QString shown = widget->property("text").toString();
        EXPECT_EQ(shown, QString(language == Language::Chinese ? row.chinese : row.english)) << row.name;
      }
      auto* parity = rig.Find<QComboBox>("ParityCheckList");
      const QStringList items = {parity->itemText(0), parity->itemText(1), parity->itemText(2)};
      EXPECT_EQ(items, language == Language::Chinese ? QStringList({"奇校验", "偶校验", "无校验"})
                                                     : QStringList({"Odd", "Even", "None"}));
      // The port button's captions, set when it is pressed.
      auto* button = rig.Find<QPushButton>("Button2");
      rig.form->SelectPort("COM1");
      rig.form->Button2Click();
      EXPECT_EQ(button->text(), language == Language::Chinese ? "关闭串口" : "Close port");
    });
  }
}

// Every value the tool writes, from every control that holds one, under both languages.
TEST_F(LanguageTest, AFileWrittenInEnglishIsTheFileWrittenInChinese) {
  struct Row {
    std::string name;
    std::string configBefore;
    std::function<void(LanguageTest&, Rig&)> act;
    std::vector<std::pair<std::string, std::string>> expected;  // file, bytes it must hold
  };
  auto pickParity = [](int i) {
    return [i](LanguageTest& t, Rig& rig) {
      Pick(rig.Find<QComboBox>("ParityCheckList"), i);
      t.Export(rig);
      rig.session.Port().OpenClose("COM1");
      for (const char* name : {"OpenEdit", "CloseEdit", "VideoEdit", "RgbEdit"}) {
        rig.Find<QLineEdit>(name)->setText("A0 01");
      }
      rig.form->Button3Click();  // "传送" writes the code set into Config.ini
    };
  };
  auto pickBaud = [](int i) {
    return [i](LanguageTest& t, Rig& rig) {
      Pick(rig.Find<QComboBox>("BuadList"), i);
      t.Export(rig);
    };
  };
  auto pickPreset = [](int parityItem) {
    return [parityItem](LanguageTest& t, Rig& rig) {
      auto* series = rig.presets->findChild<QListWidget*>("ListBoxPrjSeries");
      auto* models = rig.presets->findChild<QListWidget*>("ListBoxPrjModel");
      series->setCurrentRow(0);
      models->setCurrentRow(0);
      if (parityItem >= 0) Pick(rig.presets->findChild<QComboBox*>("ComboBoxPrjRs232CheckBit"), parityItem);
      rig.presets->Button4Click();  // "选择": SendToPrj and the main window's boxes
      t.Export(rig);
    };
  };
  const std::string parityName[] = {"奇校验", "偶校验", "无校验"};
  const std::string parityDigit[] = {"1", "2", "0"};
  const std::string presetName[] = {"None(无)", "Odd(奇)", "Even(偶)"};
  const std::string presetDigit[] = {"0", "1", "2"};
  const char* const bauds[] = {"4800", "9600", "19200", "38400", "57600", "76800", "115200"};

  std::vector<Row> rows;
  for (int i = 0; i < 3; ++i) {
    rows.push_back({"parity item " + std::to_string(i), "", pickParity(i),
                    {{"export.ini", "Parity=" + parityDigit[i] + "\r\n"},
                     {"Config.ini", Gbk("Parity=" + parityName[i] + "\r\n")}}});
  }
  for (int i = 0; i < 7; ++i) {
    rows.push_back({std::string("baud item ") + bauds[i], "", pickBaud(i),
                    {{"export.ini", std::string("BaudRate=") + bauds[i] + "\r\n"}}});
  }
  for (int i = 0; i < 3; ++i) {
    rows.push_back({"preset parity item " + std::to_string(i), "", pickPreset(i),
                    {{"Config.ini", Gbk("[SendToPrj]")}, {"Config.ini", Gbk("Parity=" + presetName[i] + "\r\n")},
                     {"export.ini", "Parity=" + presetDigit[i] + "\r\n"}}});
  }
  rows.push_back({"preset as the model file has it", "", pickPreset(-1),
                  {{"Config.ini", Gbk("Parity=Even(偶)\r\n")}, {"export.ini", "Parity=2\r\n"}}});
  rows.push_back({"typed parity", "",
                  [](LanguageTest& t, Rig& rig) {
                    Type(rig.Find<QComboBox>("ParityCheckList"), "Mark");
                    t.Export(rig);
                  },
                  {{"export.ini", "BaudRate=9600\r\n"}}});
  rows.push_back({"import", "",
                  [](LanguageTest& t, Rig& rig) {
                    rig.files.openAnswer = (t.dir.path() / "import.ini").string();
                    rig.form->Button1Click();  // "导入": section COM of Config.ini
                    t.Export(rig);
                  },
                  {{"Config.ini", Gbk("Parity=奇校验\r\n")}, {"export.ini", "Parity=1\r\n"}}});
  // "None" typed once under a Chinese window is the English window's item text: it stays "None".
  rows.push_back({"parity stored as typed, an English item's text", "[Option]\r\nParity=None\r\n",
                  [](LanguageTest& t, Rig& rig) {
                    t.Export(rig);
                    rig.session.Port().OpenClose("COM1");
                    for (const char* name : {"OpenEdit", "CloseEdit", "VideoEdit", "RgbEdit"}) {
                      rig.Find<QLineEdit>(name)->setText("A0 01");
                    }
                    rig.form->Button3Click();
                  },
                  {{"Config.ini", "Parity=None\r\n"}}});
  rows.push_back({"language choice", "",
                  [](LanguageTest&, Rig& rig) {
                    rig.form->findChild<QAction*>("N6en")->trigger();
                  },
                  {{"Config.ini", "Language=en\r\n"}}});
  rows.push_back({"options dialog, delay and flags", "",
                  [](LanguageTest& t, Rig& rig) {
                    rig.form2->findChild<QComboBox*>("CloseSysDlyTime")->setCurrentIndex(4);
                    rig.form2->findChild<QCheckBox*>("CheckBoxBuzzer")->setChecked(true);
                    rig.session.Port().OpenClose("COM1");
                    rig.form2->Button1Click();  // "设置": the option block to the unit
                    t.Export(rig);
                  },
                  {}});

  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::vector<std::uint8_t> sentZh, sentEn;
    auto act = [&](std::vector<std::uint8_t>& sent) {
      return [&](Rig& rig) {
        row.act(*this, rig);
        sent = rig.device.written;
      };
    };
    const auto chinese = Run(Language::Chinese, row.configBefore, act(sentZh));
    const auto english = Run(Language::English, row.configBefore, act(sentEn));
    EXPECT_EQ(english, chinese);
    EXPECT_EQ(sentEn, sentZh);  // the frames sent to the unit
    EXPECT_FALSE(chinese.empty());
    for (const auto& [file, bytes] : row.expected) {
      ASSERT_TRUE(chinese.count(file)) << file;
      EXPECT_NE(chinese.at(file).find(bytes), std::string::npos) << file << " lacks " << bytes << ":\n"
                                                                  << chinese.at(file);
    }
  }
}

TEST_F(LanguageTest, AStoredTextShownAsItStandsStaysSoUntilTheUserPicks) {
  const Translations english(Language::English);
  QComboBox box;
  box.setEditable(true);
  box.addItems({"Odd", "Even", "None"});
  SetStoredValues(&box, {"奇校验", "偶校验", "无校验"});
  ShowStored(&box, "无校验");
  EXPECT_EQ(box.currentText(), "None");
  EXPECT_EQ(StoredValue(&box), "无校验");
  ShowStored(&box, "None");  // what a Chinese window stored when "None" was typed into it
  EXPECT_EQ(box.currentText(), "None");
  EXPECT_EQ(StoredValue(&box), "None");
  Pick(&box, 2);
  EXPECT_EQ(StoredValue(&box), "无校验");
  Type(&box, "Space");
  EXPECT_EQ(StoredValue(&box), "Space");
}

// Qt's own buttons follow: its Chinese catalogue from Qt's translations folder, none for English.
TEST_F(LanguageTest, QtsOwnButtonsFollowTheLanguage) {
  {
    const Translations chinese(Language::Chinese);
    EXPECT_TRUE(chinese.QtTranslationsLoaded()) << "qt6-translations-l10n";
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "&Yes"), "是(&Y)");
  }
  {
    const Translations english(Language::English);
    EXPECT_FALSE(english.QtTranslationsLoaded());
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "&Yes"), "&Yes");
  }
}

// Every window the tool shows, made in the language, shown so that its layouts settle.
std::vector<QWidget*> EveryWindow(Rig& rig) {
  std::vector<QWidget*> windows{rig.form.get(), rig.form2, rig.presets, &rig.form->MemoryWindow(),
                                &rig.form->MonitorWindow()};
  for (QWidget* w : windows) w->show();
  QApplication::processEvents();
  return windows;
}

TEST_F(LanguageTest, EveryTextFitsItsControlInBothLanguages) {
  for (Language language : {Language::Chinese, Language::English}) {
    SCOPED_TRACE(Name(language));
    Run(language, "", [&](Rig& rig) {
      // The texts set later than start-up: the port button's other caption, a chunk shown.
      rig.form->SelectPort("COM1");
      rig.form->Button2Click();
      for (QWidget* window : EveryWindow(rig)) {
        EXPECT_EQ(CutTexts(window).join("; ").toStdString(), "") << window->objectName().toStdString();
      }
      // The monitor's direction words are the one column of words the window translates.
      auto* traffic = rig.form->MonitorWindow().findChild<QTableView*>("TrafficView");
      ASSERT_NE(traffic, nullptr);
      EXPECT_GE(traffic->columnWidth(1), DirectionColumnWidth(*traffic));
      for (QWidget* w : EveryWindow(rig)) w->hide();
    });
  }
}

// What a screen reader is told: every control that takes the focus has a name, in the language
// shown. Walked through Qt's accessibility interfaces, which the AT-SPI bridge hands on unchanged.
void CollectUnnamed(QAccessibleInterface* node, Language language, const QString& path, QStringList& faults) {
  if (!node || !node->isValid()) return;
  const QAccessible::State state = node->state();
  const QString name = node->text(QAccessible::Name).simplified();
  const QString here = path + "/" + (node->object() && !node->object()->objectName().isEmpty()
                                         ? node->object()->objectName()
                                         : QString::number(node->role()));
  // The items of a list or table are named by what they show, which may be nothing yet.
  auto* widget = qobject_cast<QWidget*>(node->object());
  const bool control = widget && QAccessible::queryAccessibleInterface(widget) == node;
  if (control && state.focusable && !state.invisible && name.isEmpty()) faults << here + ": no name";
  // A box's name on Linux is its text; what it is comes from its label, or from a name of its own.
  if (control && node->role() == QAccessible::ComboBox && widget->accessibleName().isEmpty() &&
      node->relations(QAccessible::Labelled).isEmpty()) {
    faults << here + ": no label";
  }
  // The language menu names its choices in their own languages.
  static const QRegularExpression cjk(QStringLiteral("[\\x{3000}-\\x{9fff}\\x{ff00}-\\x{ffef}]"));
  // The main window's title is the configured caption, by default "中控" whatever the language.
  const bool title = widget && widget->isWindow() && qobject_cast<TForm1*>(widget);
  if (language == Language::English && !title && name.contains(cjk) && !name.contains("Language") && name != "中文") {
    faults << here + ": " + name;
  }
  for (int i = 0; i < node->childCount(); ++i) CollectUnnamed(node->child(i), language, here, faults);
}

TEST_F(LanguageTest, EveryFocusableControlHasANameInTheLanguageShown) {
  for (Language language : {Language::Chinese, Language::English}) {
    SCOPED_TRACE(Name(language));
    Run(language, "", [&](Rig& rig) {
      std::vector<QWidget*> windows = EveryWindow(rig);
      windows.push_back(&rig.form->AboutBox());
      rig.form->AboutBox().show();
      for (QMenu* menu : rig.form->findChildren<QMenu*>()) windows.push_back(menu);
      QApplication::processEvents();
      QStringList faults;
      for (QWidget* window : windows) {
        CollectUnnamed(QAccessible::queryAccessibleInterface(window), language, window->objectName(), faults);
      }
      EXPECT_EQ(faults.join("\n").toStdString(), "");
      // The code edits are named by their labels.
      auto* open = rig.Find<QLineEdit>("OpenEdit");
      EXPECT_EQ(QAccessible::queryAccessibleInterface(open)->text(QAccessible::Name),
                rig.Find<QLabel>("Label4")->text().simplified());
      // A caption on the same row in the panel beside does not win over the control's own
      // caption above it.
      for (auto [control, label] : {std::pair{"EditPrjSearch", "LabelPrjSearch"},
                                    std::pair{"TextPrjSource", "LabelPrjSourceCaption"}}) {
        EXPECT_EQ(QAccessible::queryAccessibleInterface(rig.Find<QWidget>(control))->text(QAccessible::Name).toStdString(),
                  rig.Find<QLabel>(label)->text().simplified().toStdString())
            << control;
      }
      for (QWidget* w : windows) w->hide();
    });
  }
}

// The name prompt of "存为预设值" is made when asked for, so the walk above never meets it.
TEST_F(LanguageTest, TheSaveAsPresetPromptNamesItsControls) {
  for (Language language : {Language::Chinese, Language::English}) {
    SCOPED_TRACE(Name(language));
    Run(language, "", [&](Rig& rig) {
      for (const char* edit : {"OpenEdit", "CloseEdit", "VideoEdit", "RgbEdit"}) rig.Find<QLineEdit>(edit)->setText("7E 01");
      QStringList faults;
      bool asked = false;
      QTimer::singleShot(0, [&] {
        if (QWidget* prompt = QApplication::activeModalWidget()) {
          asked = true;
          CollectUnnamed(QAccessible::queryAccessibleInterface(prompt), language, "prompt", faults);
          prompt->close();
        }
      });
      rig.presets->ButtonPrjSaveAsClick();
      EXPECT_TRUE(asked);
      EXPECT_EQ(faults.join("\n").toStdString(), "");
    });
  }
}

// Counted texts take the plural form of the number in English; Chinese has one form.
TEST(PluralTest, CountedTextsFollowTheNumber) {
  struct Row {
    int n;
    const char* chinese;
    const char* english;
  } const rows[] = {{1, "，1 个字节不同", ", 1 byte differs"}, {2, "，2 个字节不同", ", 2 bytes differ"},
                    {128, "，128 个字节不同", ", 128 bytes differ"}};
  for (Language language : {Language::Chinese, Language::English}) {
    const Translations translations(language);
    for (const Row& row : rows) {
      EXPECT_EQ(QCoreApplication::translate("TMemoryWindow", "，%n 个字节不同", nullptr, row.n),
                QString(language == Language::Chinese ? row.chinese : row.english));
    }
  }
}

TEST_F(LanguageTest, ChineseKeepsTheLaidOutSizesAndEnglishWidensOnlyWhatItMust) {
  std::map<std::string, QSize> chineseSizes;
  std::map<std::string, QRect> chineseBoxes;
  Run(Language::Chinese, "", [&](Rig& rig) {
    EXPECT_EQ(rig.form->size(), QSize(600, 340 + MenuBarHeight(*rig.form)));
    EXPECT_EQ(rig.form2->size(), QSize(369, 297));
    EXPECT_EQ(rig.presets->size(), QSize(681 + 256, 380));  // the laid-out area and the find column beside it
    for (QCheckBox* box : rig.form2->findChildren<QCheckBox*>()) chineseBoxes[box->objectName().toStdString()] = box->geometry();
  });
  Run(Language::English, "", [&](Rig& rig) {
    EXPECT_GE(rig.form->width(), 600);
    EXPECT_EQ(rig.form->height(), 340 + MenuBarHeight(*rig.form));
    // The options' English captions are longer than their boxes: the dialog grows, the heights stay.
    EXPECT_GT(rig.form2->width(), 369);
    EXPECT_EQ(rig.form2->height(), 297);
    for (QCheckBox* box : rig.form2->findChildren<QCheckBox*>()) {
      const QRect before = chineseBoxes.at(box->objectName().toStdString());
      SCOPED_TRACE(box->objectName().toStdString());
      EXPECT_EQ(box->y(), before.y());
      EXPECT_GE(box->width(), before.width());
      EXPECT_LE(box->geometry().right(), box->parentWidget()->width());
    }
    // The right-hand column stays one column.
    auto* right1 = rig.form2->findChild<QCheckBox*>("CheckBoxComputerAutoOpen");
    auto* right2 = rig.form2->findChild<QCheckBox*>("CheckBoxBuzzer");
    EXPECT_EQ(right1->x() - chineseBoxes.at("CheckBoxComputerAutoOpen").x(),
              right2->x() - chineseBoxes.at("CheckBoxBuzzer").x());
  });
}

TEST_F(LanguageTest, TheLanguageItemKeepsTheChoiceForTheNextStart) {
  Run(Language::Chinese, "[Opt]\r\nLanguage=en\r\n", [&](Rig& rig) {
    EXPECT_TRUE(rig.form->findChild<QAction*>("N6en")->isChecked());
    EXPECT_FALSE(rig.form->findChild<QAction*>("N6auto")->isChecked());
    rig.form->findChild<QAction*>("N6zh")->trigger();
    EXPECT_TRUE(rig.form->findChild<QAction*>("N6zh")->isChecked());
    EXPECT_FALSE(rig.form->findChild<QAction*>("N6en")->isChecked());
    ASSERT_EQ(rig.boxes.shown.size(), 1u);
    EXPECT_EQ(rig.boxes.shown[0].text, "语言将在下次启动时更改。\nThe language changes at the next start.");
    EXPECT_EQ(ConfigIni::Beside(dir.Dir()).ReadLanguage(), LanguageChoice::Chinese);
    rig.form->findChild<QAction*>("N6auto")->trigger();
    EXPECT_EQ(ConfigIni::Beside(dir.Dir()).ReadLanguage(), LanguageChoice::Auto);
  });
  // An English window's box is English alone, whichever language was chosen.
  Run(Language::English, "", [&](Rig& rig) {
    rig.form->findChild<QAction*>("N6zh")->trigger();
    ASSERT_EQ(rig.boxes.shown.size(), 1u);
    EXPECT_EQ(rig.boxes.shown[0].text, "The language changes at the next start.");
    EXPECT_EQ(rig.boxes.shown[0].title, "Language");
    EXPECT_EQ(ConfigIni::Beside(dir.Dir()).ReadLanguage(), LanguageChoice::Chinese);
  });
}

// The fit check and the widening on a hand-made row: a label too narrow for its text, an edit to
// its right and one below that spans the row.
TEST(TextFitTest, ACutTextIsFoundAndItsControlWidenedWithWhatStandsToItsRight) {
  QWidget panel;
  panel.resize(300, 100);
  auto* label = new QLabel("A rather long caption", &panel);
  label->setObjectName("Caption");
  label->setGeometry(10, 10, 40, 13);
  auto* edit = new QLineEdit(&panel);
  edit->setGeometry(60, 8, 200, 21);
  auto* below = new QPushButton("Go", &panel);
  below->setGeometry(10, 40, 250, 25);
  const int needed = label->fontMetrics().horizontalAdvance("A rather long caption");
  ASSERT_GT(needed, 40);

  EXPECT_EQ(CutTexts(&panel), QStringList({"Caption: A rather long caption"}));
  EXPECT_EQ(WidthForText(label), needed);
  const int growth = WidenToFit(&panel);
  EXPECT_EQ(CutTexts(&panel), QStringList());
  EXPECT_EQ(label->width(), needed);
  EXPECT_EQ(edit->x(), 60 + needed - 40);
  EXPECT_EQ(below->geometry(), QRect(10, 40, 250, 25));  // starts left of the label's end: stays
  EXPECT_EQ(growth, edit->geometry().right() + 1 + 40 - 300);
  // Blanks around a text may be cut; its letters may not.
  label->setText("    ab    ");
  const int blanks = label->fontMetrics().horizontalAdvance("    ");
  const int letters = label->fontMetrics().horizontalAdvance("ab");
  label->resize(blanks + letters + 2, 13);
  EXPECT_EQ(CutTexts(&panel), QStringList());
  label->resize(blanks + letters - 2, 13);
  EXPECT_EQ(CutTexts(&panel).size(), 1);
  label->setAlignment(Qt::AlignCenter);
  label->resize(letters + 2, 13);
  EXPECT_EQ(CutTexts(&panel), QStringList());
  label->resize(letters - 2, 13);
  EXPECT_EQ(CutTexts(&panel).size(), 1);
}

}  // namespace
}  // namespace ccu::test
