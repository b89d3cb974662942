// The network device against scripted servers on the loopback: what it sends and decodes, how a
// refused, silent or vanished host fails the open or ends the line, and that the event loop keeps
// running while an open waits. The real server (ser2net) is in e2e_network_test.cpp.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "link/qt/network_serial_device.h"
#include "link/qt/port_device.h"
#include "link/serial_port.h"
#include "link/telnet_codec.h"
#include "support/scripted_server.h"

namespace ccu {
namespace {

using Bytes = std::vector<std::uint8_t>;
using test::ScriptedServer;
using namespace telnet;

const Bytes kGreeting = {kIac, kWill, kOptBinary, kIac, kDo, kOptBinary, kIac, kWill, kOptComPort};
const Bytes kServerHello = {kIac, kDo, kOptBinary, kIac, kWill, kOptBinary, kIac, kDo, kOptComPort};
const Bytes kLineSettings = {kIac, kSb, kOptComPort, 1, 0, 0, 0x96, 0, kIac, kSe,
                             kIac, kSb, kOptComPort, 2, 8, kIac, kSe,
                             kIac, kSb, kOptComPort, 3, 1, kIac, kSe,
                             kIac, kSb, kOptComPort, 4, 1, kIac, kSe};
const Bytes kAcks = {kIac, kSb, kOptComPort, 101, 0, 0, 0x96, 0, kIac, kSe,
                     kIac, kSb, kOptComPort, 102, 8, kIac, kSe,
                     kIac, kSb, kOptComPort, 103, 1, kIac, kSe,
                     kIac, kSb, kOptComPort, 104, 1, kIac, kSe};

class NetworkDeviceTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (QCoreApplication::instance() == nullptr) {
      static int argc = 1;
      static char arg0[] = "link_network_device_test";
      static char* argv[] = {arg0, nullptr};
      static QCoreApplication app(argc, argv);
    }
  }

  // Polls until at least n unit bytes wait or a few seconds pass; the last count.
  long WaitUntilWaiting(long n) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    long waiting = device.BytesWaiting();
    while (waiting >= 0 && waiting < n && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      waiting = device.BytesWaiting();
    }
    return waiting;
  }
  Bytes ReadAll(long n) {
    Bytes b(static_cast<std::size_t>(n));
    b.resize(static_cast<std::size_t>(std::max(0L, device.Read(b.data(), n))));
    return b;
  }

  PortDevice device;
  SerialPort port{device};
};

// A server that sets the line as RFC 2217 says, sends a reply whose 0xFF are doubled, and records
// what the client sent.
TEST_F(NetworkDeviceTest, Rfc2217SetsTheLineAndEscapesBothWays) {
  Bytes fromClient;
  const Bytes reply = {0x7E, 0x04, 0x00, 0xFB, 0xFF, 0x00, 0xFF};
  std::atomic<bool> done{false};
  ScriptedServer server([&](int fd) {
    fromClient = ScriptedServer::ReadFor(fd, kGreeting.size(), 2000);
    ScriptedServer::Send(fd, kServerHello);
    const Bytes settings = ScriptedServer::ReadFor(fd, kLineSettings.size(), 2000);
    fromClient.insert(fromClient.end(), settings.begin(), settings.end());
    Bytes wire = kAcks;
    Escape(reply, wire);
    ScriptedServer::Send(fd, wire);
    const Bytes request = ScriptedServer::ReadFor(fd, 7, 2000);
    fromClient.insert(fromClient.end(), request.begin(), request.end());
    done = true;
    ScriptedServer::ReadFor(fd, 1, 2000);  // until the client goes
  });
  port.OpenClose("rfc2217://127.0.0.1:" + std::to_string(server.Port()));
  ASSERT_FALSE(port.Closed) << device.LastFailure().systemText;

  ASSERT_EQ(WaitUntilWaiting(static_cast<long>(reply.size())), static_cast<long>(reply.size()));
  EXPECT_EQ(ReadAll(16), reply);
  const Bytes request = {0x75, 0x03, 0x00, 0xFD, 0xFF, 0x00};
  port.Write(static_cast<std::uint32_t>(request.size()), request.data());
  for (int i = 0; i < 500 && !done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));

  Bytes expected = kGreeting;
  expected.insert(expected.end(), kLineSettings.begin(), kLineSettings.end());
  expected.insert(expected.end(), {0x75, 0x03, 0x00, 0xFD, 0xFF, 0xFF, 0x00});
  port.OpenClose("");
  EXPECT_EQ(fromClient, expected);
}

// Raw TCP: the bytes as they are, 0xFF included; once the server has gone and its last bytes are
// read, the line reads as a pulled cable and the message names the host.
TEST_F(NetworkDeviceTest, RawServerGoneAfterItsLastBytesReadsAsAPulledCable) {
  const Bytes sent = {0x7E, 0xFF, 0xFF, 0x01};
  ScriptedServer server([&](int fd) { ScriptedServer::Send(fd, sent); });  // then closes
  const std::string where = "127.0.0.1:" + std::to_string(server.Port());
  port.OpenClose("socket://" + where);
  ASSERT_FALSE(port.Closed) << device.LastFailure().systemText;
  EXPECT_FALSE(device.LastFailure().Failed());

  ASSERT_EQ(WaitUntilWaiting(4), 4);
  EXPECT_EQ(ReadAll(4), sent);
  EXPECT_EQ(WaitUntilWaiting(1), -1);
  EXPECT_EQ(device.LastFailure(),
            (PortFailure{PortFailureKind::Dropped, 0, "the server closed the connection", where}));
  port.Poll();
  EXPECT_EQ(port.ReadCount, 0u);
  EXPECT_FALSE(port.Closed);  // the user closes it, as a port whose cable was pulled
  port.OpenClose("");
  EXPECT_TRUE(port.Closed);
}

struct FailedOpenCase {
  const char* name;
  const char* scheme;
  enum Server { None, Silent, Full, RefusesComPort, OtherBaud } server;
  const char* says;  // in the system's (or the server's) words
  bool slow;         // waits the whole connect time-out
  PortFailureKind kind;
};
void PrintTo(const FailedOpenCase& c, std::ostream* os) { *os << c.name; }

class NetworkOpenFails : public NetworkDeviceTest, public ::testing::WithParamInterface<FailedOpenCase> {};

// The port stays closed with status 2 (the window's "串口打开错误"), and the message names the
// host; while the open waits, a 10 ms timer keeps firing, as the window's tick and painting do.
TEST_P(NetworkOpenFails, StaysClosedNamesTheHostAndKeepsTheEventLoopRunning) {
  const FailedOpenCase& c = GetParam();
  std::unique_ptr<ScriptedServer> server;
  std::unique_ptr<ScriptedServer> filler;  // takes the one place in a full server's queue
  int fillerFd = -1;
  std::uint16_t portNumber = 0;
  switch (c.server) {
    case FailedOpenCase::None:
      portNumber = test::UnusedPort();
      break;
    case FailedOpenCase::Silent:
      server = std::make_unique<ScriptedServer>([](int fd) { ScriptedServer::ReadFor(fd, 1000, 4500); });
      break;
    case FailedOpenCase::Full: {
      server = std::make_unique<ScriptedServer>(nullptr, false, 0);
      fillerFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      sockaddr_in a{};
      a.sin_family = AF_INET;
      a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      a.sin_port = htons(server->Port());
      ASSERT_EQ(::connect(fillerFd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
      break;
    }
    case FailedOpenCase::RefusesComPort:
      server = std::make_unique<ScriptedServer>([](int fd) {
        ScriptedServer::ReadFor(fd, kGreeting.size(), 2000);
        ScriptedServer::Send(fd, {kIac, kDo, kOptBinary, kIac, kWill, kOptBinary, kIac, kDont, kOptComPort});
        ScriptedServer::ReadFor(fd, 1000, 1000);
      });
      break;
    case FailedOpenCase::OtherBaud:
      server = std::make_unique<ScriptedServer>([](int fd) {
        ScriptedServer::ReadFor(fd, kGreeting.size(), 2000);
        ScriptedServer::Send(fd, kServerHello);
        ScriptedServer::ReadFor(fd, kLineSettings.size(), 2000);
        ScriptedServer::Send(fd, {kIac, kSb, kOptComPort, 101, 0, 0, 0x25, 0x80, kIac, kSe});
        ScriptedServer::ReadFor(fd, 1000, 1000);
      });
      break;
  }
  if (server) portNumber = server->Port();
  const std::string where = "127.0.0.1:" + std::to_string(portNumber);

  QTimer timer;
  timer.setInterval(10);
  int fired = 0;
  qint64 longestGapMs = 0;
  QElapsedTimer sinceLast;
  QObject::connect(&timer, &QTimer::timeout, [&] {
    ++fired;
    longestGapMs = std::max(longestGapMs, sinceLast.restart());
  });
  timer.start();
  sinceLast.start();
  QElapsedTimer took;
  took.start();
  port.OpenClose(std::string(c.scheme) + where);
  const qint64 ms = took.elapsed();
  timer.stop();
  if (fillerFd >= 0) ::close(fillerFd);

  EXPECT_TRUE(port.Closed);
  EXPECT_EQ(port.Status, PortStatus::OpenFailed);
  const PortFailure failure = device.LastFailure();
  EXPECT_EQ(failure.where, where);
  EXPECT_EQ(failure.kind, c.kind) << PortFailureKindId(failure.kind);
  EXPECT_NE(failure.systemText.find(c.says), std::string::npos) << failure.systemText;
  std::printf("[ open     ] %s: %lld ms, timer fired %d times, longest gap %lld ms\n", c.name,
              static_cast<long long>(ms), fired, static_cast<long long>(longestGapMs));
  if (c.slow) {
    EXPECT_GE(ms, NetworkSerialDevice::kConnectTimeoutMs - 50);
    EXPECT_LT(ms, NetworkSerialDevice::kConnectTimeoutMs + 2000);
    // The wait is the event loop's own: the timer keeps firing through it (a loaded machine may
    // drop some of its 300 firings; a frozen loop fires once, after 3 s).
    EXPECT_GT(fired, 30);
    EXPECT_LT(longestGapMs, 1000);
  } else {
    EXPECT_LT(ms, 1000);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Hosts, NetworkOpenFails,
    ::testing::Values(
        FailedOpenCase{"refused_rfc2217", "rfc2217://", FailedOpenCase::None, "Connection refused", false,
                       PortFailureKind::Refused},
        FailedOpenCase{"refused_raw", "socket://", FailedOpenCase::None, "Connection refused", false,
                       PortFailureKind::Refused},
        FailedOpenCase{"not_answering", "socket://", FailedOpenCase::Full, "no answer within 3 s", true,
                       PortFailureKind::TimedOut},
        FailedOpenCase{"rfc2217_on_a_silent_port", "rfc2217://", FailedOpenCase::Silent, "line was not set up",
                       true, PortFailureKind::TimedOut},
        FailedOpenCase{"com_port_refused", "rfc2217://", FailedOpenCase::RefusesComPort, "refused", false,
                       PortFailureKind::BadSettings},
        FailedOpenCase{"other_baud_kept", "rfc2217://", FailedOpenCase::OtherBaud, "refused", false,
                       PortFailureKind::BadSettings}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(NetworkDeviceTest, BadNetworkNameFailsWithoutTouchingALocalPort) {
  port.OpenClose("rfc2217://127.0.0.1");
  EXPECT_TRUE(port.Closed);
  EXPECT_EQ(port.Status, PortStatus::OpenFailed);
  EXPECT_EQ(device.LastFailure().kind, PortFailureKind::NotFound);
  EXPECT_EQ(device.LastFailure().where, "rfc2217://127.0.0.1");
  EXPECT_NE(device.LastFailure().systemText.find("rfc2217://HOST:PORT"), std::string::npos)
      << device.LastFailure().systemText;
}

}  // namespace
}  // namespace ccu
