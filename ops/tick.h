// The 10 ms tick: poll, feed and dispatch, quiet counter, reply time-out. A reply finds its handler
// by command byte and by the mode of the running operation, which the operations keep.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "link/frame_receiver.h"
#include "link/send_queue.h"
#include "link/serial_port.h"
#include "ops/outcome.h"

namespace ccu {

// SendQueue::Mode of each queued operation; an idle queue is in mode 0.
enum class QueueMode : std::int32_t { CodeTransfer = 0, MemoryRead = 1, MemoryDownload = 2 };

// The operations that act on replies. Each handler gets the complete frame (start byte 0x7E,
// length, command, payload; frame.size() == Expected) and returns how its operation ended, or
// nothing while it goes on. An operation clears the send queue before it returns its ending.
class ReplyHandlers {
 public:
  virtual ~ReplyHandlers() = default;
  // The running operation's mode, by which replies are acted on or ignored.
  virtual QueueMode Mode() const = 0;
  virtual std::optional<Outcome> OnCodeAck(std::span<const std::uint8_t> frame) = 0;        // 0x04..0x08, mode 0
  virtual std::optional<Outcome> OnOptionRead(std::span<const std::uint8_t> frame) = 0;     // 0xE0, always
  virtual std::optional<Outcome> OnOptionWritten(std::span<const std::uint8_t> frame) = 0;  // 0xE1, always
  virtual std::optional<Outcome> OnErased(std::span<const std::uint8_t> frame) = 0;         // 0xEE, always
  virtual std::optional<Outcome> OnChunkRead(std::span<const std::uint8_t> frame) = 0;      // 0xFD, mode 1
  virtual std::optional<Outcome> OnChunkWritten(std::span<const std::uint8_t> frame) = 0;   // 0xFB, mode 2
  // The send queue gave up waiting (it is cleared already): how the running operation ended.
  virtual Outcome OnTimeout() = 0;
};

// Where an ending goes: told to the user (boxes, which may run further ticks and arrivals inside),
// recorded, kept. True when a box was shown, which ends the tick.
class Endings {
 public:
  virtual ~Endings() = default;
  virtual bool Finish(const Outcome& outcome) = 0;
};

// Received bytes the receiver let go of without a frame.
enum class DropReason {
  Noise,     // no start byte where a frame must start
  CutShort,  // a partial frame, dropped by the quiet counter
  Overlong,  // past the receiver's buffer: no frame can hold them
  AfterBox,  // the rest of a poll, and what arrived while the box was open, discarded after a box
};

// Sees what the tool's own receiver does (a traffic monitor).
class FrameObserver {
 public:
  virtual ~FrameObserver() = default;
  // A complete reply frame, before it is dispatched.
  virtual void OnReplyFrame(std::span<const std::uint8_t> frame) = 0;
  virtual void OnDropped(std::span<const std::uint8_t>, DropReason) {}
  // The send queue gave up waiting for a reply; its ending follows.
  virtual void OnReplyTimeout() {}
};

// Hands a complete frame to its handler by command byte and mode; unknown commands and replies for
// another mode are ignored.
std::optional<Outcome> DispatchReply(std::span<const std::uint8_t> frame, QueueMode mode, ReplyHandlers& handlers);

// The receiving half of a tick, also run on its own as bytes arrive between ticks: one poll, each
// byte fed in arrival order, each complete frame seen by frames and dispatched at once. An ending
// goes to endings; when that shows a box, the receiver is reset after it, the rest of the poll is
// discarded, and the result is true.
bool ReceiveReplies(SerialPort& port, FrameReceiver& receiver, ReplyHandlers& handlers, Endings& endings,
                    FrameObserver* frames = nullptr);

// One tick: ReceiveReplies, then the quiet counter and the time-out, both skipped for a tick that a
// box ended.
void RunTick(SerialPort& port, FrameReceiver& receiver, SendQueue& queue, ReplyHandlers& handlers, Endings& endings,
             FrameObserver* frames = nullptr);

// Whether ticks have anything to count: a queued operation's time-out, a frame partly received or
// the quiet counter. Without, a tick only polls, and arrivals see to the bytes.
bool TicksPending(const FrameReceiver& receiver, const SendQueue& queue);

}  // namespace ccu
