// The main window as laid out: every control by name, place, text and items, the tab order, the looks.
#include <QAction>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include <QDir>

#include "app/about_box.h"
#include "app/gauge.h"
#include "ccu_version.h"
#include "app/gradient_panel.h"
#include "app/screen_fit.h"
#include "support/app_support.h"

namespace ccu::test {
namespace {

// One expected control of the main window. The geometry is relative to Chart1, the background
// panel the controls must have as parent, so the menu bar's height is not part of it. A null text
// skips the caption check; a text given for anything but a label or a push button fails the test.
struct ControlRow {
  const char* name;
  const char* kind;  // Qt class
  QRect geometry;
  const char* text;  // label or button caption; nullptr for the others
};

// Read by two tests: the layout test compares each row exactly, blanks in the captions included,
// and the size test checks that each named control stays visible in the smallest window. The
// bottom row ends at 288 + 25 = 313, a number the size test repeats, so moving those buttons means
// changing it there too.
const ControlRow kControls[] = {
    {"Label4", "QLabel", {40, 36, 36, 13}, "    开    "},
    {"OpenEdit", "QLineEdit", {96, 32, 473, 21}, nullptr},
    {"Label3", "QLabel", {40, 60, 36, 13}, "    关    "},
    {"CloseEdit", "QLineEdit", {96, 56, 473, 21}, nullptr},
    {"Label6", "QLabel", {40, 84, 36, 13}, "  视频  "},
    {"VideoEdit", "QLineEdit", {96, 80, 473, 21}, nullptr},
    {"Label5", "QLabel", {40, 107, 36, 13}, "  电脑  "},
    {"RgbEdit", "QLineEdit", {96, 104, 473, 21}, nullptr},
    {"Label1", "QLabel", {40, 140, 57, 13}, "   校验位    "},
    {"ParityCheckList", "QComboBox", {112, 137, 97, 21}, nullptr},
    {"Label2", "QLabel", {240, 139, 57, 13}, "   波特率    "},
    {"BuadList", "QComboBox", {320, 137, 97, 21}, nullptr},
    {"COMlist", "PortComboBox", {40, 173, 73, 21}, nullptr},  // a QComboBox that re-lists on opening
    {"Button2", "QPushButton", {37, 200, 73, 25}, "  打开串口  "},
    {"Button4", "QPushButton", {152, 200, 89, 25}, "导出"},
    {"Button1", "QPushButton", {286, 200, 75, 25}, "导入"},
    {"Button3", "QPushButton", {418, 200, 89, 25}, "传送"},
    {"CGauge1", "Gauge", {37, 248, 524, 25}, nullptr},
    {"Button6", "QPushButton", {37, 288, 137, 25}, "读取所有数据"},
    {"Button7", "QPushButton", {200, 288, 153, 25}, "下载所有数据"},
    {"Button8", "QPushButton", {384, 288, 123, 25}, "擦除所有数据"},
};

// Gives the item texts in index order, so that one comparison covers count, order and wording.
QStringList Items(const QComboBox* box) {
  QStringList items;
  for (int i = 0; i < box->count(); ++i) items << box->itemText(i);
  return items;
}

TEST_F(FormTest, EveryControlSitsOnTheBackgroundWhereTheLayoutPutsIt) {
  Make();
  auto* chart = Find<GradientPanel>("Chart1");
  ASSERT_NE(chart, nullptr);
  EXPECT_EQ(chart->parentWidget(), form.get());
  // The panel starts right below the menu bar, so the bar's height is added once here and the
  // table's y values stay free of it.
  EXPECT_EQ(chart->geometry(), QRect(0, MenuBarHeight(*form), 600, 340));
  // Equal minimum and maximum sizes pin the panel: it keeps its 600 x 340 when the window is
  // resized, and the controls on it keep their places.
  EXPECT_EQ(chart->minimumSize(), QSize(600, 340));
  EXPECT_EQ(chart->maximumSize(), QSize(600, 340));
  for (const ControlRow& row : kControls) {
    SCOPED_TRACE(row.name);
    QWidget* widget = Find<QWidget>(row.name);
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(widget->parentWidget(), chart);
    // The meta-object names the actual class of the object, so COMlist passes only as a
    // PortComboBox, although it is found and used elsewhere as a QComboBox.
    EXPECT_STREQ(widget->metaObject()->className(), row.kind);
    EXPECT_EQ(widget->geometry(), row.geometry);
    if (!row.text) continue;
    if (auto* label = qobject_cast<QLabel*>(widget)) {
      EXPECT_EQ(label->text(), QString(row.text));
    } else if (auto* button = qobject_cast<QPushButton*>(widget)) {
      EXPECT_EQ(button->text(), QString(row.text));
    } else {
      // A row with a caption for some other kind of widget would otherwise pass without its text
      // being compared.
      ADD_FAILURE() << "no text to compare";
    }
  }
}

TEST_F(FormTest, BoxesAreEditableAndHoldTheirItems) {
  Make();
  struct {
    const char* name;
    QStringList items;
  } const rows[] = {
      {"ParityCheckList", {"奇校验", "偶校验", "无校验"}},
      {"BuadList", {"4800", "9600", "19200", "38400", "57600", "76800", "115200"}},
      {"COMlist", {}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    auto* box = Find<QComboBox>(row.name);
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isEditable());
    // COMlist is expected empty: its row has no items, and nothing in this test opens its list.
    EXPECT_EQ(Items(box), row.items);
    // A typed text stays a text; it does not become an item.
    box->setEditText("typed");
    EXPECT_EQ(box->currentText(), "typed");
    EXPECT_EQ(Items(box), row.items);
  }
}

// The order is not top to bottom: RgbEdit, the lowest of the four code edits, comes second and
// CloseEdit fourth. The test walks Qt's focus chain from OpenEdit and notes the listed names as it
// meets them.
TEST_F(FormTest, TabOrderFollowsTheLayout) {
  Make();
  const QStringList order{"OpenEdit",        "RgbEdit", "VideoEdit", "CloseEdit", "COMlist",
                          "BuadList",        "Button1", "Button2",   "Button3",   "Button4",
                          "ParityCheckList", "Button6", "Button7",   "Button8"};
  QStringList seen;
  QWidget* widget = Find<QWidget>("OpenEdit");
  // The chain is a ring, so the walk ends on coming back to OpenEdit; the 200 steps bound it
  // should it never get there.
  for (int guard = 0; widget && guard < 200; ++guard) {
    // The chain also holds widgets that take no focus by tab, such as labels, so names outside the
    // list are passed over. Each listed name counts at its first meeting only.
    if (order.contains(widget->objectName()) && !seen.contains(widget->objectName()))
      seen << widget->objectName();
    widget = widget->nextInFocusChain();
    if (widget == Find<QWidget>("OpenEdit")) break;
  }
  EXPECT_EQ(seen, order);
}

TEST_F(FormTest, WindowLooks) {
  Make();
  EXPECT_EQ(form->size(), QSize(600, 340 + MenuBarHeight(*form)));
  // Read before the window is shown. Showing it on a screen too small for this place moves it, as
  // a later test checks.
  EXPECT_EQ(form->pos(), QPoint(561, 303));
  EXPECT_EQ(form->palette().color(QPalette::Window), QColor(192, 220, 192));
  EXPECT_TRUE(form->autoFillBackground());
  // The families stand in order of preference. value(0) gives an empty text for an empty list,
  // which fails the comparison instead of reading past the end.
  EXPECT_EQ(form->font().families().value(0), "MS Sans Serif");
  // Chinese from a Windows PC's own fonts, before the Linux ones.
  EXPECT_EQ(form->font().families().mid(1, 2), (QStringList{"Microsoft YaHei", "SimSun"}));
  EXPECT_EQ(form->font().pointSize(), 8);
  // The labels of the four code edits centre their text.
  const std::pair<const char*, bool> labels[] = {{"Label1", false}, {"Label2", false}, {"Label3", true},
                                                 {"Label4", true},  {"Label5", true},  {"Label6", true}};
  for (const auto& [name, centred] : labels) {
    SCOPED_TRACE(name);
    auto* label = Find<QLabel>(name);
    ASSERT_NE(label, nullptr);
    // The white palette colour shows only when the label fills its own background; without that
    // the panel would show through.
    EXPECT_TRUE(label->autoFillBackground());
    EXPECT_EQ(label->palette().color(QPalette::Window), QColor(Qt::white));
    // Compares the whole alignment, so a label centred in one direction only counts as not
    // centred.
    EXPECT_EQ(label->alignment() == Qt::AlignCenter, centred);
  }
  EXPECT_EQ(Find<Gauge>("CGauge1")->Progress(), 0);
}

TEST_F(FormTest, TimerAndPopupMenu) {
  Make();
  auto* timer = Find<QTimer>("Timer1");
  ASSERT_NE(timer, nullptr);
  EXPECT_EQ(timer->interval(), 10);
  EXPECT_FALSE(timer->isActive());  // nothing to count yet
  auto* menu = Find<QMenu>("PopupMenu1");
  ASSERT_NE(menu, nullptr);
  // Seven entries, N1 to N7, and the separator at index 6. This has to stop the test on a
  // mismatch, because the lines below index the list up to 7.
  ASSERT_EQ(menu->actions().size(), 8);  // and a separator before "关于"
  EXPECT_EQ(menu->actions()[0]->objectName(), "N1");
  EXPECT_EQ(menu->actions()[0]->text(), "投影机预设值");
  EXPECT_EQ(menu->actions()[1]->objectName(), "N2");
  EXPECT_EQ(menu->actions()[1]->text(), "其他设置");
  EXPECT_EQ(menu->actions()[2]->objectName(), "N3");
  EXPECT_EQ(menu->actions()[2]->text(), "写入后校验");
  EXPECT_TRUE(menu->actions()[2]->isCheckable());
  EXPECT_TRUE(menu->actions()[2]->isChecked());  // on when Config.ini says nothing
  EXPECT_EQ(menu->actions()[3]->objectName(), "N4");
  EXPECT_EQ(menu->actions()[3]->text(), "存储映像");
  EXPECT_EQ(menu->actions()[4]->objectName(), "N5");
  EXPECT_EQ(menu->actions()[4]->text(), "通讯监视");
  // Named in both languages; its items are the choices kept in Config.ini.
  auto* languages = Find<QMenu>("N6");
  ASSERT_NE(languages, nullptr);
  // N6 is the object name of the submenu, not of its entry in the popup menu, so the entry is
  // compared through menuAction().
  EXPECT_EQ(menu->actions()[5], languages->menuAction());
  EXPECT_EQ(menu->actions()[5]->text(), "语言 / Language");
  ASSERT_EQ(languages->actions().size(), 3);
  EXPECT_EQ(languages->actions()[0]->objectName(), "N6auto");
  EXPECT_TRUE(languages->actions()[0]->isChecked());  // the system's when Config.ini says nothing
  EXPECT_EQ(languages->actions()[1]->text(), "中文");
  EXPECT_EQ(languages->actions()[2]->text(), "English");
  EXPECT_TRUE(menu->actions()[6]->isSeparator());
  EXPECT_EQ(menu->actions()[7]->objectName(), "N7");
  EXPECT_EQ(menu->actions()[7]->text(), "关于");
}

// The events go to a label and to the panel, not to the window itself: a context menu event that a
// child leaves unhandled passes on to its parents, and that way has to end in the popup menu.
TEST_F(FormTest, RightClickOnTheWindowPopsTheMenu) {
  Make();
  form->show();
  auto* menu = Find<QMenu>("PopupMenu1");
  for (const char* name : {"Label1", "Chart1"}) {
    SCOPED_TRACE(name);
    QWidget* target = Find<QWidget>(name);
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), target->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(target, &event);
    // sendEvent returns only after the event is handled, so the menu must open without waiting for
    // a choice; a blocking menu would hold the test here.
    EXPECT_TRUE(menu->isVisible());
    // Closed before the next target, or its check would pass on the menu still open from this one.
    menu->hide();
  }
  form->hide();
}

TEST_F(FormTest, OuterSizeStaysWithinItsLimits) {
  Make();
  form->show();
  QApplication::processEvents();
  // Far beyond the upper limit in both directions, so the size read next is the limit itself.
  form->resize(2000, 2000);
  QApplication::processEvents();
  const int bar = MenuBarHeight(*form);
  EXPECT_EQ(form->frameGeometry().size(), QSize(808, 434 + bar));
  // The laid-out lower limit, 600 x 234 with the frame, would cut off the bottom row of buttons:
  // the client area stops 8 pixels below them.
  form->resize(10, 10);
  QApplication::processEvents();
  EXPECT_EQ(form->frameGeometry().width(), 600);
  // This is the client height, menu bar included, while the width above is that of the frame. 313
  // is the lower edge of the last button row in kControls, so the panel shows down to 321.
  EXPECT_EQ(form->height(), bar + 313 + 8);
  for (const ControlRow& row : kControls) {
    QWidget* control = Find<QWidget>(row.name);
    // Control positions are relative to the panel; mapTo turns them into window coordinates, which
    // adds the menu bar's offset. The whole rectangle has to lie inside, not just its corner.
    EXPECT_TRUE(form->rect().contains(QRect(control->mapTo(form.get(), QPoint(0, 0)), control->size()))) << row.name;
  }
  form->hide();
}

// One call of FitToScreen and its result: the place wanted, the smallest size allowed, the free
// area of the screen and the place expected. The name becomes the test's name, so it must be
// unique and hold only letters and digits.
struct FitCase {
  const char* name;
  QRect wanted;
  QSize minimum;
  QRect available;
  QRect fit;
};
// GoogleTest finds this by argument type and prints the case's name in its messages instead of the
// raw bytes of the struct.
void PrintTo(const FitCase& c, std::ostream* os) { *os << c.name; }

class ScreenFit : public ::testing::TestWithParam<FitCase> {};

// Works on rectangles alone, so screens of sizes and positions that the test machine lacks can be
// tried.
TEST_P(ScreenFit, KeepsTheWindowInsideTheFreeArea) {
  const FitCase& c = GetParam();
  EXPECT_EQ(FitToScreen(c.wanted, c.minimum, c.available), c.fit);
}

// The laid-out window, frame included: 600 x 340 inside a frame of 8 by 30, at 561, 303.
constexpr QRect kLaidOut{561, 303, 608, 370};
// The height is 313 + 8 of client area and 30 of frame, 351, leaving out the menu bar as kLaidOut
// does. The width equals the laid-out one, so only the height can shrink.
constexpr QSize kSmallest{608, 351};

// The window moves before it shrinks, and only as far as needed. On 800 x 600 the right edge 561 +
// 608 = 1169 is too far, so x becomes 800 - 608 = 192 and y 600 - 370 = 230. A free area that
// starts at 60, 40 counts from there: 60 + 700 - 608 = 152. At height 360 the window shrinks from
// 370 to 360, still above the minimum of 351.
INSTANTIATE_TEST_SUITE_P(
    Screens, ScreenFit,
    ::testing::Values(
        FitCase{"WideScreenKeepsTheLayout", kLaidOut, kSmallest, {0, 0, 1920, 1040}, kLaidOut},
        FitCase{"JustFits", kLaidOut, kSmallest, {0, 0, 1169, 673}, kLaidOut},
        FitCase{"NarrowScreenMovesLeftOnly", kLaidOut, kSmallest, {0, 0, 1024, 738}, {416, 303, 608, 370}},
        FitCase{"SmallScreenMovesUpAndLeft", kLaidOut, kSmallest, {0, 0, 800, 600}, {192, 230, 608, 370}},
        FitCase{"ScaledScreen", kLaidOut, kSmallest, {0, 0, 640, 512}, {32, 142, 608, 370}},
        FitCase{"PanelOnTheLeftAndTop", kLaidOut, kSmallest, {60, 40, 700, 560}, {152, 230, 608, 370}},
        FitCase{"LowScreenShrinksToTheFreeHeight", kLaidOut, kSmallest, {0, 0, 800, 360}, {192, 0, 608, 360}},
        // Nothing fits: the top-left corner, title bar and all, stays where it can be reached.
        FitCase{"TooSmallForEvenTheSmallest", kLaidOut, kSmallest, {0, 0, 400, 300}, {0, 0, 608, 351}},
        FitCase{"SecondScreen", {2481, 303, 608, 370}, kSmallest, {1920, 0, 1280, 984}, {2481, 303, 608, 370}}),
    [](const auto& p) { return std::string(p.param.name); });

// The offscreen platform's screen is 800 x 600, too small for the laid-out place.
TEST_F(FormTest, ShownOnASmallScreenTheWindowStaysInsideWhole) {
  Make();
  form->show();
  QApplication::processEvents();
  const QRect available = form->screen()->availableGeometry();
  // Checks the premise: if the laid-out place fitted this screen, the test would pass without the
  // window having been moved.
  ASSERT_FALSE(available.contains(QRect(QPoint(561, 303), form->frameGeometry().size())));
  EXPECT_TRUE(available.contains(form->frameGeometry())) << form->frameGeometry().x() << "," << form->frameGeometry().y();
  EXPECT_EQ(form->size(), QSize(600, 340 + MenuBarHeight(*form)));  // room enough: nothing shrinks
  form->hide();
}

// "关于": the version, the licence, and which Config.ini, backup folder and preset library are used.
TEST_F(FormTest, AboutShowsTheVersionAndWhereTheFilesAre) {
  Make();
  auto* about = Find<QAction>("N7");
  ASSERT_NE(about, nullptr);
  // Goes through the menu action, so the connection from "关于" to the box is tested as well.
  about->trigger();
  TAboutBox& box = form->AboutBox();
  EXPECT_TRUE(box.isVisible());
  EXPECT_EQ(box.windowTitle(), "关于");
  const QString text = box.Text();
  // The box shows paths with the platform's separators, so the expected ones are converted alike
  // and the test holds on Windows and Linux.
  const auto shown = [](const std::string& path) { return QDir::toNativeSeparators(QString::fromStdString(path)); };
  EXPECT_TRUE(text.contains(QString("版本 %1").arg(kVersion))) << text.toStdString();
  EXPECT_TRUE(text.contains("MIT")) << text.toStdString();
  // Path and folder note are matched as one text, so the note has to follow directly on the line
  // after the Config.ini path.
  EXPECT_TRUE(text.contains("配置文件：" + shown(exe.Dir() + "Config.ini") + "\n（程序所在文件夹）")) << text.toStdString();
  EXPECT_TRUE(text.contains("备份文件夹：" + shown(exe.Dir() + "backups"))) << text.toStdString();
  EXPECT_TRUE(text.contains("预设库：" + shown(exe.Dir() + "Prj232Code"))) << text.toStdString();
  box.hide();
}

TEST(AboutBox, SaysWhenConfigIniIsInTheUsersFolder) {
  // The box is made from plain values, with no main window. The false says that Config.ini is not
  // beside the program, and the empty text that there is no other folder for backups.
  const TAboutBox box({"/home/u/.config/ccu-config/Config.ini", false, "/home/u/.config/ccu-config/backups", "",
                       "/usr/lib/ccu-config/Prj232Code"});
  const QString text = box.Text();
  // Stops after the colon: the reason given there is left open here and checked for an installed
  // program in the next test.
  EXPECT_TRUE(text.contains("配置文件：" + QDir::toNativeSeparators("/home/u/.config/ccu-config/Config.ini") +
                            "\n（用户配置文件夹：")) << text.toStdString();
  EXPECT_FALSE(text.contains("（程序所在文件夹）")) << text.toStdString();
  // With no other backup folder given, the note naming one must be absent.
  EXPECT_FALSE(text.contains("不可写时")) << text.toStdString();
}

// An installed program keeps Config.ini in the user's folder though its own may be writable: the box
// says why, in the boxes' language.
TEST(AboutBox, SaysThatAnInstalledProgramKeepsConfigIniInTheUsersFolder) {
  // The last value, true, marks an installed program; the test before leaves it out. Config.ini is
  // again not beside the program, so only the reason shown differs.
  const TAboutBox box({"C:/Users/u/AppData/Local/ccu-config/Config.ini", false,
                       "C:/Users/u/AppData/Local/ccu-config/backups", "", "C:/Program Files/ccu-config/Prj232Code",
                       true});
  const QString text = box.Text();
  EXPECT_TRUE(text.contains("\n（用户配置文件夹：程序由安装包安装）\n")) << text.toStdString();
  // The reason that speaks of a folder that cannot be written must not appear beside the one for
  // an installed program.
  EXPECT_FALSE(text.contains("不可写）")) << text.toStdString();
}

// A shared install folder keeps Config.ini but may take no backups: the box names the other folder.
TEST(AboutBox, NamesTheFolderBackupsGoToWhenTheirOwnTakesNone) {
  // Here the fourth value is filled in, which brings up the bracketed note with the second folder
  // after the usual one.
  const TAboutBox box({"/srv/ccu/Config.ini", true, "/srv/ccu/backups", "/home/u/.local/share/ccu-config/backups",
                       "/srv/ccu/Prj232Code"});
  EXPECT_TRUE(box.Text().contains("备份文件夹：" + QDir::toNativeSeparators("/srv/ccu/backups") + "\n（该文件夹不可写时：" +
                                  QDir::toNativeSeparators("/home/u/.local/share/ccu-config/backups") + "）"))
      << box.Text().toStdString();
}

}  // namespace
}  // namespace ccu::test
