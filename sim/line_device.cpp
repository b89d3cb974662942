#include "sim/line_device.h"

#include <algorithm>
#include <span>

#include "sim/line_timing.h"

namespace ccu::sim {

LineDevice::LineDevice(SerialDevice& system, SimUnit unit, std::function<Clock::time_point()> clock)
    : system_(system), unit_(std::move(unit)), clock_(std::move(clock)) {
  system_.SetBytesReady([this] {
    if (systemOpen_) NotifyBytesReady();
  });
}

LineDevice::~LineDevice() { system_.SetBytesReady(nullptr); }

bool LineDevice::BytesUnderWay() const { return simOpen_ && !onTheLine_.empty(); }

bool LineDevice::Open(const std::string& name) {
  Close();
  systemError_ = {};
  if (name == kPortName) {
    simOpen_ = true;
    return true;
  }
  systemOpen_ = system_.Open(name);
  if (!systemOpen_) systemError_ = system_.LastFailure();
  return systemOpen_;
}

// Replies still under way are lost with the line; the unit keeps its state and a partial request,
// as the unit on the far end of a real cable would.
void LineDevice::Close() {
  if (systemOpen_) system_.Close();
  systemOpen_ = false;
  simOpen_ = false;
  onTheLine_.clear();
  input_.clear();
}

void LineDevice::Deliver(Clock::time_point now) {
  while (!onTheLine_.empty() && onTheLine_.front().at <= now) {
    if (input_.size() < kInputQueueSize) input_.push_back(onTheLine_.front().value);
    onTheLine_.pop_front();
  }
}

long LineDevice::BytesWaiting() {
  if (systemOpen_) return system_.BytesWaiting();
  if (!simOpen_) return -1;
  Deliver(Now());
  return static_cast<long>(input_.size());
}

long LineDevice::Read(std::uint8_t* buf, long n) {
  if (systemOpen_) return system_.Read(buf, n);
  if (!simOpen_ || n <= 0) return -1;
  const std::size_t count = std::min(input_.size(), static_cast<std::size_t>(n));
  std::copy_n(input_.begin(), count, buf);
  input_.erase(input_.begin(), input_.begin() + static_cast<std::ptrdiff_t>(count));
  return static_cast<long>(count);
}

void LineDevice::Write(const std::uint8_t* data, long n) {
  if (systemOpen_) {
    system_.Write(data, n);
    return;
  }
  if (!simOpen_ || n <= 0) return;
  const Clock::time_point now = Now();
  // The unit forgets a request cut off by a long silence.
  if (unit_.HasPartial() && now - toUnitFree_ >= kPartialRequestTimeout) unit_.DropPartial();
  Clock::time_point arrives = std::max(now, toUnitFree_);
  for (const std::uint8_t byte : std::span(data, static_cast<std::size_t>(n))) {
    arrives += kByteTime;
    // One byte at a time, so each reply starts when the byte that completed its request is in.
    for (const std::vector<std::uint8_t>& reply : unit_.Feed(std::span(&byte, 1))) {
      const Faults& f = unit_.faults;
      Clock::time_point at = std::max(arrives + std::chrono::milliseconds(f.replyDelayMs), toToolFree_);
      const std::size_t pieces = std::clamp<std::size_t>(f.splitPieces, 1, reply.size());
      for (std::size_t p = 0; p < pieces; ++p) {
        if (p > 0) at += std::chrono::milliseconds(f.piecePauseMs);
        for (std::size_t i = reply.size() * p / pieces; i < reply.size() * (p + 1) / pieces; ++i) {
          at += kByteTime;
          onTheLine_.push_back({at, reply[i]});
        }
      }
      toToolFree_ = at;
    }
  }
  toUnitFree_ = arrives;
}

void LineDevice::DiscardInput() {
  if (systemOpen_) {
    system_.DiscardInput();
    return;
  }
  // Only what has arrived; bytes still on the wire come in after, as on a real line.
  if (simOpen_) {
    Deliver(Now());
    input_.clear();
  }
}

}  // namespace ccu::sim
