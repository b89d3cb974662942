// Code transfer and options through the pseudo-terminal to the simulated unit.
#include "support/sim_link_fixture.h"

namespace ccu::test {
namespace {

class E2eTransfer : public SimLinkTest {};

TEST_F(E2eTransfer, UnitReceivesTheFiveFramesByteForByte) {
  StartUnit(false);
  OpenPort();
  // The codes cover the accepted spellings: spaced pairs, single digits with a trailing space, an
  // empty code, and mixed case without spaces.
  const CodeSet codes{"A5 01 02", "1 2 3 ", "", "aabbCC", "57600", "奇校验"};
  ASSERT_FALSE(controller.StartCodeTransfer(codes));
  ASSERT_TRUE(TickUntilNotice());
  EXPECT_EQ(sink.shown, (std::vector<Notice>{{"下载完毕", "投影机设置"}}));
  EXPECT_FALSE(queue.Busy);

  const sim::SimUnit unit = Unit();
  // The second byte counts the bytes from the fourth onward: 0x04 for the fourth byte plus three
  // code bytes, 0x01 for the empty video code, which is still sent as a frame of its own. The last
  // frame carries parity 0x00, then baud rate 0x04.
  const std::vector<Bytes> expected{{0x75, 0x04, 0x00, 0x05, 0xA5, 0x01, 0x02},
                                    {0x75, 0x04, 0x00, 0x04, 0x01, 0x02, 0x03},
                                    {0x75, 0x01, 0x00, 0x07},
                                    {0x75, 0x04, 0x00, 0x06, 0xAA, 0xBB, 0xCC},
                                    {0x75, 0x03, 0x00, 0x08, 0x00, 0x04}};
  EXPECT_EQ(std::vector<Bytes>(unit.Requests().begin(), unit.Requests().end()), expected);
  EXPECT_EQ(unit.codes.open, (Bytes{0xA5, 0x01, 0x02}));
  EXPECT_EQ(unit.codes.close, (Bytes{0x01, 0x02, 0x03}));
  EXPECT_TRUE(unit.codes.video.empty());
  EXPECT_EQ(unit.codes.rgb, (Bytes{0xAA, 0xBB, 0xCC}));
  EXPECT_EQ(unit.parityCode, 0);
  EXPECT_EQ(unit.baudCode, 4);
  EXPECT_EQ(IniFile(configPath).ReadString("Option", "Parity", "?"), "奇校验");
  // The text is saved as typed, trailing space included, not in the parsed form that was sent.
  EXPECT_EQ(IniFile(configPath).ReadString("Option", "Close", "?"), "1 2 3 ");
}

TEST_F(E2eTransfer, SilentUnitGivesOneNoConnectionBox) {
  sim::Faults faults;
  faults.answerLimit = 0;
  StartUnit(false, faults);
  OpenPort();
  controller.StartCodeTransfer(CodeSet{"A5", "B6", "", "", "9600", "无校验"});
  // One tick short of the time-out nothing may be shown yet. The limit is counted in ticks, so the
  // test reaches it exactly, however long each pause really takes.
  Ticks(SendQueue::kReplyTimeoutTicks - 1);
  EXPECT_TRUE(sink.shown.empty());
  Ticks(200);
  EXPECT_EQ(sink.shown, (std::vector<Notice>{kNoConnection}));
  EXPECT_FALSE(queue.Busy);
  EXPECT_EQ(Unit().RequestCount(), 1u);  // nothing retried
}

// Writes each state, checks the raw block in the unit, then reads it back into the view. The first
// byte is the delay index plus one, so index 8 is sent as 9 and the default index 0 as 1.
TEST_F(E2eTransfer, OptionsWriteThenReadRoundTrip) {
  StartUnit(false);
  OpenPort();
  RecordingOptionsView view;
  controller.SetOptionsView(&view);

  OptionsState irTwice;
  irTwice.delayIndex = 8;
  irTwice.flags[FlagPrjCloseIrTwice] = true;
  OptionsState screenDown;
  screenDown.flags[FlagScreenAutoDown] = true;
  const std::vector<std::pair<OptionsState, sim::OptionBlock>> cases{
      {irTwice, {9, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}},
      {screenDown, {1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}}};
  for (const auto& [state, block] : cases) {
    // Both lists are emptied because the waits below end as soon as either holds an entry from the
    // previous case.
    sink.shown.clear();
    view.shown.clear();
    controller.WriteOptions(state);
    ASSERT_TRUE(TickUntilNotice());
    EXPECT_EQ(sink.shown, (std::vector<Notice>{{"设置成功", "OK"}}));
    EXPECT_EQ(Unit().options, block);

    controller.ReadOptions();
    ASSERT_TRUE(TickUntil([&] { return !view.shown.empty(); }));
    EXPECT_EQ(view.shown.back(), state);
    // Still the one box from the write: a successful read reports through the view alone.
    EXPECT_EQ(sink.shown.size(), 1u);
  }
}

TEST_F(E2eTransfer, OddOptionBytesFromTheUnit) {
  StartUnit(false);
  // The first byte 0 lies below the 1 that a write sends for index 0, and it is shown as index 1
  // rather than -1. The 2 in the second byte leaves its flag off, while the bytes holding 1 set
  // theirs.
  server->Modify([](sim::SimUnit& u) { u.options = {0, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}; });
  OpenPort();
  RecordingOptionsView view;
  controller.SetOptionsView(&view);
  controller.ReadOptions();
  ASSERT_TRUE(TickUntil([&] { return !view.shown.empty(); }));
  OptionsState expected;
  expected.delayIndex = 1;  // "2分钟"
  expected.flags[FlagPrjAutoOpen] = true;
  expected.flags[FlagPrjCloseIrTwice] = true;
  EXPECT_EQ(view.shown.back(), expected);
}

TEST_F(E2eTransfer, ClosedPortRefusesAndSendsNothing) {
  StartUnit(false);
  // The stored image leaves the closed port as the only reason for the download to be refused.
  StoreImage(MemoryPattern(1));
  const Notice closed{"串口未开", "com error"};
  EXPECT_EQ(controller.StartCodeTransfer(CodeSet{"A5", "", "", "", "9600", "无校验"}), closed);
  EXPECT_EQ(controller.StartMemoryRead(), closed);
  EXPECT_EQ(controller.StartMemoryDownload(), closed);
  EXPECT_EQ(controller.EraseAll(), closed);
  // The two option calls are dropped silently: nothing reaches sink, whereas the four calls above
  // return the notice to their caller.
  controller.ReadOptions();
  controller.WriteOptions(OptionsState{});
  Ticks(20);
  EXPECT_EQ(Unit().RequestCount(), 0u);
  EXPECT_TRUE(sink.shown.empty());
}

}  // namespace
}  // namespace ccu::test
