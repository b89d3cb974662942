#include "tick.h"

#include "frame.h"

namespace ccu {

std::optional<Notice> DispatchReply(std::span<const std::uint8_t> frame, std::int32_t mode, ReplyHandlers& handlers) {
  if (frame.size() < 4) return std::nullopt;
  switch (frame[3]) {
    case CmdSetCodeClose:
    case CmdSetCodeOpen:
    case CmdSetCodeRgb:
    case CmdSetCodeVideo:
    case CmdSetPrjLink:
      if (mode == SendQueue::kModeCodeTransfer) return handlers.OnCodeAck(frame);
      return std::nullopt;
    case CmdReadOption:
      return handlers.OnOptionRead(frame);
    case CmdWriteOption:
      return handlers.OnOptionWritten(frame);
    case CmdEraseAll:
      return handlers.OnErased(frame);
    case CmdReadMcuData:
      if (mode == SendQueue::kModeMemoryRead) return handlers.OnChunkRead(frame);
      return std::nullopt;
    case CmdWriteMcuData:
      if (mode == SendQueue::kModeMemoryDownload) return handlers.OnChunkWritten(frame);
      return std::nullopt;
    default:
      return std::nullopt;
  }
}

namespace {

void Show(const Notice& notice, SerialPort& port, NoticeSink& sink) {
  // Asked afresh each time: a box's own ticks may have opened or closed the monitor.
  if (LinkObserver* observer = port.Observer()) observer->OnNotice(notice);
  sink.Show(notice);
}

void ShowWithFollowUp(const Notice& notice, SerialPort& port, ReplyHandlers& handlers, NoticeSink& sink) {
  // Taken before the first box: the ticks that box runs must not find it and show it first.
  const auto followUp = handlers.TakeFollowUp();
  Show(notice, port, sink);
  if (followUp) Show(*followUp, port, sink);
}

}  // namespace

void RunTick(SerialPort& port, FrameReceiver& receiver, SendQueue& queue, ReplyHandlers& handlers, NoticeSink& sink) {
  port.Poll();
  const std::uint32_t count = port.ReadCount;
  for (std::uint32_t i = 0; i < count; ++i) {
    if (!receiver.Feed(port.Buffer[i])) continue;
    if (auto notice = DispatchReply(receiver.Frame(), queue.Mode, handlers)) {
      ShowWithFollowUp(*notice, port, handlers, sink);
      // The box ran its own ticks, which polled into port.Buffer: the rest of this poll is gone.
      receiver.Reset();
      return;
    }
    receiver.Reset();
  }
  receiver.EndOfTick();
  if (LinkObserver* observer = port.Observer()) [[unlikely]]
    observer->OnQuietTick();
  if (auto notice = queue.TickTimeout()) {
    if (LinkObserver* observer = port.Observer()) observer->OnReplyTimeout();
    ShowWithFollowUp(*notice, port, handlers, sink);
  }
}

}  // namespace ccu
