// The main window's painted background: a diagonal gradient from the top-left corner with a thin
// border. It only paints; the controls sit on it.
#pragma once

#include <QRgb>
#include <QWidget>

class GradientPanel : public QWidget {
  Q_OBJECT

 public:
  static constexpr QRgb kStartColor = qRgb(0, 128, 255);  // top-left
  static constexpr QRgb kEndColor = qRgb(255, 255, 255);  // bottom-right

  explicit GradientPanel(QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
};
