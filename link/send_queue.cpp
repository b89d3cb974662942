#include "send_queue.h"

#include <cstring>

namespace ccu {

SendQueue::SendQueue(SerialPort& port) : port_(port), slots_(std::make_unique<Slots>()) {}

void SendQueue::Clear() {
  Busy = false;
  Mode = 0;
  FrameCount = 0;
  NextIndex = 0;
  ReplyTimeout = 0;
}

void SendQueue::AddFrame(const std::uint8_t* frame, std::uint32_t slot, std::uint32_t length) {
  if (slot >= kSlots || length > kSlotSize) return;
  slots_->lengths[slot] = length;
  if (length > 0) std::memcpy(slots_->bytes[slot].data(), frame, length);
  ++FrameCount;
}

void SendQueue::Start(std::int32_t mode) {
  if (FrameCount == 0) return;
  Busy = true;
  ReplyTimeout = kReplyTimeoutTicks;
  Mode = mode;
  SendNext();
}

SendResult SendQueue::SendNext() {
  if (!Busy) return SendResult::NotBusy;
  // FrameCount can pass the slot count when one slot is loaded over and over; never read past them.
  if (NextIndex >= FrameCount || NextIndex >= kSlots) return SendResult::NothingLeft;
  port_.Write(slots_->lengths[NextIndex], slots_->bytes[NextIndex].data());
  ++NextIndex;
  ReplyTimeout = kReplyTimeoutTicks;
  return SendResult::Sent;
}

bool SendQueue::TickTimeout() {
  if (!Busy || ReplyTimeout == 0) return false;
  --ReplyTimeout;
  if (ReplyTimeout > 0) return false;
  // Cleared before the box, so the ticks that run while it is open find the queue idle.
  Clear();
  return true;
}

std::span<const std::uint8_t> SendQueue::SlotBytes(std::uint32_t slot) const {
  if (slot >= kSlots) return {};
  return {slots_->bytes[slot].data(), slots_->lengths[slot]};
}

}  // namespace ccu
