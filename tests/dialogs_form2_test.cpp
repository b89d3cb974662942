// The options dialog over a real controller, port, queue and tick, on a fake serial device.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFontInfo>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QtTest/QTest>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "support/dialogs_qt_app.h"
#include "ops/session.h"
#include "app/form2.h"
#include "support/fake_confirmer.h"
#include "support/fake_serial_device.h"
#include "support/recording_notice_sink.h"

namespace ccu::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Box name to its byte in the option block (block byte 0 is the delay).
struct FlagBoxRow {
  // Doubles as the Qt object name that Child() searches for, so it must match the dialog's
  // objectName exactly.
  const char* name;
  const char* caption;
  // Counts from 1 because byte 0 of the block is the delay. The flag vectors in these tests leave
  // the delay out, so a box's flag sits at index blockByte - 1: CheckBoxIoCheck has 11 here and
  // flags[10] there.
  std::size_t blockByte;
};
// The rows stand in block order, so row i has blockByte i + 1. The tab order and the screen order
// are different, and each has its own table in the tests below.
constexpr FlagBoxRow kFlagBoxes[] = {
    {"CheckBoxScreenAutoDown", "系统开启时降幕", 1},
    {"CheckBoxPrjAutoOpen", "投影机自动开机", 2},
    {"CheckBoxPrjAutoClose", "投影机自动关机", 3},
    {"CheckBoxComputerAutoOpen", "电脑自动开机", 4},
    {"CheckBoxComputerAutoClose", "电脑自动关机", 5},
    {"CheckBoxPrjAutoSwitch", "投影机自动切换", 6},
    {"CheckBoxScreenWithPrjOpen", "幕布联动投影机开", 7},
    {"CheckBoxScreenWithPrjClose", "幕布联动投影机关", 8},
    {"StoreVolume", "开启音量记忆", 9},
    {"CheckBoxBuzzer", "开启蜂鸣器", 10},
    {"CheckBoxIoCheck", "开启IO检测关机", 11},
    {"CheckBox1", "开启IO检测开机", 12},
    {"CheckBox2", "投影机关发2次232代码", 13},
    {"CheckBox3", "投影机关发2次红外代码", 14},
};


// A 0xE0 reply carrying the block, built by hand.
Bytes ReadReply(std::uint8_t delay, const std::vector<std::uint8_t>& flags) {
  // With the usual 14 flags the frame is 19 bytes long: four fixed bytes, the delay, then the
  // flags in block order.
  Bytes f{0x7E, 0x10, 0x00, 0xE0, delay};
  f.insert(f.end(), flags.begin(), flags.end());
  return f;
}

// The frame expected from "设置". It has the same layout as ReadReply but a different first byte and
// 0xE1 in place of 0xE0, so a mix-up of the two directions fails the comparison.
Bytes WriteRequest(std::uint8_t delay, const std::vector<std::uint8_t>& flags) {
  Bytes f{0x75, 0x10, 0x00, 0xE1, delay};
  f.insert(f.end(), flags.begin(), flags.end());
  return f;
}

// A click on a button ends as a frame in device.writes, and a frame given to Answer() ends in the
// form's widgets, so the tests compare bytes on one side and widgets on the other. The member
// order matters: session is built from configPath, device and sink, and port and queue are
// references taken from session. The form is declared after the session it is given, so it is
// destroyed before it.
class Form2Test : public ::testing::Test {
 protected:
  std::string configPath{(std::filesystem::temp_directory_path() / "ccu-dialogs-form2-unused.ini").string()};
  FakeSerialDevice device;
  test::RecordingNoticeSink sink;
  Session session{device, ConfigIni(configPath), &sink};
  SerialPort& port{session.Port()};
  SendQueue& queue{session.Queue()};
  TForm2 form;
  // The question before values that were not read are written: yes, unless a test says no.
  FakeConfirmer question;

  // The default answer is yes so that tests which press "设置" without a read still get their frame.
  // OpenClose is a toggle: this first call opens COM1, and a later call in a test closes it. The
  // assertion stops a test early if the port did not open, as nothing would be sent then.
  void SetUp() override {
    question.answer = true;
    form.SetConfirmer(&question);
    form.SetSession(&session);
    port.OpenClose("COM1");
    ASSERT_FALSE(port.Closed);
  }

  // Looks up by type as well as by name. A miss is recorded but does not end the test, and the
  // caller gets null.
  template <class W>
  W* Child(const char* name) {
    auto* w = form.findChild<W*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
  }
  QCheckBox* Box(const char* name) { return Child<QCheckBox>(name); }
  QComboBox* Delay() { return Child<QComboBox>("CloseSysDlyTime"); }
  void Click(const char* button) { QTest::mouseClick(Child<QPushButton>(button), Qt::LeftButton); }
  // Hands the frame to the fake device and then runs one tick by hand, which takes it through the
  // session into the form. No timer or event loop is involved, so the widgets can be checked on
  // the next line.
  void Answer(const Bytes& frame) {
    device.Deliver(frame);
    session.Tick();
  }
  // The result is in block order, as it follows kFlagBoxes.
  std::vector<bool> Checked() {
    std::vector<bool> v;
    for (const auto& row : kFlagBoxes) v.push_back(Box(row.name)->isChecked());
    return v;
  }
};

TEST_F(Form2Test, LaysOutPanelGroupBoxAndDelayBox) {
  EXPECT_EQ(form.windowTitle(), QStringLiteral("其他设置"));
  // Equal minimum and maximum sizes are what keep the user from resizing the dialog.
  EXPECT_EQ(form.minimumSize(), QSize(369, 297));
  EXPECT_EQ(form.maximumSize(), QSize(369, 297));

  auto* panel = Child<QFrame>("Panel1");
  EXPECT_EQ(panel->parentWidget(), &form);
  EXPECT_EQ(panel->geometry(), QRect(0, 0, 369, 297));
  auto* group = Child<QGroupBox>("GroupBox2");
  EXPECT_EQ(group->parentWidget(), panel);
  EXPECT_EQ(group->geometry(), QRect(8, 0, 353, 289));
  EXPECT_EQ(group->title(), QStringLiteral("GroupBox2"));

  QComboBox* delay = Delay();
  // The delay box belongs to the panel while its label belongs to the group box, so their
  // coordinates have different origins. The group starts at x = 8, so Label1 ends at 8 + 14 + 108
  // = 130 on the panel, left of the delay box at 144.
  EXPECT_EQ(delay->parentWidget(), panel);
  EXPECT_EQ(delay->geometry(), QRect(144, 206, 71, 21));
  EXPECT_FALSE(delay->isEditable());
  ASSERT_EQ(delay->count(), 9);
  // The entry at index i stands for i + 1 minutes, so the first is "1分钟" and the last, at index 8,
  // is "9分钟".
  for (int i = 0; i < 9; ++i) EXPECT_EQ(delay->itemText(i), QString("%1分钟").arg(i + 1));
  EXPECT_EQ(delay->currentText(), QStringLiteral("1分钟"));
}

TEST_F(Form2Test, LaysOutBoxesLabelAndButtonsInsideGroupBox) {
  struct Row {
    const char* name;
    const char* text;
    QRect geometry;
  };
  const Row rows[] = {
      {"CheckBoxPrjAutoOpen", "投影机自动开机", {14, 17, 145, 17}},
      {"CheckBoxComputerAutoOpen", "电脑自动开机", {165, 16, 137, 17}},
      {"CheckBoxPrjAutoClose", "投影机自动关机", {13, 40, 137, 17}},
      {"CheckBoxComputerAutoClose", "电脑自动关机", {165, 40, 137, 17}},
      {"CheckBoxPrjAutoSwitch", "投影机自动切换", {13, 63, 129, 17}},
      {"CheckBoxScreenWithPrjOpen", "幕布联动投影机开", {165, 63, 137, 17}},
      {"CheckBoxScreenAutoDown", "系统开启时降幕", {13, 87, 129, 17}},
      {"CheckBoxScreenWithPrjClose", "幕布联动投影机关", {165, 86, 137, 17}},
      {"StoreVolume", "开启音量记忆", {14, 110, 137, 17}},
      {"CheckBoxBuzzer", "开启蜂鸣器", {165, 109, 137, 17}},
      {"CheckBoxIoCheck", "开启IO检测关机", {13, 133, 137, 17}},
      {"CheckBox1", "开启IO检测开机", {165, 132, 137, 17}},
      {"CheckBox2", "投影机关发2次232代码", {13, 156, 186, 17}},
      {"CheckBox3", "投影机关发2次红外代码", {14, 178, 186, 17}},
      {"Label1", "投影机关机延时", {14, 209, 108, 13}},
      {"Button4", "读取配置信息", {13, 250, 121, 28}},
      {"Button1", "设置", {165, 250, 116, 28}},
  };
  auto* group = Child<QGroupBox>("GroupBox2");
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    auto* w = Child<QWidget>(row.name);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->parentWidget(), group);
    EXPECT_EQ(w->geometry(), row.geometry);
    // Check boxes, labels and push buttons all have a "text" property, so one lookup serves the
    // whole table.
    EXPECT_EQ(w->property("text").toString(), QString::fromUtf8(row.text));
    if (auto* box = qobject_cast<QCheckBox*>(w)) {
      EXPECT_FALSE(box->isChecked());
    }
  }
  // Counts over the whole form, so a check box that is missing from the table above is noticed
  // too.
  EXPECT_EQ(form.findChildren<QCheckBox*>().size(), 14);
}

TEST_F(Form2Test, UsesItsEightPointFontAndNoControlCrowdsTheFrame) {
  form.show();
  // families() gives the font that was asked for, whether or not it is installed. QFontInfo below
  // gives the font really used, so only its size is checked.
  EXPECT_EQ(form.font().families().value(0), QStringLiteral("MS Sans Serif"));
  EXPECT_EQ(QFontInfo(form.font()).pointSize(), 8);
  auto* group = Child<QGroupBox>("GroupBox2");
  const auto crowded = ControlsCrowdingTheFrame(*group);
  EXPECT_TRUE(crowded.empty()) << Describe(crowded);
  for (QCheckBox* box : group->findChildren<QCheckBox*>()) {
    // The geometry is fixed but the size hint follows the font, so a box narrower than its hint
    // would cut off its caption.
    EXPECT_GE(box->width(), box->sizeHint().width()) << box->objectName().toStdString();
  }
}

TEST_F(Form2Test, TabOrderIsNeitherScreenNorBlockOrder) {
  const QStringList expected{"CheckBoxPrjAutoOpen",  "CheckBoxPrjAutoClose",       "CheckBoxComputerAutoOpen",
                             "CheckBoxComputerAutoClose", "CheckBoxPrjAutoSwitch", "CheckBoxScreenWithPrjClose",
                             "CheckBoxScreenAutoDown", "CheckBoxScreenWithPrjOpen", "Button1",
                             "Button4",               "StoreVolume",                "CheckBoxBuzzer",
                             "CheckBoxIoCheck",       "CheckBox1",                  "CheckBox2",
                             "CheckBox3",             "CloseSysDlyTime"};
  QStringList seen;
  QWidget* w = Box("CheckBoxPrjAutoOpen");
  // The focus chain is a ring that also holds widgets Tab does not stop at, such as the label. The
  // loop walks it once, back to its starting box, and keeps only the widgets that accept Tab.
  do {
    if (w->focusPolicy() & Qt::TabFocus) seen << w->objectName();
    w = w->nextInFocusChain();
  } while (w != Box("CheckBoxPrjAutoOpen"));
  EXPECT_EQ(seen, expected);
}

TEST_F(Form2Test, ReadButtonSendsTheReadRequestOnlyWhileTheQueueIsIdle) {
  Click("Button4");
  ASSERT_EQ(device.writes.size(), 1u);
  EXPECT_EQ(device.writes.back(), (Bytes{0x75, 0x01, 0x00, 0xE0}));

  // Busy is set by hand, so the second click must leave the count at the one frame from before.
  queue.Busy = true;
  Click("Button4");
  EXPECT_EQ(device.writes.size(), 1u);
}

TEST_F(Form2Test, SetButtonSendsDelayAndBoxesInBlockOrder) {
  // The two frames check both ends of the block: index 8 with the last box gives delay 9 and a
  // final 1, and index 0 with the first box gives delay 1 and a leading 1.
  Delay()->setCurrentIndex(8);
  Box("CheckBox3")->setChecked(true);
  Click("Button1");
  ASSERT_EQ(device.writes.size(), 1u);
  EXPECT_EQ(device.writes.back(), WriteRequest(9, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}));

  Box("CheckBox3")->setChecked(false);
  Delay()->setCurrentIndex(0);
  Box("CheckBoxScreenAutoDown")->setChecked(true);
  queue.Busy = true;  // "设置" does not look at the queue
  Click("Button1");
  ASSERT_EQ(device.writes.size(), 2u);
  EXPECT_EQ(device.writes.back(), WriteRequest(1, {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST_F(Form2Test, EachBoxGoesToItsOwnBlockByteBothWays) {
  for (const auto& row : kFlagBoxes) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(Box(row.name)->text(), QString::fromUtf8(row.caption));

    // Out: only this box checked.
    Delay()->setCurrentIndex(0);
    // The addresses are compared, so both loops must take the rows by reference. A copied row
    // would never equal its original.
    for (const auto& other : kFlagBoxes) Box(other.name)->setChecked(&other == &row);
    device.writes.clear();
    Click("Button1");
    ASSERT_EQ(device.writes.size(), 1u);
    std::vector<std::uint8_t> flags(14, 0);
    // CheckBox1, for example, has block byte 12 and so sets flags[11].
    flags[row.blockByte - 1] = 1;
    EXPECT_EQ(device.writes.back(), WriteRequest(1, flags));

    // In: a reply with only this byte set checks only this box.
    Answer(ReadReply(3, flags));
    for (const auto& other : kFlagBoxes) EXPECT_EQ(Box(other.name)->isChecked(), &other == &row) << other.name;
  }
}

TEST_F(Form2Test, ReadReplyFillsDelayAndBoxes) {
  struct Case {
    std::uint8_t delay;
    std::uint8_t flag;
    const char* shownDelay;
    bool checked;
  };
  // Delays from 1 to 9 select their own entry, while 0 and 10 fall outside and show "2分钟". Only a
  // flag of exactly 1 checks a box: the last case sends 2 and expects every box clear.
  const Case cases[] = {
      {5, 1, "5分钟", true},
      {9, 1, "9分钟", true},
      {0, 1, "2分钟", true},
      {10, 0, "2分钟", false},
      {1, 2, "1分钟", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.delay) * 100 + c.flag);
    // Starts from "7分钟", which no case expects, and from boxes opposite to the expected state, so
    // a reply that changed nothing would fail.
    Delay()->setCurrentIndex(6);
    for (const auto& row : kFlagBoxes) Box(row.name)->setChecked(!c.checked);
    Answer(ReadReply(c.delay, std::vector<std::uint8_t>(14, c.flag)));
    EXPECT_EQ(Delay()->currentText(), QString::fromUtf8(c.shownDelay));
    EXPECT_EQ(Checked(), std::vector<bool>(14, c.checked));
  }
}

TEST_F(Form2Test, KeepsItsStateBetweenOpeningsAndTakesRepliesWhileHidden) {
  // Becomes null if the form is deleted, which would show that closing the dialog destroyed it.
  QPointer<TForm2> alive(&form);
  Delay()->setCurrentIndex(6);
  Box("CheckBoxBuzzer")->setChecked(true);
  ShowModalOnce(form);
  EXPECT_FALSE(form.isVisible());
  ASSERT_FALSE(alive.isNull());
  EXPECT_EQ(Delay()->currentText(), QStringLiteral("7分钟"));
  EXPECT_TRUE(Box("CheckBoxBuzzer")->isChecked());

  // Hidden now: a reply still lands, and the next opening shows it.
  std::vector<std::uint8_t> flags(14, 0);
  flags[0] = 1;
  Answer(ReadReply(4, flags));
  ShowModalOnce(form);
  ASSERT_FALSE(alive.isNull());
  EXPECT_EQ(Delay()->currentText(), QStringLiteral("4分钟"));
  EXPECT_TRUE(Box("CheckBoxScreenAutoDown")->isChecked());
  EXPECT_FALSE(Box("CheckBoxBuzzer")->isChecked());
}

TEST_F(Form2Test, StateReadsBackWhatShowOptionsSet) {
  OptionsState s;
  s.delayIndex = 4;
  // Setting every third flag gives an uneven pattern, so flags read back one place off would not
  // compare equal.
  for (std::size_t i = 0; i < kOptionFlagCount; i += 3) s.flags[i] = true;
  form.ShowOptions(s);
  EXPECT_EQ(form.State(), s);
}

// "设置" before "读取配置信息" would put the dialog's defaults (or another unit's values) over all
// fifteen of the unit's options.
TEST_F(Form2Test, SetAsksFirstWhenTheValuesWereNotReadFromTheUnit) {
  Box("CheckBoxBuzzer")->setChecked(true);
  question.answer = false;
  Click("Button1");
  ASSERT_EQ(question.asked.size(), 1u);
  EXPECT_EQ(question.asked[0].first, "其他设置");
  EXPECT_NE(question.asked[0].second.find("替换"), std::string::npos) << question.asked[0].second;
  EXPECT_TRUE(device.writes.empty());  // "否" sends nothing

  // The refusal above is not remembered: the second click asks again and, with a yes, sends the
  // values as they stand.
  question.answer = true;
  Click("Button1");
  EXPECT_EQ(question.asked.size(), 2u);
  ASSERT_EQ(device.writes.size(), 1u);
  std::vector<std::uint8_t> flags(14, 0);
  flags[9] = 1;
  EXPECT_EQ(device.writes.back(), WriteRequest(1, flags));
}

TEST_F(Form2Test, SetWritesAtOnceAfterARead) {
  Answer(ReadReply(4, std::vector<std::uint8_t>(14, 0)));
  Box("CheckBox2")->setChecked(true);  // the user's change to what was read
  Click("Button1");
  // Changing a box by hand does not undo the read, so there is no question. The frame carries the
  // delay 4 that was read, plus the changed box.
  EXPECT_TRUE(question.asked.empty());
  ASSERT_EQ(device.writes.size(), 1u);
  std::vector<std::uint8_t> flags(14, 0);
  flags[12] = 1;
  EXPECT_EQ(device.writes.back(), WriteRequest(4, flags));
}

TEST_F(Form2Test, PortOpenedAgainMakesTheReadValuesAnotherUnits) {
  Answer(ReadReply(4, std::vector<std::uint8_t>(14, 1)));
  // The port is open, so this call closes it and the next one opens COM2. The fake device must
  // list COM2 first for that to work.
  port.OpenClose("COM1");
  device.existing.insert("COM2");
  port.OpenClose("COM2");  // the cable now goes to another unit
  ASSERT_FALSE(port.Closed);
  question.answer = false;
  Click("Button1");
  EXPECT_EQ(question.asked.size(), 1u);
  EXPECT_TRUE(device.writes.empty());

  // The same port closed and opened again may be another unit as well.
  Answer(ReadReply(4, std::vector<std::uint8_t>(14, 1)));
  port.OpenClose("COM2");
  port.OpenClose("COM2");
  Click("Button1");
  EXPECT_EQ(question.asked.size(), 2u);
  EXPECT_TRUE(device.writes.empty());

  // A new read on the open port lifts the question again. The answer is still no here, so the
  // frame can only go out if nothing was asked.
  Answer(ReadReply(4, std::vector<std::uint8_t>(14, 1)));
  Click("Button1");
  EXPECT_EQ(question.asked.size(), 2u);
  ASSERT_EQ(device.writes.size(), 1u);
  EXPECT_EQ(device.writes.back(), WriteRequest(4, std::vector<std::uint8_t>(14, 1)));
}

TEST_F(Form2Test, SetOnAClosedPortAsksNothingAndSendsNothing) {
  port.OpenClose("COM1");
  ASSERT_TRUE(port.Closed);
  // Nothing has been read, so an open port would lead to the question. A closed one must end the
  // action before that, or the user would confirm a write that cannot happen.
  Click("Button1");
  EXPECT_TRUE(question.asked.empty());
  EXPECT_TRUE(device.writes.empty());
}

}  // namespace
}  // namespace ccu::test
