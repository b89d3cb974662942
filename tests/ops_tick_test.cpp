#include <gtest/gtest.h>

#include <ostream>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "link/frame.h"
#include "ops/commands.h"
#include "ops/notices.h"
#include "ops/tick.h"
#include "support/fake_serial_device.h"
#include "support/frame_bytes.h"
#include "support/notices.h"
#include "support/recording_notice_sink.h"

namespace ccu {
namespace {

using test::Bytes;
using test::Concat;
using test::Payload;

Outcome Ending(Operation op, OutcomeKind kind = OutcomeKind::Done, std::optional<DownloadProgress> download = {}) {
  Outcome outcome;
  outcome.op = op;
  outcome.kind = kind;
  outcome.fault = kind == OutcomeKind::BadReply ? ReplyFault::WriteStatus : ReplyFault::None;
  outcome.download = download;
  return outcome;
}

// Records each call; a command listed in endTickWith makes its handler end with that outcome.
class FakeHandlers : public ReplyHandlers {
 public:
  struct Call {
    std::string handler;
    Bytes frame;
    bool operator==(const Call&) const = default;
  };
  std::vector<Call> calls;
  std::map<std::uint8_t, Outcome> endTickWith;
  // The mode replies are judged in: the queue's, when there is one.
  const SendQueue* queue = nullptr;
  // What the running operation had done when the queue gave up.
  std::optional<DownloadProgress> timedOutDownload;

  QueueMode Mode() const override { return queue ? static_cast<QueueMode>(queue->Mode) : QueueMode::CodeTransfer; }
  std::optional<Outcome> OnCodeAck(std::span<const std::uint8_t> f) override { return Record("CodeAck", f); }
  std::optional<Outcome> OnOptionRead(std::span<const std::uint8_t> f) override { return Record("OptionRead", f); }
  std::optional<Outcome> OnOptionWritten(std::span<const std::uint8_t> f) override { return Record("OptionWritten", f); }
  std::optional<Outcome> OnErased(std::span<const std::uint8_t> f) override { return Record("Erased", f); }
  std::optional<Outcome> OnChunkRead(std::span<const std::uint8_t> f) override { return Record("ChunkRead", f); }
  std::optional<Outcome> OnChunkWritten(std::span<const std::uint8_t> f) override { return Record("ChunkWritten", f); }
  Outcome OnTimeout() override { return Ending(Operation::Download, OutcomeKind::TimedOut, timedOutDownload); }

 private:
  std::optional<Outcome> Record(const char* handler, std::span<const std::uint8_t> f) {
    calls.push_back({handler, Bytes(f.begin(), f.end())});
    const auto it = endTickWith.find(f[3]);
    if (it == endTickWith.end()) return std::nullopt;
    return it->second;
  }
};

struct DispatchCase {
  std::uint8_t command;
  std::int32_t mode;
  const char* handler;  // empty: ignored
  friend void PrintTo(const DispatchCase& c, std::ostream* os) {
    char text[32];
    std::snprintf(text, sizeof text, "command %02X mode %d", c.command, c.mode);
    *os << text;
  }
};

class DispatchTable : public ::testing::TestWithParam<DispatchCase> {};

TEST_P(DispatchTable, HandsTheFrameToItsHandlerOnlyInItsMode) {
  FakeHandlers handlers;
  const Bytes frame = BuildReply(GetParam().command, Payload(6));
  EXPECT_FALSE(DispatchReply(frame, static_cast<QueueMode>(GetParam().mode), handlers));
  const std::string expected = GetParam().handler;
  if (expected.empty()) {
    EXPECT_TRUE(handlers.calls.empty());
  } else {
    EXPECT_EQ(handlers.calls, (std::vector<FakeHandlers::Call>{{expected, frame}}));
  }
}

std::vector<DispatchCase> DispatchCases() {
  std::vector<DispatchCase> cases;
  for (std::int32_t mode : {0, 1, 2}) {
    for (std::uint8_t c = 0x04; c <= 0x08; ++c) cases.push_back({c, mode, mode == 0 ? "CodeAck" : ""});
    cases.push_back({0xE0, mode, "OptionRead"});
    cases.push_back({0xE1, mode, "OptionWritten"});
    cases.push_back({0xEE, mode, "Erased"});
    cases.push_back({0xFD, mode, mode == 1 ? "ChunkRead" : ""});
    cases.push_back({0xFB, mode, mode == 2 ? "ChunkWritten" : ""});
    for (std::uint8_t c : {0x00, 0x03, 0x09, 0x10, 0x75, 0x7E, 0xE2, 0xFC, 0xFF}) cases.push_back({c, mode, ""});
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Commands, DispatchTable, ::testing::ValuesIn(DispatchCases()), [](const auto& tc) {
  char name[32];
  std::snprintf(name, sizeof name, "Cmd%02XMode%d", tc.param.command, tc.param.mode);
  return std::string(name);
});

TEST(DispatchReply, ReturnsTheHandlersOutcome) {
  FakeHandlers handlers;
  handlers.endTickWith[CmdWriteOption] = Ending(Operation::OptionsWrite);
  const auto outcome = DispatchReply(BuildReply(CmdWriteOption), QueueMode::CodeTransfer, handlers);
  ASSERT_TRUE(outcome);
  EXPECT_EQ(outcome->op, Operation::OptionsWrite);
}

class TickTest : public ::testing::Test {
 protected:
  void SetUp() override { port.OpenClose("COM1"); }
  void Tick() { RunTick(port, receiver, queue, handlers, endings); }
  std::vector<Bytes> Frames() const {
    std::vector<Bytes> frames;
    for (const auto& c : handlers.calls) frames.push_back(c.frame);
    return frames;
  }
  // Starts a queued read whose replies never come, so a test can watch the time-out.
  void StartQueue() {
    const Bytes request = BuildRequest(CmdReadMcuData, Bytes{0, 0});
    queue.Clear();
    queue.AddFrame(request.data(), 0, static_cast<std::uint32_t>(request.size()));
    queue.Start(static_cast<std::int32_t>(QueueMode::MemoryRead));
  }

  test::FakeSerialDevice device;
  SerialPort port{device};
  FrameReceiver receiver;
  SendQueue queue{port};
  FakeHandlers handlers = [this] {
    FakeHandlers h;
    h.queue = &queue;
    return h;
  }();
  test::RecordingNoticeSink sink;
  NoticeEndings endings{sink, NoticeLanguage::Chinese};

  const Bytes optionReply = BuildReply(CmdReadOption, Payload(15));
  const Bytes writtenReply = BuildReply(CmdWriteOption);
  const Bytes erasedReply = BuildReply(CmdEraseAll);
};

TEST_F(TickTest, ReplySplitOverPollsIsDispatchedOnceWhenItsLastByteArrives) {
  device.Deliver(Bytes(optionReply.begin(), optionReply.begin() + 2));
  Tick();
  device.Deliver(Bytes(optionReply.begin() + 2, optionReply.end() - 1));
  Tick();
  EXPECT_TRUE(handlers.calls.empty());
  device.Deliver(Bytes(optionReply.end() - 1, optionReply.end()));
  Tick();
  Tick();
  EXPECT_EQ(Frames(), std::vector<Bytes>{optionReply});
}

TEST_F(TickTest, TwoRepliesInOnePollAreDispatchedInOrder) {
  device.Deliver(Concat({optionReply, erasedReply}));
  Tick();
  EXPECT_EQ(Frames(), (std::vector<Bytes>{optionReply, erasedReply}));
  EXPECT_TRUE(sink.shown.empty());
}

TEST_F(TickTest, HandlerThatEndsTheTickDiscardsTheRestOfThePoll) {
  handlers.endTickWith[CmdWriteOption] = Ending(Operation::OptionsWrite);
  StartQueue();
  device.Deliver(Concat({writtenReply, optionReply}));
  receiver.Quiet = 0;
  Tick();
  EXPECT_EQ(sink.shown, std::vector<Notice>{(Notice{"设置成功", "OK"})});
  EXPECT_EQ(Frames(), std::vector<Bytes>{writtenReply});
  EXPECT_EQ(receiver.Fill, 0);
  // The quiet count and the time-out were skipped for that tick.
  EXPECT_EQ(queue.ReplyTimeout, SendQueue::kReplyTimeoutTicks);
  EXPECT_EQ(receiver.Quiet, FrameReceiver::kQuietTicks);
  for (int tick = 0; tick < 5; ++tick) Tick();
  EXPECT_EQ(Frames(), std::vector<Bytes>{writtenReply});
  EXPECT_EQ(queue.ReplyTimeout, SendQueue::kReplyTimeoutTicks - 5);
}

// The follow-up comes right after the box that ended the operation, even when that box's own ticks
// show a box, and the rest of the poll is still discarded.
TEST_F(TickTest, FollowUpIsShownRightAfterTheBoxThatEndedTheOperation) {
  const Notice ended{"与24C64通讯错误", "MCU 数据"};
  const Notice followUp{"单片机存储器数据不完整：已写入 3 块（共 64 块），请重新下载所有数据以恢复", "MCU 数据"};
  const Notice erased{"擦除成功", "OK"};
  handlers.endTickWith[CmdWriteMcuData] = Ending(Operation::Download, OutcomeKind::BadReply, DownloadProgress{3, 3});
  handlers.endTickWith[CmdEraseAll] = Ending(Operation::Erase);
  queue.Mode = static_cast<std::int32_t>(QueueMode::MemoryDownload);
  bool inside = false;
  sink.whileOpen = [&](const Notice& n) {
    if (n != ended || inside) return;
    inside = true;
    for (int tick = 0; tick < FrameReceiver::kQuietTicks; ++tick) Tick();
    device.Deliver(erasedReply);
    Tick();
  };
  device.Deliver(Concat({BuildReply(CmdWriteMcuData, Bytes{0, 0, 0}), optionReply}));
  Tick();
  EXPECT_EQ(sink.shown, (std::vector<Notice>{ended, erased, followUp}));
  EXPECT_EQ(handlers.calls.size(), 2u);  // the option reply behind the first box was discarded
}

TEST_F(TickTest, TimeOutBoxIsFollowedUpToo) {
  StartQueue();
  handlers.timedOutDownload = DownloadProgress{2, 3};
  for (int tick = 0; tick < SendQueue::kReplyTimeoutTicks; ++tick) Tick();
  EXPECT_EQ(sink.shown, (std::vector<Notice>{
                            {"设备未连接", "通讯错误"},
                            test::MemoryIncomplete(2, 3)}));
}

TEST_F(TickTest, UnknownCommandIsIgnoredAndTheNextFrameReceived) {
  device.Deliver(Concat({BuildReply(0x10, Payload(3)), Bytes{0x01, 0x02}, optionReply}));
  Tick();
  EXPECT_EQ(Frames(), std::vector<Bytes>{optionReply});
}

TEST_F(TickTest, ReplyForAnotherModeIsIgnored) {
  StartQueue();  // memory read, mode 1
  device.Deliver(Concat({BuildReply(CmdWriteMcuData, Bytes{0, 0, 0}), BuildReply(CmdSetCodeOpen)}));
  Tick();
  EXPECT_TRUE(handlers.calls.empty());
}

TEST_F(TickTest, BigPollIsFedCompletelyInArrivalOrder) {
  // 4095 bytes: noise, then 215 option replies, each told apart by its payload.
  Bytes poll(10, 0x00);
  std::vector<Bytes> replies;
  while (poll.size() + 19 <= 4095) {
    replies.push_back(BuildReply(CmdReadOption, Payload(15, static_cast<std::uint8_t>(replies.size()))));
    poll.insert(poll.end(), replies.back().begin(), replies.back().end());
  }
  ASSERT_EQ(poll.size(), 4095u);
  device.Deliver(poll);
  Tick();
  EXPECT_EQ(port.ReadCount, 4095u);
  EXPECT_EQ(Frames(), replies);
}

TEST_F(TickTest, ClosedPortYieldsNothingButTheQuietCountRuns) {
  device.Deliver(Bytes(optionReply.begin(), optionReply.begin() + 5));
  Tick();
  port.OpenClose("COM1");
  const int polls = device.bytesWaitingCalls;
  // The tick that brought the bytes was the first of the fifty.
  for (int tick = 2; tick < FrameReceiver::kQuietTicks; ++tick) Tick();
  EXPECT_EQ(receiver.Fill, 5);
  Tick();
  EXPECT_EQ(receiver.Fill, 0);
  EXPECT_EQ(device.bytesWaitingCalls, polls);
}

TEST_F(TickTest, TimeOutShowsOneBoxAtTheHundredthTickEvenWhileItsBoxRunsTicks) {
  StartQueue();
  int innerTicks = 0;
  sink.whileOpen = [&](const Notice&) {
    for (int i = 0; i < 3 * SendQueue::kReplyTimeoutTicks; ++i, ++innerTicks) Tick();
  };
  for (int tick = 1; tick < SendQueue::kReplyTimeoutTicks; ++tick) Tick();
  EXPECT_TRUE(sink.shown.empty());
  Tick();
  EXPECT_EQ(sink.shown, std::vector<Notice>{(Notice{"设备未连接", "通讯错误"})});
  EXPECT_EQ(innerTicks, 300);
  EXPECT_FALSE(queue.Busy);
  EXPECT_EQ(device.writes.size(), 1u);
}

// A handler's box is open; the box's own ticks keep polling. The shown frame stays in the receiver,
// bytes pile up behind it, and 50 ticks after the last of them replies are received again, box
// still open. Once the box is closed the outer tick ends without touching its poll again.
TEST_F(TickTest, TicksInsideAHandlersBoxReceiveAgainAfterTheQuietTime) {
  handlers.endTickWith[CmdWriteOption] = Ending(Operation::OptionsWrite);
  // Lands in the poll buffer where the outer poll had its second reply: an outer tick that read on
  // would dispatch it twice.
  const Bytes later = Concat({Bytes{0x01, 0x02, 0x03, 0x04}, erasedReply});
  bool inside = false;
  sink.whileOpen = [&](const Notice&) {
    if (inside) return;
    inside = true;
    device.Deliver(optionReply);
    Tick();
    EXPECT_EQ(handlers.calls.size(), 1u) << "held behind the shown frame";
    for (int tick = 1; tick < FrameReceiver::kQuietTicks; ++tick) Tick();
    device.Deliver(later);
    Tick();
    EXPECT_EQ(handlers.calls.size(), 2u) << "received inside the box after the quiet time";
    inside = false;
  };
  // The second reply sits behind the first in the outer poll, where the inner polls do not reach.
  device.Deliver(Concat({writtenReply, erasedReply}));
  Tick();
  EXPECT_EQ(Frames(), (std::vector<Bytes>{writtenReply, erasedReply}));
  EXPECT_EQ(sink.shown.size(), 1u);
  EXPECT_EQ(receiver.Fill, 0);
}

// What ticks have to count, and so whether the timer runs at all.
struct PendingCase {
  const char* name;
  bool busy;
  std::int32_t fill, quiet;
  bool pending;
};

class TicksPendingTable : public ::testing::TestWithParam<PendingCase> {};

TEST_P(TicksPendingTable, OnlyATimeOutAPartialFrameOrTheQuietCounter) {
  test::FakeSerialDevice device;
  SerialPort port{device};
  SendQueue queue{port};
  FrameReceiver receiver;
  queue.Busy = GetParam().busy;
  receiver.Fill = GetParam().fill;
  receiver.Quiet = GetParam().quiet;
  EXPECT_EQ(TicksPending(receiver, queue), GetParam().pending);
}

INSTANTIATE_TEST_SUITE_P(States, TicksPendingTable,
                         ::testing::Values(PendingCase{"Idle", false, 0, 0, false},
                                           PendingCase{"QueueBusy", true, 0, 0, true},
                                           PendingCase{"FramePartlyReceived", false, 5, 12, true},
                                           PendingCase{"ShownFrameHeldBeforeTheQuietTime", false, 19, 0, true},
                                           PendingCase{"QuietCounterAfterNoise", false, 0, 49, true}),
                         [](const auto& tc) { return std::string(tc.param.name); });

// Bytes reported by the device between ticks run the tick's receiving half at once.
class ArrivalTest : public TickTest {
 protected:
  void SetUp() override {
    TickTest::SetUp();
    device.reportsArrivals = true;
    device.SetBytesReady([this] {
      ++arrivals;
      ReceiveReplies(port, receiver, handlers, endings);
    });
  }
  int arrivals = 0;
};

TEST_F(ArrivalTest, ReplyArrivingBetweenTicksIsDispatchedBeforeTheNextTick) {
  StartQueue();
  device.Deliver(optionReply);
  EXPECT_EQ(Frames(), std::vector<Bytes>{optionReply});
  // The bytes keep the quiet counter up for the ticks to come; only ticks count it down.
  EXPECT_EQ(receiver.Quiet, FrameReceiver::kQuietTicks);
  EXPECT_EQ(queue.ReplyTimeout, SendQueue::kReplyTimeoutTicks);
  Tick();
  EXPECT_EQ(Frames(), std::vector<Bytes>{optionReply});
  EXPECT_EQ(receiver.Quiet, FrameReceiver::kQuietTicks - 1);
}

TEST_F(ArrivalTest, ReplySplitOverTwoArrivalsIsDispatchedOnceWithTheSecond) {
  device.Deliver(Bytes(optionReply.begin(), optionReply.begin() + 7));
  EXPECT_TRUE(handlers.calls.empty());
  EXPECT_EQ(receiver.Fill, 7);
  device.Deliver(Bytes(optionReply.begin() + 7, optionReply.end()));
  EXPECT_EQ(Frames(), std::vector<Bytes>{optionReply});
  Tick();
  EXPECT_EQ(Frames(), std::vector<Bytes>{optionReply});
  EXPECT_EQ(arrivals, 2);
}

// The box of a handler reached from an arrival: ticks and further arrivals run inside it as they
// do inside a tick's box, and the rest of the arrival's poll is discarded once it closes.
TEST_F(ArrivalTest, BoxOpenedFromAnArrivalRunsTicksAndArrivalsInside) {
  handlers.endTickWith[CmdWriteOption] = Ending(Operation::OptionsWrite);
  bool inside = false;
  int shownFill = -1;
  sink.whileOpen = [&](const Notice&) {
    if (inside) return;
    inside = true;
    shownFill = receiver.Fill;
    device.Deliver(optionReply);
    EXPECT_EQ(handlers.calls.size(), 1u) << "held behind the shown frame";
    for (int tick = 1; tick < FrameReceiver::kQuietTicks; ++tick) Tick();
    EXPECT_EQ(receiver.Fill, static_cast<int>(writtenReply.size() + optionReply.size()));
    Tick();
    EXPECT_EQ(receiver.Fill, 0) << "the quiet time ran out inside the box";
    device.Deliver(Concat({Bytes{0x01, 0x02}, erasedReply}));
    EXPECT_EQ(handlers.calls.size(), 2u) << "received inside the box after the quiet time";
    inside = false;
  };
  device.Deliver(Concat({writtenReply, erasedReply}));
  EXPECT_EQ(shownFill, static_cast<int>(writtenReply.size()));
  EXPECT_EQ(Frames(), (std::vector<Bytes>{writtenReply, erasedReply}));
  EXPECT_EQ(sink.shown.size(), 1u);
  EXPECT_EQ(receiver.Fill, 0);
  EXPECT_EQ(arrivals, 3);
}

// Arrivals move no count: with a unit that sends only what no operation waits for, the time-out
// still comes at the hundredth tick after the send, not sooner and not later.
TEST_F(ArrivalTest, TimeOutStaysAtAHundredTicksWhateverArrivesBetween) {
  StartQueue();  // memory read, mode 1
  for (int tick = 1; tick < SendQueue::kReplyTimeoutTicks; ++tick) {
    device.Deliver(tick % 2 ? Bytes{0x00, 0x13} : BuildReply(CmdWriteMcuData, Bytes{0, 0, 0}));
    Tick();
  }
  EXPECT_TRUE(sink.shown.empty());
  EXPECT_TRUE(queue.Busy);
  device.Deliver(Bytes{0x55});
  EXPECT_TRUE(sink.shown.empty());
  Tick();
  EXPECT_EQ(sink.shown, std::vector<Notice>{(Notice{"设备未连接", "通讯错误"})});
  EXPECT_EQ(device.writes.size(), 1u);
  EXPECT_TRUE(handlers.calls.empty());
}

}  // namespace
}  // namespace ccu
