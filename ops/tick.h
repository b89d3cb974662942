// The 10 ms tick: poll, feed and dispatch, quiet counter, reply time-out; and the modes of the one
// queued operation, by which a reply finds its handler.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "link/frame_receiver.h"
#include "link/send_queue.h"
#include "link/serial_port.h"
#include "notice/notice.h"

namespace ccu {

// SendQueue::Mode of each queued operation.
enum class QueueMode : std::int32_t { CodeTransfer = 0, MemoryRead = 1, MemoryDownload = 2 };

inline QueueMode ModeOf(const SendQueue& queue) { return static_cast<QueueMode>(queue.Mode); }
inline void StartQueue(SendQueue& queue, QueueMode mode) { queue.Start(static_cast<std::int32_t>(mode)); }

// What the queue's time-out says.
inline Notice NoConnection() { return {"设备未连接", "通讯错误"}; }

// The operations that act on replies. Each gets the complete frame (start byte 0x7E, length,
// command, payload; frame.size() == Expected) and returns the notice to end the tick with, or
// nothing to let the receiver go on with the next byte. A handler that ends an operation clears
// the send queue before it returns its notice.
class ReplyHandlers {
 public:
  virtual ~ReplyHandlers() = default;
  virtual std::optional<Notice> OnCodeAck(std::span<const std::uint8_t> frame) = 0;        // 0x04..0x08, mode 0
  virtual std::optional<Notice> OnOptionRead(std::span<const std::uint8_t> frame) = 0;     // 0xE0, always
  virtual std::optional<Notice> OnOptionWritten(std::span<const std::uint8_t> frame) = 0;  // 0xE1, always
  virtual std::optional<Notice> OnErased(std::span<const std::uint8_t> frame) = 0;         // 0xEE, always
  virtual std::optional<Notice> OnChunkRead(std::span<const std::uint8_t> frame) = 0;      // 0xFD, mode 1
  virtual std::optional<Notice> OnChunkWritten(std::span<const std::uint8_t> frame) = 0;   // 0xFB, mode 2
  // Asked once an operation has ended with a box (a handler's notice or the queue's time-out),
  // before that box is shown: a second box to show right after it, such as what an unfinished
  // operation has left behind.
  virtual std::optional<Notice> TakeFollowUp() { return std::nullopt; }
};

// Sees every complete reply frame before it is dispatched (a traffic monitor).
class FrameObserver {
 public:
  virtual ~FrameObserver() = default;
  virtual void OnReplyFrame(std::span<const std::uint8_t> frame) = 0;
  // The receiver's quiet counter has been counted down once (the end of a tick that no box ended,
  // while the counter runs: within 50 ticks of the last byte received).
  virtual void OnQuietTick() {}
  // The send queue gave up waiting for a reply; its box follows.
  virtual void OnReplyTimeout() {}
};

// Hands a complete frame to its handler by command byte and queue mode; unknown commands and
// replies for another mode are ignored.
std::optional<Notice> DispatchReply(std::span<const std::uint8_t> frame, QueueMode mode, ReplyHandlers& handlers);

// The receiving half of a tick, also run on its own as bytes arrive between ticks: one poll, each
// byte fed in arrival order, each complete frame seen by frames and dispatched at once. A handler's
// notice is shown through sink (the box may run further ticks and arrivals inside), then its
// follow-up if there is one, then the receiver is reset and the rest of the poll is discarded; the
// result is true then.
bool ReceiveReplies(SerialPort& port, FrameReceiver& receiver, SendQueue& queue, ReplyHandlers& handlers,
                    NoticeSink& sink, FrameObserver* frames = nullptr);

// One tick: ReceiveReplies, then the quiet counter and the time-out, both skipped for a tick that a
// handler's notice ended. The time-out's notice is followed up the same way.
void RunTick(SerialPort& port, FrameReceiver& receiver, SendQueue& queue, ReplyHandlers& handlers, NoticeSink& sink,
             FrameObserver* frames = nullptr);

// Whether ticks have anything to count: a queued operation's time-out, a frame partly received or
// the quiet counter. Without, a tick only polls, and arrivals see to the bytes.
bool TicksPending(const FrameReceiver& receiver, const SendQueue& queue);

}  // namespace ccu
