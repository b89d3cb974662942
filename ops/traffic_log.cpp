/*
 * Turns the observer callbacks into stored rows and the rows into tab-separated text. Each
 * recording callback checks the pause flag before it takes a row from NewRow, since taking one
 * already counts it and may overwrite the oldest. The bytes are copied into the row, so it does
 * not depend on the caller's buffer. The free functions work from a row alone; RowText joins the
 * others, and Save writes its lines in ring order.
 */
#include "ops/traffic_log.h"

#include <cstdio>

#include "link/frame.h"
#include "ops/commands.h"

namespace ccu {

// The clock must be callable: NewRow calls it for each row, and an empty std::function would
// throw.
TrafficLog::TrafficLog(Clock clock) : clock_(std::move(clock)) {}

TrafficRow& TrafficLog::NewRow(TrafficKind kind, TrafficDirection direction) {
  // In a full ring this is the oldest row: with head_ 5 and 10000 rows, 10005 % 10000 gives slot
  // 5, and head_ moves on to 6.
  const std::size_t slot = (head_ + count_) % kMaxRows;
  if (count_ == kMaxRows) {
    head_ = (head_ + 1) % kMaxRows;  // the oldest row makes room
  } else {
    ++count_;
  }
  if (slot == rows_.size()) {
    // Room for the longest frame of the protocol, so that a row reused later seldom has to grow.
    rows_.emplace_back().bytes.reserve(kTypicalRowBytes);
  }
  ++added_;
  TrafficRow& row = rows_[slot];
  row.ms = clock_();
  row.kind = kind;
  row.direction = direction;
  // Clearing keeps the capacity for reuse. The dropped field is not reset, so it has meaning only
  // in unframed received rows.
  row.bytes.clear();
  row.text.clear();
  return row;
}

void TrafficLog::AddBytes(TrafficKind kind, TrafficDirection direction, std::span<const std::uint8_t> bytes) {
  if (paused_) return;
  NewRow(kind, direction).bytes.assign(bytes.begin(), bytes.end());
}

void TrafficLog::OnSent(std::span<const std::uint8_t> bytes) {
  // The tool writes one whole request per call; anything else is shown as it went out.
  const bool frame = bytes.size() >= 4 && bytes[0] == kRequestStart &&
                     bytes.size() == static_cast<std::size_t>(bytes[1] | (bytes[2] << 8)) + 3;
  AddBytes(frame ? TrafficKind::Frame : TrafficKind::Unframed, TrafficDirection::Sent, bytes);
}

void TrafficLog::OnReplyFrame(std::span<const std::uint8_t> frame) {
  AddBytes(TrafficKind::Frame, TrafficDirection::Received, frame);
}

void TrafficLog::OnDropped(std::span<const std::uint8_t> bytes, DropReason reason) {
  if (paused_) return;
  TrafficRow& row = NewRow(TrafficKind::Unframed, TrafficDirection::Received);
  row.bytes.assign(bytes.begin(), bytes.end());
  row.dropped = reason;
}

void TrafficLog::OnReplyTimeout() {
  if (paused_) return;
  NewRow(TrafficKind::Timeout, TrafficDirection::None);
}

void TrafficLog::OnNotice(const Notice& notice) {
  if (paused_) return;
  TrafficRow& row = NewRow(TrafficKind::Box, TrafficDirection::None);
  row.text = notice.title;
  row.text += ": ";
  row.text += notice.text;
}

// The rows stay allocated for reuse, and added_ keeps counting so that views can still compare
// totals.
void TrafficLog::Clear() {
  head_ = 0;
  count_ = 0;
}

void TrafficLog::Save(std::ostream& out) const {
  for (std::size_t i = 0; i < count_; ++i) out << RowText(Row(i)) << '\n';
}

const char* DirectionText(const TrafficRow& row) {
  switch (row.direction) {
    case TrafficDirection::Sent:
      return "发";
    case TrafficDirection::Received:
      return "收";
    case TrafficDirection::None:
      break;
  }
  return "";
}

std::string NameText(const TrafficRow& row) {
  switch (row.kind) {
    case TrafficKind::Frame: {
      if (row.bytes.size() < 4) return "";
      if (const char* name = CommandName(row.bytes[3])) return name;
      char hex[8];
      std::snprintf(hex, sizeof hex, "0x%02X", row.bytes[3]);
      return hex;
    }
    case TrafficKind::Unframed:
      return "无帧字节";
    case TrafficKind::Timeout:
      return "应答超时";
    case TrafficKind::Box:
      return "提示框";
  }
  return "";
}

std::string BytesText(const TrafficRow& row) {
  if (row.kind == TrafficKind::Box) return row.text;
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  text.reserve(row.bytes.size() * 3);
  for (const std::uint8_t b : row.bytes) {
    if (!text.empty()) text += ' ';
    text += kDigits[b >> 4];
    text += kDigits[b & 0x0F];
  }
  return text;
}

std::string RowText(const TrafficRow& row) {
  std::string line = std::to_string(row.ms);
  line += '\t';
  line += DirectionText(row);
  line += '\t';
  line += NameText(row);
  line += '\t';
  // Other kinds leave this column empty but keep its tab, so the columns stay aligned.
  if (row.kind == TrafficKind::Frame || row.kind == TrafficKind::Unframed) line += std::to_string(row.bytes.size());
  line += '\t';
  line += BytesText(row);
  return line;
}

}  // namespace ccu
