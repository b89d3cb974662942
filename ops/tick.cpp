#include "tick.h"

#include "commands.h"
#include "notice_details.h"

namespace ccu {

namespace {

void ShowWithFollowUp(const Notice& notice, ReplyHandlers& handlers, NoticeSink& sink) {
  // Taken before the first box: the ticks and arrivals that box runs must not find it and show it
  // first.
  const auto followUp = handlers.TakeFollowUp();
  sink.Show(notice);
  if (followUp) sink.Show(*followUp);
}

}  // namespace

std::optional<Notice> DispatchReply(std::span<const std::uint8_t> frame, QueueMode mode, ReplyHandlers& handlers) {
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

bool ReceiveReplies(SerialPort& port, FrameReceiver& receiver, SendQueue& queue, ReplyHandlers& handlers,
                    NoticeSink& sink, FrameObserver* frames) {
  port.Poll();
  const std::uint32_t count = port.ReadCount;
  for (std::uint32_t i = 0; i < count; ++i) {
    if (!receiver.Feed(port.Buffer[i])) continue;
    if (frames) frames->OnReplyFrame(receiver.Frame());
    if (auto notice = DispatchReply(receiver.Frame(), ModeOf(queue), handlers)) {
      ShowWithFollowUp(*notice, handlers, sink);
      // The box ran its own ticks and arrivals, which polled into port.Buffer: the rest of this
      // poll is gone.
      receiver.Reset();
      return true;
    }
    receiver.Reset();
  }
  return false;
}

void RunTick(SerialPort& port, FrameReceiver& receiver, SendQueue& queue, ReplyHandlers& handlers, NoticeSink& sink,
             FrameObserver* frames) {
  if (ReceiveReplies(port, receiver, queue, handlers, sink, frames)) return;
  // Only a counter still running can drop a partial frame, so an idle tick asks nothing more of a
  // watcher than it asked before there was one.
  if (receiver.Quiet > 0) {
    receiver.EndOfTick();
    if (frames) frames->OnQuietTick();
  }
  if (queue.TickTimeout()) {
    if (frames) frames->OnReplyTimeout();
    Notice timedOut = NoConnection();
    timedOut.detail = NoConnectionDetail(port.Name());
    ShowWithFollowUp(timedOut, handlers, sink);
  }
}

bool TicksPending(const FrameReceiver& receiver, const SendQueue& queue) {
  return queue.Busy || receiver.Fill != 0 || receiver.Quiet > 0;
}

}  // namespace ccu
