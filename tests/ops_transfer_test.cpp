// The projector code transfer and the options requests, through the real port, queue and tick.
#include "config/config_ini.h"
#include "config/preset_library.h"
#include "ops/code_text.h"
#include "ops/link_codes.h"
#include "support/ops_fixture.h"

namespace ccu::test {
namespace {

// Drives projector code transfers and options requests through a controller on a fake serial port,
// checking the bytes sent, the boxes shown and the settings file. A transfer checks the code
// texts, saves them and queues five frames; the first goes out at once, and each reply releases
// the next. A frame is 0x75, a two-byte length with the low byte first, a command byte and the
// data, where the length counts the command and data. The port must be open before a transfer
// starts, and the tests feed replies by hand, since the fake device answers nothing itself.
CodeSet Codes() { return CodeSet{"A5 01", " 0B 1 ", "", "aabb", "19200", "偶校验"}; }

std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

class TransferTest : public OpsTest {};

// The spacing in the texts does not reach the wire: " 0B 1 " becomes 0x0B 0x01, so a lone digit is
// a whole byte. The empty video text still gets its frame, with length 1 for the command alone, so
// the unit receives five frames whatever is blank.
TEST_F(TransferTest, SendsFiveFramesOnePerReplyAndEndsWithTheBox) {
  OpenPort();
  // The result is an optional Notice; empty means there is no refusal to show.
  EXPECT_FALSE(controller.StartCodeTransfer(Codes()));
  const std::vector<Bytes> expected{
      {0x75, 0x03, 0x00, 0x05, 0xA5, 0x01},
      {0x75, 0x03, 0x00, 0x04, 0x0B, 0x01},
      {0x75, 0x01, 0x00, 0x07},
      {0x75, 0x03, 0x00, 0x06, 0xAA, 0xBB},
      {0x75, 0x03, 0x00, 0x08, 0x01, 0x02},  // even parity, 19200
  };
  // The replies carry the command bytes of the first four frames in sending order. The fifth,
  // 0x08, is answered after the loop because it ends the transfer with a box instead of releasing
  // another frame.
  const std::vector<std::uint8_t> acks{0x05, 0x04, 0x07, 0x06};
  ASSERT_EQ(Sent(), 1u);
  EXPECT_EQ(device.writes[0], expected[0]);
  for (std::size_t i = 0; i < acks.size(); ++i) {
    Tick();  // no reply, no next frame
    EXPECT_EQ(Sent(), i + 1);
    Answer(Reply(acks[i], {0x00}));
    ASSERT_EQ(Sent(), i + 2);
    EXPECT_EQ(device.writes[i + 1], expected[i + 1]);
    EXPECT_TRUE(sink.shown.empty());
  }
  Answer(Reply(0x08));
  EXPECT_EQ(Sent(), 5u);
  EXPECT_EQ(sink.shown, (std::vector<Notice>{{"下载完毕", "投影机设置"}}));
  EXPECT_FALSE(queue.Busy);
}

TEST_F(TransferTest, SavesTheSixTextsVerbatimWithTheParityName) {
  OpenPort();
  CodeSet codes = Codes();
  codes.baudRate = "2400";   // typed, not an item
  codes.parity = "偶校验";
  controller.StartCodeTransfer(codes);
  // The fallback "?" tells a missing key from an empty one, which matters for Video: its saved
  // text is "", and a key that was never written would read as "?".
  const IniFile ini(configPath);
  EXPECT_EQ(ini.ReadString("Option", "Open", "?"), "A5 01");
  EXPECT_EQ(ini.ReadString("Option", "Close", "?"), " 0B 1 ");
  EXPECT_EQ(ini.ReadString("Option", "Video", "?"), "");
  EXPECT_EQ(ini.ReadString("Option", "Rgb", "?"), "aabb");
  EXPECT_EQ(ini.ReadString("Option", "BaudRate", "?"), "2400");
  EXPECT_EQ(ini.ReadString("Option", "Parity", "?"), "偶校验");
}

// The texts are saved when the transfer starts and stay when the unit never answers.
TEST_F(TransferTest, SavedTextsStayWhenTheTransferTimesOut) {
  OpenPort();
  controller.StartCodeTransfer(Codes());
  const std::string saved = ConfigBytes();
  // Exactly kReplyTimeoutTicks silent ticks are enough to give up. The first frame is not
  // repeated, so the send count stays at 1.
  for (int tick = 0; tick < SendQueue::kReplyTimeoutTicks; ++tick) Tick();
  EXPECT_EQ(sink.shown, (std::vector<Notice>{{"设备未连接", "通讯错误"}}));
  EXPECT_EQ(Sent(), 1u);
  EXPECT_EQ(ConfigBytes(), saved);
  EXPECT_EQ(IniFile(configPath).ReadString("Option", "Rgb", "?"), "aabb");
}

// One parity and baud pair as texts, with the two bytes the link frame must carry for them.
// PrintTo makes a failing case print its name instead of raw bytes.
struct LinkCase {
  const char* name;
  std::string parity, baud;
  std::uint8_t parityCode, baudCode;
  friend void PrintTo(const LinkCase& c, std::ostream* os) { *os << c.name; }
};

class LinkFrame : public TransferTest, public ::testing::WithParamInterface<LinkCase> {};

TEST_P(LinkFrame, CarriesParityAndBaudCodes) {
  const LinkCase& c = GetParam();
  OpenPort();
  CodeSet codes = Codes();
  codes.parity = c.parity;
  codes.baudRate = c.baud;
  controller.StartCodeTransfer(codes);
  // Four code replies bring out the fifth frame, the link one. All four are 0x05, although the
  // frames had different commands: a code reply moves the queue on without having to match the
  // frame just sent.
  for (int i = 0; i < 4; ++i) Answer(Reply(0x05));
  EXPECT_EQ(LastSent(), (Bytes{0x75, 0x03, 0x00, 0x08, c.parityCode, c.baudCode}));
}

// Texts outside the known items do not stop the transfer: an unknown parity goes out as 2, like
// 无校验, and the unlisted 2400 goes out as 0, the same code as 4800.
INSTANTIATE_TEST_SUITE_P(Values, LinkFrame,
                         ::testing::Values(LinkCase{"Odd", "奇校验", "4800", 0, 0},
                                           LinkCase{"Even", "偶校验", "115200", 1, 6},
                                           LinkCase{"None", "无校验", "38400", 2, 3},
                                           LinkCase{"TypedText", "typed", "2400", 2, 0}),
                         [](const auto& tc) { return std::string(tc.param.name); });

TEST_F(TransferTest, BadCodeShowsItsOwnBoxSendsAndSavesNothing) {
  struct Case {
    int which;
    std::string text;
    const char* message;
  };
  // The refused forms are a 0x prefix, a comma, a tab, three digits run together, and 497 bytes,
  // one more than a code may have. The last two cases reach 497 with digit pairs and with spaced
  // single digits, so the limit holds for both spellings.
  const std::vector<Case> cases{{0, "0xA5", "数据有错，检查开代码"},
                                {1, "A5,B6", "数据有错，检查关代码"},
                                {2, "A5\t", "数据有错，检查视频代码"},
                                {3, "ABC", "数据有错，检查电脑代码"},
                                {2, Repeat("3C", 497), "数据有错，检查视频代码"},
                                {0, Repeat("1 ", 497), "数据有错，检查开代码"}};
  // An existing value makes the later comparison meaningful: a refused transfer must leave "old"
  // in place, not merely avoid creating the file.
  IniFile(configPath).WriteString("Option", "Open", "old");
  const std::string before = ConfigBytes();
  OpenPort();
  for (const Case& c : cases) {
    CodeSet codes = Codes();
    std::string* fields[] = {&codes.open, &codes.close, &codes.video, &codes.rgb};
    *fields[c.which] = c.text;
    EXPECT_EQ(controller.StartCodeTransfer(codes), (Notice{c.message, "com error"})) << c.message;
    EXPECT_EQ(Sent(), 0u);
    EXPECT_FALSE(queue.Busy);
    EXPECT_EQ(ConfigBytes(), before);
  }
  // The abandoned loading does not stand in the way of the next transfer.
  EXPECT_FALSE(controller.StartCodeTransfer(Codes()));
  EXPECT_EQ(Sent(), 1u);
  // Five, not more: frames loaded before a bad text was found in an earlier case are not left in
  // the count.
  EXPECT_EQ(queue.FrameCount, 5u);
}

TEST_F(TransferTest, CodeOfFourHundredNinetySixBytesFillsASlot) {
  OpenPort();
  CodeSet codes = Codes();
  codes.open = Repeat("C3", 496);
  codes.close = Repeat("1 ", 300);
  EXPECT_FALSE(controller.StartCodeTransfer(codes));
  ASSERT_EQ(Sent(), 1u);
  // The length is 496 data bytes plus the command, 497 or 0x01F1, sent as F1 01. The close code
  // below has 300 bytes, so its length is 301 or 0x012D, and its whole frame is 304 bytes with the
  // four in front.
  Bytes open{0x75, 0xF1, 0x01, 0x05};
  open.insert(open.end(), 496, 0xC3);
  EXPECT_EQ(device.writes[0], open);
  Answer(Reply(0x05));
  ASSERT_EQ(Sent(), 2u);
  ASSERT_EQ(device.writes[1].size(), 304u);
  EXPECT_EQ(device.writes[1][1], 0x2D);
  EXPECT_EQ(device.writes[1][2], 0x01);
}

TEST_F(TransferTest, ClosedPortAndBusyQueueRefuse) {
  EXPECT_EQ(controller.StartCodeTransfer(Codes()), (Notice{"串口未开", "com error"}));
  EXPECT_FALSE(std::filesystem::exists(configPath));
  OpenPort();
  controller.StartMemoryRead();
  ASSERT_EQ(Sent(), 1u);
  // A busy queue also gives an empty result, so no notice does not prove that a transfer began.
  // The unchanged send count, queue mode and absent settings file show that the call did nothing.
  EXPECT_FALSE(controller.StartCodeTransfer(Codes()));
  EXPECT_EQ(Sent(), 1u);
  EXPECT_EQ(ModeOf(queue), QueueMode::MemoryRead);
  EXPECT_FALSE(std::filesystem::exists(configPath));
}

TEST_F(TransferTest, FailedSaveSaysSoAfterTheTransferStarted) {
  const std::string path = (dir / "missing" / "Config.ini").string();
  // The device and the sink are declared before the session that refers to them, so they are
  // destroyed after it.
  FakeSerialDevice unwritableDevice;
  RecordingNoticeSink boxes;
  Session unwritable(unwritableDevice, ConfigIni(path), &boxes);
  ASSERT_TRUE(unwritable.PortButton("COM1"));
  // The folder "missing" does not exist, so the save fails. The error comes through the sink, and
  // the first frame is out and the session busy all the same.
  unwritable.StartCodeTransfer(Codes());
  EXPECT_EQ(boxes.shown, (std::vector<Notice>{PlatformError("Unable to write to " + path)}));
  EXPECT_TRUE(unwritable.IsBusy());
  EXPECT_EQ(unwritableDevice.writes.size(), 1u);
}

TEST_F(TransferTest, LinkAckOnIdleQueueStillSaysDone) {
  OpenPort();
  Answer(Reply(0x08, {0x01}));
  EXPECT_EQ(sink.shown, (std::vector<Notice>{{"下载完毕", "投影机设置"}}));
  sink.shown.clear();
  Answer(Reply(0x05));  // a code ack with nothing running ends silently
  EXPECT_TRUE(sink.shown.empty());
  EXPECT_EQ(Sent(), 0u);
}

TEST_F(TransferTest, CodeAckThatFindsTheQueueEmptyEndsSilently) {
  OpenPort();
  controller.StartCodeTransfer(Codes());
  // Five replies use up the queue, but the closing box depends on receiving 0x08, not on the last
  // frame being answered.
  for (int i = 0; i < 5; ++i) Answer(Reply(0x06));  // the fifth answer is not 0x08
  EXPECT_EQ(Sent(), 5u);
  EXPECT_TRUE(sink.shown.empty());
  EXPECT_FALSE(queue.Busy);
}

TEST_F(TransferTest, AcksDuringReadOrDownloadAreIgnored) {
  OpenPort();
  StoreImage(0);
  for (int op = 0; op < 2; ++op) {
    // Drops the read left running by the first round; otherwise the download of the second round
    // would find the queue busy.
    queue.Clear();
    op == 0 ? controller.StartMemoryRead() : controller.StartMemoryDownload();
    const std::size_t sent = Sent();
    for (std::uint8_t cmd : {0x04, 0x05, 0x06, 0x07, 0x08}) Answer(Reply(cmd));
    EXPECT_EQ(Sent(), sent);
    EXPECT_TRUE(queue.Busy);
    EXPECT_EQ(queue.NextIndex, 1u);
    EXPECT_TRUE(sink.shown.empty());
  }
}

TEST_F(TransferTest, ReadOptionsSendsDirectlyOnlyWhenIdle) {
  OpenPort();
  controller.ReadOptions();
  ASSERT_EQ(Sent(), 1u);
  EXPECT_EQ(LastSent(), (Bytes{0x75, 0x01, 0x00, 0xE0}));
  // The request bypasses the queue, so a transfer can start right after it without waiting for the
  // options reply. Once the transfer runs, a further read request is dropped, not kept for later.
  EXPECT_FALSE(queue.Busy);
  controller.StartCodeTransfer(Codes());
  ASSERT_EQ(Sent(), 2u);
  controller.ReadOptions();
  EXPECT_EQ(Sent(), 2u);
}

TEST_F(TransferTest, WriteOptionsGoesOutBetweenQueuedFrames) {
  OpenPort();
  controller.StartCodeTransfer(Codes());
  OptionsState state;
  state.delayIndex = 8;
  state.flags[FlagPrjCloseIrTwice] = true;
  controller.WriteOptions(state);
  ASSERT_EQ(Sent(), 2u);
  // Length 0x10 is the command, one delay byte and 14 flags. The delay goes out as index plus one,
  // so 8 becomes 9, and FlagPrjCloseIrTwice is the last flag, after 13 zeros.
  Bytes expected{0x75, 0x10, 0x00, 0xE1, 0x09};
  expected.insert(expected.end(), 13, 0x00);
  expected.push_back(0x01);
  EXPECT_EQ(LastSent(), expected);
  EXPECT_EQ(queue.NextIndex, 1u);  // the queue is not disturbed
  Answer(Reply(0x05));
  // Write 0 is the open code and write 1 the options frame, so write 2 must be the close code,
  // 0x04: the transfer resumes where it was.
  EXPECT_EQ(device.writes[2][3], 0x04);
}

TEST_F(TransferTest, OptionsRequestsOnClosedPortSendNothing) {
  controller.ReadOptions();
  controller.WriteOptions(OptionsState{});
  EXPECT_EQ(Sent(), 0u);
}

TEST_F(TransferTest, OptionReplyFillsTheViewWhateverTheQueueDoes) {
  RecordingOptionsView view;
  OpenPort();
  // A full reply has 15 data bytes, the delay and 14 flags, 19 bytes in all. The delay byte 5 is
  // shown as index 4.
  Bytes reply = Reply(0xE0, {5, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1});
  Answer(reply);  // no view yet: nothing to fill
  controller.SetOptionsView(&view);
  controller.StartMemoryRead();
  Answer(reply);
  ASSERT_EQ(view.shown.size(), 1u);
  EXPECT_EQ(view.shown[0].delayIndex, 4);
  for (bool f : view.shown[0].flags) EXPECT_TRUE(f);
  EXPECT_TRUE(sink.shown.empty());
  EXPECT_EQ(queue.NextIndex, 1u);

  Answer(Reply(0xE0, {5, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}));  // 18 bytes: ignored
  EXPECT_EQ(view.shown.size(), 1u);

  // A delay byte of 10 is not turned into index 9 but shown as index 1.
  Bytes odd = Reply(0xE0, {10, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  Answer(odd);
  ASSERT_EQ(view.shown.size(), 2u);
  EXPECT_EQ(view.shown[1].delayIndex, 1);
  EXPECT_FALSE(view.shown[1].flags[FlagScreenAutoDown]);
  EXPECT_TRUE(view.shown[1].flags[FlagPrjAutoOpen]);
}

TEST_F(TransferTest, OptionWrittenReplySaysOk) {
  OpenPort();
  // No options were written beforehand; the reply alone raises the box.
  Answer(Reply(0xE1, {0x00, 0x01}));
  EXPECT_EQ(sink.shown, (std::vector<Notice>{{"设置成功", "OK"}}));
}

// Every model of the sample library can be sent as it stands: from the preset dialog into the
// main window's boxes, and as ccu-cli codes reads the file. The unit gets each code's bytes and
// the model's link.
TEST_F(TransferTest, EverySampleModelPassesTheCodeTextCheck) {
  const std::string library = CCU_SOURCE_DIR "/";
  OpenPort();
  std::size_t models = 0;
  const std::vector<std::uint8_t> acks{0x05, 0x04, 0x07, 0x06, 0x08};
  for (const std::string& series : ListSeries(library)) {
    for (const std::string& model : ListModels(library, series)) {
      const std::string path = ModelPath(library, series, model);
      SCOPED_TRACE(path);
      const PresetFields fields = ReadModelFile(path);
      const CodeSet fromDialog{fields.open, fields.close, fields.video, fields.rgb, fields.baudRate,
                               MainParityFromPreset(fields.parity).value_or("无校验")};
      const IniFile file(path);
      for (const CodeSet& codes : {fromDialog, ReadInfoFromIniFile(path)}) {
        // Writes pile up over all models, so each transfer's frames are found relative to this
        // count.
        const std::size_t before = Sent();
        ASSERT_EQ(controller.StartCodeTransfer(codes), std::nullopt);
        // The transfer must be answered to its end, or the next one would meet a busy queue and
        // send nothing.
        for (std::uint8_t ack : acks) Answer(Reply(ack, {0x00}));
        ASSERT_EQ(Sent(), before + 5);
        const char* const keys[] = {"Open", "Close", "Video", "Rgb"};
        for (std::size_t k = 0; k < 4; ++k) {
          const Bytes& frame = device.writes[before + k];
          ASSERT_GE(frame.size(), 4u);
          // The data after the four leading bytes is turned back into text and compared with the
          // file, so the sample files must hold their codes in exactly the form FormatCodeText
          // writes. The keys are listed in sending order.
          EXPECT_EQ(FormatCodeText({frame.begin() + 4, frame.end()}), file.ReadString("Option", keys[k], "?"))
              << keys[k];
        }
        const std::string parity = file.ReadString("Option", "Parity", "0");
        // Model files store parity as a number that differs from the wire code: "1" is sent as 0,
        // "2" as 1, and anything else, including a missing key, as 2.
        const Bytes link{0x75, 0x03, 0x00, 0x08,
                         static_cast<std::uint8_t>(parity == "1" ? 0 : parity == "2" ? 1 : 2),
                         BaudCode(file.ReadString("Option", "BaudRate", "9600"))};
        EXPECT_EQ(device.writes[before + 4], link);
        EXPECT_FALSE(queue.Busy);
      }
      ++models;
    }
  }
  // Without a lower bound, a library that was not found would let the loops run zero times and the
  // test pass.
  EXPECT_GE(models, 80u);
}

}  // namespace
}  // namespace ccu::test
