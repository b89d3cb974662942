// Assembles the unit's reply frames from polled bytes. Owns no port, timer or window.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace ccu {

class FrameReceiver {
 public:
  static constexpr int kBufferSize = 1000;  // longest receivable reply: L = 997
  static constexpr int kQuietTicks = 50;    // a partial frame is dropped after this many silent ticks

  std::int32_t Fill = 0;        // bytes of the current frame stored so far
  std::int32_t Quiet = 0;       // ticks left before the partial frame is dropped
  bool HeaderDone = false;      // once Expected is known
  std::array<std::uint8_t, kBufferSize> Buffer{};
  std::int32_t Expected = 0;    // total length of the current frame, L + 3

  // Feeds one byte. Returns true when it completed a frame: the caller dispatches Frame() and then
  // calls Reset() (at once, or after the box of a handler that ends the tick). Once Fill reaches
  // kBufferSize further bytes are not stored and complete nothing; they only restart the quiet counter.
  bool Feed(std::uint8_t b);
  // Fill and HeaderDone back to 0.
  void Reset();
  // The quiet counter, once at the end of every tick.
  void EndOfTick();
  // The complete frame, valid after Feed returned true: Expected bytes from the start byte.
  std::span<const std::uint8_t> Frame() const;
};

}  // namespace ccu
