// The cable pulled at several points of a memory read and of a download. The operation ends with
// the time-out box (or its own box when the pull came after the last reply), the ticks cost next to
// nothing while the port is gone, Config.ini keeps the whole old image, and the port button closes
// the dead port and opens the unit again once it is plugged back, without a restart.
#include "support/sim_link_fixture.h"

namespace ccu::test {
namespace {

// CPU time the whole test process may use over a second of ticks with the port gone. A tick that
// spins or waits on the dead device would use the whole second.
constexpr double kIdleCpuLimit = 0.15;
constexpr std::chrono::milliseconds kIdlePause{10};
constexpr int kIdleTicks = 100;

enum class Op { Read, Download };

struct PullCase {
  const char* name;
  Op op;
  std::size_t pullAfter;  // 0: pulled from the test in the middle of an exchange (after 20 replies)
  bool completes;         // the pull came after the last reply
};
void PrintTo(const PullCase& c, std::ostream* os) { *os << c.name; }

class CablePulled : public SimLinkTest, public ::testing::WithParamInterface<PullCase> {
 protected:
  void Start(Op op) {
    sink.shown.clear();
    const auto box = op == Op::Read ? controller.StartMemoryRead() : controller.StartMemoryDownload();
    ASSERT_FALSE(box.has_value());
  }

  // A second of ticks at the tool's own pace, with the CPU time they cost.
  double IdleSecond() {
    const double cpu = ProcessCpuSeconds();
    for (int i = 0; i < kIdleTicks; ++i) Tick(kIdlePause);
    return ProcessCpuSeconds() - cpu;
  }
};

TEST_P(CablePulled, EndsOnceStaysQuietAndReopensAfterPlugBack) {
  const PullCase& c = GetParam();
  const sim::Memory unitMemory = CleanPattern(30);
  const sim::Memory stored = CleanPattern(31);
  sim::Faults faults;
  if (c.pullAfter > 0) faults.pullCableAfter = c.pullAfter;
  faults.replyDelayMs = c.pullAfter == 0 ? 15 : 0;  // room to pull while a request waits for its reply
  StartUnit(c.pullAfter == 0, faults, unitMemory);
  StoreImage(stored);
  const std::string before = ReadFileBytes(configPath);
  const std::string oldPath = server->SlavePath();
  OpenPort();

  Start(c.op);
  if (c.pullAfter == 0) {
    // Read: in the middle of the reply for chunk 20. Download: while the unit holds the frame of
    // chunk 20 and has not answered yet.
    ASSERT_TRUE(TickUntil([&] {
      if (gauge.values.size() < 21) return false;
      return c.op == Op::Download || (receiver.Fill > 0 && receiver.Fill < 135);
    }));
    server->PullCable();
  } else {
    ASSERT_TRUE(TickUntil([&] { return !server->CablePlugged(); }));
  }

  const double cpu = IdleSecond();
  RecordProperty("idle_cpu_ms", static_cast<int>(cpu * 1000));
  std::printf("[ cpu      ] %.1f ms of CPU over %d ticks with the port gone\n", cpu * 1000, kIdleTicks);
  EXPECT_LT(cpu, kIdleCpuLimit);
  TickUntilBoxAndAfter();
  if (c.completes) {
    EXPECT_EQ(sink.shown, (std::vector<Notice>{c.op == Op::Read ? kReadDone : kDownloadDone}));
  } else if (c.op == Op::Read) {
    EXPECT_EQ(sink.shown, (std::vector<Notice>{kNoConnection}));
  } else if (c.pullAfter == 64) {
    // Every chunk was acknowledged; the read-back after them found no unit.
    EXPECT_EQ(sink.shown, (std::vector<Notice>{kNoConnection, kVerifyUnfinished}));
  } else {
    const int written = c.pullAfter == 0 ? 20 : static_cast<int>(c.pullAfter);
    EXPECT_EQ(sink.shown, (std::vector<Notice>{kNoConnection, MemoryIncomplete(written, written + 1)}));
  }
  EXPECT_FALSE(queue.Busy);
  if (c.op == Op::Read && c.completes) {
    ExpectStoredImage(unitMemory);
  } else {
    EXPECT_EQ(ReadFileBytes(configPath), before);
  }
  if (c.op == Op::Download && c.pullAfter > 0) {
    const sim::Memory now = UnitMemory();
    const std::size_t written = c.pullAfter * 128;
    EXPECT_TRUE(std::equal(now.begin(), now.begin() + static_cast<long>(written), stored.begin()));
    EXPECT_TRUE(std::equal(now.begin() + static_cast<long>(written), now.end(), unitMemory.begin() + static_cast<long>(written)));
  }

  // The port button closes the dead port; the unit comes back on a new pty; the button opens it.
  port.OpenClose(oldPath);
  EXPECT_TRUE(port.Closed);
  EXPECT_EQ(port.Status, PortStatus::Done);
  server->SetFaults({});
  const std::string newPath = server->PlugBack();
  OpenPort(newPath);
  const sim::Memory again = CleanPattern(32);
  server->Modify([&](sim::SimUnit& u) { u.SetMemory(again); });
  if (c.op == Op::Download) StoreImage(again);
  Start(c.op);
  TickUntilBoxAndAfter();
  EXPECT_EQ(sink.shown, (std::vector<Notice>{c.op == Op::Read ? kReadDone : kDownloadDone}));
  if (c.op == Op::Read) ExpectStoredImage(again);
  EXPECT_EQ(UnitMemory(), again);
}

INSTANTIATE_TEST_SUITE_P(Points, CablePulled,
                         ::testing::Values(PullCase{"ReadAfterFirstReply", Op::Read, 1, false},
                                           PullCase{"ReadAfterSecondReply", Op::Read, 2, false},
                                           PullCase{"ReadHalfWay", Op::Read, 33, false},
                                           PullCase{"ReadBeforeLastReply", Op::Read, 63, false},
                                           PullCase{"ReadAfterLastReply", Op::Read, 64, true},
                                           PullCase{"ReadInsideAReply", Op::Read, 0, false},
                                           PullCase{"DownloadAfterFirstAck", Op::Download, 1, false},
                                           PullCase{"DownloadHalfWay", Op::Download, 33, false},
                                           PullCase{"DownloadBeforeLastAck", Op::Download, 63, false},
                                           PullCase{"DownloadAfterLastAck", Op::Download, 64, false},  // the read-back finds no unit
                                           PullCase{"DownloadWhileTheUnitWrites", Op::Download, 0, false}),
                         [](const auto& p) { return std::string(p.param.name); });

// Pulled while nothing runs: no box, quiet ticks, and the port reopens on the replugged unit.
TEST_F(SimLinkTest, CablePulledWhileIdleSaysNothingAndReopens) {
  StartUnit(true, {}, CleanPattern(1));
  OpenPort();
  server->PullCable();
  const double cpu0 = ProcessCpuSeconds();
  for (int i = 0; i < kIdleTicks; ++i) Tick(kIdlePause);
  const double cpu = ProcessCpuSeconds() - cpu0;
  std::printf("[ cpu      ] %.1f ms of CPU over %d idle ticks with the port gone\n", cpu * 1000, kIdleTicks);
  EXPECT_LT(cpu, kIdleCpuLimit);
  EXPECT_TRUE(sink.shown.empty());

  port.OpenClose("");
  EXPECT_TRUE(port.Closed);
  OpenPort(server->PlugBack());
  controller.ReadOptions();
  ASSERT_TRUE(TickUntil([&] { return !options.shown.empty(); }));
  EXPECT_EQ(options.shown.size(), 1u);
}

}  // namespace
}  // namespace ccu::test
