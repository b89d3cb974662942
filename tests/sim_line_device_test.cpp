// The simulated unit behind the serial device, on a clock the test moves.
#include "sim/line_device.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "sim/line_timing.h"
#include "support/fake_serial_device.h"

namespace ccu::sim {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Clock = LineDevice::Clock;

Bytes Request(std::uint8_t command, const Bytes& payload = {}) {
  const std::size_t length = payload.size() + 1;
  Bytes frame{0x75, static_cast<std::uint8_t>(length & 0xFF), static_cast<std::uint8_t>(length >> 8), command};
  frame.insert(frame.end(), payload.begin(), payload.end());
  return frame;
}

const Bytes kReadOptions = Request(0xE0);
const Bytes kReadChunk5 = Request(0xFD, {5, 0});

class LineDeviceTest : public ::testing::Test {
 protected:
  test::FakeSerialDevice system_;
  Clock::time_point now_ = Clock::time_point(std::chrono::hours(1));
  LineDevice line_{system_, SimUnit{}, [this] { return now_; }};

  void Send(const Bytes& bytes) { line_.Write(bytes.data(), static_cast<long>(bytes.size())); }
  Bytes ReadAll() {
    Bytes got(static_cast<std::size_t>(std::max(0L, line_.BytesWaiting())));
    if (!got.empty()) got.resize(static_cast<std::size_t>(line_.Read(got.data(), static_cast<long>(got.size()))));
    return got;
  }
  // What a fresh unit answers, straight from the unit.
  static Bytes ReplyOf(const Bytes& request) {
    SimUnit unit;
    const auto replies = unit.Feed(request);
    return replies.empty() ? Bytes{} : replies.front();
  }
};

TEST_F(LineDeviceTest, ReplyBytesBecomeReadableAtTheLinesRate) {
  ASSERT_TRUE(line_.Open(LineDevice::kPortName));
  Send(kReadOptions);
  const Bytes reply = ReplyOf(kReadOptions);
  ASSERT_EQ(reply.size(), 19u);
  // The request's 4 bytes reach the unit first; then one reply byte per byte time.
  const auto start = now_;
  for (std::size_t k = 0; k <= reply.size(); ++k) {
    now_ = start + (kReadOptions.size() + k) * kByteTime;
    EXPECT_EQ(line_.BytesWaiting(), static_cast<long>(k)) << "after " << k << " byte times of reply";
    now_ += kByteTime - std::chrono::nanoseconds(1);
    EXPECT_EQ(line_.BytesWaiting(), static_cast<long>(k)) << "just before byte " << k + 1;
  }
  EXPECT_EQ(ReadAll(), reply);
  EXPECT_EQ(line_.BytesWaiting(), 0);
  EXPECT_TRUE(system_.written.empty());
}

TEST_F(LineDeviceTest, RequestsInOneWriteAreAnsweredOneAfterTheOther) {
  ASSERT_TRUE(line_.Open(LineDevice::kPortName));
  Bytes both = kReadChunk5;
  both.insert(both.end(), kReadOptions.begin(), kReadOptions.end());
  Send(both);
  Bytes expected = ReplyOf(kReadChunk5);
  const Bytes second = ReplyOf(kReadOptions);
  expected.insert(expected.end(), second.begin(), second.end());
  // The second reply waits for the line to be free of the first, however early its request was in.
  now_ += (kReadChunk5.size() + expected.size() - 1) * kByteTime;
  EXPECT_EQ(line_.BytesWaiting(), static_cast<long>(expected.size() - 1));
  now_ += kByteTime;
  EXPECT_EQ(ReadAll(), expected);
}

TEST_F(LineDeviceTest, OtherPortNamesGoToTheSystemsDevice) {
  system_.existing = {"COM3"};
  ASSERT_TRUE(line_.Open("COM3"));
  EXPECT_TRUE(system_.isOpen);
  Send(kReadOptions);
  EXPECT_EQ(system_.written, kReadOptions);
  system_.Deliver({1, 2, 3});
  EXPECT_EQ(ReadAll(), (Bytes{1, 2, 3}));
  EXPECT_EQ(line_.Unit().RequestCount(), 0u);

  EXPECT_FALSE(line_.Open("COM4"));
  EXPECT_EQ(line_.BytesWaiting(), -1);
  EXPECT_EQ(line_.LastFailure(), system_.LastFailure());  // why, in the system's words
  EXPECT_EQ(line_.LastFailure().kind, PortFailureKind::NotFound);
  ASSERT_TRUE(line_.Open(LineDevice::kPortName));
  EXPECT_FALSE(system_.isOpen);
  EXPECT_EQ(line_.LastFailure(), PortFailure{});
}

// The system's device reports its bytes through the line while a system port is open; the
// simulated line has no one to report its own, so it says while a reply is under way instead.
TEST_F(LineDeviceTest, ReportsTheSystemsBytesAndSaysWhileItsOwnAreUnderWay) {
  int reports = 0;
  line_.SetBytesReady([&] { ++reports; });
  system_.reportsArrivals = true;
  system_.existing = {"COM3"};
  ASSERT_TRUE(line_.Open("COM3"));
  system_.Deliver({1, 2, 3});
  EXPECT_EQ(reports, 1);
  EXPECT_FALSE(line_.BytesUnderWay());

  ASSERT_TRUE(line_.Open(LineDevice::kPortName));
  system_.Deliver({4});
  EXPECT_EQ(reports, 1);
  EXPECT_FALSE(line_.BytesUnderWay());
  Send(kReadOptions);
  EXPECT_TRUE(line_.BytesUnderWay());
  now_ += (kReadOptions.size() + 18) * kByteTime;
  EXPECT_EQ(line_.BytesWaiting(), 18);
  EXPECT_TRUE(line_.BytesUnderWay());
  now_ += kByteTime;
  EXPECT_EQ(ReadAll(), ReplyOf(kReadOptions));
  EXPECT_FALSE(line_.BytesUnderWay());
  EXPECT_EQ(reports, 1);
}

TEST_F(LineDeviceTest, ClosedLineReadsNothingAndTakesNothing) {
  EXPECT_EQ(line_.BytesWaiting(), -1);
  Send(kReadOptions);
  EXPECT_EQ(line_.Unit().RequestCount(), 0u);
  ASSERT_TRUE(line_.Open(LineDevice::kPortName));
  Send(kReadOptions);
  line_.Close();
  now_ += std::chrono::seconds(1);
  EXPECT_EQ(line_.BytesWaiting(), -1);
  // The reply under way was lost with the line; the unit heard the request and still answers.
  ASSERT_TRUE(line_.Open(LineDevice::kPortName));
  EXPECT_EQ(line_.BytesWaiting(), 0);
  Send(kReadOptions);
  now_ += std::chrono::seconds(1);
  EXPECT_EQ(ReadAll(), ReplyOf(kReadOptions));
  EXPECT_EQ(line_.Unit().RequestCount(), 2u);
}

struct SilenceCase {
  const char* name;
  std::chrono::milliseconds pause;
  bool answered;
};

void PrintTo(const SilenceCase& c, std::ostream* os) { *os << c.name; }

class LineDeviceSilence : public LineDeviceTest, public ::testing::WithParamInterface<SilenceCase> {};

// A header announcing 16 bytes, then silence, then a whole request: within the time-out the request
// is taken as the rest of the first frame, after it the unit has forgotten the cut-off one.
TEST_P(LineDeviceSilence, PartialRequestIsForgottenAfterTheTimeOut) {
  ASSERT_TRUE(line_.Open(LineDevice::kPortName));
  Send({0x75, 0x10, 0x00});
  now_ += 3 * kByteTime + GetParam().pause;
  Send(kReadOptions);
  now_ += std::chrono::seconds(1);
  EXPECT_EQ(ReadAll(), GetParam().answered ? ReplyOf(kReadOptions) : Bytes{});
}

INSTANTIATE_TEST_SUITE_P(Line, LineDeviceSilence,
                         ::testing::Values(SilenceCase{"ShortPause", std::chrono::milliseconds(100), false},
                                           SilenceCase{"JustUnderTimeOut", kPartialRequestTimeout -
                                                                               std::chrono::milliseconds(1),
                                                       false},
                                           SilenceCase{"TimeOut", kPartialRequestTimeout, true},
                                           SilenceCase{"LongPause", std::chrono::seconds(5), true}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(LineDeviceTest, InputQueueStopsAtTheDriversSize) {
  ASSERT_TRUE(line_.Open(LineDevice::kPortName));
  Bytes many;
  for (std::uint8_t i = 0; i < 40; ++i) {
    const Bytes r = Request(0xFD, {i, 0});
    many.insert(many.end(), r.begin(), r.end());
  }
  Send(many);  // 40 replies of 135 bytes: 5400 bytes
  now_ += std::chrono::seconds(5);
  EXPECT_EQ(line_.BytesWaiting(), static_cast<long>(LineDevice::kInputQueueSize));
}

TEST_F(LineDeviceTest, DiscardDropsWhatHasArrivedNotWhatIsStillOnTheLine) {
  ASSERT_TRUE(line_.Open(LineDevice::kPortName));
  Send(kReadOptions);
  const Bytes reply = ReplyOf(kReadOptions);
  now_ += (kReadOptions.size() + 10) * kByteTime;
  line_.DiscardInput();
  EXPECT_EQ(line_.BytesWaiting(), 0);
  now_ += std::chrono::seconds(1);
  EXPECT_EQ(ReadAll(), Bytes(reply.begin() + 10, reply.end()));
}

TEST_F(LineDeviceTest, ReplyDelayAndSplitFaultsTakeLineTimeToo) {
  line_.Unit().faults.replyDelayMs = 20;
  line_.Unit().faults.splitPieces = 2;
  line_.Unit().faults.piecePauseMs = 30;
  ASSERT_TRUE(line_.Open(LineDevice::kPortName));
  Send(kReadOptions);
  const auto start = now_ + kReadOptions.size() * kByteTime;  // the request is in
  now_ = start + std::chrono::milliseconds(20);
  EXPECT_EQ(line_.BytesWaiting(), 0);
  now_ += 9 * kByteTime;  // 19 bytes: pieces of 9 and 10
  EXPECT_EQ(line_.BytesWaiting(), 9);
  now_ += std::chrono::milliseconds(30);
  EXPECT_EQ(line_.BytesWaiting(), 9);
  now_ += 10 * kByteTime;
  EXPECT_EQ(ReadAll(), ReplyOf(kReadOptions));
}

}  // namespace
}  // namespace ccu::sim
