// The session: the port button, the commands' notices, what an observer is shown, the bytes it
// handles as the device reports them and the tick timer it runs only while ticks count something.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "link/frame.h"
#include "ops/commands.h"
#include "ops/session.h"
#include "support/fake_serial_device.h"
#include "support/ops_fixture.h"
#include "support/recording_notice_sink.h"

namespace ccu::test {
namespace {

using Bytes = std::vector<std::uint8_t>;


// Records in one list what it sees, so the order of frames and notices shows.
struct RecordingObserver : SessionObserver {
  std::vector<std::string> seen;
  void OnReplyFrame(std::span<const std::uint8_t> frame) override {
    seen.push_back("frame " + std::to_string(frame.size() > 3 ? frame[3] : -1));
  }
  void OnNotice(const Notice& notice) override { seen.push_back("notice " + notice.text); }
};

class SessionTest : public ::testing::Test {
 protected:
  FakeSerialDevice device;
  RecordingNoticeSink sink;
  Session session{device, ConfigIni("/nonexistent-dir/Config.ini"), &sink};
};

TEST_F(SessionTest, PortButtonOpensAndClosesSilently) {
  EXPECT_FALSE(session.IsOpen());
  EXPECT_TRUE(session.PortButton("COM1"));
  EXPECT_TRUE(session.IsOpen());
  EXPECT_FALSE(session.PortButton("COM1"));
  EXPECT_FALSE(session.IsOpen());
  EXPECT_TRUE(sink.shown.empty());
}

TEST_F(SessionTest, PortButtonThatCannotOpenSaysSo) {
  EXPECT_FALSE(session.PortButton("COM9"));
  EXPECT_EQ(sink.shown, std::vector<Notice>{kOpenFailed});
  EXPECT_FALSE(session.IsOpen());
}

TEST_F(SessionTest, CommandsOnAClosedPortShowTheirRefusal) {
  session.StartMemoryRead();
  session.StartMemoryDownload();
  session.EraseAll();
  session.StartCodeTransfer(CodeSet{"01", "02", "03", "04", "9600", "无校验"});
  EXPECT_EQ(sink.shown, std::vector<Notice>(4, kPortClosed));
  EXPECT_TRUE(device.writes.empty());
}

TEST_F(SessionTest, BusyWhileAQueuedOperationRuns) {
  ASSERT_TRUE(session.PortButton("COM1"));
  session.StartMemoryRead();
  EXPECT_TRUE(session.IsBusy());
  session.EraseAll();  // refused without a word
  EXPECT_EQ(device.writes.size(), 1u);
  EXPECT_TRUE(sink.shown.empty());
}

TEST_F(SessionTest, ObserverSeesEachReplyFrameBeforeItsNotice) {
  RecordingObserver observer;
  session.AddObserver(&observer);
  ASSERT_TRUE(session.PortButton("COM1"));
  session.EraseAll();
  device.Deliver(Bytes{0x7E, 0x01, 0x00, 0xE0, 0x7E, 0x01, 0x00, 0xEE});
  session.Tick();
  EXPECT_EQ(observer.seen, (std::vector<std::string>{"frame 224", "frame 238", "notice 擦除成功"}));
  EXPECT_EQ(sink.shown, (std::vector<Notice>{{"擦除成功", "OK"}}));
}

TEST_F(SessionTest, ObserverSeesTheTimeOutAndRefusals) {
  RecordingObserver observer;
  session.AddObserver(&observer);
  session.EraseAll();
  ASSERT_TRUE(session.PortButton("COM1"));
  session.StartMemoryRead();
  for (int tick = 0; tick < SendQueue::kReplyTimeoutTicks; ++tick) session.Tick();
  EXPECT_EQ(observer.seen, (std::vector<std::string>{"notice 串口未开", "notice 设备未连接"}));
  EXPECT_FALSE(session.IsBusy());
}

// The traffic monitor and a run recorder at once: each sees everything, the bytes too, and one
// taken off (even while it is being told) sees nothing more.
TEST_F(SessionTest, EveryWatcherSeesEverything) {
  struct Watcher : RecordingObserver {
    Session* session = nullptr;
    bool leaveAtNotice = false;
    void OnSent(std::span<const std::uint8_t> bytes) override { seen.push_back("sent " + std::to_string(bytes.size())); }
    void OnNotice(const Notice& notice) override {
      RecordingObserver::OnNotice(notice);
      if (leaveAtNotice) session->RemoveObserver(this);
    }
  };
  Watcher monitor, recorder;
  recorder.session = &session;
  recorder.leaveAtNotice = true;
  session.AddObserver(&monitor);
  session.AddObserver(&recorder);
  session.AddObserver(&monitor);  // once is enough
  ASSERT_TRUE(session.PortButton("COM1"));
  session.EraseAll();
  device.Deliver(Bytes{0x7E, 0x01, 0x00, 0xEE});
  session.Tick();
  session.EraseAll();
  device.Deliver(Bytes{0x7E, 0x01, 0x00, 0xEE});
  session.Tick();
  const std::vector<std::string> once{"sent 4", "frame 238", "notice 擦除成功"};
  std::vector<std::string> twice = once;
  twice.insert(twice.end(), once.begin(), once.end());
  EXPECT_EQ(monitor.seen, twice);
  EXPECT_EQ(recorder.seen, once);
  session.RemoveObserver(&monitor);
  EXPECT_EQ(session.Port().Observer(), nullptr);  // nobody watches: the port pays nothing
}

TEST_F(SessionTest, WithoutASinkNoticesGoNowhere) {
  session.SetNoticeSink(nullptr);
  session.StartMemoryRead();
  EXPECT_TRUE(sink.shown.empty());
}

// Records how the session drives its timer, and what it was when each box opened.
struct RecordingTickTimer : TickTimer {
  bool running = false;
  int starts = 0;
  void Run() override {
    if (!running) ++starts;
    running = true;
  }
  void Stop() override { running = false; }
};

class SessionArrivalTest : public SessionTest {
 protected:
  void SetUp() override {
    device.reportsArrivals = true;
    session.SetTickTimer(&timer);
    sink.whileOpen = [this](const Notice&) { runningInBox.push_back(timer.running); };
  }
  RecordingTickTimer timer;
  std::vector<bool> runningInBox;
};

// A reply is handled as it arrives, with no tick in between: the next request is on its way at
// once, and the observer sees the frame as it sees the ticks' frames.
TEST_F(SessionArrivalTest, ReplyArrivingBetweenTicksSendsTheNextRequestAtOnce) {
  RecordingObserver observer;
  session.AddObserver(&observer);
  ASSERT_TRUE(session.PortButton("COM1"));
  session.StartMemoryRead();
  ASSERT_EQ(device.writes.size(), 1u);
  const Bytes reply = ChunkReply(0, ChunkPattern(0));
  device.Deliver(Bytes(reply.begin(), reply.begin() + 60));
  EXPECT_EQ(device.writes.size(), 1u);
  device.Deliver(Bytes(reply.begin() + 60, reply.end()));
  ASSERT_EQ(device.writes.size(), 2u);
  EXPECT_EQ(device.writes[1], BuildRequest(CmdReadMcuData, Bytes{1, 0}));
  EXPECT_EQ(observer.seen, std::vector<std::string>{"frame 253"});
  EXPECT_TRUE(sink.shown.empty());
}

// The timer runs while ticks have something to count and stands still otherwise: idle with the
// port closed or open, after a direct request, for the 50 quiet ticks after bytes, for a queued
// operation until its time-out; and it is set right when a box opens.
TEST_F(SessionArrivalTest, TickTimerRunsOnlyWhileTicksHaveSomethingToCount) {
  EXPECT_FALSE(timer.running);
  ASSERT_TRUE(session.PortButton("COM1"));
  session.ReadOptions();
  EXPECT_FALSE(timer.running);

  device.Deliver(Bytes{0x7E, 0x10, 0x00, 0xE0});  // a partial options reply
  EXPECT_TRUE(timer.running);
  for (int tick = 1; tick < FrameReceiver::kQuietTicks; ++tick) session.Tick();
  EXPECT_TRUE(timer.running);
  session.Tick();
  EXPECT_FALSE(timer.running);

  device.Deliver(Reply(0xEE));  // shown from the arrival, the frame held until the quiet time ends
  EXPECT_EQ(sink.shown, (std::vector<Notice>{{"擦除成功", "OK"}}));
  EXPECT_EQ(runningInBox, std::vector<bool>{true});
  for (int tick = 0; tick < FrameReceiver::kQuietTicks; ++tick) session.Tick();
  EXPECT_FALSE(timer.running);

  session.StartMemoryRead();
  EXPECT_TRUE(timer.running);
  for (int tick = 1; tick < SendQueue::kReplyTimeoutTicks; ++tick) session.Tick();
  EXPECT_TRUE(timer.running);
  session.Tick();
  EXPECT_EQ(sink.shown.back(), (Notice{"设备未连接", "通讯错误"}));
  EXPECT_EQ(runningInBox, (std::vector<bool>{true, false}));
  EXPECT_FALSE(timer.running);
  EXPECT_EQ(timer.starts, 3);
}

// A device whose bytes come only when polled (the simulated line without a pseudo-terminal): the
// timer runs while it has bytes under way, so a direct request's reply is polled in.
struct PolledOnlyDevice : FakeSerialDevice {
  bool underWay = false;
  bool BytesUnderWay() const override { return underWay; }
};

TEST(SessionPolledDevice, TimerRunsWhileTheDeviceHasBytesUnderWay) {
  PolledOnlyDevice device;
  RecordingNoticeSink sink;
  Session session{device, ConfigIni("/nonexistent-dir/Config.ini"), &sink};
  RecordingTickTimer timer;
  session.SetTickTimer(&timer);
  ASSERT_TRUE(session.PortButton("COM1"));
  device.underWay = true;
  session.ReadOptions();
  EXPECT_TRUE(timer.running);
  device.underWay = false;
  device.Deliver(Reply(0xEE));
  session.Tick();
  EXPECT_EQ(sink.shown, (std::vector<Notice>{{"擦除成功", "OK"}}));
  for (int tick = 0; tick < FrameReceiver::kQuietTicks; ++tick) session.Tick();
  EXPECT_FALSE(timer.running);
}

}  // namespace
}  // namespace ccu::test
