#include "app/box_width.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>
#include <algorithm>

void SizeMessageBox(QMessageBox& box) {
  // The font Qt takes for title bars, the system's where the platform tells it.
  int width = QFontMetrics(QApplication::font("QMdiSubWindowTitleBar")).horizontalAdvance(box.windowTitle()) +
              kTitleBarExtra;
  const QFontMetrics text(box.font());
  int widestLine = 0;
  for (const QString& line : box.informativeText().split(u'\n')) {
    widestLine = std::max(widestLine, text.horizontalAdvance(line));
  }
  width = std::max(width, std::min(widestLine, kDetailLineWidth));
  // A message box ignores a minimum width of its own, but not the width of what its layout holds.
  auto* grid = qobject_cast<QGridLayout*>(box.layout());
  if (!grid) {
    box.setMinimumWidth(width);
    return;
  }
  grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Fixed, QSizePolicy::Minimum), grid->rowCount(), 0, 1,
                grid->columnCount());
}
