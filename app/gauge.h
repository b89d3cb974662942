// CGauge1: a horizontal bar gauge, 0 to 100, red bar on white with the percentage written on it.
#pragma once

#include <QWidget>

#include "ops/controller.h"

class Gauge : public QWidget, public ccu::ProgressGauge {
  Q_OBJECT

 public:
  static constexpr int kMin = 0;
  static constexpr int kMax = 100;

  explicit Gauge(QWidget* parent = nullptr);

  // Clamps to 0..100; repaints only when the shown percentage changes.
  void SetProgress(int percent) override;
  int Progress() const { return progress_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int progress_ = kMin;
};
