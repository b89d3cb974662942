// The memory image read, download and erase, through the real port, queue and tick.
#include <filesystem>
#include <ostream>

#include "config/file_names.h"
#include "support/ops_fixture.h"

namespace ccu::test {
namespace {

// The length field, low byte first, counts what follows it: command 0xFD and two index bytes make
// 3. The index's high byte can stay 0 because the indexes in use end at 63.
Bytes ReadRequest(int index) {
  return {0x75, 0x03, 0x00, 0xFD, static_cast<std::uint8_t>(index), 0x00};
}

// Builds a whole write request for comparison with what the device got. Its length 0x84 is 132:
// the command, two index bytes, 128 data bytes and one checksum. The sum covers the data alone, so
// a wrong index would not show in it.
Bytes WriteFrame(int index, const Bytes& data) {
  Bytes frame{0x75, 0x84, 0x00, 0xFB, static_cast<std::uint8_t>(index), 0x00};
  frame.insert(frame.end(), data.begin(), data.end());
  frame.push_back(Sum(data));
  return frame;
}

// A reply of the wrong total length, its length field telling the truth so the receiver completes it.
Bytes Resized(Bytes frame, std::size_t total) {
  // Shrinking cuts from the end, so a chunk reply of 135 bytes cut to 134 loses its checksum;
  // growing adds zero bytes. The length is then recomputed as total minus the three bytes before
  // the command: 134 gives 131, or 0x83 and 0x00.
  frame.resize(total, 0x00);
  const std::size_t l = total - 3;
  frame[1] = static_cast<std::uint8_t>(l & 0xFF);
  frame[2] = static_cast<std::uint8_t>(l >> 8);
  return frame;
}

class MemoryReadTest : public OpsTest {
 protected:
  // Answers requests from..to, chunk by chunk, with the test memory.
  void AnswerChunks(int from, int to, int seed = 0) {
    // Works only in step with a running read whose next awaited reply is `from`. Each answer makes
    // the controller send the following request, so a gap between two calls stands for a reply
    // that never came.
    for (int i = from; i <= to; ++i) Answer(ChunkReply(i, ChunkPattern(i, seed)));
  }
};

// Walks the read in lock step: one request is out at a time, and the reply to chunk i releases
// request i + 1. The literal prefix at the end checks the stored form without the test's own
// HexUpper: upper case, two digits a byte, no separators.
TEST_F(MemoryReadTest, FullReadWritesAllKeysOnceAtTheEnd) {
  StoreImage(5);
  const std::string before = ConfigBytes();
  OpenPort();
  // False means no notice came back, which is also what a start ignored by a busy queue returns;
  // the count of sent frames on the next line is what shows that the read really began.
  EXPECT_FALSE(controller.StartMemoryRead());
  ASSERT_EQ(Sent(), 1u);
  for (int i = 0; i < 63; ++i) {
    EXPECT_EQ(device.writes[i], ReadRequest(i));
    Answer(ChunkReply(i, ChunkPattern(i)));
    ASSERT_EQ(Sent(), static_cast<std::size_t>(i + 2));
  }
  EXPECT_EQ(device.writes[63], ReadRequest(63));
  EXPECT_EQ(ConfigBytes(), before);  // nothing written while chunks come in
  Answer(ChunkReply(63, ChunkPattern(63)));
  // The last reply releases no further request, so the count stays at 64.
  EXPECT_EQ(Sent(), 64u);
  EXPECT_EQ(sink.shown, (std::vector<Notice>{kReadDone}));
  EXPECT_FALSE(queue.Busy);
  for (int i = 0; i < 64; ++i) EXPECT_EQ(Stored(i), HexUpper(ChunkPattern(i))) << "key " << i;
  EXPECT_EQ(Stored(0).substr(0, 6), "000AFF");
}

// The gauge gets 0 at the start and one value per reply, 65 in all, each being index * 100 / 63 in
// whole numbers. Thus values[2] belongs to chunk 1 (100 / 63 = 1), values[63] to chunk 62 (6200 /
// 63 = 98), and only chunk 63 gives 100.
TEST_F(MemoryReadTest, ProgressFollowsTheReplyIndex) {
  OpenPort();
  controller.StartMemoryRead();
  ASSERT_EQ(gauge.values, (std::vector<int>{0}));
  AnswerChunks(0, 63);
  ASSERT_EQ(gauge.values.size(), 65u);
  EXPECT_EQ(gauge.values[1], 0);
  EXPECT_EQ(gauge.values[2], 1);
  EXPECT_EQ(gauge.values[63], 98);
  EXPECT_EQ(gauge.values[64], 100);
}

// A chunk reply is 135 bytes, so one byte less and one byte more are tried. Five good replies
// bring the count to six requests; the bad sixth reply still releases request 6 before its length
// is looked at, which makes seven.
TEST_F(MemoryReadTest, WrongLengthStopsAfterTheNextRequestWentOut) {
  for (std::size_t total : {134u, 136u}) {
    queue.Clear();
    sink.shown.clear();
    device.writes.clear();
    StoreImage(7);
    const std::string before = ConfigBytes();
    // The port stays open from the first round, so only that round opens it. The gauge is not
    // cleared between rounds either, which is why its size is compared with progressBefore and not
    // with a fixed number.
    if (port.Closed) OpenPort();
    controller.StartMemoryRead();
    AnswerChunks(0, 4);
    const std::size_t progressBefore = gauge.values.size();
    Answer(Resized(ChunkReply(5, ChunkPattern(5)), total));
    EXPECT_EQ(Sent(), 7u) << total;  // request 6 left before the reply was judged
    EXPECT_EQ(sink.shown, (std::vector<Notice>{kChipError})) << total;
    EXPECT_EQ(gauge.values.size(), progressBefore);
    EXPECT_FALSE(queue.Busy);
    Answer(ChunkReply(6, ChunkPattern(6)));  // the answer to request 6 finds the read over
    EXPECT_EQ(Sent(), 7u);
    EXPECT_EQ(sink.shown.size(), 1u);
    EXPECT_EQ(ConfigBytes(), before);
  }
}

// Unlike a wrong length, a wrong checksum is found after the gauge has moved, and it brings
// another notice. The old image was stored with seed 3, so Stored(3) can tell its own old data
// from a chunk of the read, which uses seed 0.
TEST_F(MemoryReadTest, ChecksumOffByOneKeepsTheOldImage) {
  StoreImage(3);
  const std::string before = ConfigBytes();
  OpenPort();
  controller.StartMemoryRead();
  AnswerChunks(0, 2);
  Bytes bad = ChunkReply(3, ChunkPattern(3));
  // Byte 134 is the last of the reply, the checksum. The cast lets 0xFF wrap to 0x00, so the sum
  // is wrong whatever it was.
  bad[134] = static_cast<std::uint8_t>(bad[134] + 1);
  Answer(bad);
  EXPECT_EQ(sink.shown, (std::vector<Notice>{kError}));
  EXPECT_EQ(gauge.values.back(), 4);  // 3 * 100 / 63
  EXPECT_FALSE(queue.Busy);
  EXPECT_EQ(ConfigBytes(), before);
  EXPECT_EQ(Stored(3), HexUpper(ChunkPattern(3, 3)));
}

// Forty-one good chunks are in when the replies stop, and request 41 waits. The chunks held so far
// must be dropped as a whole: writing them would mix two images in one section.
TEST_F(MemoryReadTest, InterruptedReadLeavesMcuDataAsItWas) {
  StoreImage(9);
  const std::string before = ConfigBytes();
  OpenPort();
  controller.StartMemoryRead();
  AnswerChunks(0, 40);
  for (int t = 0; t < SendQueue::kReplyTimeoutTicks; ++t) Tick();  // the cable is pulled
  EXPECT_EQ(sink.shown, (std::vector<Notice>{kNoConnection}));
  EXPECT_FALSE(queue.Busy);
  EXPECT_EQ(ConfigBytes(), before);
}

// The first read leaves 63 chunks behind, chunk 0 among them. The second read gets 64 replies but
// never chunk 0, so only a leftover from the first could fill that hole. No image is stored
// beforehand, so a Config.ini that exists at the end would prove the leak.
TEST_F(MemoryReadTest, NoImageFromAnEarlierReadLeaksIntoTheNext) {
  OpenPort();
  controller.StartMemoryRead();
  AnswerChunks(0, 62);
  queue.Clear();  // abandoned just before the end
  controller.StartMemoryRead();
  Answer(ChunkReply(63, ChunkPattern(63)));  // answered with the wrong chunk; 0..62 of the old read must not count
  for (int i = 1; i < 63; ++i) Answer(ChunkReply(i, ChunkPattern(i)));
  Answer(ChunkReply(63, ChunkPattern(63)));
  EXPECT_EQ(sink.shown, (std::vector<Notice>{kChipError}));
  EXPECT_FALSE(std::filesystem::exists(configPath));
}

// The replies add up to 64 and the last one carries index 63, so neither their number nor the
// final index gives the fault away. Only a check that every chunk arrived finds that 6 is missing,
// and it comes after all requests have gone out.
TEST_F(MemoryReadTest, RepeatedIndexLeavesAHoleAndNothingIsWritten) {
  StoreImage(2);
  const std::string before = ConfigBytes();
  OpenPort();
  controller.StartMemoryRead();
  AnswerChunks(0, 5);
  Answer(ChunkReply(5, ChunkPattern(5)));  // request 6 answered as chunk 5
  AnswerChunks(7, 63);
  EXPECT_EQ(Sent(), 64u);
  EXPECT_EQ(sink.shown, (std::vector<Notice>{kChipError}));
  EXPECT_FALSE(queue.Busy);
  EXPECT_EQ(ConfigBytes(), before);
}

// A chunk is stored under the index in its reply, not under the one that was asked for. Were it
// placed by request, keys 0 and 1 would hold each other's data and the read would still report
// success.
TEST_F(MemoryReadTest, TrustedIndexPlacesTheChunkItCarries) {
  OpenPort();
  controller.StartMemoryRead();
  // The unit answers the first two requests in swapped order: the image is still whole.
  Answer(ChunkReply(1, ChunkPattern(1)));
  Answer(ChunkReply(0, ChunkPattern(0)));
  AnswerChunks(2, 63);
  EXPECT_EQ(sink.shown, (std::vector<Notice>{kReadDone}));
  EXPECT_EQ(Stored(0), HexUpper(ChunkPattern(0)));
  EXPECT_EQ(Stored(1), HexUpper(ChunkPattern(1)));
}

// Chunk 63 is missing here as well, but the last reply's own index is what the notice speaks of; a
// hole behind a correct last index gives kChipError instead.
TEST_F(MemoryReadTest, LastReplyWithAnotherIndexSaysSoAndKeepsTheOldImage) {
  StoreImage(4);
  const std::string before = ConfigBytes();
  OpenPort();
  controller.StartMemoryRead();
  AnswerChunks(0, 62);
  Answer(ChunkReply(62, ChunkPattern(62)));
  EXPECT_EQ(sink.shown, (std::vector<Notice>{kOtherChunk}));
  EXPECT_FALSE(queue.Busy);
  EXPECT_EQ(ConfigBytes(), before);
}

// The folder in the path is never created, so the file cannot be written. The check before every
// delivery shows that the write is first tried after the sixty-fourth reply. The failure must also
// free the session, or the user could start nothing more.
TEST_F(MemoryReadTest, FailedWriteEndsTheReadWithThePlatformError) {
  const std::string path = (dir / "missing" / "Config.ini").string();
  // This test needs a session with a path of its own, so the fixture's helpers do not serve it:
  // replies are delivered and ticked by hand. The device and the sink are declared before the
  // session that uses them and so outlive it.
  FakeSerialDevice unwritableDevice;
  RecordingNoticeSink boxes;
  Session unwritable(unwritableDevice, ConfigIni(path), &boxes);
  ASSERT_TRUE(unwritable.PortButton("COM1"));
  unwritable.StartMemoryRead();
  for (int i = 0; i < 64; ++i) {
    ASSERT_TRUE(boxes.shown.empty()) << "ended early at " << i;
    unwritableDevice.Deliver(ChunkReply(i, ChunkPattern(i)));
    unwritable.Tick();
  }
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_TRUE(boxes.shown[0].platformError);
  EXPECT_EQ(boxes.shown[0].text, "Unable to write to " + path);
  EXPECT_FALSE(boxes.shown[0].title.empty());
  EXPECT_FALSE(unwritable.IsBusy());
}

// The two refusals differ: a closed port returns a notice, while a busy queue returns none and
// does nothing. Neither touches the gauge. A chunk reply handed in during a code transfer is
// turned down by the queue's mode, so it cannot release a read request.
TEST_F(MemoryReadTest, RefusedWhenClosedOrBusyAndStrayRepliesIgnored) {
  EXPECT_EQ(controller.StartMemoryRead(), (Notice{"串口未开", "com error"}));
  EXPECT_TRUE(gauge.values.empty());
  OpenPort();
  controller.StartCodeTransfer(CodeSet{"", "", "", "", "9600", "无校验"});
  EXPECT_FALSE(controller.StartMemoryRead());
  EXPECT_EQ(Sent(), 1u);
  EXPECT_TRUE(gauge.values.empty());
  EXPECT_EQ(ModeOf(queue), QueueMode::CodeTransfer);
  EXPECT_FALSE(controller.OnChunkRead(ChunkReply(0, ChunkPattern(0))));  // not our mode
  EXPECT_EQ(Sent(), 1u);
}

// The download as the unit's own answers tell it; the read-back after it has tests of its own.
class DownloadTest : public OpsTest {
 protected:
  // Runs before each test body, so in these tests the write reply to chunk 63 is the end of the
  // operation and no read requests follow the 64 write frames.
  DownloadTest() { controller.SetVerifyAfterDownload(false); }
};

// The image is sent at the pace of the replies: frame i + 1 leaves only once frame i is answered.
// The gauge follows the same index * 100 / 63 rule as the read.
TEST_F(DownloadTest, SendsTheStoredImageChunkByChunk) {
  StoreImage(0);
  OpenPort();
  EXPECT_FALSE(controller.StartMemoryDownload());
  EXPECT_EQ(gauge.values, (std::vector<int>{0}));
  for (int i = 0; i < 64; ++i) {
    ASSERT_EQ(Sent(), static_cast<std::size_t>(i + 1));
    EXPECT_EQ(device.writes[i], WriteFrame(i, ChunkPattern(i))) << i;
    Answer(WriteReply(i));
  }
  EXPECT_EQ(Sent(), 64u);
  EXPECT_EQ(sink.shown, (std::vector<Notice>{{"下载成功", "MCU 数据"}}));
  EXPECT_FALSE(queue.Busy);
  ASSERT_EQ(gauge.values.size(), 65u);
  EXPECT_EQ(gauge.values[1], 0);
  EXPECT_EQ(gauge.values[2], 1);
  EXPECT_EQ(gauge.values[63], 98);
  EXPECT_EQ(gauge.values[64], 100);
}

// Key 0 gets the text of chunk 12, yet the frame keeps index 0: the key's number gives the index
// and the text gives only the data.
TEST_F(DownloadTest, LowerCaseGivesTheSameFramesAsUpperCase) {
  StoreImage(6);
  std::string lower = HexUpper(ChunkPattern(12, 6));
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  IniFile(configPath).WriteString("McuData", "0", lower);
  OpenPort();
  controller.StartMemoryDownload();
  ASSERT_EQ(Sent(), 1u);
  EXPECT_EQ(device.writes[0], WriteFrame(0, ChunkPattern(12, 6)));
}

// One flaw in an image that is otherwise whole. Key 0 with a length other than 256 digits, two for
// each of 128 bytes, counts as no data at all; the flaws under later keys count as a format error.
struct BadImageCase {
  const char* name;
  int key;            // -1: no section McuData at all
  std::string value;  // what key holds in an otherwise good image
  Notice notice;
  friend void PrintTo(const BadImageCase& c, std::ostream* os) { *os << c.name; }
};

std::string GoodChunkText() { return HexUpper(ChunkPattern(0)); }
std::string NonHexChunkText() {
  std::string text = GoodChunkText();
  // The length stays 256, so only the check of the digits can refuse this text; G is the first
  // letter past the hexadecimal ones.
  text[100] = 'G';
  return text;
}

class BadStoredImage : public DownloadTest, public ::testing::WithParamInterface<BadImageCase> {};

// The whole image is checked before the first frame, since a flaw at key 63 found on the way would
// leave the unit with 63 new chunks and an old one. The single 0 shows that the gauge is reset
// before the image is looked at.
TEST_P(BadStoredImage, IsRefusedBeforeAnythingIsSent) {
  const BadImageCase& c = GetParam();
  if (c.key >= 0) {
    StoreImage(0);
    IniFile(configPath).WriteString("McuData", std::to_string(c.key), c.value);
  }
  OpenPort();
  EXPECT_EQ(controller.StartMemoryDownload(), c.notice);
  EXPECT_EQ(Sent(), 0u);
  EXPECT_FALSE(queue.Busy);
  EXPECT_EQ(gauge.values, (std::vector<int>{0}));
}

// A Config.ini that cannot be read is no empty image: the download names it with the reason.
TEST_F(DownloadTest, AConfigIniTooLargeToReadIsNamedNotTakenForNoData) {
  StoreImage(0);
  // 17 << 20 is 17825792 bytes, just over the 16 MB limit of 16777216. The good image stays at the
  // front of the file, so its size is the only reason to refuse it.
  std::filesystem::resize_file(configPath, 17u << 20);
  OpenPort();
  session.StartMemoryDownload();
  EXPECT_EQ(sink.shown, (std::vector<Notice>{PlatformError(
                            "无法读取 " + ShownPath(configPath) + "：17825792 字节，超过本程序文件的上限 16 MB")}));
  EXPECT_EQ(Sent(), 0u);
  EXPECT_FALSE(queue.Busy);
}

INSTANTIATE_TEST_SUITE_P(
    Values, BadStoredImage,
    ::testing::Values(BadImageCase{"NoSection", -1, "", {"没有可用数据", "ERR"}},
                      BadImageCase{"Key0Of255Chars", 0, GoodChunkText().substr(0, 255), {"没有可用数据", "ERR"}},
                      BadImageCase{"Key0Of257Chars", 0, GoodChunkText() + "A", {"没有可用数据", "ERR"}},
                      BadImageCase{"Key41NotHex", 41, NonHexChunkText(), {"数据格式错误", "ERR"}},
                      BadImageCase{"Key63WithASpace", 63, GoodChunkText().substr(0, 255) + " ", {"数据格式错误", "ERR"}},
                      BadImageCase{"Key10Empty", 10, "", {"数据格式错误", "ERR"}}),
    [](const auto& tc) { return std::string(tc.param.name); });

// Keys 0 to 40 are good and 41 to 63 do not exist. Key 0 passes, so the image counts as present
// but damaged and the notice differs from the one for no data.
TEST_F(DownloadTest, MissingKeyAfterFortyIsAFormatError) {
  std::vector<std::pair<std::string, std::string>> values;
  for (int i = 0; i <= 40; ++i) values.emplace_back(std::to_string(i), HexUpper(ChunkPattern(i)));
  IniFile(configPath).WriteStrings("McuData", values);
  OpenPort();
  EXPECT_EQ(controller.StartMemoryDownload(), (Notice{"数据格式错误", "ERR"}));
  EXPECT_EQ(Sent(), 0u);
}

// Five chunks are confirmed when chunk 5 is answered with status 1. Frame 6 left before that
// status was judged, so seven frames went out and the second notice says 5 confirmed of 7 sent.
// The late answer to frame 6 changes nothing.
TEST_F(DownloadTest, StatusErrorStopsAfterTheNextFrameWentOut) {
  StoreImage(0);
  OpenPort();
  controller.StartMemoryDownload();
  for (int i = 0; i < 5; ++i) Answer(WriteReply(i));
  Answer(WriteReply(5, 1));
  EXPECT_EQ(Sent(), 7u);
  EXPECT_EQ(device.writes[6], WriteFrame(6, ChunkPattern(6)));
  EXPECT_EQ(sink.shown, (std::vector<Notice>{kChipError, MemoryIncomplete(5, 7)}));
  EXPECT_EQ(gauge.values.back(), 7);  // 5 * 100 / 63: moved before the status was looked at
  EXPECT_FALSE(queue.Busy);
  Answer(WriteReply(6));
  EXPECT_EQ(Sent(), 7u);
  EXPECT_EQ(sink.shown.size(), 2u);
}

// A write reply is 7 bytes, so 6 and 8 are tried. Chunk 0 is confirmed and frames 0, 1 and 2 have
// left, hence 1 and 3. The second round starts without any clean-up of the queue, so a failed
// download must leave it ready for another.
TEST_F(DownloadTest, WrongLengthReplySaysErrorWithoutMovingProgress) {
  StoreImage(0);
  OpenPort();
  for (std::size_t total : {6u, 8u}) {
    sink.shown.clear();
    controller.StartMemoryDownload();
    Answer(WriteReply(0));
    const std::size_t progress = gauge.values.size();
    Answer(Resized(WriteReply(1), total));
    EXPECT_EQ(sink.shown, (std::vector<Notice>{kError, MemoryIncomplete(1, 3)})) << total;
    EXPECT_EQ(gauge.values.size(), progress);
    EXPECT_FALSE(queue.Busy);
  }
}

// Sixty-three chunks are confirmed. The last reply has a good status but names chunk 7, so chunk
// 63 counts as sent and not confirmed: 63 of 64.
TEST_F(DownloadTest, LastReplyWithAnotherIndexSaysSoAndCountsOnlyTheConfirmedChunks) {
  StoreImage(0);
  OpenPort();
  controller.StartMemoryDownload();
  for (int i = 0; i < 63; ++i) Answer(WriteReply(i));
  Answer(WriteReply(7));
  EXPECT_EQ(sink.shown, (std::vector<Notice>{kOtherChunk, MemoryIncomplete(63, 64)}));
  EXPECT_FALSE(queue.Busy);
}

// However a download ends before its last chunk is confirmed, the box about it is followed by one
// about the unit's memory: a write request that left may have been stored, confirmed or not.
struct EarlyEnd {
  const char* name;
  int acked;            // chunks answered with status 0 first
  Bytes last;           // then this reply; empty: no reply until the time-out
  Notice first;
  // After a time-out this is acked + 1, the frame still waiting for its answer. After a bad reply
  // it is acked + 2, because the next frame leaves before the reply is judged: with 40 acked, 41
  // against 42. It cannot pass 64.
  int requested;        // write requests that left
};
void PrintTo(const EarlyEnd& c, std::ostream* os) { *os << c.name; }

class DownloadEndsEarly : public DownloadTest, public ::testing::WithParamInterface<EarlyEnd> {};

// The order of the two boxes matters: first why the download ended, then how far it got. The
// second half guards against leftover state, which would make a later failure add another box
// about the unit's memory.
TEST_P(DownloadEndsEarly, TellsHowMuchOfTheUnitWasWritten) {
  const EarlyEnd& c = GetParam();
  StoreImage(0);
  OpenPort();
  controller.StartMemoryDownload();
  for (int i = 0; i < c.acked; ++i) Answer(WriteReply(i));
  if (c.last.empty()) {
    for (int tick = 0; tick < SendQueue::kReplyTimeoutTicks; ++tick) Tick();
  } else {
    Answer(c.last);
  }
  std::vector<Notice> expected{c.first};
  expected.push_back(MemoryIncomplete(c.acked, c.requested));
  EXPECT_EQ(sink.shown, expected);
  EXPECT_EQ(queue.Busy, 0);
  // Nothing more once it has been said, and a later read is not taken for the download.
  for (int tick = 0; tick < 2 * SendQueue::kReplyTimeoutTicks; ++tick) Tick();
  controller.StartMemoryRead();
  // This reply is far too short for a chunk, so the read ends at once, and with kChipError alone.
  Answer(Reply(0xFD, {0x00}));
  expected.push_back(kChipError);
  EXPECT_EQ(sink.shown, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Endings, DownloadEndsEarly,
    ::testing::Values(EarlyEnd{"TimeOutAfter17", 17, {}, kNoConnection, 18},
                      EarlyEnd{"TimeOutBeforeAnyAck", 0, {}, kNoConnection, 1},
                      EarlyEnd{"BadStatusAt40", 40, WriteReply(40, 2), kChipError, 42},
                      EarlyEnd{"BadStatusAtFirst", 0, WriteReply(0, 1), kChipError, 2},
                      EarlyEnd{"WrongLengthAt9", 9, Reply(0xFB, {9, 0}), kError, 11},
                      EarlyEnd{"TimeOutBeforeTheLastAck", 63, {}, kNoConnection, 64}),
    [](const auto& p) { return std::string(p.param.name); });

// Goes through Config.ini: the read stores the chunks as text and the download parses that text
// back. Seed 11 keeps the data apart from the default pattern.
TEST_F(DownloadTest, ReadThenDownloadSendsWhatWasRead) {
  OpenPort();
  controller.StartMemoryRead();
  std::vector<Bytes> replies;
  for (int i = 0; i < 64; ++i) {
    replies.push_back(ChunkReply(i, ChunkPattern(i, 11)));
    Answer(replies.back());
  }
  ASSERT_EQ(sink.shown, (std::vector<Notice>{kReadDone}));
  device.writes.clear();
  controller.StartMemoryDownload();
  for (int i = 0; i < 64; ++i) Answer(WriteReply(i));
  // An ASSERT because the loop below indexes writes up to 63 and would run past the end if fewer
  // frames had left. The list was cleared after the read, so entry i is write frame i.
  ASSERT_EQ(Sent(), 64u);
  for (int i = 0; i < 64; ++i) {
    // Index, data and checksum are the read reply's bytes 4 to 134.
    EXPECT_TRUE(std::equal(replies[i].begin() + 4, replies[i].end(), device.writes[i].begin() + 4)) << i;
  }
}

// The gauge is cleared after the read has begun, so any value in it would come from the refused
// download. NextIndex stays at 1, the request due after the one that is out; a write reply taken
// for a chunk would have moved it.
TEST_F(DownloadTest, RefusedWhenClosedOrBusy) {
  StoreImage(0);
  EXPECT_EQ(controller.StartMemoryDownload(), (Notice{"串口未开", "com error"}));
  OpenPort();
  controller.StartMemoryRead();
  gauge.values.clear();
  EXPECT_FALSE(controller.StartMemoryDownload());
  EXPECT_EQ(Sent(), 1u);
  EXPECT_TRUE(gauge.values.empty());
  EXPECT_EQ(ModeOf(queue), QueueMode::MemoryRead);
  Answer(WriteReply(0));  // a download reply during a read is ignored
  EXPECT_EQ(Sent(), 1u);
  EXPECT_EQ(queue.NextIndex, 1u);
}

class EraseTest : public OpsTest {};

// The request goes past the queue: nothing waits for an answer, so Busy stays clear and there is
// no time-out to run. The length field is 1, for the command alone.
TEST_F(EraseTest, SendsTheFourBytesDirectly) {
  OpenPort();
  EXPECT_FALSE(controller.EraseAll());
  ASSERT_EQ(Sent(), 1u);
  EXPECT_EQ(LastSent(), (Bytes{0x75, 0x01, 0x00, 0xEE}));
  EXPECT_FALSE(queue.Busy);
  controller.EraseAll();
  EXPECT_EQ(Sent(), 2u);  // no state: a second click sends a second request
}

// During a read the erase is dropped without a notice; the one frame counted is the read's first
// request. Letting it through would clear the memory that is being read.
TEST_F(EraseTest, RefusedWhenClosedOrDuringARead) {
  EXPECT_EQ(controller.EraseAll(), (Notice{"串口未开", "com error"}));
  OpenPort();
  controller.StartMemoryRead();
  EXPECT_FALSE(controller.EraseAll());
  EXPECT_EQ(Sent(), 1u);
}

// The reply is reported though no erase was asked for, and also when it carries extra bytes. In
// the middle of a read it must not count as a chunk: two requests have left after one answer, and
// both counters stay at 2.
TEST_F(EraseTest, ErasedReplyAlwaysSaysSoAndLeavesTheQueueAlone) {
  OpenPort();
  Answer(Reply(0xEE));
  EXPECT_EQ(sink.shown, (std::vector<Notice>{{"擦除成功", "OK"}}));
  controller.StartMemoryRead();
  Answer(ChunkReply(0, ChunkPattern(0)));
  Answer(Reply(0xEE, {0x01, 0x02}));
  EXPECT_EQ(sink.shown.size(), 2u);
  EXPECT_EQ(sink.shown[1], (Notice{"擦除成功", "OK"}));
  EXPECT_TRUE(queue.Busy);
  EXPECT_EQ(queue.NextIndex, 2u);
  EXPECT_EQ(Sent(), 2u);
}

// A memory operation that stops says at which chunk: the one whose reply was bad, or the one whose
// reply never came.
struct StopCase {
  const char* name;
  bool download;
  int answered;  // replies with good data or status 0 first
  Bytes last;    // then this; empty: nothing until the time-out
  OutcomeKind kind;
  // Chunks 0 to answered - 1 went well, so this equals answered: after 41 good replies, 0 to 40,
  // the read stops at 41. It is not the last request sent, which is one further on after a bad
  // reply.
  int chunk;
};
void PrintTo(const StopCase& c, std::ostream* os) { *os << c.name; }

class StoppedAtChunk : public OpsTest, public ::testing::WithParamInterface<StopCase> {};

// Watches the outcome itself and not the boxes: a stopped download shows two notices but must
// report one outcome. The read-back is not switched off here, yet no download case gets its last
// chunk confirmed, so it never comes into play.
TEST_P(StoppedAtChunk, TheOutcomeNamesTheChunk) {
  const StopCase& c = GetParam();
  struct Outcomes : SessionObserver {
    std::vector<Outcome> seen;
    void OnOutcome(const Outcome& o) override { seen.push_back(o); }
  } outcomes;
  session.AddObserver(&outcomes);
  StoreImage(0);
  OpenPort();
  if (c.download) {
    controller.StartMemoryDownload();
    for (int i = 0; i < c.answered; ++i) Answer(WriteReply(i));
  } else {
    controller.StartMemoryRead();
    for (int i = 0; i < c.answered; ++i) Answer(ChunkReply(i, ChunkPattern(i)));
  }
  if (c.last.empty()) {
    for (int t = 0; t < SendQueue::kReplyTimeoutTicks; ++t) Tick();
  } else {
    Answer(c.last);
  }
  ASSERT_EQ(outcomes.seen.size(), 1u);
  EXPECT_EQ(outcomes.seen[0].kind, c.kind);
  EXPECT_EQ(outcomes.seen[0].chunk, c.chunk);
  session.RemoveObserver(&outcomes);
}

Bytes BadSum(int index) {
  Bytes bad = ChunkReply(index, ChunkPattern(index));
  bad[134] = static_cast<std::uint8_t>(bad[134] + 1);
  return bad;
}

// Bad replies and silence are both covered, with silence also at the two ends of a read: chunk 0,
// where nothing has been answered, and chunk 63, where no further request is left to send.
INSTANTIATE_TEST_SUITE_P(
    Endings, StoppedAtChunk,
    ::testing::Values(StopCase{"ReadChecksumAt3", false, 3, BadSum(3), OutcomeKind::BadReply, 3},
                      StopCase{"ReadWrongLengthAt5", false, 5, Resized(ChunkReply(5, ChunkPattern(5)), 134),
                               OutcomeKind::BadReply, 5},
                      StopCase{"ReadSilentAfter40", false, 41, {}, OutcomeKind::TimedOut, 41},
                      StopCase{"ReadSilentAtFirst", false, 0, {}, OutcomeKind::TimedOut, 0},
                      StopCase{"ReadSilentAtLast", false, 63, {}, OutcomeKind::TimedOut, 63},
                      StopCase{"DownloadStatusAt40", true, 40, WriteReply(40, 2), OutcomeKind::BadReply, 40},
                      StopCase{"DownloadWrongLengthAt9", true, 9, Reply(0xFB, {9, 0}), OutcomeKind::BadReply, 9},
                      StopCase{"DownloadSilentAfter17", true, 17, {}, OutcomeKind::TimedOut, 17}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace ccu::test
