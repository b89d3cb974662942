// The menu bar over the client area: its menus hold the buttons' commands and the pop-up's own
// items, with the standard keys; the pop-up opens from the keyboard too.
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>

#include "app/about_box.h"
#include "support/app_support.h"

namespace ccu::test {
namespace {

QStringList Names(const QMenu* menu) {
  QStringList names;
  for (const QAction* action : menu->actions()) {
    names << (action->isSeparator() ? QStringLiteral("-")
                                    : action->menu() ? action->menu()->objectName() : action->objectName());
  }
  return names;
}

TEST_F(FormTest, TheMenuBarHoldsEveryCommandOnce) {
  Make();
  auto* bar = Find<QMenuBar>("MainMenu1");
  ASSERT_NE(bar, nullptr);
  EXPECT_FALSE(bar->isNativeMenuBar());
  struct Row {
    const char* menu;
    const char* title;
    QStringList items;
  };
  const Row rows[] = {
      {"MenuFile", "文件(&F)", {"MenuImport", "MenuExport", "-", "MenuExit"}},
      {"MenuDevice", "设备(&D)", {"MenuPort", "-", "MenuRead", "MenuDownload", "MenuErase", "-", "MenuOptions", "MenuVerify"}},
      {"MenuTools", "工具(&T)", {"MenuPresets", "MenuImage", "MenuMonitor"}},
      {"MenuHelp", "帮助(&H)", {"MenuLanguage", "-", "MenuAbout"}},
  };
  ASSERT_EQ(bar->actions().size(), 4);
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(rows[i].menu);
    QMenu* menu = bar->actions()[i]->menu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->objectName(), rows[i].menu);
    EXPECT_EQ(menu->title(), rows[i].title);
    EXPECT_EQ(Names(menu), rows[i].items);
  }
  EXPECT_EQ(Find<QAction>("MenuRead")->text(), "读取所有数据(&R)");
}

// The pop-up keeps its words; the bar's copies of its items carry keys like every other item of
// the bar, and each copy does what its item does: one handler, one check mark.
TEST_F(FormTest, TheBarsCopiesOfThePopupsItemsHaveKeysAndActAsTheItems) {
  Make();
  struct Row {
    const char* item;
    const char* popupText;
    const char* copy;
    const char* copyText;
  };
  const Row rows[] = {{"N1", "投影机预设值", "MenuPresets", "投影机预设值(&P)"},
                      {"N2", "其他设置", "MenuOptions", "其他设置(&S)"},
                      {"N3", "写入后校验", "MenuVerify", "写入后校验(&V)"},
                      {"N4", "存储映像", "MenuImage", "存储映像(&M)"},
                      {"N5", "通讯监视", "MenuMonitor", "通讯监视(&T)"},
                      {"N7", "关于", "MenuAbout", "关于(&A)"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.copy);
    QAction* item = Find<QAction>(row.item);
    QAction* copy = Find<QAction>(row.copy);
    ASSERT_NE(item, nullptr);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(item->text(), row.popupText);
    EXPECT_EQ(copy->text(), row.copyText);
    if (item->isCheckable()) continue;
    // The item's own handler opens a window; here only that the copy reaches it counts.
    QObject::disconnect(item, &QAction::triggered, form.get(), nullptr);
    int triggered = 0;
    QObject::connect(item, &QAction::triggered, [&triggered] { ++triggered; });
    copy->trigger();
    EXPECT_EQ(triggered, 1);
  }
  // The check mark: set from the bar, the pop-up shows it and the setting holds it; and back.
  QAction* item = Find<QAction>("N3");
  QAction* copy = Find<QAction>("MenuVerify");
  ASSERT_TRUE(copy->isCheckable());
  const bool before = item->isChecked();
  EXPECT_EQ(copy->isChecked(), before);
  copy->trigger();
  EXPECT_EQ(item->isChecked(), !before);
  EXPECT_EQ(copy->isChecked(), !before);
  EXPECT_EQ(session.VerifyAfterDownload(), !before);
  item->trigger();
  EXPECT_EQ(copy->isChecked(), before);
  EXPECT_EQ(session.VerifyAfterDownload(), before);
}

// The bar's language menu holds the pop-up's own choices, so a choice made in one is checked in
// both; F1 opens "关于" from the window, the pop-up closed.
TEST_F(FormTest, TheBarsLanguageMenuIsThePopupsChoicesAndF1OpensAbout) {
  Make();
  auto* bar = Find<QMenu>("MenuLanguage");
  auto* popup = Find<QMenu>("N6");
  ASSERT_NE(bar, nullptr);
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(bar->title(), "语言 / Language(&L)");
  EXPECT_EQ(popup->title(), "语言 / Language");
  EXPECT_EQ(bar->actions(), popup->actions());
  ASSERT_EQ(bar->actions().size(), 3);
  EXPECT_TRUE(bar->actions()[0]->isChecked());
  bar->actions()[1]->trigger();  // 中文
  boxes.shown.clear();  // "the language changes at the next start"
  EXPECT_FALSE(popup->actions()[0]->isChecked());
  EXPECT_TRUE(popup->actions()[1]->isChecked());

  form->show();
  QApplication::processEvents();
  QTest::keyClick(form.get(), Qt::Key_F1);
  EXPECT_TRUE(form->AboutBox().isVisible());
  form->AboutBox().hide();
  form->hide();
}

TEST_F(FormTest, MenuItemsAndTheirKeysRunTheButtonsCommands) {
  Make();
  struct Row {
    const char* action;
    QKeySequence keys;
  };
  const Row rows[] = {{"MenuImport", QKeySequence::Open}, {"MenuExport", QKeySequence::Save},
                      {"MenuExit", QKeySequence::Quit}, {"MenuAbout", QKeySequence::HelpContents}};
  for (const Row& row : rows) EXPECT_EQ(Find<QAction>(row.action)->shortcut(), row.keys) << row.action;

  form->show();
  QApplication::processEvents();
  // Ctrl+O and Ctrl+S ask for a file as "导入" and "导出" do.
  QTest::keyClick(form.get(), Qt::Key_O, Qt::ControlModifier);
  EXPECT_EQ(files.openFilters.size(), 1u);
  QTest::keyClick(form.get(), Qt::Key_S, Qt::ControlModifier);
  EXPECT_EQ(files.saveFilters.size(), 1u);
  // The port item says what the port button says.
  form->SelectPort("COM1");
  Find<QAction>("MenuPort")->trigger();
  EXPECT_EQ(Find<QPushButton>("Button2")->text(), "关闭串口");
  EXPECT_EQ(Find<QAction>("MenuPort")->text(), "关闭串口(&P)");
  Find<QAction>("MenuPort")->trigger();
  EXPECT_EQ(Find<QAction>("MenuPort")->text(), "打开串口(&P)");
  form->hide();
}

TEST_F(FormTest, MenuKeyAndShiftF10OpenThePopupAtTheFocus) {
  Make();
  form->show();
  QApplication::processEvents();
  auto* popup = Find<QMenu>("PopupMenu1");
  for (const auto& [key, modifiers] : {std::pair{Qt::Key_Menu, Qt::NoModifier}, std::pair{Qt::Key_F10, Qt::ShiftModifier}}) {
    SCOPED_TRACE(QKeySequence(key | modifiers).toString().toStdString());
    QWidget* edit = Find<QWidget>("VideoEdit");
    edit->setFocus();
    QTest::keyClick(edit, key, modifiers);
    EXPECT_TRUE(popup->isVisible());
    // Under the control that has the focus.
    EXPECT_EQ(popup->pos(), edit->mapToGlobal(QPoint(0, edit->height())));
    popup->hide();
  }
  form->hide();
}

}  // namespace
}  // namespace ccu::test
