// Paces multi-frame exchanges: one frame out, then the next only when its reply has been handled.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>

#include "serial_port.h"

namespace ccu {

enum class SendResult { Sent, NothingLeft, NotBusy };

class SendQueue {
 public:
  static constexpr std::uint32_t kSlots = 500;
  static constexpr std::uint32_t kSlotSize = 500;
  static constexpr std::int32_t kReplyTimeoutTicks = 100;

  explicit SendQueue(SerialPort& port);

  bool Busy = false;
  std::int32_t Mode = 0;  // which operation the frames belong to; set by Start, 0 when cleared
  std::uint32_t FrameCount = 0;
  std::uint32_t NextIndex = 0;
  std::int32_t ReplyTimeout = 0;

  void Clear();
  // Refused (nothing changes) for a slot above 499 or a length above 500.
  void AddFrame(const std::uint8_t* frame, std::uint32_t slot, std::uint32_t length);
  void Start(std::int32_t mode);
  SendResult SendNext();
  // The reply time-out, once at the end of every tick. True when it ran out: the operation is
  // abandoned and the queue already cleared.
  bool TickTimeout();

  // Read access for tests and tools.
  std::span<const std::uint8_t> SlotBytes(std::uint32_t slot) const;

 private:
  SerialPort& port_;
  struct Slots {
    std::array<std::array<std::uint8_t, kSlotSize>, kSlots> bytes{};
    std::array<std::uint32_t, kSlots> lengths{};
  };
  std::unique_ptr<Slots> slots_;  // 250 KB: kept off the stack
};

}  // namespace ccu
