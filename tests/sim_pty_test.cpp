// PtyServer over a real pseudo-terminal, opened by the test as the tool opens its port.
#include "sim/pty_server.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>

#include "support/sim_port_helpers.h"

namespace ccu::sim {
namespace {

using namespace ccu::sim::test;

// Steps by 3 from the seed: Pattern(1) begins 1, 4, 7. Different seeds differ in every byte.
Bytes Pattern(std::uint8_t seed) {
  Bytes data(kChunkSize);
  for (std::size_t i = 0; i < kChunkSize; ++i) data[i] = static_cast<std::uint8_t>(seed + i * 3);
  return data;
}

// What a unit in the server's state would answer; the server must deliver exactly this.
Bytes Expected(PtyServer& server, const Bytes& request) {
  // Feeding a copy leaves the server's log, count and memory alone. It suits reads, whose answer
  // is the same before and after the server has handled them.
  SimUnit copy = server.Snapshot();
  // Cleared so that the result is the correct reply even when the server is set to misbehave.
  copy.faults = {};
  const auto replies = copy.Feed(request);
  return replies.empty() ? Bytes{} : replies.front();
}

// The server answers while the test waits on the port, so the callback runs on another thread;
// seenMemory is touched only under seenMutex.
class PtyServerTest : public testing::Test {
 protected:
  void StartServer(bool pacing, Faults faults = {}) {
    PtyServerOptions options;
    options.pacing = pacing;
    options.onMemoryChanged = [this](const Memory& m) {
      std::lock_guard lock(seenMutex);
      seenMemory = m;
    };
    SimUnit unit;
    // Faults go in before the unit is moved into the server; later changes need SetFaults or
    // Modify.
    unit.faults = faults;
    server = std::make_unique<PtyServer>(std::move(unit), std::move(options));
    server->Start();
    fd = OpenPort(server->SlavePath());
    ASSERT_GE(fd, 0) << server->SlavePath();
  }
  void Reopen(const std::string& path) {
    if (fd >= 0) close(fd);
    fd = OpenPort(path);
    ASSERT_GE(fd, 0) << path;
  }
  void TearDown() override {
    if (fd >= 0) close(fd);
    // The callback captures this, so the server is stopped before seenMutex and seenMemory go;
    // declared after server, they are destroyed first. Stop may already have been called by the
    // test and has to accept a second call.
    if (server) server->Stop();
  }

  std::unique_ptr<PtyServer> server;
  int fd = -1;
  std::mutex seenMutex;
  std::optional<Memory> seenMemory;
};

TEST_F(PtyServerTest, AnswersOverThePortUnpaced) {
  StartServer(false);
  EXPECT_EQ(server->SlavePath().rfind("/dev/pts/", 0), 0u) << server->SlavePath();
  const Bytes read = Request(0xE0);
  // 19 bytes are the start byte, two length bytes, the command and 15 option bytes.
  EXPECT_EQ(Exchange(fd, read, 19), Expected(*server, read));
  const Bytes write = WriteChunkRequest(12, Pattern(1));
  EXPECT_EQ(Exchange(fd, write, 7), (Bytes{0x7E, 0x04, 0x00, 0xFB, 12, 0x00, 0x00}));
  const Bytes readBack = ReadChunkRequest(12);
  const Bytes reply = Exchange(fd, readBack, 135);
  ASSERT_EQ(reply.size(), 135u);
  EXPECT_TRUE(std::equal(reply.begin() + 6, reply.begin() + 134, Pattern(1).begin()));
  EXPECT_TRUE(ReadBytes(fd, 1, milliseconds(50)).empty());  // nothing more than the replies
}

TEST_F(PtyServerTest, PacedReplyTakesAtLeastTheLineTime) {
  StartServer(true);
  const Bytes request = ReadChunkRequest(3);
  const auto start = Clock::now();
  const Bytes reply = Exchange(fd, request, 135);
  const auto took = Clock::now() - start;
  EXPECT_EQ(reply, Expected(*server, request));
  // 135 bytes of 10 bits at 38400 baud are 35.2 ms on the wire.
  EXPECT_GE(took, milliseconds(30));
}

TEST_F(PtyServerTest, KeepsServingWhenThePortIsClosedAndReopened) {
  StartServer(false);
  for (int round = 0; round < 3; ++round) {
    EXPECT_EQ(Exchange(fd, Request(0xEE), 5), (Bytes{0x7E, 0x02, 0x00, 0xEE, 0x00})) << round;
    Reopen(server->SlavePath());
  }
  // Each answered request was already counted, so no waiting time is needed. The count runs on
  // across reopened ports.
  EXPECT_TRUE(server->WaitForRequests(3, milliseconds(0)));
}

TEST_F(PtyServerTest, PulledCableFailsThePortUntilPluggedBack) {
  StartServer(false);
  EXPECT_EQ(Exchange(fd, WriteChunkRequest(1, Pattern(9)), 7).size(), 7u);
  server->PullCable();
  EXPECT_FALSE(server->CablePlugged());
  // The descriptor held by the test must notice the pull; it cannot be used again, hence the
  // Reopen below.
  EXPECT_TRUE(WaitForHangUp(fd));

  const std::string path = server->PlugBack();
  EXPECT_TRUE(server->CablePlugged());
  Reopen(path);
  const Bytes reply = Exchange(fd, ReadChunkRequest(1), 135);
  ASSERT_EQ(reply.size(), 135u);
  EXPECT_TRUE(std::equal(reply.begin() + 6, reply.begin() + 134, Pattern(9).begin()));  // the unit kept its memory
}

TEST_F(PtyServerTest, PullsTheCableItselfAfterNRequests) {
  Faults faults;
  faults.pullCableAfter = 2;
  StartServer(false, faults);
  EXPECT_EQ(Exchange(fd, Request(0xE0), 19).size(), 19u);
  EXPECT_EQ(Exchange(fd, Request(0xE0), 19).size(), 19u);  // the N-th is still answered
  EXPECT_TRUE(WaitForHangUp(fd));
  EXPECT_FALSE(server->CablePlugged());

  Reopen(server->PlugBack());
  // This third request is past the limit of 2, so it is answered and the cable stays in.
  EXPECT_EQ(Exchange(fd, Request(0xE0), 19).size(), 19u);
  EXPECT_TRUE(server->CablePlugged());
}

TEST_F(PtyServerTest, DelayedReplyComesWholeAfterTheDelay) {
  Faults faults;
  faults.replyDelayMs = 150;
  StartServer(false, faults);
  const auto start = Clock::now();
  EXPECT_EQ(Exchange(fd, Request(0xEE), 5), (Bytes{0x7E, 0x02, 0x00, 0xEE, 0x00}));
  EXPECT_GE(Clock::now() - start, milliseconds(150));
}

TEST_F(PtyServerTest, SplitReplyComesInPiecesWithPauses) {
  Faults faults;
  faults.splitPieces = 3;
  faults.piecePauseMs = 200;
  StartServer(false, faults);
  const Bytes request = ReadChunkRequest(0);
  const auto start = Clock::now();
  // Written without Exchange so that the pieces can be read one at a time.
  ASSERT_TRUE(WriteAll(fd, request));
  // The first piece is 45 bytes; the second follows only after the pause.
  Bytes reply = ReadBytes(fd, 45);
  EXPECT_EQ(reply.size(), 45u);
  // 50 ms of quiet falls inside the 200 ms pause.
  EXPECT_TRUE(ReadBytes(fd, 1, milliseconds(50)).empty());
  const Bytes rest = ReadBytes(fd, 135 - reply.size());
  reply.insert(reply.end(), rest.begin(), rest.end());
  // Three pieces of 45 bytes have two pauses between them, 2 x 200 ms.
  EXPECT_GE(Clock::now() - start, milliseconds(400));
  EXPECT_EQ(reply, Expected(*server, request));
}

TEST_F(PtyServerTest, ReportsMemoryChangesBeforeTheReply) {
  StartServer(false);
  EXPECT_EQ(Exchange(fd, WriteChunkRequest(63, Pattern(5)), 7).back(), 0);
  {
    // The lock must be released before the next exchange: the erase calls the callback, which
    // would block on it and hold back the reply. No wait is needed here, since the report precedes
    // the reply already received.
    std::lock_guard lock(seenMutex);
    ASSERT_TRUE(seenMemory);
    // Chunk 63 is the last, so its 128 bytes end exactly at the end of the memory.
    EXPECT_TRUE(std::equal(seenMemory->begin() + 63 * kChunkSize, seenMemory->end(), Pattern(5).begin()));
    // Emptied so that a value found later proves a new report.
    seenMemory.reset();
  }
  EXPECT_EQ(Exchange(fd, Request(0xE0), 19).size(), 19u);  // no change, no report
  EXPECT_EQ(Exchange(fd, Request(0xEE), 5).size(), 5u);
  std::lock_guard lock(seenMutex);
  ASSERT_TRUE(seenMemory);
  EXPECT_EQ((*seenMemory)[63 * kChunkSize], 0xFF);
}

TEST_F(PtyServerTest, RequestLogIsSeenFromTheTestThread) {
  StartServer(false);
  const Bytes first = Request(0x05, {0xAA, 0x55});
  const Bytes second = Request(0x08, {0x01, 0x03});
  ASSERT_TRUE(WriteAll(fd, first));
  ASSERT_TRUE(WriteAll(fd, second));
  // A finished write only means the bytes are in the port; this waits until the server has taken
  // both requests. Snapshot then gives a copy that can be read without locking.
  ASSERT_TRUE(server->WaitForRequests(2, kReplyWait));
  const SimUnit unit = server->Snapshot();
  ASSERT_EQ(unit.Requests().size(), 2u);
  EXPECT_EQ(unit.Requests()[0], first);
  EXPECT_EQ(unit.Requests()[1], second);
  EXPECT_EQ(unit.codes.open, (Bytes{0xAA, 0x55}));
  EXPECT_EQ(unit.baudCode, 3);
}

TEST_F(PtyServerTest, FaultsSetWhileServingTakeEffect) {
  StartServer(false);
  Faults faults;
  faults.answerLimit = 1;
  server->SetFaults(faults);
  EXPECT_EQ(Exchange(fd, Request(0xE0), 19).size(), 19u);
  // The second request exceeds the limit of 1, and 200 ms without a byte counts as no answer.
  EXPECT_TRUE(Exchange(fd, Request(0xE0), 19, milliseconds(200)).empty());
  server->Modify([](SimUnit& u) { u.faults.answerLimit.reset(); });
  EXPECT_EQ(Exchange(fd, Request(0xE0), 19).size(), 19u);
}

TEST_F(PtyServerTest, PartialRequestIsForgottenAfterSilence) {
  StartServer(false);
  const Bytes write = WriteChunkRequest(2, Pattern(2));
  // 40 of the 135 bytes are sent, which leaves the unit waiting for 95 more.
  ASSERT_TRUE(WriteAll(fd, Bytes(write.begin(), write.begin() + 40)));
  // Without the drop the next request would be taken as the rest of this one.
  EXPECT_TRUE(ReadBytes(fd, 1, kPartialRequestTimeout + milliseconds(300)).empty());
  EXPECT_EQ(Exchange(fd, Request(0xE0), 19).size(), 19u);
  // Only the complete request counts; the dropped part leaves no trace in the log.
  EXPECT_EQ(server->Snapshot().RequestCount(), 1u);
}

TEST_F(PtyServerTest, StopEndsAPendingDelayedReplyAtOnce) {
  Faults faults;
  faults.replyDelayMs = 60'000;
  StartServer(true, faults);
  ASSERT_TRUE(WriteAll(fd, Request(0xE0)));
  // Makes sure the reply is already being held back when Stop is called; requests are counted
  // before their reply goes out.
  ASSERT_TRUE(server->WaitForRequests(1, kReplyWait));
  const auto start = Clock::now();
  server->Stop();
  // Far below the 60 s delay, yet loose enough for a busy machine.
  EXPECT_LT(Clock::now() - start, milliseconds(5000));
  EXPECT_TRUE(WaitForHangUp(fd));
}

}  // namespace
}  // namespace ccu::sim
