/*
 * Serves a table view from two optional chunks: the shown one gives the text, and the comparison
 * with the other gives the background and the bold type. SetChunk replaces both inside a model
 * reset, so attached views fetch their cells anew. data() and headerData() number the bytes row by
 * row, so a cell's two headers add up to its offset.
 */
#include "app/chunk_hex_model.h"

#include <QColor>
#include <QFont>
#include <QFontDatabase>

const QColor ChunkHexModel::kDifferBackground = QColor(255, 170, 160);

ChunkHexModel::ChunkHexModel(QObject* parent) : QAbstractTableModel(parent) {}

void ChunkHexModel::SetChunk(std::optional<ccu::ChunkData> shown, std::optional<ccu::ChunkData> other) {
  beginResetModel();
  shown_ = shown;
  other_ = other;
  endResetModel();
}

// With either side absent nothing is marked, so a chunk without a counterpart does not appear as
// wholly different.
bool ChunkHexModel::Differs(int byte) const {
  if (!shown_ || !other_ || byte < 0 || byte >= static_cast<int>(ccu::kChunkSize)) return false;
  return (*shown_)[static_cast<std::size_t>(byte)] != (*other_)[static_cast<std::size_t>(byte)];
}

int ChunkHexModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kRowCount; }

int ChunkHexModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kBytesPerRow; }

QVariant ChunkHexModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  // Row 2, column 5 is byte 2 * 16 + 5 = 37, hexadecimal 25: row header 20 plus column header 5.
  const int byte = index.row() * kBytesPerRow + index.column();
  switch (role) {
    case Qt::DisplayRole:
      if (!shown_) return {};
      return QString::asprintf("%02X", (*shown_)[static_cast<std::size_t>(byte)]);
    case Qt::BackgroundRole:
      if (Differs(byte)) return kDifferBackground;
      return {};
    case Qt::FontRole: {
      QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
      font.setBold(Differs(byte));
      return font;
    }
    case Qt::TextAlignmentRole:
      return static_cast<int>(Qt::AlignCenter);
    case Qt::ToolTipRole:
      if (!shown_) return {};
      return tr("字节 %1").arg(byte);
    default:
      return {};
  }
}

QVariant ChunkHexModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole) return {};
  if (orientation == Qt::Horizontal) return QString::asprintf("%X", section);
  return QString::asprintf("%02X", section * kBytesPerRow);
}
