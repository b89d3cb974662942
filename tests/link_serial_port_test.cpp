/*
 * Runs SerialPort against a fake device held in memory. Each test builds the device first and the
 * port over it, feeds bytes or failures in through the device, and then reads the outcome from
 * both sides. OpenClose toggles the port, Poll moves waiting bytes into Buffer and sets ReadCount,
 * and Write hands bytes to the device. Two subclasses of the fake change how it reads and counts,
 * which brings about short reads, failed reads and bytes that arrive late.
 */
#include <gtest/gtest.h>

#include <ostream>

#include <vector>

#include "link/serial_port.h"
#include "support/fake_serial_device.h"

namespace ccu {
namespace {

using test::FakeSerialDevice;

// Gives 3, 10, 17 and so on, wrapping at 256: index 37 makes 262, stored as 6. The step of 7 runs
// through all 256 values before repeating, so a lost, shifted or swapped byte shows up in a
// comparison.
std::vector<std::uint8_t> Counting(std::size_t n) {
  std::vector<std::uint8_t> bytes(n);
  for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + 3);
  return bytes;
}

TEST(SerialPort, StartsClosedWithStatusDone) {
  FakeSerialDevice device;
  SerialPort port(device);
  EXPECT_TRUE(port.Closed);
  EXPECT_EQ(port.Status, PortStatus::Done);
  EXPECT_EQ(port.ReadCount, 0u);
}

TEST(SerialPort, TwoOpenClosesOpenThenClose) {
  FakeSerialDevice device;
  SerialPort port(device);

  port.OpenClose("COM1");
  EXPECT_FALSE(port.Closed);
  EXPECT_EQ(port.Status, PortStatus::Done);
  EXPECT_TRUE(device.isOpen);
  EXPECT_EQ(device.openedName, "COM1");

  port.OpenClose("COM1");
  EXPECT_TRUE(port.Closed);
  EXPECT_EQ(port.Status, PortStatus::Done);
  EXPECT_FALSE(device.isOpen);
}

struct FailedOpen {
  const char* label;
  const char* name;
  bool refuseSettings;
  // GoogleTest finds this by argument-dependent lookup and prints the label in place of the
  // struct's raw bytes.
  friend void PrintTo(const FailedOpen& c, std::ostream* os) { *os << c.label; }
};

class SerialPortFailedOpen : public ::testing::TestWithParam<FailedOpen> {};

TEST_P(SerialPortFailedOpen, LeavesPortClosedWithStatusTwo) {
  FakeSerialDevice device;
  // The case with refused settings uses COM1, a name the second attempt below opens, so the
  // settings alone make it fail.
  device.refuseSettings = GetParam().refuseSettings;
  SerialPort port(device);

  port.OpenClose(GetParam().name);
  EXPECT_TRUE(port.Closed);
  EXPECT_EQ(port.Status, PortStatus::OpenFailed);
  EXPECT_FALSE(device.isOpen);

  // The next attempt starts from "done" again.
  device.refuseSettings = false;
  port.OpenClose("COM1");
  EXPECT_FALSE(port.Closed);
  EXPECT_EQ(port.Status, PortStatus::Done);
}

INSTANTIATE_TEST_SUITE_P(Names, SerialPortFailedOpen,
                         ::testing::Values(FailedOpen{"NoSuchDevice", "COM9", false},
                                           FailedOpen{"EmptyName", "", false},
                                           FailedOpen{"SettingsRefused", "COM1", true}),
                         [](const auto& tc) { return std::string(tc.param.label); });

TEST(SerialPort, PollOnClosedPortReportsNothingWithoutAskingTheDevice) {
  FakeSerialDevice device;
  device.Deliver({1, 2, 3});
  SerialPort port(device);
  // A leftover count. ReadCount starts at 0, so without this the check below would pass even if
  // Poll never reset it.
  port.ReadCount = 7;

  port.Poll();
  EXPECT_EQ(port.ReadCount, 0u);
  EXPECT_EQ(device.bytesWaitingCalls, 0);
  EXPECT_EQ(device.incoming.size(), 3u);
}

struct WaitingCase {
  std::size_t waiting;
  bool discarded;
  friend void PrintTo(const WaitingCase& c, std::ostream* os) { *os << c.waiting << " bytes"; }
};

class SerialPortPoll : public ::testing::TestWithParam<WaitingCase> {};

TEST_P(SerialPortPoll, ReadsEverythingBelowTheQueueLimitAndDropsTheRest) {
  FakeSerialDevice device;
  SerialPort port(device);
  port.OpenClose("COM1");
  const auto bytes = Counting(GetParam().waiting);
  device.Deliver(bytes);

  port.Poll();
  // Holds in both branches: the bytes are either read or discarded, so nothing is left over for
  // the next poll.
  EXPECT_TRUE(device.incoming.empty());
  if (GetParam().discarded) {
    EXPECT_EQ(port.ReadCount, 0u);
    EXPECT_EQ(device.discardCalls, 1);
  } else {
    EXPECT_EQ(device.discardCalls, 0);
    // A wrong count ends the test here, before the comparison walks bytes.size() elements of
    // Buffer.
    ASSERT_EQ(port.ReadCount, bytes.size());
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), port.Buffer.begin()));
  }
}

// 4095 and 4096 sit on either side of the limit: 4095 bytes are still read whole, while 4096 are
// thrown away whole and not cut down to fit. Zero waiting bytes must not count as a reason to
// discard.
INSTANTIATE_TEST_SUITE_P(Counts, SerialPortPoll,
                         ::testing::Values(WaitingCase{0, false}, WaitingCase{1, false}, WaitingCase{4095, false},
                                           WaitingCase{4096, true}, WaitingCase{10000, true}),
                         [](const auto& tc) { return std::to_string(tc.param.waiting); });

// Hands out at most `perRead` bytes per read, and can fail after a number of reads.
class TricklingDevice : public FakeSerialDevice {
 public:
  long perRead = 1;
  int readsBeforeFailure = -1;  // -1: never fails
  long failureResult = -1;
  int reads = 0;

  // The call is counted before the failure check, so failed reads are in the total too. With
  // readsBeforeFailure at 2, calls 1 and 2 deliver and every call from the third on returns
  // failureResult, leaving the buffer and the queue untouched.
  long Read(std::uint8_t* buf, long n) override {
    ++reads;
    if (readsBeforeFailure >= 0 && reads > readsBeforeFailure) return failureResult;
    return FakeSerialDevice::Read(buf, std::min(n, perRead));
  }
};

TEST(SerialPort, PollRepeatsShortReadsUntilAllWaitingBytesAreIn) {
  TricklingDevice device;
  device.perRead = 3;
  SerialPort port(device);
  port.OpenClose("COM1");
  const auto bytes = Counting(10);
  device.Deliver(bytes);

  port.Poll();
  ASSERT_EQ(port.ReadCount, 10u);
  EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), port.Buffer.begin()));
  // Ten bytes at three per read come as 3, 3, 3 and 1. A fifth read would mean that Poll asks
  // again after it has all it counted.
  EXPECT_EQ(device.reads, 4);
}

// Counts the waiting bytes once; bytes that arrive after the count wait for the next poll.
class LateArrivalDevice : public FakeSerialDevice {
 public:
  std::vector<std::uint8_t> arriving;
  // The count is taken before the delivery, so the returned number leaves out the bytes now in the
  // queue. Clearing the list makes the delivery happen once; otherwise each later poll would add
  // the same bytes again.
  long BytesWaiting() override {
    const long n = FakeSerialDevice::BytesWaiting();
    Deliver(arriving);
    arriving.clear();
    return n;
  }
};

TEST(SerialPort, PollReadsOnlyTheBytesItCounted) {
  LateArrivalDevice device;
  SerialPort port(device);
  port.OpenClose("COM1");
  device.Deliver({1, 2, 3});
  device.arriving = {4, 5};

  port.Poll();
  ASSERT_EQ(port.ReadCount, 3u);
  port.Poll();
  ASSERT_EQ(port.ReadCount, 2u);
  // The second poll fills Buffer from index 0 again, over the bytes of the first, so a caller has
  // to use them before polling again.
  EXPECT_EQ(port.Buffer[0], 4);
  EXPECT_EQ(port.Buffer[1], 5);
}

struct ReadFailure {
  const char* label;
  long failureResult;
  friend void PrintTo(const ReadFailure& c, std::ostream* os) { *os << c.label; }
};

class SerialPortReadFailure : public ::testing::TestWithParam<ReadFailure> {};

TEST_P(SerialPortReadFailure, EndsThePollKeepingTheBytesReadSoFar) {
  TricklingDevice device;
  device.perRead = 2;
  device.readsBeforeFailure = 2;
  device.failureResult = GetParam().failureResult;
  SerialPort port(device);
  port.OpenClose("COM1");
  const auto bytes = Counting(9);
  device.Deliver(bytes);

  port.Poll();  // returns: a read that keeps failing must not hold the tick
  // Two reads of two bytes succeed and the third fails, so 4 of the 9 bytes are kept. A total of
  // three reads shows that the failure is not retried.
  ASSERT_EQ(port.ReadCount, 4u);
  EXPECT_TRUE(std::equal(bytes.begin(), bytes.begin() + 4, port.Buffer.begin()));
  EXPECT_EQ(device.reads, 3);
}

// A result of 0 must end the poll just as -1 does: a loop waiting for the remaining bytes would
// never finish on a device that keeps returning 0.
INSTANTIATE_TEST_SUITE_P(Results, SerialPortReadFailure,
                         ::testing::Values(ReadFailure{"Error", -1}, ReadFailure{"NothingRead", 0}),
                         [](const auto& tc) { return std::string(tc.param.label); });

TEST(SerialPort, FailedDeviceCountReadsNothing) {
  FakeSerialDevice device;
  SerialPort port(device);
  port.OpenClose("COM1");
  device.Deliver({1, 2});
  // Only the device changes here; the port still counts as open, unlike in the closed-port test
  // above. The -1 must be taken neither as a number of bytes to read nor as a reason to discard.
  device.isOpen = false;  // the fake reports -1 now

  port.Poll();
  EXPECT_EQ(port.ReadCount, 0u);
  EXPECT_EQ(device.discardCalls, 0);
}

TEST(SerialPort, WriteSendsTheFirstLengthBytesInOneWrite) {
  FakeSerialDevice device;
  SerialPort port(device);
  port.OpenClose("COM1");
  // The fifth byte lies beyond the length passed below and must not reach the device.
  const std::uint8_t bytes[] = {0x75, 0x01, 0x00, 0xE0, 0xAA};

  port.Write(4, bytes);
  ASSERT_EQ(device.writes.size(), 1u);
  EXPECT_EQ(device.writes[0], (std::vector<std::uint8_t>{0x75, 0x01, 0x00, 0xE0}));
}

TEST(SerialPort, WriteWhileClosedOrEmptyWritesNothing) {
  FakeSerialDevice device;
  SerialPort port(device);
  const std::uint8_t bytes[] = {0x75, 0x01, 0x00, 0xE0};

  port.Write(4, bytes);
  port.OpenClose("COM1");
  port.Write(0, bytes);
  port.OpenClose("COM1");
  port.Write(4, bytes);
  // One check covers all three calls: before opening, with length 0 while open, and after closing.
  EXPECT_TRUE(device.writes.empty());
}

}  // namespace
}  // namespace ccu
