/*
 * Pins down the bytes of request and reply frames and how the receiver cuts a byte stream back
 * into replies. The builder tests compare sizes and exact bytes. Most receiver tests feed a
 * GuardedReceiver one byte at a time; its FeedAll copies out each completed frame and resets, so
 * the outcome of a stream is simply a list of frames. Streams that end in a lost frame leave the
 * receiver partly filled, and the later tests call EndOfTick by hand to show when it becomes
 * usable again.
 */
#include <gtest/gtest.h>

#include <ostream>

#include <algorithm>
#include <array>
#include <stdexcept>
#include <vector>

#include "link/frame.h"
#include "link/frame_receiver.h"
#include "support/frame_bytes.h"

namespace ccu {
namespace {

using test::Bytes;
using test::Concat;
using test::Payload;

// A reply of the given announced length L (command byte plus payload), with a filler payload.
Bytes ReplyWithLength(std::uint16_t length, std::uint8_t command = 0xE0) {
  // The length goes low byte first: 997 is 0x03E5, so the header reads 7E E5 03 and then the
  // command.
  Bytes f{kReplyStart, static_cast<std::uint8_t>(length & 0xFF), static_cast<std::uint8_t>(length >> 8), command};
  // The command byte counts towards the length, hence the minus one. Length 0 needs its own branch
  // because 0 - 1u would wrap to a huge payload size; that frame still carries its command byte,
  // so it is four bytes long while announcing none.
  const Bytes p = Payload(length > 0 ? length - 1u : 0u, 0x40);
  f.insert(f.end(), p.begin(), p.end());
  return f;
}

TEST(BuildFrame, PutsStartLittleEndianLengthCommandAndPayload) {
  EXPECT_EQ(BuildRequest(0xE0), (Bytes{0x75, 0x01, 0x00, 0xE0}));
  EXPECT_EQ(BuildReply(0xEE), (Bytes{0x7E, 0x01, 0x00, 0xEE}));

  const Bytes chunk = Payload(131);  // index, 128 data bytes, checksum
  const Bytes reply = BuildReply(0xFD, chunk);
  // Start byte, two length bytes and the command add 4 to the 131 payload bytes, while the length
  // counts only command and payload, 132.
  ASSERT_EQ(reply.size(), 135u);
  EXPECT_EQ(reply[1], 132);
  EXPECT_EQ(reply[2], 0);
  EXPECT_EQ(reply[3], 0xFD);
  EXPECT_TRUE(std::equal(chunk.begin(), chunk.end(), reply.begin() + 4));

  // A payload this long is needed to make the high length byte non-zero: 301 is 0x012D.
  const Bytes long_frame = BuildRequest(0x10, Payload(300));
  EXPECT_EQ(long_frame[1], 0x2D);  // L = 301
  EXPECT_EQ(long_frame[2], 0x01);
}

TEST(BuildFrame, RefusesPayloadTheLengthFieldCannotCarry) {
  // With the command byte this payload gives a length of 0xFFFF, the most 16 bits hold; one byte
  // more would need 0x10000.
  EXPECT_EQ(BuildRequest(0x10, Bytes(0xFFFE)).size(), 0xFFFEu + 4);
  EXPECT_THROW(BuildRequest(0x10, Bytes(0xFFFF)), std::length_error);
}

// Guard bytes on both sides show any store outside the receive buffer.
struct GuardedReceiver {
  static constexpr std::uint8_t kGuard = 0xA5;
  // Members are laid out in declaration order, so the two arrays must stay on either side of rx to
  // catch a stray store.
  std::array<std::uint8_t, 64> before;
  FrameReceiver rx;
  std::array<std::uint8_t, 64> after;

  GuardedReceiver() {
    before.fill(kGuard);
    after.fill(kGuard);
  }
  bool GuardsIntact() const {
    auto intact = [](const auto& a) { return std::all_of(a.begin(), a.end(), [](auto b) { return b == kGuard; }); };
    return intact(before) && intact(after);
  }
  // Feeds as the tick does (reset after each complete frame) and returns the frames completed.
  std::vector<Bytes> FeedAll(const Bytes& bytes) {
    std::vector<Bytes> frames;
    for (auto b : bytes) {
      if (rx.Feed(b)) {
        // The frame is copied out before Reset, so the collected result does not depend on what
        // the receiver does with its buffer afterwards.
        const auto f = rx.Frame();
        frames.emplace_back(f.begin(), f.end());
        rx.Reset();
      }
    }
    return frames;
  }
};

struct ReceiveCase {
  const char* label;
  Bytes bytes;
  // An empty list means the stream must not complete a single frame.
  std::vector<Bytes> frames;  // what must be dispatched
  friend void PrintTo(const ReceiveCase& c, std::ostream* os) { *os << c.label; }
};

class FrameReceiverCases : public ::testing::TestWithParam<ReceiveCase> {};

TEST_P(FrameReceiverCases, DispatchesExactlyTheWholeFramesAndStoresNothingOutsideTheBuffer) {
  GuardedReceiver g;
  EXPECT_EQ(g.FeedAll(GetParam().bytes), GetParam().frames);
  EXPECT_TRUE(g.GuardsIntact());
  EXPECT_LE(g.rx.Fill, FrameReceiver::kBufferSize);
}

// Fifteen payload bytes make the length 16, so this reply is 7E 10 00 E0 and so on, 19 bytes in
// all. The stray start byte cases rely on that 0x10.
const Bytes kOptionReply = BuildReply(0xE0, Payload(15));
const Bytes kEraseReply = BuildReply(0xEE);

// A whole frame is its length plus 3, so 997 just fits 1000 bytes and 998 needs 1001. The noise
// case includes 0x75, the start byte of a request, which must not start a reply. The doubled start
// byte announces 4225 bytes in total; the 3020 fed overrun the buffer yet still fall short of
// that.
INSTANTIATE_TEST_SUITE_P(
    Streams, FrameReceiverCases,
    ::testing::Values(
        ReceiveCase{"OneReply", kOptionReply, {kOptionReply}},
        ReceiveCase{"TwoReplies", Concat({kOptionReply, kEraseReply}), {kOptionReply, kEraseReply}},
        ReceiveCase{"NoiseWithoutStartByteBeforeReply", Concat({Bytes{0x00, 0x75, 0xFF, 0x01, 0x7D}, kEraseReply}),
                    {kEraseReply}},
        ReceiveCase{"LongestReceivableReply", ReplyWithLength(997), {ReplyWithLength(997)}},
        ReceiveCase{"LengthZeroSwallowsWhatFollows", Concat({ReplyWithLength(0), kOptionReply}), {}},
        ReceiveCase{"StrayStartByteLosesTheReply", Concat({Bytes{kReplyStart}, kOptionReply}), {}},
        // The reply's own start byte and low length byte become the length: 0x7E + 256 * 0x10 + 3.
        ReceiveCase{"StrayStartByteAnnouncesMoreThanTheBuffer", Concat({Bytes{kReplyStart}, kOptionReply, Payload(3000)}),
                    {}},
        ReceiveCase{"OneByteTooLong", Concat({ReplyWithLength(998), kOptionReply}), {}}),
    [](const auto& tc) { return std::string(tc.param.label); });

TEST(FrameReceiver, LongestReplyFillsTheBufferExactly) {
  GuardedReceiver g;
  const Bytes frame = ReplyWithLength(997);
  ASSERT_EQ(frame.size(), 1000u);
  // Stops one byte early, so that completion is proved to come with the last byte and not before.
  for (std::size_t i = 0; i + 1 < frame.size(); ++i) ASSERT_FALSE(g.rx.Feed(frame[i]));
  ASSERT_TRUE(g.rx.Feed(frame.back()));
  // Expected covers the whole frame, start and length bytes included: 997 + 3.
  EXPECT_EQ(g.rx.Expected, 1000);
  const auto f = g.rx.Frame();
  EXPECT_TRUE(std::equal(f.begin(), f.end(), frame.begin(), frame.end()));
  EXPECT_TRUE(g.GuardsIntact());
}

// Every frame that was not dispatched leaves the receiver busy until 50 ticks without a byte.
struct LostCase {
  const char* label;
  Bytes bytes;
  friend void PrintTo(const LostCase& c, std::ostream* os) { *os << c.label; }
};

class FrameReceiverLost : public ::testing::TestWithParam<LostCase> {};

TEST_P(FrameReceiverLost, IsReadyAgainFiftyQuietTicksAfterTheLastByte) {
  GuardedReceiver g;
  ASSERT_TRUE(g.FeedAll(GetParam().bytes).empty());
  // Counting from 1 gives one tick fewer than the limit, so the next EndOfTick is the deciding
  // one.
  for (int tick = 1; tick < FrameReceiver::kQuietTicks; ++tick) g.rx.EndOfTick();
  // One tick short: a reply now would still be taken as more of the lost frame.
  EXPECT_NE(g.rx.Fill, 0);
  g.rx.EndOfTick();
  EXPECT_EQ(g.rx.Fill, 0);
  EXPECT_FALSE(g.rx.HeaderDone);
  EXPECT_EQ(g.FeedAll(kOptionReply), std::vector<Bytes>{kOptionReply});
  EXPECT_TRUE(g.GuardsIntact());
}

// The cases stop at different stages: seven of 19 bytes leave a reply with its header complete,
// while the two-byte case ends in the middle of the length.
INSTANTIATE_TEST_SUITE_P(
    Frames, FrameReceiverLost,
    ::testing::Values(LostCase{"HalfAReply", Bytes(kOptionReply.begin(), kOptionReply.begin() + 7)},
                      LostCase{"LengthByteOnly", Bytes{kReplyStart, 0x05}},
                      LostCase{"LengthZero", ReplyWithLength(0)},
                      LostCase{"StrayStartByte", Concat({Bytes{kReplyStart}, kOptionReply})},
                      LostCase{"OneByteTooLong", Concat({ReplyWithLength(998), Payload(2000)})}),
    [](const auto& tc) { return std::string(tc.param.label); });

TEST(FrameReceiver, EveryByteRestartsTheQuietCount) {
  FrameReceiver rx;
  rx.Feed(kReplyStart);
  rx.Feed(0x10);
  // If the next byte did not restart the count, these 30 ticks would leave only 20 more before the
  // receiver cleared, and the check for Fill 3 would fail.
  for (int tick = 0; tick < 30; ++tick) rx.EndOfTick();
  rx.Feed(0x00);
  for (int tick = 1; tick < FrameReceiver::kQuietTicks; ++tick) rx.EndOfTick();
  EXPECT_EQ(rx.Fill, 3);
  rx.EndOfTick();
  EXPECT_EQ(rx.Fill, 0);
}

TEST(FrameReceiver, QuietCountStopsAtZeroWithoutBytes) {
  FrameReceiver rx;
  // Four full quiet periods, enough to show a count that runs on below zero.
  for (int tick = 0; tick < 200; ++tick) rx.EndOfTick();
  EXPECT_EQ(rx.Quiet, 0);
  EXPECT_EQ(rx.Fill, 0);
}

// While the box of a handler that ended its tick is open, the frame stays in the buffer and the
// inner ticks feed bytes behind it.
TEST(FrameReceiver, BytesBehindAnUnresetFrameCompleteNothingAndLeaveItIntact) {
  // The four-byte frame leaves room behind it in the buffer, the 1000-byte one leaves none.
  for (const Bytes& frame : {kEraseReply, ReplyWithLength(997)}) {
    GuardedReceiver g;
    for (auto b : frame) g.rx.Feed(b);
    bool completed = false;
    // The 1223 bytes fed here exceed the buffer in both rounds. The |= evaluates Feed even once
    // completed is true, so no byte is skipped.
    for (auto b : Concat({kOptionReply, kEraseReply, Payload(1200)})) completed |= g.rx.Feed(b);
    EXPECT_FALSE(completed) << frame.size();
    EXPECT_TRUE(std::equal(frame.begin(), frame.end(), g.rx.Buffer.begin())) << frame.size();
    EXPECT_TRUE(g.GuardsIntact()) << frame.size();
    // No Reset is called here: the quiet ticks alone must free a receiver that still holds a
    // finished frame.
    for (int tick = 0; tick < FrameReceiver::kQuietTicks; ++tick) g.rx.EndOfTick();
    EXPECT_EQ(g.FeedAll(kOptionReply), std::vector<Bytes>{kOptionReply}) << frame.size();
  }
}

}  // namespace
}  // namespace ccu
