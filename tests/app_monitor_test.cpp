// "通讯监视" over the main window: the rows of a code transfer, a reply behind noise, a time-out,
// saving them as text, and a closed monitor that records nothing.
#include <QAction>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <string>
#include <vector>

#include "app/traffic_monitor.h"
#include "support/app_support.h"
#include "support/frame_bytes.h"

namespace ccu::test {
namespace {

// Drives the main window over a fake device and checks the traffic monitor's table as text. Open()
// builds the form, sets the confirmer, opens the port and then shows the monitor, so a test starts
// with an empty table. A test then acts through the form's click handlers, feeds replies with
// Deliver(), and compares what Rows() returns. Time passes only where a test calls Timer1Timer(),
// directly or through Deliver(), so tick counts are exact.
class MonitorTest : public FormTest {
 protected:
  FakeConfirmer yes;  // the question before an erase

  TrafficMonitor& Open() {
    Make();
    yes.answer = true;
    form->SetConfirmer(&yes);
    OpenPort();
    form->N5Click();
    TrafficMonitor& monitor = form->MonitorWindow();
    EXPECT_TRUE(monitor.isVisible());
    return monitor;
  }
  void Deliver(const Bytes& bytes) {
    device.Deliver(bytes);
    form->Timer1Timer();
  }
  // Each row as the table shows it: direction, command, length, bytes.
  std::vector<std::string> Rows(TrafficMonitor& monitor) {
    // Brings the model up to date with the log first; the rows read below come from the model, not
    // from the log.
    monitor.Refresh();
    TrafficModel& model = monitor.Model();
    std::vector<std::string> rows;
    for (int r = 0; r < model.rowCount(); ++r) {
      std::string line;
      // Column 0 is left out, so the expected strings start at the direction. Empty cells keep
      // their bars: a time-out row, with only its name filled, reads "|应答超时||".
      for (int c = 1; c < model.columnCount(); ++c) {
        if (c > 1) line += '|';
        line += model.data(model.index(r, c), Qt::DisplayRole).toString().toStdString();
      }
      rows.push_back(line);
    }
    return rows;
  }
};

// Goes through the menu action instead of Open(), so the item's connection to the window is tested
// too, and without a port having been opened.
TEST_F(MonitorTest, IsAPopUpItemWithItsTitle) {
  Make();
  auto* menu = Find<QMenu>("PopupMenu1");
  ASSERT_NE(menu, nullptr);
  QAction* item = nullptr;
  for (QAction* a : menu->actions()) {
    if (a->text() == "通讯监视") item = a;
  }
  ASSERT_NE(item, nullptr);
  item->trigger();
  TrafficMonitor& monitor = form->MonitorWindow();
  EXPECT_TRUE(monitor.isVisible());
  EXPECT_EQ(monitor.windowTitle(), "通讯监视");
  EXPECT_NE(monitor.findChild<QTableView*>("TrafficView"), nullptr);
}

TEST_F(MonitorTest, ShowsTheTenFramesOfACodeTransferAndItsBox) {
  TrafficMonitor& monitor = Open();
  TypeValidCodes();
  form->Button3Click();
  // Each reply lets the next frame go out, so the replies must come in the order of sending. The
  // two bytes after the first give the count of what follows, low byte first: 75 03 00 is followed
  // by 3 bytes, 6 in all, which is the length shown.
  for (std::uint8_t command : {0x05, 0x04, 0x07, 0x06, 0x08}) Deliver(Reply(command, {0x00}));
  EXPECT_EQ(Rows(monitor), (std::vector<std::string>{
                               "发|CmdSetCodeOpen|6|75 03 00 05 A0 01",
                               "收|CmdSetCodeOpen|5|7E 02 00 05 00",
                               "发|CmdSetCodeClose|6|75 03 00 04 A0 01",
                               "收|CmdSetCodeClose|5|7E 02 00 04 00",
                               "发|CmdSetCodeVideo|6|75 03 00 07 A0 01",
                               "收|CmdSetCodeVideo|5|7E 02 00 07 00",
                               "发|CmdSetCodeRgb|6|75 03 00 06 A0 01",
                               "收|CmdSetCodeRgb|5|7E 02 00 06 00",
                               "发|CmdSetPrjLink|6|75 03 00 08 02 01",
                               "收|CmdSetPrjLink|5|7E 02 00 08 00",
                               "|提示框||投影机设置: 下载完毕",
                           }));
}

TEST_F(MonitorTest, NoiseInFrontOfAReplyIsARowOfItsOwn) {
  TrafficMonitor& monitor = Open();
  form->Button8Click();
  // Noise and reply arrive in one delivery of 8 bytes, yet must show as rows of 3 and 5, split
  // where the 7E of the reply begins.
  Deliver(Concat({{0x31, 0x00, 0xFE}, Reply(0xEE, {0x00})}));
  EXPECT_EQ(Rows(monitor), (std::vector<std::string>{"发|CmdEraseAll|4|75 01 00 EE", "收|无帧字节|3|31 00 FE",
                                                     "收|CmdEraseAll|5|7E 02 00 EE 00", "|提示框||OK: 擦除成功"}));
}

TEST_F(MonitorTest, ATimeOutIsARowBeforeItsBox) {
  TrafficMonitor& monitor = Open();
  form->Button6Click();
  for (int tick = 0; tick < SendQueue::kReplyTimeoutTicks; ++tick) form->Timer1Timer();
  EXPECT_EQ(Rows(monitor), (std::vector<std::string>{"发|CmdReadMcuData|6|75 03 00 FD 00 00", "|应答超时||",
                                                     "|提示框||通讯错误: 设备未连接"}));
}

TEST_F(MonitorTest, AReplyCutShortIsARowWhenTheQuietCounterDropsIt) {
  TrafficMonitor& monitor = Open();
  form->Button6Click();
  // The header announces 0x84 = 132 more bytes, 135 in all, but only 8 come.
  Deliver({0x7E, 0x84, 0x00, 0xFD, 0x00, 0x00, 0x11, 0x22});  // the tick of the bytes counts as the first
  // Starting at 2 leaves the count one tick short of kQuietTicks; the single tick after the check
  // reaches it and turns the held bytes into a row.
  for (int tick = 2; tick < FrameReceiver::kQuietTicks; ++tick) form->Timer1Timer();
  EXPECT_EQ(Rows(monitor).size(), 1u);  // the tool's receiver still waits for the rest too
  form->Timer1Timer();
  EXPECT_EQ(Rows(monitor),
            (std::vector<std::string>{"发|CmdReadMcuData|6|75 03 00 FD 00 00", "收|无帧字节|8|7E 84 00 FD 00 00 11 22"}));
}

TEST_F(MonitorTest, ClosedItRecordsNothingAndReopenedItStartsAfresh) {
  TrafficMonitor& monitor = Open();
  form->Button8Click();
  EXPECT_EQ(Rows(monitor).size(), 1u);
  monitor.close();
  EXPECT_EQ(port.Observer(), nullptr);
  form->Button8Click();
  Deliver(Reply(0xEE, {0x00}));
  // Read from the log directly: the erase and its reply went through while closed, and the one row
  // from before is still all there is.
  EXPECT_EQ(monitor.Log().Size(), 1u);
  form->N5Click();
  EXPECT_TRUE(Rows(monitor).empty());
  form->Button8Click();
  EXPECT_EQ(Rows(monitor), (std::vector<std::string>{"发|CmdEraseAll|4|75 01 00 EE"}));
}

TEST_F(MonitorTest, TheTableKeepsTheLastTenThousandRowsAcrossRefreshes) {
  TrafficMonitor& monitor = Open();
  TrafficModel& model = monitor.Model();
  int erases = 0;
  // n is the total of erases so far, not a number to add. No replies are delivered, so each click
  // adds exactly one row, and the single refresh at the end has to take in the whole batch.
  const auto eraseUntil = [&](int n) {
    for (; erases < n; ++erases) form->Button8Click();
    monitor.Refresh();
  };
  eraseUntil(9990);
  EXPECT_EQ(model.rowCount(), 9990);
  eraseUntil(10004);  // four of the shown rows drop out
  EXPECT_EQ(model.rowCount(), 10000);
  EXPECT_EQ(model.data(model.index(9999, 2), Qt::DisplayRole).toString(), "CmdEraseAll");
  // 19996 new rows between two refreshes, more than the 10000 kept, so nothing shown before can be
  // reused. Added() still counts the dropped ones.
  eraseUntil(30000);  // every shown row is gone
  EXPECT_EQ(model.rowCount(), 10000);
  EXPECT_EQ(monitor.Log().Added(), 30000u);
  EXPECT_EQ(model.data(model.index(0, 4), Qt::DisplayRole).toString(), "75 01 00 EE");
}

TEST_F(MonitorTest, PauseClearAndSave) {
  TrafficMonitor& monitor = Open();
  auto* pause = monitor.findChild<QPushButton*>("PauseButton");
  ASSERT_NE(pause, nullptr);
  pause->click();
  EXPECT_EQ(pause->text(), "继续");
  form->Button8Click();
  EXPECT_TRUE(Rows(monitor).empty());
  pause->click();
  form->Button8Click();
  Deliver(Reply(0xEE, {0x00}));
  // Sent frame, reply and box; the erase made during the pause is not added afterwards.
  EXPECT_EQ(Rows(monitor).size(), 3u);

  FakeFileChooser chooser;
  chooser.saveAnswer = (exe.path() / "traffic.txt").string();
  monitor.SetFileChooser(&chooser);
  monitor.findChild<QPushButton*>("SaveButton")->click();
  const std::string text = ReadFileBytes(exe.path() / "traffic.txt");
  // One line per row and no heading line.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 3);
  EXPECT_NE(text.find("\t发\tCmdEraseAll\t4\t75 01 00 EE\n"), std::string::npos) << text;
  // The doubled tabs are the empty direction and length cells, which are kept so that columns line
  // up.
  EXPECT_NE(text.find("\t\t提示框\t\tOK: 擦除成功\n"), std::string::npos) << text;

  monitor.findChild<QPushButton*>("ClearButton")->click();
  EXPECT_TRUE(Rows(monitor).empty());
}

}  // namespace
}  // namespace ccu::test
