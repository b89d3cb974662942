// The unit's 64 chunks as an 8 x 8 map of cells coloured by state; a click selects a cell.
#pragma once

#include <QColor>
#include <QWidget>
#include <array>

#include "ops/memory_listener.h"

class ChunkMap : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kColumns = 8;
  static constexpr int kRows = 8;
  static constexpr int kCellSize = 34;  // pixels, gap included

  explicit ChunkMap(QWidget* parent = nullptr);

  void SetState(int index, ccu::ChunkState state);
  void SetAll(ccu::ChunkState state);
  ccu::ChunkState State(int index) const { return states_.at(static_cast<std::size_t>(index)); }
  // -1: none.
  int Selected() const { return selected_; }
  void Select(int index);
  // The chunk under a point of the widget, -1 between the cells.
  int IndexAt(QPoint point) const;
  QRect CellRect(int index) const;

  static QColor ColourOf(ccu::ChunkState state);
  static QString NameOf(ccu::ChunkState state);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 signals:
  void ChunkClicked(int index);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  std::array<ccu::ChunkState, kColumns * kRows> states_{};
  int selected_ = -1;
};
