// Real modal boxes and dialogs: what a box shows, and the 10 ms tick that keeps running inside them.
#include <QAbstractButton>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QTest>

#include "app/box_width.h"
#include "support/app_support.h"
#include "app/projecter_set.h"
#include "app/form2.h"

namespace ccu::test {
namespace {

struct SeenBox {
  QString title, text;
  int buttons = 0;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QString okText;
  QString informative;
  int width = 0;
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
        SeenBox seen{box->windowTitle(), box->text(), static_cast<int>(box->buttons().size()), box->icon(),
                     {}, box->informativeText(), box->width()};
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
    EXPECT_FALSE(tick.isActive());  // a timer with nothing to count is not woken by a box
  }
}

TEST(QtNoticeSinkBox, ShowsTheDetailBelowTheText) {
  QTimer tick;
  QtNoticeSink sink(nullptr, &tick);
  ModalCloser closer;
  Notice failed{"串口打开错误", "com error"};
  failed.detail = "串口：ttyUSB0\n原因：Permission denied";
  sink.Show(failed);
  sink.Show(Notice{"串口未开", "com error"});
  ASSERT_EQ(closer.boxes.size(), 2u);
  EXPECT_EQ(closer.boxes[0].text, "串口打开错误");
  EXPECT_EQ(closer.boxes[0].informative, "串口：ttyUSB0\n原因：Permission denied");
  EXPECT_EQ(closer.boxes[1].informative, "");
}

// A window manager cuts a title wider than the title bar leaves beside its buttons.
TEST(QtNoticeSinkBox, NoBoxIsNarrowerThanItsTitle) {
  QTimer tick;
  QtNoticeSink sink(nullptr, &tick);
  ModalCloser closer;
  const Notice notices[] = {{"出错", "ERR"}, {"擦除成功", "OK"}, {"串口未开", "com error"},
                            {"读取成功", "MCU 数据"}, {"设备未连接", "通讯错误"}};
  for (const Notice& notice : notices) sink.Show(notice);
  ASSERT_EQ(closer.boxes.size(), std::size(notices));
  const QFontMetrics titleBar(QApplication::font("QMdiSubWindowTitleBar"));
  for (const SeenBox& box : closer.boxes) {
    EXPECT_GE(box.width, titleBar.horizontalAdvance(box.title) + kTitleBarExtra) << box.title.toStdString();
  }
}

// Qt does not fire a timer again while its slot runs; the box restarts it, so a box shown from a
// tick still gets ticks inside its own loop.
TEST(QtNoticeSinkBox, BoxShownFromATickGetsTicksInside) {
  QTimer tick;
  tick.setInterval(10);
  QtNoticeSink sink(nullptr, &tick);
  bool shown = false;
  int inner = 0;
  QObject::connect(&tick, &QTimer::timeout, [&] {
    if (shown) {
      ++inner;
      return;
    }
    shown = true;
    sink.Show(Notice{"设置成功", "OK"});
  });
  tick.start();
  const bool finished = RunUntil([&] {
    QMessageBox* box = ActiveBox();
    if (box && inner >= 3) box->button(QMessageBox::Ok)->click();
    return shown && !box && inner >= 3;
  }, 5000);
  EXPECT_TRUE(finished) << inner << " ticks inside the box";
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
  QTimer* Timer1() { return Find<QTimer>("Timer1"); }
  // Timer1's ticks from here on.
  void CountTicks() {
    QObject::connect(Timer1(), &QTimer::timeout, [this] { ++ticks; });
  }
  int Ticks() const { return ticks; }
  int ticks = 0;
};

Bytes OptionsReply(std::uint8_t delay) {
  Bytes block(15, 0);
  block[0] = delay;
  return Reply(0xE0, block);
}

// The box "设置成功" is shown as the reply arrives, with Timer1 standing still. While it is open
// the receiver still holds the shown frame: a reply arriving then is lost, Timer1's ticks count the
// quiet time and clear the receiver 50 ticks later, and the next reply is received and dispatched
// as it arrives, with the box still open.
TEST_F(ReentrancyTest, RepliesAreReceivedWhileABoxIsOpen) {
  MakeWithRealBoxes();
  CountTicks();
  RecordingOptionsView view;
  session.SetOptionsView(&view);
  OpenPort();
  ASSERT_FALSE(Timer1()->isActive());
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
        EXPECT_EQ(Ticks(), 0) << "shown from the arrival";
        EXPECT_TRUE(Timer1()->isActive()) << "the shown frame's quiet time counts inside the box";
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

// A unit that never answers: one box "设备未连接" at the 100th tick of Timer1 after the first
// frame. The queue is idle by then and Timer1 stands still while the box is open; ticks run by hand
// after it show no second box.
TEST_F(ReentrancyTest, ReplyTimeOutShowsExactlyOneBox) {
  MakeWithRealBoxes();
  CountTicks();
  OpenPort();
  TypeValidCodes();
  ASSERT_FALSE(Timer1()->isActive());
  form->Button3Click();
  ASSERT_TRUE(queue.Busy);
  ASSERT_EQ(device.writes.size(), 1u);
  EXPECT_TRUE(Timer1()->isActive());

  int ticksAtBox = -1;
  bool tickingInBox = true;
  const bool finished = RunUntil([&] {
    QMessageBox* box = ActiveBox();
    if (!box) return ticksAtBox >= 0;
    if (ticksAtBox < 0) {
      ticksAtBox = Ticks();
      return false;
    }
    tickingInBox = Timer1()->isActive();
    box->button(QMessageBox::Ok)->click();
    return false;
  });
  ASSERT_TRUE(finished);
  // The box is open inside the 100th tick, which the count sees only once it has ended.
  EXPECT_EQ(ticksAtBox, SendQueue::kReplyTimeoutTicks - 1);
  EXPECT_FALSE(tickingInBox);
  EXPECT_FALSE(Timer1()->isActive());
  for (int tick = 0; tick < 2 * SendQueue::kReplyTimeoutTicks; ++tick) form->Timer1Timer();
  ASSERT_EQ(counted->shown.size(), 1u);
  EXPECT_EQ(counted->shown[0], (Notice{"设备未连接", "通讯错误"}));
  EXPECT_FALSE(queue.Busy);
  EXPECT_EQ(device.writes.size(), 1u);
}

// Timer1 runs while ticks have something to count and stands still otherwise: with the port
// closed, open and idle, after a partial reply's quiet time, after a time-out.
TEST_F(ReentrancyTest, Timer1RunsOnlyWhileTicksHaveSomethingToCount) {
  Make();
  CountTicks();
  form->SelectPort("COM1");
  form->Button2Click();
  ASSERT_EQ(port.Closed, 0);
  EXPECT_FALSE(Timer1()->isActive());

  const Bytes reply = OptionsReply(1);
  device.Deliver(Bytes(reply.begin(), reply.begin() + 5));
  ASSERT_TRUE(RunUntil([&] { return receiver.Fill == 5; }));
  EXPECT_TRUE(Timer1()->isActive());
  ASSERT_TRUE(RunUntil([&] { return !Timer1()->isActive(); }));
  EXPECT_EQ(Ticks(), FrameReceiver::kQuietTicks);
  EXPECT_EQ(receiver.Fill, 0);

  TypeValidCodes();
  form->Button3Click();
  ASSERT_TRUE(queue.Busy);
  EXPECT_TRUE(Timer1()->isActive());
  ASSERT_TRUE(RunUntil([&] { return !Timer1()->isActive(); }));
  EXPECT_EQ(Ticks(), FrameReceiver::kQuietTicks + SendQueue::kReplyTimeoutTicks);
  EXPECT_EQ(boxes.shown, (std::vector<Notice>{{"设备未连接", "通讯错误"}}));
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

// Alt and the menu's letter, the arrows and Return: both dialogs without a mouse.
TEST_F(MenuTest, BothDialogsOpenFromTheKeyboardAlone) {
  MakeWithDialogs();
  form->show();
  struct Row {
    Qt::Key menu;
    int downs;  // from the first item, separators skipped
    const char* title;
    const char* opens;
  } const rows[] = {{Qt::Key_T, 0, "ProjecterSet", "MenuTools"}, {Qt::Key_D, 4, "其他设置", "MenuDevice"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.title);
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    Find<QWidget>("OpenEdit")->setFocus();
    QTest::qWait(20);  // what the activation queued, before the keys
    ModalCloser closer;
    QTest::keyClick(form.get(), row.menu, Qt::AltModifier);
    auto* menu = form->findChild<QMenu*>(row.opens);
    ASSERT_NE(menu, nullptr);
    for (int i = 0; i < 100 && !menu->isVisible(); ++i) QTest::qWait(10);
    ASSERT_TRUE(menu->isVisible());
    for (int i = 0; i < row.downs; ++i) QTest::keyClick(menu, Qt::Key_Down);
    QTest::keyClick(menu, Qt::Key_Return);
    EXPECT_EQ(closer.titles, std::vector<QString>{row.title});
  }
  form->hide();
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
