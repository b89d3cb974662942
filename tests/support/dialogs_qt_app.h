// What the dialog tests share: their QApplication (support/qt_application.h) and the checks of a
// dialog as the eye sees it.
#pragma once

#include <gtest/gtest.h>

#include <QDialog>
#include <QGroupBox>
#include <QImage>
#include <QTimer>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "support/qt_application.h"

namespace ccu::test {

// One modal showing, closed from inside its own event loop the way the close box would.
inline int ShowModalOnce(QDialog& dialog) {
  QTimer::singleShot(0, &dialog, [&dialog] { dialog.reject(); });
  return dialog.exec();
}

// The visible controls of a group box that its own painting (frame and caption) runs into, each with
// the number of such pixels: what the eye sees as a control crowding the frame.
struct Crowded {
  std::string name;
  int pixels;
};
inline std::vector<Crowded> ControlsCrowdingTheFrame(QGroupBox& box) {
  const QColor window = box.palette().color(QPalette::Window);
  QImage image(box.size(), QImage::Format_RGB32);
  image.fill(window);
  box.render(&image, QPoint(), QRegion(), QWidget::RenderFlags());  // the box alone, no children
  // A shade a little off the window colour (a tinted interior) is not yet a line or a letter.
  constexpr int kInk = 12;
  const auto ink = [&](int x, int y) {
    return std::abs(qGray(image.pixel(x, y)) - qGray(window.rgb())) > kInk;
  };
  std::vector<Crowded> crowded;
  for (QWidget* child : box.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (!child->isVisible()) continue;
    const QRect r = child->geometry() & image.rect();
    int pixels = 0;
    for (int y = r.top(); y <= r.bottom(); ++y) {
      for (int x = r.left(); x <= r.right(); ++x) pixels += ink(x, y) ? 1 : 0;
    }
    if (pixels > 0) crowded.push_back({child->objectName().toStdString(), pixels});
  }
  return crowded;
}

inline std::string Describe(const std::vector<Crowded>& crowded) {
  std::string out;
  for (const auto& c : crowded) out += c.name + " (" + std::to_string(c.pixels) + " px) ";
  return out;
}

}  // namespace ccu::test
