// The network device against scripted servers on the loopback: what it sends and decodes, how a
// refused, silent or vanished host fails the open or ends the line, and that the event loop keeps
// running while an open waits. The real server (ser2net) is in e2e_network_test.cpp.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <fstream>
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


// Hostile servers on the loopback: floods of data and of Telnet commands, servers that never read,
// that read slowly, that turn an option on and off, that answer every answer with a new request.
// Whatever they do, the open keeps its deadline, a tick's poll returns at once, the event loop
// runs, memory stays bounded, and a close is obeyed at once.

// Under AddressSanitizer freed memory waits in a quarantine of 256 MB before it is reused, so the
// resident memory grows by up to that much however bounded the device is. The bound there is that
// quarantine and some more: still far below what answers piling up without a bound reach in the 3 s
// of an open (some 600 MB a second).
#if defined(__SANITIZE_ADDRESS__)
constexpr long kMemoryBoundKb = 512 * 1024;
#else
constexpr long kMemoryBoundKb = 32 * 1024;
#endif

// The process's resident memory now, in KB.
long ResidentKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  }
  return 0;
}

// Tells a server's script to end when a test leaves early, before the server joins it.
struct QuitOnExit {
  std::atomic<bool>& quit;
  ~QuitOnExit() { quit = true; }
};

// The server's side of an RFC 2217 open done right.
void Handshake(int fd) {
  ScriptedServer::ReadFor(fd, kGreeting.size(), 2000);
  ScriptedServer::Send(fd, kServerHello);
  ScriptedServer::ReadFor(fd, kLineSettings.size(), 2000);
  ScriptedServer::Send(fd, kAcks);
}

std::size_t Count(const Bytes& haystack, const Bytes& needle) {
  std::size_t n = 0;
  for (auto it = haystack.begin(); (it = std::search(it, haystack.end(), needle.begin(), needle.end())) != haystack.end();
       ++it) {
    ++n;
  }
  return n;
}

// Ticks a 10 ms timer that polls the port, as the window does, for ms; the ticks that ran and the
// longest gap between two, and the longest poll.
struct Ticking {
  int ticks = 0;
  qint64 longestGapMs = 0;
  qint64 longestPollMs = 0;
  bool lost = false;  // a poll found the line gone
};
Ticking TickFor(SerialPort& port, SerialDevice& device, int ms) {
  Ticking t;
  QEventLoop loop;
  QTimer tick;
  tick.setInterval(10);
  QElapsedTimer since;
  since.start();
  QObject::connect(&tick, &QTimer::timeout, [&] {
    ++t.ticks;
    t.longestGapMs = std::max(t.longestGapMs, since.restart());
    QElapsedTimer poll;
    poll.start();
    if (device.BytesWaiting() < 0) t.lost = true;
    port.Poll();
    t.longestPollMs = std::max(t.longestPollMs, poll.elapsed());
    since.restart();
  });
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  tick.start();
  loop.exec();
  return t;
}

struct FloodCase {
  const char* name;
  const char* scheme;
  bool handshake;  // the flood starts once the line is set; without, in place of the handshake
  Bytes pattern;
};
void PrintTo(const FloodCase& c, std::ostream* os) { *os << c.name; }

class NetworkFlood : public NetworkDeviceTest, public ::testing::WithParamInterface<FloodCase> {};

TEST_P(NetworkFlood, DeadlinesHoldTheLoopRunsAndMemoryStaysBounded) {
  const FloodCase& c = GetParam();
  std::atomic<bool> quit{false};
  std::atomic<std::uint64_t> sent{0};
  Bytes peeked;
  ScriptedServer server([&](int fd) {
    if (c.handshake) Handshake(fd);
    ScriptedServer::Flood(fd, c.pattern, quit, &peeked, &sent);
  });
  const QuitOnExit guard{quit};
  const std::string where = "127.0.0.1:" + std::to_string(server.Port());
  const long rssBefore = ResidentKb();

  QTimer timer;
  timer.setInterval(10);
  qint64 longestGapMs = 0;
  QElapsedTimer sinceLast;
  QObject::connect(&timer, &QTimer::timeout, [&] { longestGapMs = std::max(longestGapMs, sinceLast.restart()); });
  timer.start();
  sinceLast.start();
  QElapsedTimer took;
  took.start();
  port.OpenClose(std::string(c.scheme) + where);
  const qint64 openMs = took.elapsed();
  timer.stop();
  EXPECT_LT(longestGapMs, 500) << "the open's wait froze the event loop";

  const bool raw = std::string(c.scheme) == "socket://";
  if (!c.handshake && !raw) {
    // A flood in place of the handshake: the line is never set, and the open ends at its deadline.
    EXPECT_TRUE(port.Closed);
    EXPECT_EQ(device.LastFailure().kind, PortFailureKind::TimedOut);
    EXPECT_NE(device.LastFailure().systemText.find("line was not set up"), std::string::npos)
        << device.LastFailure().systemText;
    EXPECT_LT(openMs, NetworkSerialDevice::kConnectTimeoutMs + 1000);
  } else {
    ASSERT_FALSE(port.Closed) << device.LastFailure().systemText;
    EXPECT_LT(openMs, 1000);
    const Ticking t = TickFor(port, device, 1000);
    std::printf("[ flood    ] %s: %d ticks in 1 s, longest gap %lld ms, longest poll %lld ms\n", c.name, t.ticks,
                static_cast<long long>(t.longestGapMs), static_cast<long long>(t.longestPollMs));
    EXPECT_GT(t.ticks, 50) << "the ticks, and the reply time-out they count, did not keep their pace";
    EXPECT_LT(t.longestPollMs, 100);
    EXPECT_FALSE(t.lost) << device.LastFailure().systemText;
    QElapsedTimer closing;
    closing.start();
    port.OpenClose("");
    EXPECT_LT(closing.elapsed(), 100);
    EXPECT_TRUE(port.Closed);
  }
  const long grownKb = ResidentKb() - rssBefore;
  std::printf("[ flood    ] %s: open %lld ms, %llu bytes sent by the server, memory grew %ld KB\n", c.name,
              static_cast<long long>(openMs), static_cast<unsigned long long>(sent.load()), grownKb);
  EXPECT_GT(sent.load(), 100000u) << "the server's flood did not flow";
  EXPECT_LT(grownKb, kMemoryBoundKb);
  quit = true;
  // The client's answers sit unread at the server: a request repeated without end got one answer.
  if (c.pattern == Bytes{kIac, kDo, kOptEcho}) {
    EXPECT_EQ(Count(peeked, {kIac, kWont, kOptEcho}), 1u);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Servers, NetworkFlood,
    ::testing::Values(FloodCase{"do_echo_forever_never_reading", "rfc2217://", false, {kIac, kDo, kOptEcho}},
                      FloodCase{"nop_forever_in_place_of_the_handshake", "rfc2217://", false, {kIac, 241}},
                      FloodCase{"do_echo_forever_after_the_line_is_set", "rfc2217://", true, {kIac, kDo, kOptEcho}},
                      FloodCase{"nop_forever", "rfc2217://", true, {kIac, 241}},
                      FloodCase{"zero_bytes_forever", "rfc2217://", true, {0x00}},
                      FloodCase{"zero_bytes_forever_raw", "socket://", false, {0x00}}),
    [](const auto& p) { return std::string(p.param.name); });

// A server that has set the line and then stops reading: first the system's buffers fill, then the
// bound on what waits to be sent ends the connection with that reason, instead of the tool's bytes
// piling up in memory. Whether the bytes are the tool's requests or its answers to the server.
TEST_F(NetworkDeviceTest, AServerThatDoesNotReadEndsTheConnectionWithThatReason) {
  for (const bool answers : {false, true}) {
    SCOPED_TRACE(answers ? "answers owed to an option turned on and off" : "requests written");
    std::atomic<bool> quit{false};
    ScriptedServer server([&](int fd) {
      Handshake(fd);
      if (answers) {
        ScriptedServer::Flood(fd, {kIac, kWill, kOptSuppressGoAhead, kIac, kWont, kOptSuppressGoAhead}, quit);
      } else {
        while (!quit) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
    });
    const QuitOnExit guard{quit};
    const long rssBefore = ResidentKb();
    port.OpenClose("rfc2217://127.0.0.1:" + std::to_string(server.Port()));
    ASSERT_FALSE(port.Closed) << device.LastFailure().systemText;
    const Bytes request(200, 0x55);
    QElapsedTimer took;
    took.start();
    long waiting = 0;
    while (waiting >= 0 && took.elapsed() < 20000) {
      if (!answers) port.Write(static_cast<std::uint32_t>(request.size()), request.data());
      waiting = device.BytesWaiting();
    }
    quit = true;
    EXPECT_EQ(waiting, -1) << "the connection stayed up for 20 s";
    // Over the bound in bytes, or nothing taken within the time-out: either is the server not reading.
    const PortFailureKind kind = device.LastFailure().kind;
    EXPECT_TRUE(kind == PortFailureKind::Dropped || kind == PortFailureKind::TimedOut) << PortFailureKindId(kind);
    EXPECT_NE(device.LastFailure().systemText.find("does not read"), std::string::npos)
        << device.LastFailure().systemText;
    EXPECT_NE(device.LastFailure().where.find("127.0.0.1:"), std::string::npos) << device.LastFailure().where;
    EXPECT_LT(ResidentKb() - rssBefore, kMemoryBoundKb);
    std::printf("[ no read  ] %s: ended after %lld ms: %s\n", answers ? "answers" : "requests",
                static_cast<long long>(took.elapsed()), device.LastFailure().systemText.c_str());
    port.OpenClose("");
  }
}

// A server that reads, but slowly (64 bytes every 20 ms): every request arrives whole and in order,
// the connection stays, and the ticks keep their pace.
TEST_F(NetworkDeviceTest, AServerThatReadsSlowlyGetsEveryByte) {
  Bytes got;
  std::atomic<bool> quit{false}, whole{false};
  constexpr std::size_t kRequests = 30, kRequestSize = 135;
  ScriptedServer server([&](int fd) {
    Handshake(fd);
    while (!quit) {
      const Bytes piece = ScriptedServer::ReadFor(fd, 64, 10);
      got.insert(got.end(), piece.begin(), piece.end());
      if (got.size() >= kRequests * kRequestSize) whole = true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  });
  const QuitOnExit guard{quit};
  port.OpenClose("rfc2217://127.0.0.1:" + std::to_string(server.Port()));
  ASSERT_FALSE(port.Closed) << device.LastFailure().systemText;
  Bytes expected;
  for (std::size_t i = 0; i < kRequests; ++i) {
    Bytes request(kRequestSize, static_cast<std::uint8_t>(i));
    port.Write(static_cast<std::uint32_t>(request.size()), request.data());
    expected.insert(expected.end(), request.begin(), request.end());
    const Ticking t = TickFor(port, device, 30);
    ASSERT_FALSE(t.lost) << device.LastFailure().systemText;
  }
  const Ticking t = TickFor(port, device, 1500);
  EXPECT_FALSE(t.lost) << device.LastFailure().systemText;
  EXPECT_GT(t.ticks, 75);
  for (int i = 0; i < 300 && !whole; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  quit = true;
  port.OpenClose("");
  ASSERT_TRUE(whole);
  EXPECT_EQ(got, expected);
}

struct ConversationCase {
  const char* name;
  Bytes opening;  // what the server sends once the line is set
  // The server's next words to each three-byte answer it reads; nothing: it stays quiet.
  Bytes (*next)(const Bytes& answer);
  Bytes answers;        // all the client says after the line is set
  const char* failure;  // what the connection ends with; nullptr: it stays
};
void PrintTo(const ConversationCase& c, std::ostream* os) { *os << c.name; }

class NetworkConversation : public NetworkDeviceTest, public ::testing::WithParamInterface<ConversationCase> {};

// A server that goes on talking Telnet once the line is set, and reads what it is answered. The
// client answers once per change of an option, so that no conversation loops; binary mode turned
// off ends the connection.
TEST_P(NetworkConversation, NoAnswerLoopsAndBinaryOffEndsTheLine) {
  const ConversationCase& c = GetParam();
  Bytes heard;
  std::atomic<bool> quit{false}, done{false};
  ScriptedServer server([&](int fd) {
    Handshake(fd);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the open is over
    ScriptedServer::Send(fd, c.opening);
    while (!quit) {
      const Bytes answer = ScriptedServer::ReadFor(fd, 3, 100);
      heard.insert(heard.end(), answer.begin(), answer.end());
      if (answer.size() == 3) ScriptedServer::Send(fd, c.next(answer));
    }
    done = true;
  });
  const QuitOnExit guard{quit};
  port.OpenClose("rfc2217://127.0.0.1:" + std::to_string(server.Port()));
  ASSERT_FALSE(port.Closed) << device.LastFailure().systemText;
  const Ticking t = TickFor(port, device, 1500);
  quit = true;
  EXPECT_GT(t.ticks, 75);
  if (c.failure) {
    EXPECT_TRUE(t.lost);
    EXPECT_NE(device.LastFailure().systemText.find(c.failure), std::string::npos) << device.LastFailure().systemText;
  } else {
    EXPECT_FALSE(t.lost) << device.LastFailure().systemText;
  }
  port.OpenClose("");
  for (int i = 0; i < 200 && !done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_TRUE(done);
  EXPECT_EQ(heard, c.answers);
}

Bytes Quiet(const Bytes&) { return {}; }
// Each refusal is met with the same request again.
Bytes AskAgain(const Bytes& a) {
  return {kIac, static_cast<std::uint8_t>(a[1] == kWont ? kDo : kWill), a[2]};
}
// Each answer is met by a request for the next option, up to option 60.
Bytes AskTheNext(const Bytes& a) {
  if (a[2] == 60) return {};
  return {kIac, kWill, static_cast<std::uint8_t>(a[2] + 1)};
}
// Suppress-go-ahead turned on and off, answer by answer, for sixty changes.
Bytes PingPong(const Bytes& a) {
  static int changes = 0;
  if (++changes >= 60) return {};
  return {kIac, static_cast<std::uint8_t>(a[1] == kDo ? kWont : kWill), kOptSuppressGoAhead};
}

Bytes Repeat(const Bytes& pair, int times) {
  Bytes all;
  for (int i = 0; i < times; ++i) all.insert(all.end(), pair.begin(), pair.end());
  return all;
}
Bytes RefusedFrom(int first) {
  Bytes all;
  for (int o = first; o <= 60; ++o) {
    if (o == kOptBinary || o == kOptSuppressGoAhead) {
      all.insert(all.end(), {kIac, kDo, static_cast<std::uint8_t>(o)});
    } else {
      all.insert(all.end(), {kIac, kDont, static_cast<std::uint8_t>(o)});
    }
  }
  return all;
}

INSTANTIATE_TEST_SUITE_P(
    Servers, NetworkConversation,
    ::testing::Values(
        ConversationCase{"every_refusal_asked_again", {kIac, kWill, 31, kIac, kDo, 24}, AskAgain,
                         {kIac, kDont, 31, kIac, kWont, 24}, nullptr},
        // Binary is on already: its WILL gets no answer, so the chain ends there.
        ConversationCase{"every_answer_met_with_the_next_request", {kIac, kWill, 2}, AskTheNext, RefusedFrom(2),
                         nullptr},
        ConversationCase{"option_ping_pong", {kIac, kWill, kOptSuppressGoAhead}, PingPong,
                         Repeat({kIac, kDo, kOptSuppressGoAhead, kIac, kDont, kOptSuppressGoAhead}, 30), nullptr},
        ConversationCase{"dont_binary", {kIac, kDont, kOptBinary}, Quiet, {kIac, kWont, kOptBinary},
                         "binary mode off"},
        ConversationCase{"wont_binary", {kIac, kWont, kOptBinary}, Quiet, {kIac, kDont, kOptBinary},
                         "binary mode off"}),
    [](const auto& p) { return std::string(p.param.name); });
// A stop asked for while an open waits (Ctrl-C in ccu-cli) ends the wait at once, whether the server
// is silent or floods the open with requests.
TEST_F(NetworkDeviceTest, AStopEndsTheOpensWaitAtOnce) {
  for (const bool flood : {false, true}) {
    SCOPED_TRACE(flood ? "a flood of DO ECHO" : "a silent server");
    std::atomic<bool> quit{false};
    ScriptedServer server([&](int fd) {
      if (flood) {
        ScriptedServer::Flood(fd, {kIac, kDo, kOptEcho}, quit);
      } else {
        while (!quit) ScriptedServer::ReadFor(fd, 1000, 20);
      }
    });
    const QuitOnExit guard{quit};
    bool stop = false;
    device.SetStopRequested([&] { return stop; });
    QTimer::singleShot(300, [&] { stop = true; });
    QElapsedTimer took;
    took.start();
    port.OpenClose("rfc2217://127.0.0.1:" + std::to_string(server.Port()));
    const qint64 ms = took.elapsed();
    device.SetStopRequested(nullptr);
    EXPECT_TRUE(port.Closed);
    EXPECT_NE(device.LastFailure().systemText.find("stopped"), std::string::npos) << device.LastFailure().systemText;
    EXPECT_GE(ms, 290);
    EXPECT_LT(ms, 600) << "the stop waited for the open's deadline";
  }
}

}  // namespace
}  // namespace ccu
