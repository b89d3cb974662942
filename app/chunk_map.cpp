/*
 * Keeps one state per chunk and paints the cells as a grid, with the chunk's number in each.
 * CellRect turns an index into pixels for painting and repainting, and IndexAt turns a clicked
 * point back into an index. The setters store the new value and request a repaint of only the
 * cells concerned, or of the whole widget for SetAll. A left click on a cell runs Select and then
 * emits ChunkClicked.
 */
#include "app/chunk_map.h"

#include <QMouseEvent>
#include <QPainter>

namespace {

constexpr int kGap = 3;
constexpr int kMargin = 2;

}  // namespace

ChunkMap::ChunkMap(QWidget* parent) : QWidget(parent) {
  setObjectName("ChunkMap");
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  setMouseTracking(false);
}

QSize ChunkMap::sizeHint() const {
  // The last cell's gap is taken off: 2 * 2 + 8 * 34 - 3 = 273 pixels each way.
  return {2 * kMargin + kColumns * kCellSize - kGap, 2 * kMargin + kRows * kCellSize - kGap};
}

QColor ChunkMap::ColourOf(ccu::ChunkState state) {
  switch (state) {
    case ccu::ChunkState::NotRead: return QColor(224, 224, 224);
    case ccu::ChunkState::Read: return QColor(140, 190, 240);
    case ccu::ChunkState::Written: return QColor(250, 210, 90);
    case ccu::ChunkState::Verified: return QColor(110, 200, 110);
    case ccu::ChunkState::Differs: return QColor(230, 70, 60);
  }
  return Qt::white;
}

QString ChunkMap::NameOf(ccu::ChunkState state) {
  switch (state) {
    case ccu::ChunkState::NotRead: return tr("未读");
    case ccu::ChunkState::Read: return tr("已读");
    case ccu::ChunkState::Written: return tr("已写");
    case ccu::ChunkState::Verified: return tr("已校验");
    case ccu::ChunkState::Differs: return tr("不同");
  }
  return {};
}

void ChunkMap::SetState(int index, ccu::ChunkState state) {
  if (index < 0 || index >= kColumns * kRows) return;
  auto& slot = states_[static_cast<std::size_t>(index)];
  if (slot == state) return;
  slot = state;
  update(CellRect(index));
}

void ChunkMap::SetAll(ccu::ChunkState state) {
  states_.fill(state);
  update();
}

void ChunkMap::Select(int index) {
  if (index < -1 || index >= kColumns * kRows || index == selected_) return;
  // The selected cell's 2-pixel outline can reach past the cell, so the repainted area takes in
  // the gap around it.
  if (selected_ >= 0) update(CellRect(selected_).adjusted(-kGap, -kGap, kGap, kGap));
  selected_ = index;
  if (selected_ >= 0) update(CellRect(selected_).adjusted(-kGap, -kGap, kGap, kGap));
}

QRect ChunkMap::CellRect(int index) const {
  const int column = index % kColumns;
  const int row = index / kColumns;
  // Index 10 is column 2, row 1: its cell starts at (70, 36) and is 31 pixels square.
  return {kMargin + column * kCellSize, kMargin + row * kCellSize, kCellSize - kGap, kCellSize - kGap};
}

int ChunkMap::IndexAt(QPoint point) const {
  const int x = point.x() - kMargin;
  const int y = point.y() - kMargin;
  // Tested before the division, which rounds towards zero: -1 / 34 would give column 0.
  if (x < 0 || y < 0) return -1;
  const int column = x / kCellSize;
  const int row = y / kCellSize;
  if (column >= kColumns || row >= kRows) return -1;
  // The last 3 of a cell's 34 pixels are gap: remainders 31 to 33 hit nothing.
  if (x % kCellSize >= kCellSize - kGap || y % kCellSize >= kCellSize - kGap) return -1;
  return row * kColumns + column;
}

void ChunkMap::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing, false);
  QFont small = font();
  small.setPointSizeF(small.pointSizeF() * 0.85);
  painter.setFont(small);
  for (int i = 0; i < kColumns * kRows; ++i) {
    const QRect cell = CellRect(i);
    if (!event->rect().intersects(cell.adjusted(-kGap, -kGap, kGap, kGap))) continue;
    const ccu::ChunkState state = states_[static_cast<std::size_t>(i)];
    painter.fillRect(cell, ColourOf(state));
    painter.setPen(i == selected_ ? QPen(Qt::black, 2) : QPen(QColor(150, 150, 150), 1));
    painter.drawRect(cell.adjusted(0, 0, -1, -1));
    painter.setPen(state == ccu::ChunkState::Differs ? Qt::white : Qt::black);
    painter.drawText(cell, Qt::AlignCenter, QString::number(i));
  }
}

void ChunkMap::mousePressEvent(QMouseEvent* event) {
  const int index = IndexAt(event->position().toPoint());
  if (event->button() != Qt::LeftButton || index < 0) {
    QWidget::mousePressEvent(event);
    return;
  }
  // Selected first, so a slot of the signal already finds the new index in Selected().
  Select(index);
  emit ChunkClicked(index);
}
