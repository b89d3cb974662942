// Real modal boxes and dialogs: what a box shows, and the 10 ms tick that keeps running inside them.
#include <QAbstractButton>
#include <QDialog>
#include <QLineEdit>

#include "support/app_support.h"
#include "config/ui/projecter_set.h"
#include "ops/ui/form2.h"

namespace ccu::test {
namespace {

struct SeenBox {
  QString title, text;
  int buttons = 0;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QString okText;
};

// Closes every modal box or dialog that opens, from a 1 ms timer, and notes what it saw.
class ModalCloser {
 public:
  ModalCloser() {
    timer_.setInterval(1);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      QWidget* modal = QApplication::activeModalWidget();
      if (!modal) return;
      titles.push_back(modal->windowTitle());
      if (auto* box = qobject_cast<QMessageBox*>(modal)) {
        SeenBox seen{
            box->windowTitle(), box->text(), static_cast<int>(box->buttons().size()), box->icon(), {}};
        if (auto* ok = box->button(QMessageBox::Ok)) seen.okText = ok->text();
        boxes.push_back(seen);
      }
      modal->close();
    });
    timer_.start();
  }
  std::vector<SeenBox> boxes;
  std::vector<QString> titles;

 private:
  QTimer timer_;
};

TEST(QtNoticeSinkBox, ShowsTextTitleAndOneOkButton) {
  const std::pair<Notice, QMessageBox::Icon> cases[] = {
      {{"串口打开错误", "com error"}, QMessageBox::NoIcon},
      {{"Unable to write to /x/Config.ini", kErrorBoxTitle, true}, QMessageBox::Critical},
  };
  for (const auto& [notice, icon] : cases) {
    SCOPED_TRACE(notice.text);
    QTimer tick;
    QtNoticeSink sink(nullptr, &tick);
    ModalCloser closer;
    sink.Show(notice);
    ASSERT_EQ(closer.boxes.size(), 1u);
    EXPECT_EQ(closer.boxes[0].text.toStdString(), notice.text);
    EXPECT_EQ(closer.boxes[0].title.toStdString(), notice.title);
    EXPECT_EQ(closer.boxes[0].buttons, 1);
    EXPECT_FALSE(closer.boxes[0].okText.isEmpty());
    EXPECT_EQ(closer.boxes[0].icon, icon);
    EXPECT_TRUE(tick.isActive());  // restarted for the box's own loop
  }
}

class ReentrancyTest : public FormTest {
 protected:
  // The window with its real boxes, counted on the way.
  void MakeWithRealBoxes() {
    Make();
    counted = std::make_unique<RecordingNoticeSink>(&form->QtSink());
    form->SetNoticeSink(counted.get());
  }
  std::unique_ptr<RecordingNoticeSink> counted;
  int Ticks() const { return device.bytesWaitingCalls; }  // one poll per tick while the port is open
};

Bytes OptionsReply(std::uint8_t delay) {
  Bytes block(15, 0);
  block[0] = delay;
  return Reply(0xE0, block);
}

// The box "设置成功" is shown from inside a tick that Timer1 fired. While it is open the receiver
// still holds the shown frame: a reply arriving then is lost, the quiet counter clears the receiver
// 50 ticks later, and the next reply is received and dispatched with the box still open.
TEST_F(ReentrancyTest, RepliesAreReceivedWhileABoxIsOpen) {
  MakeWithRealBoxes();
  RecordingOptionsView view;
  session.SetOptionsView(&view);
  OpenPort();
  device.Deliver(Reply(0xE1, {0x00}));

  enum { WaitForBox, WaitForQuietReset, WaitForDispatch, WaitForClose } step = WaitForBox;
  QMessageBox* box = nullptr;
  int fillWhenShown = -1, ticksAtLostReply = 0, ticksToReset = 0;
  bool openWhenDispatched = false;
  const bool finished = RunUntil([&] {
    switch (step) {
      case WaitForBox:
        box = ActiveBox();
        if (!box) return false;
        EXPECT_EQ(box->text(), "设置成功");
        fillWhenShown = receiver.Fill;
        device.Deliver(OptionsReply(3));  // absorbed behind the shown frame
        ticksAtLostReply = Ticks();
        step = WaitForQuietReset;
        return false;
      case WaitForQuietReset:
        if (receiver.Fill != 0) return false;
        ticksToReset = Ticks() - ticksAtLostReply;
        device.Deliver(OptionsReply(7));
        step = WaitForDispatch;
        return false;
      case WaitForDispatch:
        if (view.shown.empty()) return false;
        openWhenDispatched = ActiveBox() == box;
        box->button(QMessageBox::Ok)->click();
        step = WaitForClose;
        return false;
      case WaitForClose:
        return ActiveBox() == nullptr;
    }
    return false;
  });
  ASSERT_TRUE(finished) << "stopped at step " << step;
  EXPECT_EQ(fillWhenShown, 5);  // the whole 0xE1 reply
  EXPECT_GE(ticksToReset, 50);
  EXPECT_LE(ticksToReset, 51);
  EXPECT_TRUE(openWhenDispatched);
  ASSERT_EQ(view.shown.size(), 1u);
  EXPECT_EQ(view.shown[0].delayIndex, 6);  // the second reply, delay 7
  ASSERT_EQ(counted->shown.size(), 1u);
  EXPECT_EQ(receiver.Fill, 0);
}

// A unit that never answers: one box "设备未连接" 100 ticks after the first frame. The queue is
// idle by then, so the ticks that run while the box stays open show no second one.
TEST_F(ReentrancyTest, ReplyTimeOutShowsExactlyOneBox) {
  MakeWithRealBoxes();
  OpenPort();
  TypeValidCodes();
  form->Button3Click();
  ASSERT_TRUE(queue.Busy);
  ASSERT_EQ(device.writes.size(), 1u);

  int ticksAtBox = -1;
  const bool finished = RunUntil([&] {
    QMessageBox* box = ActiveBox();
    if (box && ticksAtBox < 0) ticksAtBox = Ticks();
    // Kept open for 150 ticks, then closed, then 100 more ticks to see that nothing follows.
    if (box && Ticks() - ticksAtBox >= 150) box->button(QMessageBox::Ok)->click();
    return ticksAtBox >= 0 && !box && Ticks() - ticksAtBox >= 250;
  });
  ASSERT_TRUE(finished);
  EXPECT_GE(ticksAtBox, 99);
  EXPECT_LE(ticksAtBox, 101);
  ASSERT_EQ(counted->shown.size(), 1u);
  EXPECT_EQ(counted->shown[0], (Notice{"设备未连接", "通讯错误"}));
  EXPECT_FALSE(queue.Busy);
  EXPECT_EQ(device.writes.size(), 1u);
}

class MenuTest : public FormTest {
 protected:
  void MakeWithDialogs() {
    Make();
    form2 = new TForm2(form.get());
    form2->SetSession(&session);
    projecterSet = new TProjecterSet(exe.Dir(), *form, boxes, form.get());
    form->SetDialogs(form2, projecterSet);
  }
  TForm2* form2 = nullptr;
  TProjecterSet* projecterSet = nullptr;
};

TEST_F(MenuTest, PresetDialogOnlyWhileTheQueueIsIdle) {
  MakeWithDialogs();
  {
    ModalCloser closer;
    form->N1Click();
    EXPECT_EQ(closer.titles, std::vector<QString>{"ProjecterSet"});
  }
  OpenPort();
  TypeValidCodes();
  TypeValidCodes();
  form->Button3Click();
  ASSERT_TRUE(queue.Busy);
  {
    ModalCloser closer;
    form->N1Click();
    EXPECT_TRUE(closer.titles.empty());
  }
  // The unit never answers: the time-out ends the transfer, and the menu item works again.
  for (int tick = 0; tick < SendQueue::kReplyTimeoutTicks; ++tick) form->Timer1Timer();
  ASSERT_FALSE(queue.Busy);
  EXPECT_EQ(boxes.shown, (std::vector<Notice>{{"设备未连接", "通讯错误"}}));
  {
    ModalCloser closer;
    form->N1Click();
    EXPECT_EQ(closer.titles, std::vector<QString>{"ProjecterSet"});
  }
}

TEST_F(MenuTest, OptionsDialogAlwaysOpens) {
  MakeWithDialogs();
  OpenPort();
  TypeValidCodes();
  form->Button3Click();
  ASSERT_TRUE(queue.Busy);
  ModalCloser closer;
  form->N2Click();
  EXPECT_EQ(closer.titles, std::vector<QString>{"其他设置"});
  EXPECT_TRUE(form2->isHidden());
}

// Replies are received while a dialog from the menu is open: the options dialog fills itself.
TEST_F(MenuTest, TickRunsWhileTheOptionsDialogIsOpen) {
  MakeWithDialogs();
  OpenPort();
  Bytes block(15, 1);
  block[0] = 4;
  device.Deliver(Reply(0xE0, block));
  ccu::OptionsState seen;
  int polls = 0;
  QTimer watcher;
  watcher.setInterval(1);
  QObject::connect(&watcher, &QTimer::timeout, [&] {
    if (QApplication::activeModalWidget() != form2) return;
    // Gives up after some 20 s so that a failure cannot hang the suite.
    if (form2->State().delayIndex != 3 && ++polls < 20000) return;
    seen = form2->State();
    form2->close();
  });
  watcher.start();
  form->N2Click();
  EXPECT_EQ(seen.delayIndex, 3);
  EXPECT_TRUE(seen.flags[0]);
}

}  // namespace
}  // namespace ccu::test
