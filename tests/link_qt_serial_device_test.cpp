// SerialPort over the Qt backend against a real pseudo-terminal pair.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <ostream>
#include <memory>
#include <vector>

#include "link/frame.h"
#include "link/qt/qt_serial_device.h"
#include "link/serial_port.h"
#include "support/pty_pair.h"

namespace ccu {
namespace {

using Bytes = std::vector<std::uint8_t>;
using test::PtyPair;

Bytes Counting(std::size_t n) {
  Bytes bytes(n);
  for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + 3);
  return bytes;
}

long ThreadCpuMicros() {
  timespec ts{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return ts.tv_sec * 1000000L + ts.tv_nsec / 1000;
}

class QtSerialDeviceTest : public ::testing::Test {
 protected:
  // The socket notifiers inside QSerialPort want an application object; the calls under test do not
  // need its event loop to run.
  static void SetUpTestSuite() {
    if (QCoreApplication::instance() == nullptr) {
      static int argc = 1;
      static char arg0[] = "link_qt_serial_device_test";
      static char* argv[] = {arg0, nullptr};
      static QCoreApplication app(argc, argv);
    }
  }

  void SetUp() override { ASSERT_TRUE(pty.ok()); }

  void Open() {
    port.OpenClose(pty.SlaveName());
    ASSERT_FALSE(port.Closed);
    ASSERT_EQ(port.Status, PortStatus::Done);
  }

  // Waits until the device holds at least n bytes, or gives up after a few seconds. The pty moves
  // bytes to the slave in the background, so this waits for a state, not for a time.
  long WaitUntilWaiting(long n, const PtyPair& line) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    long waiting = device.BytesWaiting();
    while (waiting < n && std::chrono::steady_clock::now() < deadline) {
      pollfd pfd{line.Slave(), POLLIN, 0};
      ::poll(&pfd, 1, 10);
      waiting = device.BytesWaiting();
    }
    return waiting;
  }

  Bytes Polled() const { return Bytes(port.Buffer.begin(), port.Buffer.begin() + port.ReadCount); }

  PtyPair pty;
  QtSerialDevice device;
  SerialPort port{device};
};

TEST_F(QtSerialDeviceTest, OpensClosesAndReopensAPseudoTerminalByItsPath) {
  Open();
  EXPECT_TRUE(device.IsOpen());
  port.OpenClose(pty.SlaveName());
  EXPECT_TRUE(port.Closed);
  EXPECT_EQ(port.Status, PortStatus::Done);
  EXPECT_FALSE(device.IsOpen());
  Open();
}

class QtSerialDeviceBadName : public QtSerialDeviceTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(QtSerialDeviceBadName, FailsToOpenWithStatusTwo) {
  port.OpenClose(GetParam());
  EXPECT_TRUE(port.Closed);
  EXPECT_EQ(port.Status, PortStatus::OpenFailed);
  EXPECT_FALSE(device.IsOpen());
  Open();  // and the device still opens a good one afterwards
}

INSTANTIATE_TEST_SUITE_P(Names, QtSerialDeviceBadName,
                         ::testing::Values("", "/dev/ccu-no-such-port", "ccu-no-such-port", "COM1",
                                           "/dev/null" /* not a terminal: settings refused */, "/tmp"));

TEST_F(QtSerialDeviceTest, SecondOpenOfAnOpenLineFails) {
  Open();
  QtSerialDevice otherDevice;
  SerialPort other(otherDevice);
  other.OpenClose(pty.SlaveName());
  EXPECT_TRUE(other.Closed);
  EXPECT_EQ(other.Status, PortStatus::OpenFailed);

  EXPECT_EQ(otherDevice.LastFailure().kind, PortFailureKind::Busy);

  port.OpenClose(pty.SlaveName());
  other.OpenClose(pty.SlaveName());
  EXPECT_FALSE(other.Closed);
  EXPECT_EQ(otherDevice.LastFailure(), PortFailure{});
}

struct OpenErrorCase {
  const char* name;
  const char* port;
  PortFailureKind kind;
};
void PrintTo(const OpenErrorCase& c, std::ostream* os) { *os << c.name; }

class QtSerialDeviceOpenError : public QtSerialDeviceTest, public ::testing::WithParamInterface<OpenErrorCase> {};

// A file that is no terminal and that no other test opens: Qt keeps a lock file named after the
// device in the system's lock folder, so another process opening /dev/null at the same moment
// would make this one busy.
constexpr const char* kOwnRegularFile = "<a regular file of this test's own>";

TEST_P(QtSerialDeviceOpenError, SaysWhyInTheSystemsWords) {
  const OpenErrorCase& c = GetParam();
  std::string port = c.port;
  if (port == kOwnRegularFile) {
    char path[] = "/tmp/ccu-not-a-terminal-XXXXXX";
    const int fd = ::mkstemp(path);
    ASSERT_GE(fd, 0);
    ::close(fd);
    port = path;
  }
  EXPECT_FALSE(device.Open(port));
  if (c.port == std::string(kOwnRegularFile)) ::unlink(port.c_str());
  EXPECT_EQ(device.LastFailure().kind, c.kind);
  EXPECT_EQ(device.LastFailure().systemText.empty(), c.kind == PortFailureKind::NoName)
      << device.LastFailure().systemText;
  EXPECT_EQ(device.LastFailure().where, port);  // the port it concerns, for the box
  Open();
  EXPECT_EQ(device.LastFailure(), PortFailure{});  // a good open forgets the failure
}

INSTANTIATE_TEST_SUITE_P(
    Names, QtSerialDeviceOpenError,
    ::testing::Values(OpenErrorCase{"Empty", "", PortFailureKind::NoName},
                      OpenErrorCase{"NoSuchPath", "/dev/ccu-no-such-port", PortFailureKind::NotFound},
                      OpenErrorCase{"NoSuchName", "ccu-no-such-port", PortFailureKind::NotFound},
                      OpenErrorCase{"NotATerminal", kOwnRegularFile, PortFailureKind::BadSettings},
                      OpenErrorCase{"Folder", "/tmp", PortFailureKind::Other}),
    [](const auto& p) { return std::string(p.param.name); });

// A port the user may not open (as a serial port is until the user joins its group). Tried in a
// child process as an ordinary user: root may open anything.
TEST(QtSerialDevicePermission, ADeniedOpenSaysSo) {
  char path[] = "/tmp/ccu-denied-port-XXXXXX";
  const int fd = ::mkstemp(path);
  ASSERT_GE(fd, 0);
  ::fchmod(fd, 0);
  ::close(fd);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (::getuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(100);
    QtSerialDevice denied;
    const bool opened = denied.Open(path);
    ::_exit(opened ? 101 : static_cast<int>(denied.LastFailure().kind));
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ::unlink(path);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), static_cast<int>(PortFailureKind::PermissionDenied));
}

class QtSerialDeviceLineSettings : public QtSerialDeviceTest, public ::testing::WithParamInterface<bool> {};

TEST_P(QtSerialDeviceLineSettings, OpenSets38400EightNoneOneAndKeepsHardwareFlowControl) {
  const bool hardwareFlow = GetParam();
  termios found{};
  ::cfmakeraw(&found);
  ::cfsetispeed(&found, B9600);
  ::cfsetospeed(&found, B9600);
  found.c_cflag |= CSTOPB | CLOCAL | CREAD | (hardwareFlow ? CRTSCTS : 0);
  PtyPair line(found);
  ASSERT_TRUE(line.ok());
  ASSERT_EQ(line.SlaveSettings().c_cflag & CRTSCTS, hardwareFlow ? CRTSCTS : 0u);

  port.OpenClose(line.SlaveName());
  ASSERT_FALSE(port.Closed);
  const termios now = line.SlaveSettings();
  EXPECT_EQ(::cfgetispeed(&now), static_cast<speed_t>(B38400));
  EXPECT_EQ(::cfgetospeed(&now), static_cast<speed_t>(B38400));
  EXPECT_EQ(now.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_EQ(now.c_cflag & PARENB, 0u);
  EXPECT_EQ(now.c_cflag & CSTOPB, 0u);
  EXPECT_EQ(now.c_cflag & CRTSCTS, hardwareFlow ? CRTSCTS : 0u);
  EXPECT_EQ(now.c_iflag & (IXON | IXOFF), 0u);  // binary replies: no software flow control
}

INSTANTIATE_TEST_SUITE_P(HardwareFlow, QtSerialDeviceLineSettings, ::testing::Values(false, true),
                         [](const auto& tc) { return tc.param ? std::string("On") : std::string("Off"); });

struct WaitingCase {
  std::size_t sent;
  bool discarded;
  friend void PrintTo(const WaitingCase& c, std::ostream* os) { *os << c.sent << " bytes"; }
};

class QtSerialDeviceWaiting : public QtSerialDeviceTest, public ::testing::WithParamInterface<WaitingCase> {};

TEST_P(QtSerialDeviceWaiting, OnePollReadsUpTo4095AndDropsAFullQueue) {
  Open();
  const Bytes sent = Counting(GetParam().sent);
  ASSERT_TRUE(pty.Send(sent));
  const long full = static_cast<long>(std::min<std::size_t>(sent.size(), SerialPort::kBufferSize));
  ASSERT_EQ(WaitUntilWaiting(full, pty), full);

  port.Poll();
  if (GetParam().discarded) {
    EXPECT_EQ(port.ReadCount, 0u);
  } else {
    EXPECT_EQ(Polled(), sent);
  }

  // Whatever was dropped is gone for good: the next reply comes alone.
  const Bytes reply = BuildReply(0xEE);
  ASSERT_TRUE(pty.Send(reply));
  ASSERT_GE(WaitUntilWaiting(4, pty), 4);
  port.Poll();
  EXPECT_EQ(Polled(), reply);
}

INSTANTIATE_TEST_SUITE_P(Counts, QtSerialDeviceWaiting,
                         ::testing::Values(WaitingCase{1, false}, WaitingCase{4095, false}, WaitingCase{4096, true},
                                           WaitingCase{6000, true}),
                         [](const auto& tc) { return std::to_string(tc.param.sent); });

TEST_F(QtSerialDeviceTest, PollWithNothingWaitingReadsNothing) {
  Open();
  port.Poll();
  EXPECT_EQ(port.ReadCount, 0u);
}

TEST_F(QtSerialDeviceTest, WriteReachesTheUnitOnlyWhileOpen) {
  const Bytes dropped = BuildRequest(0xE0);
  port.Write(static_cast<std::uint32_t>(dropped.size()), dropped.data());
  Open();
  const Bytes request = BuildRequest(0xFB, Counting(131));
  port.Write(static_cast<std::uint32_t>(request.size()), request.data());
  // Nothing written while closed comes ahead of it.
  EXPECT_EQ(pty.Receive(request.size()), request);
}

TEST_F(QtSerialDeviceTest, UnitVanishingReadsNothingThenTheUserClosesAndReopens) {
  Open();
  const std::string oldName = pty.SlaveName();
  pty.CloseMaster();

  const auto before = std::chrono::steady_clock::now();
  port.Poll();
  port.Poll();
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(500));
  EXPECT_EQ(port.ReadCount, 0u);
  EXPECT_FALSE(device.IsOpen());
  const Bytes request = BuildRequest(0xE0);
  port.Write(static_cast<std::uint32_t>(request.size()), request.data());  // dropped, no error
  EXPECT_FALSE(port.Closed);  // only the user closes the port

  port.OpenClose(oldName);
  EXPECT_TRUE(port.Closed);
  EXPECT_EQ(port.Status, PortStatus::Done);

  PtyPair back;
  ASSERT_TRUE(back.ok());
  port.OpenClose(back.SlaveName());
  ASSERT_FALSE(port.Closed);
  const Bytes reply = BuildReply(0xEE);
  ASSERT_TRUE(back.Send(reply));
  ASSERT_GE(WaitUntilWaiting(4, back), 4);
  port.Poll();
  EXPECT_EQ(Polled(), reply);
  port.Write(static_cast<std::uint32_t>(request.size()), request.data());
  EXPECT_EQ(back.Receive(request.size()), request);
}

TEST_F(QtSerialDeviceTest, UnitVanishingWithTheEventLoopRunningDoesNotSpin) {
  Open();
  pty.CloseMaster();
  for (int pass = 0; pass < 10 && device.IsOpen(); ++pass) QCoreApplication::processEvents();
  EXPECT_FALSE(device.IsOpen()) << "the device should close itself from the event loop";

  // A notifier left firing on the hang-up would keep this thread busy for the whole 100 ms.
  const long cpuBefore = ThreadCpuMicros();
  QEventLoop loop;
  QTimer::singleShot(100, &loop, &QEventLoop::quit);
  loop.exec();
  EXPECT_LT(ThreadCpuMicros() - cpuBefore, 30000);

  port.Poll();
  EXPECT_EQ(port.ReadCount, 0u);
}

// Bytes from the unit are reported from the event loop, once for a burst, never from inside a call
// of the device (BytesWaiting pulls bytes itself, and QSerialPort then signals at once), and again
// for bytes that come while an earlier report is still being handled, as when a box is open.
TEST_F(QtSerialDeviceTest, ArrivingBytesAreReportedFromTheEventLoop) {
  Open();
  bool insideDevice = false;
  int reports = 0, reportsInsideDevice = 0;
  std::vector<Bytes> seen;
  const Bytes first = BuildReply(0xEE);
  const Bytes second = BuildReply(0xE1);
  QEventLoop loop;
  device.SetBytesReady([&] {
    ++reports;
    if (insideDevice) ++reportsInsideDevice;
    port.Poll();
    if (port.ReadCount == 0) return;
    seen.push_back(Polled());
    if (seen.size() == 1) {
      // Still inside the first report: the second must come through a loop run from here.
      EXPECT_TRUE(pty.Send(second));
      QEventLoop inner;
      QTimer guard;
      QObject::connect(&guard, &QTimer::timeout, &inner, &QEventLoop::quit);
      guard.start(5000);
      const int before = reports;
      QTimer poller;
      QObject::connect(&poller, &QTimer::timeout, [&] {
        if (reports > before) inner.quit();
      });
      poller.start(1);
      inner.exec();
    }
    if (seen.size() == 2) loop.quit();
  });
  ASSERT_TRUE(pty.Send(first));
  // Bytes pulled by a call of the device are not reported from inside it.
  insideDevice = true;
  WaitUntilWaiting(static_cast<long>(first.size()), pty);
  insideDevice = false;
  QTimer::singleShot(5000, &loop, &QEventLoop::quit);
  loop.exec();
  EXPECT_EQ(seen, (std::vector<Bytes>{first, second}));
  EXPECT_EQ(reportsInsideDevice, 0);
  device.SetBytesReady(nullptr);
}

}  // namespace
}  // namespace ccu
