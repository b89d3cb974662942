// The menu bar over the client area: its menus hold the buttons' commands and the pop-up's own
// items, with the standard keys; the pop-up opens from the keyboard too.
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>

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
      {"MenuDevice", "设备(&D)", {"MenuPort", "-", "MenuRead", "MenuDownload", "MenuErase", "-", "N2", "N3"}},
      {"MenuTools", "工具(&T)", {"N1", "N4", "N5"}},
      {"MenuHelp", "帮助(&H)", {"N6", "-", "N7"}},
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
  // The pop-up's items are the very actions of the menu bar: one check mark, one handler.
  auto* popup = Find<QMenu>("PopupMenu1");
  for (QAction* item : popup->actions()) {
    if (item->isSeparator()) continue;
    const QList<QObject*> shown = item->associatedObjects();
    EXPECT_EQ(shown.size(), 2) << item->objectName().toStdString();
  }
  EXPECT_EQ(Find<QAction>("MenuRead")->text(), "读取所有数据(&R)");
}

TEST_F(FormTest, MenuItemsAndTheirKeysRunTheButtonsCommands) {
  Make();
  struct Row {
    const char* action;
    QKeySequence keys;
  };
  const Row rows[] = {{"MenuImport", QKeySequence::Open}, {"MenuExport", QKeySequence::Save},
                      {"MenuExit", QKeySequence::Quit}, {"N7", QKeySequence::HelpContents}};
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
