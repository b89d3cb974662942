#include "tick.h"

#include <algorithm>
#include <vector>

#include "commands.h"
#include "link/frame.h"

namespace ccu {

namespace {

// Runs of dropped bytes within one poll, told to the observer as whole runs.
class DropRun {
 public:
  explicit DropRun(FrameObserver* frames) : frames_(frames) {}
  ~DropRun() {
    if (open_) Flush();
  }
  void Add(std::span<const std::uint8_t> poll, std::size_t i, DropReason reason) {
    if (open_ && (reason_ != reason || end_ != i)) Flush();
    if (!open_) {
      open_ = true;
      start_ = i;
      reason_ = reason;
      poll_ = poll;
    }
    end_ = i + 1;
  }
  void Flush() {
    if (!open_) return;
    frames_->OnDropped(poll_.subspan(start_, end_ - start_), reason_);
    open_ = false;
  }

 private:
  FrameObserver* frames_;
  std::span<const std::uint8_t> poll_;
  bool open_ = false;
  std::size_t start_ = 0;
  std::size_t end_ = 0;
  DropReason reason_ = DropReason::Noise;
};

}  // namespace

std::optional<Outcome> DispatchReply(std::span<const std::uint8_t> frame, QueueMode mode, ReplyHandlers& handlers) {
  if (frame.size() < 4) return std::nullopt;
  switch (frame[3]) {
    case CmdSetCodeClose:
    case CmdSetCodeOpen:
    case CmdSetCodeRgb:
    case CmdSetCodeVideo:
    case CmdSetPrjLink:
      if (mode == QueueMode::CodeTransfer) return handlers.OnCodeAck(frame);
      return std::nullopt;
    case CmdReadOption:
      return handlers.OnOptionRead(frame);
    case CmdWriteOption:
      return handlers.OnOptionWritten(frame);
    case CmdEraseAll:
      return handlers.OnErased(frame);
    case CmdReadMcuData:
      if (mode == QueueMode::MemoryRead) return handlers.OnChunkRead(frame);
      return std::nullopt;
    case CmdWriteMcuData:
      if (mode == QueueMode::MemoryDownload) return handlers.OnChunkWritten(frame);
      return std::nullopt;
    default:
      return std::nullopt;
  }
}

namespace {

// One poll. Without a watcher the loop is the bare receiver; with one, every byte the receiver lets
// go of is told as well.
template <bool kWatched>
bool ReceivePoll(SerialPort& port, FrameReceiver& receiver, ReplyHandlers& handlers, Endings& endings,
                 FrameObserver* frames) {
  port.Poll();
  const std::uint32_t count = port.ReadCount;
  const std::span<const std::uint8_t> poll(port.Buffer.data(), count);
  DropRun dropped(frames);
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint8_t b = poll[i];
    if constexpr (kWatched) {
      if (receiver.Fill >= FrameReceiver::kBufferSize) {
        dropped.Add(poll, i, DropReason::Overlong);
      } else if (receiver.Fill == 0 && b != kReplyStart) {
        dropped.Add(poll, i, DropReason::Noise);
      }
    }
    if (!receiver.Feed(b)) continue;
    if constexpr (kWatched) {
      dropped.Flush();
      frames->OnReplyFrame(receiver.Frame());
    }
    if (auto outcome = DispatchReply(receiver.Frame(), handlers.Mode(), handlers)) {
      // The box runs its own ticks and arrivals, which poll into port.Buffer: the rest of this
      // poll is kept aside only for a watcher.
      std::vector<std::uint8_t> rest;
      if constexpr (kWatched) rest.assign(poll.begin() + i + 1, poll.end());
      if (endings.Finish(*outcome)) {
        if constexpr (kWatched) {
          if (!rest.empty()) frames->OnDropped(rest, DropReason::AfterBox);
          // What the box's own ticks gathered behind the frame.
          const auto frameEnd = static_cast<std::size_t>(std::clamp(receiver.Expected, 0, receiver.Fill));
          const auto fill = static_cast<std::size_t>(receiver.Fill);
          if (fill > frameEnd) {
            frames->OnDropped(std::span<const std::uint8_t>(receiver.Buffer.data() + frameEnd, fill - frameEnd),
                              DropReason::AfterBox);
          }
        }
        receiver.Reset();
        return true;
      }
    }
    receiver.Reset();
  }
  return false;
}

}  // namespace

bool ReceiveReplies(SerialPort& port, FrameReceiver& receiver, ReplyHandlers& handlers, Endings& endings,
                    FrameObserver* frames) {
  if (frames) return ReceivePoll<true>(port, receiver, handlers, endings, frames);
  return ReceivePoll<false>(port, receiver, handlers, endings, nullptr);
}

void RunTick(SerialPort& port, FrameReceiver& receiver, SendQueue& queue, ReplyHandlers& handlers, Endings& endings,
             FrameObserver* frames) {
  if (ReceiveReplies(port, receiver, handlers, endings, frames)) return;
  // Only a counter still running can drop a partial frame, so an idle tick asks nothing more of a
  // watcher than it asked before there was one.
  if (receiver.Quiet > 0) {
    if (frames && receiver.Quiet == 1 && receiver.Fill > 0) {
      frames->OnDropped(std::span<const std::uint8_t>(receiver.Buffer.data(), static_cast<std::size_t>(receiver.Fill)),
                        receiver.Fill >= FrameReceiver::kBufferSize ? DropReason::Overlong : DropReason::CutShort);
    }
    receiver.EndOfTick();
  }
  if (queue.TickTimeout()) {
    if (frames) frames->OnReplyTimeout();
    endings.Finish(handlers.OnTimeout());
  }
}

bool TicksPending(const FrameReceiver& receiver, const SendQueue& queue) {
  return queue.Busy || receiver.Fill != 0 || receiver.Quiet > 0;
}

}  // namespace ccu
