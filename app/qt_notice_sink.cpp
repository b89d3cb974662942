#include "app/qt_notice_sink.h"

#include <QMessageBox>

void QtNoticeSink::Show(const ccu::Notice& notice) {
  QMessageBox box(notice.platformError ? QMessageBox::Critical : QMessageBox::NoIcon,
                  QString::fromStdString(notice.title), QString::fromStdString(notice.text), QMessageBox::Ok,
                  parent_);
  // Most boxes are shown from inside a tick, and Qt does not fire a timer again while its slot is
  // still running. Restarting it gives it a fresh timer that fires inside the box's own loop, so
  // replies keep arriving and the time-out keeps counting while the box is open.
  if (tick_) tick_->start();
  box.exec();
}
