/*
 * Fills the widget with a gradient stretched to its current size, then draws the border over it.
 */
#include "app/gradient_panel.h"

#include <QLinearGradient>
#include <QPainter>

GradientPanel::GradientPanel(QWidget* parent) : QWidget(parent) {
  // Fully painted here, so Qt need not clear it first.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void GradientPanel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QRect area = rect();
  QLinearGradient gradient(area.topLeft(), area.bottomRight());
  gradient.setColorAt(0.0, QColor(kStartColor));
  gradient.setColorAt(1.0, QColor(kEndColor));
  painter.fillRect(area, gradient);
  painter.setPen(QColor(0, 0, 0));
  // The pen reaches one pixel past the given width and height; without the -1 the right and bottom
  // edges would be clipped.
  painter.drawRect(area.adjusted(0, 0, -1, -1));
}
