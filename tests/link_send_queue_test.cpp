/*
 * Drives the send queue by hand over a port whose fake device records what is written. AddFrame
 * fills slots, Start sends the first frame, each SendNext stands for a reply that lets the next
 * one go, and TickTimeout stands for the end of a tick. Frames that went out are read from
 * device.writes. Busy, not Mode, tells whether an operation is running, and it lasts until Clear
 * or the time-out ends it.
 */
#include <gtest/gtest.h>

#include <ostream>

#include <vector>

#include "link/frame.h"
#include "link/send_queue.h"
#include "support/fake_serial_device.h"

namespace ccu {
namespace {

using Bytes = std::vector<std::uint8_t>;

class SendQueueTest : public ::testing::Test {
 protected:
  // OpenClose toggles, so a second call with the same name closes the port again; the closed port
  // test depends on this.
  void SetUp() override { port.OpenClose("COM1"); }

  void Load(const std::vector<Bytes>& frames) {
    queue.Clear();
    // The position in the list becomes the slot number, which is also the sending order.
    for (std::uint32_t i = 0; i < frames.size(); ++i) queue.AddFrame(frames[i].data(), i, static_cast<std::uint32_t>(frames[i].size()));
  }

  // Each of these three is built from the one above it, so their order must stay.
  test::FakeSerialDevice device;
  SerialPort port{device};
  SendQueue queue{port};
  // The two frames differ in one payload byte, so a wrong order or a repeated send shows up in the
  // recorded writes.
  const Bytes first = BuildRequest(0xFD, Bytes{0, 0});
  const Bytes second = BuildRequest(0xFD, Bytes{1, 0});
};

TEST_F(SendQueueTest, StartsIdle) {
  EXPECT_FALSE(queue.Busy);
  EXPECT_EQ(queue.Mode, 0);
  EXPECT_EQ(queue.FrameCount, 0u);
  EXPECT_EQ(queue.NextIndex, 0u);
  EXPECT_EQ(queue.ReplyTimeout, 0);
}

struct AddCase {
  const char* label;
  std::uint32_t slot;
  std::uint32_t length;
  bool stored;
  friend void PrintTo(const AddCase& c, std::ostream* os) { *os << c.label; }
};

class SendQueueAddFrame : public SendQueueTest, public ::testing::WithParamInterface<AddCase> {};

TEST_P(SendQueueAddFrame, StoresOnlyWithinTheSlotLimits) {
  // Longer than the largest length tried, 501, so the source covers even the frame that must be
  // refused.
  const Bytes frame(600, 0x5A);
  const auto [label, slot, length, stored] = GetParam();
  queue.AddFrame(frame.data(), slot, length);
  EXPECT_EQ(queue.FrameCount, stored ? 1u : 0u);
  if (stored) {
    const auto slotBytes = queue.SlotBytes(slot);
    EXPECT_EQ(Bytes(slotBytes.begin(), slotBytes.end()), Bytes(frame.begin(), frame.begin() + length));
  }
}

// Slots run from 0 to 499 and lengths from 0 to 500, both ends included. An empty frame is stored
// and counted like any other.
INSTANTIATE_TEST_SUITE_P(Limits, SendQueueAddFrame,
                         ::testing::Values(AddCase{"LastSlotLongestFrame", 499, 500, true},
                                           AddCase{"EmptyFrame", 0, 0, true},
                                           AddCase{"SlotPastTheEnd", 500, 10, false},
                                           AddCase{"FrameTooLong", 0, 501, false}),
                         [](const auto& tc) { return std::string(tc.param.label); });

TEST_F(SendQueueTest, StartOnEmptyQueueSendsNothingAndStaysIdle) {
  queue.Start(1);
  EXPECT_FALSE(queue.Busy);
  // The mode passed to Start is not kept when there is nothing to send.
  EXPECT_EQ(queue.Mode, 0);
  EXPECT_EQ(queue.ReplyTimeout, 0);
  EXPECT_TRUE(device.writes.empty());
}

TEST_F(SendQueueTest, StartSendsTheFirstFrameAtOnce) {
  Load({first, second});
  queue.Start(1);
  EXPECT_TRUE(queue.Busy);
  EXPECT_EQ(queue.Mode, 1);
  EXPECT_EQ(queue.NextIndex, 1u);
  EXPECT_EQ(queue.ReplyTimeout, SendQueue::kReplyTimeoutTicks);
  EXPECT_EQ(device.writes, std::vector<Bytes>{first});
}

TEST_F(SendQueueTest, SendNextSendsInSlotOrderThenReportsNothingLeft) {
  Load({first, second});
  queue.Start(2);
  // Start has already sent the first frame, so only one of the two is left here.
  EXPECT_EQ(queue.SendNext(), SendResult::Sent);
  EXPECT_EQ(queue.SendNext(), SendResult::NothingLeft);
  EXPECT_EQ(queue.SendNext(), SendResult::NothingLeft);
  EXPECT_EQ(device.writes, (std::vector<Bytes>{first, second}));
  EXPECT_TRUE(queue.Busy);  // until its caller clears it
}

TEST_F(SendQueueTest, SendNextOnIdleQueueSendsNothing) {
  Load({first});
  EXPECT_EQ(queue.SendNext(), SendResult::NotBusy);
  // Mode 0 starts an operation too; this call accounts for the single write expected below.
  queue.Start(0);
  queue.Clear();
  EXPECT_EQ(queue.SendNext(), SendResult::NotBusy);
  EXPECT_EQ(device.writes.size(), 1u);
}

TEST_F(SendQueueTest, ClearKeepsTheSlotBytes) {
  Load({first, second});
  queue.Start(1);
  queue.Clear();
  EXPECT_FALSE(queue.Busy);
  EXPECT_EQ(queue.Mode, 0);
  EXPECT_EQ(queue.FrameCount, 0u);
  EXPECT_EQ(queue.NextIndex, 0u);
  EXPECT_EQ(queue.ReplyTimeout, 0);
  // The slot's length survives along with its bytes, since the whole second frame comes back.
  EXPECT_EQ(Bytes(queue.SlotBytes(1).begin(), queue.SlotBytes(1).end()), second);
}

TEST_F(SendQueueTest, ReloadingOneSlotNeverSendsPastTheLastSlot) {
  queue.Clear();
  // The <= makes 501 calls, all for slot 0. FrameCount counts accepted calls, not distinct slots,
  // so it ends up above the number of slots.
  for (std::uint32_t i = 0; i <= SendQueue::kSlots; ++i) queue.AddFrame(first.data(), 0, static_cast<std::uint32_t>(first.size()));
  ASSERT_EQ(queue.FrameCount, SendQueue::kSlots + 1);
  queue.Start(0);
  // Starts at 1 for the frame Start sent. Sending must stop after slot 499 although FrameCount
  // says 501.
  int sends = 1;
  while (queue.SendNext() == SendResult::Sent) ++sends;
  EXPECT_EQ(sends, static_cast<int>(SendQueue::kSlots));
}

TEST_F(SendQueueTest, GivesUpAtTheEndOfTheHundredthTickAfterTheLastSend) {
  Load({first, second});
  queue.Start(1);
  for (int tick = 0; tick < 60; ++tick) ASSERT_FALSE(queue.TickTimeout());
  // A reply handled in this tick sends the next frame; the tick itself already counts.
  ASSERT_EQ(queue.SendNext(), SendResult::Sent);
  // These 99 ticks pass only if SendNext restarted the count; otherwise it would run out after 40,
  // as 60 of the 100 were already used.
  for (int tick = 1; tick < SendQueue::kReplyTimeoutTicks; ++tick) ASSERT_FALSE(queue.TickTimeout()) << tick;
  EXPECT_TRUE(queue.Busy);

  ASSERT_TRUE(queue.TickTimeout());
  EXPECT_FALSE(queue.Busy);
  EXPECT_EQ(queue.FrameCount, 0u);
  // The time-out is reported once; afterwards the queue is idle and further ticks report nothing.
  for (int tick = 0; tick < 300; ++tick) ASSERT_FALSE(queue.TickTimeout());
}

TEST_F(SendQueueTest, IdleQueueNeverTimesOut) {
  // The frame is loaded but never started, so no count is running.
  Load({first});
  for (int tick = 0; tick < 300; ++tick) ASSERT_FALSE(queue.TickTimeout());
}

TEST_F(SendQueueTest, ClosedPortSwallowsTheFramesAndTheTimeOutEndsTheOperation) {
  // Closes the port that SetUp opened.
  port.OpenClose("COM1");
  Load({first, second});
  queue.Start(1);
  EXPECT_TRUE(queue.Busy);
  EXPECT_TRUE(device.writes.empty());
  int ticks = 0;
  bool ranOut = false;
  // The cap of 1000 ends the test with a failure instead of a hang if the time-out never comes.
  while (!ranOut && ticks < 1000) {
    ++ticks;
    ranOut = queue.TickTimeout();
  }
  EXPECT_EQ(ticks, SendQueue::kReplyTimeoutTicks);
}

}  // namespace
}  // namespace ccu
