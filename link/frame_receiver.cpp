#include "frame_receiver.h"

#include <algorithm>

#include "frame.h"

namespace ccu {

bool FrameReceiver::Feed(std::uint8_t b) {
  Quiet = kQuietTicks;
  // A full buffer means a frame that announced more than we can hold, or bytes arriving behind a
  // frame whose box is still open. Nothing more is stored and nothing completes; the bytes only
  // keep the quiet counter up, which drops the lot 50 ticks after the last of them.
  if (Fill >= kBufferSize) return false;

  Buffer[Fill] = b;
  ++Fill;
  if (!HeaderDone) {
    if (Fill == 1 && b != kReplyStart) {
      Fill = 0;  // hunting for a start byte
    } else if (Fill == 3) {
      Expected = Buffer[1] + 256 * Buffer[2] + 3;
      HeaderDone = true;
    }
    return false;
  }
  // Only from the fourth byte on: a frame announcing L = 0 never completes.
  return Fill == Expected;
}

void FrameReceiver::Reset() {
  Fill = 0;
  HeaderDone = false;
}

void FrameReceiver::EndOfTick() {
  if (Quiet > 0) {
    --Quiet;
    if (Quiet == 0) Reset();
  }
}

std::span<const std::uint8_t> FrameReceiver::Frame() const {
  const auto size = static_cast<std::size_t>(std::clamp(Expected, 0, kBufferSize));
  return {Buffer.data(), size};
}

}  // namespace ccu
