#include "app/qt_notice_sink.h"

#include <QMessageBox>

#include "app/box_width.h"

void QtNoticeSink::Show(const ccu::Notice& notice) {
  QMessageBox box(notice.platformError ? QMessageBox::Critical : QMessageBox::NoIcon,
                  QString::fromStdString(notice.title), QString::fromStdString(notice.text), QMessageBox::Ok,
                  parent_);
  if (!notice.detail.empty()) box.setInformativeText(QString::fromStdString(notice.detail));
  SizeMessageBox(box);
  // Many boxes are shown from inside a tick, and Qt does not fire a timer again while its slot is
  // still running. Restarting it gives it a fresh timer that fires inside the box's own loop, so
  // the quiet counter and the time-out keep counting while the box is open. A timer that stands
  // still has nothing to count; the first byte that comes starts it.
  if (tick_ && tick_->isActive()) tick_->start();
  box.exec();
}
