// The traffic monitor's rows: frames named by command, bytes of no frame as rows of their own,
// time-outs and boxes, the bound of 10,000 rows, pause and clear.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "link/frame.h"
#include "ops/commands.h"
#include "ops/traffic_log.h"
#include "ops/session.h"
#include "ops/tick.h"
#include "support/controller_probe.h"
#include "support/counting_handlers.h"
#include "support/fake_serial_device.h"
#include "support/recording_notice_sink.h"
#include "tests/support/frame_bytes.h"
#include "tests/support/temp_dir.h"

namespace ccu::test {
namespace {

class TrafficLogTest : public ::testing::Test {
 protected:
  std::int64_t now = 0;
  TrafficLog log{[this] { return now; }};

  // direction, name and length of every row, one string each.
  std::vector<std::string> Rows() const {
    std::vector<std::string> rows;
    for (std::size_t i = 0; i < log.Size(); ++i) {
      const TrafficRow& r = log.Row(i);
      std::string line = std::string(DirectionText(r)) + " " + NameText(r);
      if (r.kind == TrafficKind::Frame || r.kind == TrafficKind::Unframed) line += " " + std::to_string(r.bytes.size());
      rows.push_back(line);
    }
    return rows;
  }
  // The bytes arrive and the tool's receiver takes them, as between two ticks.
  void Receive(std::span<const std::uint8_t> bytes) {
    device.Deliver(Bytes(bytes.begin(), bytes.end()));
    ReceiveReplies(port, receiver, handlers, endings, &log);
  }
  void Tick() { RunTick(port, receiver, queue, handlers, endings, &log); }
  void QuietTicks(int n) {
    for (int i = 0; i < n; ++i) Tick();
  }
  void SetUp() override { port.OpenClose("COM1"); }

  FakeSerialDevice device;
  SerialPort port{device};
  FrameReceiver receiver;
  SendQueue queue{port};
  CountingHandlers handlers;
  CountingEndings endings;
};

Bytes ChunkReply(std::uint8_t index) {
  Bytes payload{index, 0x00};
  const Bytes data = Payload(128);
  payload.insert(payload.end(), data.begin(), data.end());
  payload.push_back(0x00);
  return BuildReply(CmdReadMcuData, payload);
}

TEST_F(TrafficLogTest, CodeTransferGivesTenNamedFramesInTurn) {
  const std::vector<std::uint8_t> commands{CmdSetCodeOpen, CmdSetCodeClose, CmdSetCodeVideo, CmdSetCodeRgb,
                                           CmdSetPrjLink};
  for (const std::uint8_t c : commands) {
    log.OnSent(BuildRequest(c, Bytes{0xA5, 0x01}));
    ++now;
    Receive(BuildReply(c, Bytes{0x00}));
    Tick();
  }
  EXPECT_EQ(Rows(), (std::vector<std::string>{
                        "发 CmdSetCodeOpen 6", "收 CmdSetCodeOpen 5", "发 CmdSetCodeClose 6",
                        "收 CmdSetCodeClose 5", "发 CmdSetCodeVideo 6", "收 CmdSetCodeVideo 5",
                        "发 CmdSetCodeRgb 6", "收 CmdSetCodeRgb 5", "发 CmdSetPrjLink 6", "收 CmdSetPrjLink 5"}));
  EXPECT_EQ(log.Row(9).ms, 5);
  EXPECT_EQ(BytesText(log.Row(1)), "7E 02 00 05 00");
}

TEST_F(TrafficLogTest, NoiseInFrontOfAReplyIsARowOfItsOwn) {
  Receive(Concat({{0x11, 0x00, 0xFF, 0x75}, BuildReply(CmdEraseAll, Bytes{0x00})}));
  EXPECT_EQ(Rows(), (std::vector<std::string>{"收 无帧字节 4", "收 CmdEraseAll 5"}));
  EXPECT_EQ(BytesText(log.Row(0)), "11 00 FF 75");
}

TEST_F(TrafficLogTest, AReplySplitOverPollsIsOneRowWhenItsLastByteArrives) {
  const Bytes reply = ChunkReply(7);
  Receive(std::span(reply).first(50));
  Tick();
  EXPECT_EQ(log.Size(), 0u);
  Receive(std::span(reply).subspan(50));
  EXPECT_EQ(Rows(), (std::vector<std::string>{"收 CmdReadMcuData 135"}));
}

TEST_F(TrafficLogTest, ACutReplyBecomesUnframedBytesWhenTheQuietCounterDropsIt) {
  const Bytes reply = ChunkReply(3);
  Receive(std::span(reply).first(40));
  QuietTicks(49);
  EXPECT_EQ(log.Size(), 0u);  // the tool's receiver still waits for the rest too
  Tick();
  EXPECT_EQ(Rows(), (std::vector<std::string>{"收 无帧字节 40"}));
  // Ready again: the next reply is a frame.
  Receive(BuildReply(CmdWriteOption, Bytes{0x00}));
  EXPECT_EQ(Rows().back(), "收 CmdWriteOption 5");
}

TEST_F(TrafficLogTest, AStrayStartByteSwallowsTheReplyAsTheToolsReceiverDoes) {
  Receive(Concat({{0x7E}, BuildReply(CmdSetCodeOpen, Bytes{0x00})}));
  EXPECT_EQ(log.Size(), 0u);
  QuietTicks(50);
  EXPECT_EQ(Rows(), (std::vector<std::string>{"收 无帧字节 6"}));
}

TEST_F(TrafficLogTest, AFrameLongerThanTheReceiverBufferIsShownAsUnframedBytes) {
  Bytes huge{0x7E, 0xD0, 0x07, 0xE0};  // announces 2003 bytes
  huge.resize(1200, 0x55);
  Receive(huge);
  // The bytes past the buffer are let go as they come; the buffer's 1000 when the line is quiet.
  EXPECT_EQ(Rows(), (std::vector<std::string>{"收 无帧字节 200"}));
  QuietTicks(50);
  EXPECT_EQ(Rows(), (std::vector<std::string>{"收 无帧字节 200", "收 无帧字节 1000"}));
}

TEST_F(TrafficLogTest, ACommandOutsideTheTableIsShownByItsByte) {
  Receive(BuildReply(0x10, Bytes{0x01}));
  log.OnSent(Bytes{0x75, 0x09});  // not a whole request
  EXPECT_EQ(Rows(), (std::vector<std::string>{"收 0x10 5", "发 无帧字节 2"}));
}

TEST_F(TrafficLogTest, ATimeOutAndItsBoxAreRows) {
  log.OnSent(BuildRequest(CmdReadMcuData, Bytes{0x00, 0x00}));
  now = 1000;
  log.OnReplyTimeout();
  log.OnNotice(Notice{"设备未连接", "通讯错误"});
  EXPECT_EQ(Rows(), (std::vector<std::string>{"发 CmdReadMcuData 6", " 应答超时", " 提示框"}));
  EXPECT_EQ(BytesText(log.Row(2)), "通讯错误: 设备未连接");
  EXPECT_EQ(RowText(log.Row(1)), "1000\t\t应答超时\t\t");
}

TEST_F(TrafficLogTest, KeepsTheLastTenThousandRows) {
  for (int i = 0; i < 10005; ++i) {
    now = i;
    log.OnSent(BuildRequest(CmdEraseAll));
  }
  EXPECT_EQ(log.Size(), TrafficLog::kMaxRows);
  EXPECT_EQ(log.Added(), 10005u);
  EXPECT_EQ(log.Row(0).ms, 5);
  EXPECT_EQ(log.Row(TrafficLog::kMaxRows - 1).ms, 10004);
}

TEST_F(TrafficLogTest, PausedItRecordsNothingAndFramesRightAfterwards) {
  const Bytes reply = ChunkReply(1);
  log.SetPaused(true);
  log.OnSent(BuildRequest(CmdReadOption));
  Receive(std::span(reply).first(100));
  log.OnReplyTimeout();
  log.OnNotice(Notice{"出错", "ERR"});
  EXPECT_EQ(log.Size(), 0u);
  log.SetPaused(false);
  Receive(std::span(reply).subspan(100));
  Receive(BuildReply(CmdEraseAll, Bytes{0x00}));
  // The reply that began during the pause is not a row; the one after it is a frame.
  EXPECT_EQ(Rows(), (std::vector<std::string>{"收 CmdReadMcuData 135", "收 CmdEraseAll 5"}));
}

TEST_F(TrafficLogTest, ClearEmptiesItAndSaveWritesOneLineARow) {
  log.OnSent(BuildRequest(CmdEraseAll));
  log.Clear();
  EXPECT_EQ(log.Size(), 0u);
  now = 12;
  log.OnSent(BuildRequest(CmdEraseAll));
  now = 40;
  Receive(BuildReply(CmdEraseAll, Bytes{0x00}));
  std::ostringstream out;
  log.Save(out);
  EXPECT_EQ(out.str(), "12\t发\tCmdEraseAll\t4\t75 01 00 EE\n40\t收\tCmdEraseAll\t5\t7E 02 00 EE 00\n");
}

// The monitor shows what the tool did: a box ends the poll and the rest of it is let go, so the
// bytes behind the frame are one unframed row and the next poll starts afresh, as noise.
TEST(TrafficLogSession, TheRestOfAPollAfterABoxIsOneUnframedRowNotAFrame) {
  TempDir folder("ccu-monitor");
  FakeSerialDevice device;
  RecordingNoticeSink sink;
  Session session(device, ConfigIni(folder.Path("Config.ini")), &sink);
  std::int64_t now = 0;
  TrafficLog log{[&] { return now; }};
  session.AddObserver(&log);
  ASSERT_TRUE(session.PortButton("COM1"));
  device.Deliver(Bytes{0x7E, 0x02, 0x00, 0xEE, 0x00, 0x7E, 0x02, 0x00});
  session.Tick();
  device.Deliver(Bytes{0xEE, 0x00});
  session.Tick();
  EXPECT_EQ(sink.shown, (std::vector<Notice>{{"擦除成功", "OK"}}));
  std::vector<std::string> rows;
  for (std::size_t i = 0; i < log.Size(); ++i) rows.push_back(RowText(log.Row(i)));
  EXPECT_EQ(rows, (std::vector<std::string>{"0\t收\tCmdEraseAll\t5\t7E 02 00 EE 00",
                                            "0\t\t提示框\t\tOK: 擦除成功",
                                            "0\t收\t无帧字节\t3\t7E 02 00",
                                            "0\t收\t无帧字节\t2\tEE 00"}));
  EXPECT_EQ(log.Row(2).dropped, DropReason::AfterBox);
  EXPECT_EQ(log.Row(3).dropped, DropReason::Noise);
  session.RemoveObserver(&log);
}

}  // namespace
}  // namespace ccu::test
