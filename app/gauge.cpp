/*
 * Keeps one clamped percentage and paints it in layers: white ground, red bar, then border and
 * text on top.
 */
#include "app/gauge.h"

#include <QPainter>
#include <algorithm>

Gauge::Gauge(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_OpaquePaintEvent); }

void Gauge::SetProgress(int percent) {
  const int value = std::clamp(percent, kMin, kMax);
  if (value == progress_) return;
  progress_ = value;
  update();
}

void Gauge::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QRect inner = rect().adjusted(1, 1, -1, -1);
  painter.fillRect(rect(), Qt::white);
  // Multiplied before dividing, as progress_ / 100 alone would be 0 below full: an inner width of
  // 98 at 50 gives 49.
  const int barWidth = inner.width() * (progress_ - kMin) / (kMax - kMin);
  painter.fillRect(QRect(inner.left(), inner.top(), barWidth, inner.height()), QColor(255, 0, 0));
  painter.setPen(Qt::black);
  painter.drawRect(rect().adjusted(0, 0, -1, -1));
  painter.drawText(inner, Qt::AlignCenter, QString::number(progress_) + QLatin1Char('%'));
}
