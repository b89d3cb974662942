// The traffic monitor's rows: every frame sent and received, the bytes that belong to no frame,
// reply time-outs and the boxes shown, newest last, the last kMaxRows of them.
//
// Received rows are what the tool's own receiver did: each frame it dispatched, and each run of
// bytes it let go of (noise while it hunts for a start, a reply cut short and dropped by the quiet
// counter, bytes past its buffer, the rest of a poll discarded after a box) as a row of unframed
// bytes.
#pragma once

#include <cstdint>
#include <functional>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "ops/session.h"

namespace ccu {

enum class TrafficKind {
  Frame,     // a whole frame
  Unframed,  // bytes of no frame
  Timeout,   // the send queue gave up waiting
  Box,       // a box was shown
};

enum class TrafficDirection { None, Sent, Received };

struct TrafficRow {
  std::int64_t ms = 0;  // since the log was opened
  TrafficKind kind = TrafficKind::Frame;
  TrafficDirection direction = TrafficDirection::None;
  std::vector<std::uint8_t> bytes;  // the row's bytes, for Frame and Unframed
  DropReason dropped = DropReason::Noise;  // Unframed received: why the receiver let them go
  std::string text;                 // Box: "title: text"
};

class TrafficLog final : public SessionObserver {
 public:
  static constexpr std::size_t kMaxRows = 10000;
  static constexpr std::size_t kTypicalRowBytes = 135;  // a chunk frame, the longest of the protocol
  // Milliseconds since the log was opened. Passed in, so tests choose the time.
  using Clock = std::function<std::int64_t()>;

  explicit TrafficLog(Clock clock);

  void OnSent(std::span<const std::uint8_t> bytes) override;
  void OnReplyFrame(std::span<const std::uint8_t> frame) override;
  void OnDropped(std::span<const std::uint8_t> bytes, DropReason reason) override;
  void OnReplyTimeout() override;
  void OnNotice(const Notice& notice) override;

  // While paused, nothing is recorded.
  void SetPaused(bool paused) { paused_ = paused; }
  bool Paused() const { return paused_; }
  void Clear();

  std::size_t Size() const { return count_; }
  // 0 is the oldest row kept.
  const TrafficRow& Row(std::size_t i) const { return rows_[(head_ + i) % kMaxRows]; }
  // Rows ever added (cleared and dropped ones included): a view compares it with its own count
  // to see how many rows are new.
  std::uint64_t Added() const { return added_; }

  // One line of text per row, oldest first, columns separated by tabs.
  void Save(std::ostream& out) const;

 private:
  TrafficRow& NewRow(TrafficKind kind, TrafficDirection direction);
  void AddBytes(TrafficKind kind, TrafficDirection direction, std::span<const std::uint8_t> bytes);

  Clock clock_;
  std::vector<TrafficRow> rows_;  // ring of at most kMaxRows; a reused row keeps its capacity
  std::size_t head_ = 0;
  std::size_t count_ = 0;
  std::uint64_t added_ = 0;
  bool paused_ = false;
};

// The columns as the monitor shows them.
const char* DirectionText(const TrafficRow& row);  // "发", "收" or ""
// The command's name for a frame, "0xNN" for a command byte outside the table; a fixed word for
// the other kinds.
std::string NameText(const TrafficRow& row);
// Bytes as "7E 02 00 05 00"; the box's text for a box row.
std::string BytesText(const TrafficRow& row);
// One line: ms, direction, name, length, bytes; tab-separated.
std::string RowText(const TrafficRow& row);

}  // namespace ccu
