// Notices as modal Qt boxes: the text, the title and one OK button, the detail below the text;
// platform errors get the critical icon of the standard error box. No box is narrower than its title.
#pragma once

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include "ops/notice.h"

class QtNoticeSink : public ccu::NoticeSink {
 public:
  // The boxes are centred on parent. tick is the 10 ms timer, which must keep running while a box is open.
  QtNoticeSink(QWidget* parent, QTimer* tick) : parent_(parent), tick_(tick) {}

  void Show(const ccu::Notice& notice) override;

 private:
  QPointer<QWidget> parent_;
  QPointer<QTimer> tick_;
};
