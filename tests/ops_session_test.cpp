// The session: the port button, the commands' notices and what an observer is shown.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ops/session.h"
#include "support/fake_serial_device.h"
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
  session.SetObserver(&observer);
  ASSERT_TRUE(session.PortButton("COM1"));
  session.EraseAll();
  device.Deliver(Bytes{0x7E, 0x01, 0x00, 0xE0, 0x7E, 0x01, 0x00, 0xEE});
  session.Tick();
  EXPECT_EQ(observer.seen, (std::vector<std::string>{"frame 224", "frame 238", "notice 擦除成功"}));
  EXPECT_EQ(sink.shown, (std::vector<Notice>{{"擦除成功", "OK"}}));
}

TEST_F(SessionTest, ObserverSeesTheTimeOutAndRefusals) {
  RecordingObserver observer;
  session.SetObserver(&observer);
  session.EraseAll();
  ASSERT_TRUE(session.PortButton("COM1"));
  session.StartMemoryRead();
  for (int tick = 0; tick < SendQueue::kReplyTimeoutTicks; ++tick) session.Tick();
  EXPECT_EQ(observer.seen, (std::vector<std::string>{"notice 串口未开", "notice 设备未连接"}));
  EXPECT_FALSE(session.IsBusy());
}

TEST_F(SessionTest, WithoutASinkNoticesGoNowhere) {
  session.SetNoticeSink(nullptr);
  session.StartMemoryRead();
  EXPECT_TRUE(sink.shown.empty());
}

}  // namespace
}  // namespace ccu::test
