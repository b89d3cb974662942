#include "app/box_width.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>

void KeepTitleWhole(QMessageBox& box) {
  // The font Qt takes for title bars, the system's where the platform tells it. A message box
  // ignores a minimum width of its own, but not the width of what its layout holds.
  const QFontMetrics metrics(QApplication::font("QMdiSubWindowTitleBar"));
  const int width = metrics.horizontalAdvance(box.windowTitle()) + kTitleBarExtra;
  auto* grid = qobject_cast<QGridLayout*>(box.layout());
  if (!grid) {
    box.setMinimumWidth(width);
    return;
  }
  grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Fixed, QSizePolicy::Minimum), grid->rowCount(), 0, 1,
                grid->columnCount());
}
