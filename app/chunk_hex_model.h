// One chunk's 128 bytes as 8 rows of 16 hexadecimal cells, the bytes that differ from another
// chunk marked; two of them side by side compare the unit with a backup.
#pragma once

#include <QAbstractTableModel>
#include <optional>

#include "ops/mcu_image.h"

class ChunkHexModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  static constexpr int kBytesPerRow = 16;
  static constexpr int kRowCount = static_cast<int>(ccu::kChunkSize) / kBytesPerRow;
  static const QColor kDifferBackground;

  explicit ChunkHexModel(QObject* parent = nullptr);

  // shown: the bytes of this side (nothing: empty cells); other: the side compared with.
  void SetChunk(std::optional<ccu::ChunkData> shown, std::optional<ccu::ChunkData> other);
  // Whether byte k is marked.
  bool Differs(int byte) const;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

 private:
  std::optional<ccu::ChunkData> shown_;
  std::optional<ccu::ChunkData> other_;
};
