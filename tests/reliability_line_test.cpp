// Faults on the line, end to end: the real port, receiver, queue and controller over a pty, the
// simulated unit on a thread, and a faulty cable between them. Each fault ends as the operation's
// rules say (the right box, once), and the next exchange on the same open port is received intact.
#include <mutex>
#include <set>

#include "support/sim_link_fixture.h"

namespace ccu::test {
namespace {

Bytes OptionsReply() {
  return {0x7E, 0x10, 0x00, 0xE0, 7, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0};
}
const Bytes kOptionsSetReply{0x7E, 0x02, 0x00, 0xE1, 0x00};

std::vector<Notice> Boxes(std::size_t n, const Notice& box, const Notice& last) {
  std::vector<Notice> boxes(n, box);
  boxes.push_back(last);
  return boxes;
}

Bytes Join(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

class LineFault : public SimLinkTest {
 protected:
  // Reads with the plan in place and expects exactly the given boxes; Config.ini keeps its old
  // image when the read does not succeed.
  void ReadExpecting(const std::vector<Notice>& boxes) {
    sink.shown.clear();
    ASSERT_FALSE(controller.StartMemoryRead());
    TickUntilBoxAndAfter();
    EXPECT_EQ(sink.shown, boxes);
    EXPECT_FALSE(queue.Busy);
  }
  // With the line healthy again, the same open port reads the whole memory.
  void ThenAHealthyReadWorks() {
    relay->SetPlan(nullptr);
    const sim::Memory fresh = CleanPattern(40);
    server->Modify([&](sim::SimUnit& u) { u.SetMemory(fresh); });
    ReadExpecting({kReadDone});
    ExpectStoredImage(fresh);
  }
};

TEST_F(LineFault, ChunkRepliesCutAtEveryPositionAreReadWhole) {
  StartUnit(false, {}, CleanPattern(1));
  StartRelay();
  OpenPort();
  std::mutex mutex;
  std::set<std::size_t> cuts;
  // Reply i of the line is cut in two at 1 + i mod 134: three reads bring every cut from 1 to 134.
  relay->SetPlan([&](std::size_t index, const Bytes& f) {
    const std::size_t cut = 1 + index % (f.size() - 1);
    {
      std::lock_guard lock(mutex);
      cuts.insert(cut);
    }
    return std::vector<Bytes>{Bytes(f.begin(), f.begin() + static_cast<long>(cut)),
                              Bytes(f.begin() + static_cast<long>(cut), f.end())};
  });
  for (int read = 0; read < 3; ++read) {
    const sim::Memory memory = CleanPattern(10 + read);
    server->Modify([&](sim::SimUnit& u) { u.SetMemory(memory); });
    ReadExpecting({kReadDone});
    ExpectStoredImage(memory);
  }
  std::lock_guard lock(mutex);
  EXPECT_EQ(cuts.size(), 134u);
}

TEST_F(LineFault, ShortRepliesOneBytePerPollEachEndOnce) {
  StartUnit(false, {}, CleanPattern(1));
  StartRelay();
  OpenPort();
  relay->SetPlan([](std::size_t, const Bytes& f) {
    std::vector<Bytes> pieces;
    for (std::uint8_t b : f) pieces.push_back({b});
    return pieces;
  });

  const sim::Memory image = CleanPattern(20);
  StoreImage(image);
  // A 135-byte reply at one byte a tick outlasts the 100-tick time-out, so no read-back here.
  controller.SetVerifyAfterDownload(false);
  ASSERT_FALSE(controller.StartMemoryDownload());
  TickUntilBoxAndAfter();
  EXPECT_EQ(sink.shown, (std::vector<Notice>{kDownloadDone}));
  EXPECT_EQ(UnitMemory(), image);

  sink.shown.clear();
  ASSERT_FALSE(controller.StartCodeTransfer({"A5 01", "B6", "", "0D", "19200", "偶校验"}));
  TickUntilBoxAndAfter();
  EXPECT_EQ(sink.shown, (std::vector<Notice>{kTransferDone}));
  const sim::SimUnit unit = server->Snapshot();
  EXPECT_EQ(unit.codes.open, (Bytes{0xA5, 0x01}));
  EXPECT_EQ(unit.codes.rgb, (Bytes{0x0D}));
  EXPECT_EQ(unit.baudCode, 2);

  sink.shown.clear();
  controller.ReadOptions();
  ASSERT_TRUE(TickUntil([&] { return !options.shown.empty(); }));
  for (int i = 0; i < 120; ++i) Tick();
  ASSERT_EQ(options.shown.size(), 1u);
  EXPECT_EQ(options.shown[0].delayIndex, sim::kDefaultOptions[0] - 1);
  for (std::size_t f = 0; f < kOptionFlagCount; ++f) EXPECT_EQ(options.shown[0].flags[f], sim::kDefaultOptions[f + 1] == 1) << f;
  EXPECT_TRUE(sink.shown.empty());

  controller.EraseAll();
  TickUntilBoxAndAfter();
  EXPECT_EQ(sink.shown, (std::vector<Notice>{kErased}));
  sim::Memory erased;
  erased.fill(0xFF);
  EXPECT_EQ(UnitMemory(), erased);
}

struct JoinCase {
  const char* name;
  bool optionsFirst;  // the options reply before the chunk reply in the same poll
  bool setReply;      // 0xE1 (ends the tick) instead of 0xE0 (does not)
  std::vector<Notice> boxes;
  std::size_t optionsShown;
};
void PrintTo(const JoinCase& c, std::ostream* os) { *os << c.name; }

class TwoFramesInOnePoll : public LineFault, public ::testing::WithParamInterface<JoinCase> {};

// Every chunk reply shares its poll with an unrequested options frame. 0xE0 is handled and the read
// goes on; 0xE1 ends the tick with its box. Behind a chunk reply either costs nothing (the one
// behind the last reply is lost behind "读取成功"); an 0xE1 in front of one takes the reply with it,
// and the read runs into its time-out.
TEST_P(TwoFramesInOnePoll, BothAreHandledUnlessTheFirstEndsTheTick) {
  const JoinCase& c = GetParam();
  StartUnit(false, {}, CleanPattern(1));
  StartRelay();
  const sim::Memory old = CleanPattern(2);
  StoreImage(old);
  const std::string before = ReadFileBytes(configPath);
  OpenPort();
  const Bytes extra = c.setReply ? kOptionsSetReply : OptionsReply();
  relay->SetPlan([&](std::size_t, const Bytes& f) {
    return std::vector<Bytes>{c.optionsFirst ? Join(extra, f) : Join(f, extra)};
  });
  ReadExpecting(c.boxes);
  EXPECT_EQ(options.shown.size(), c.optionsShown);
  if (c.boxes.back() == kReadDone) {
    ExpectStoredImage(UnitMemory());
  } else {
    EXPECT_EQ(ReadFileBytes(configPath), before);
  }
  ThenAHealthyReadWorks();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TwoFramesInOnePoll,
    ::testing::Values(JoinCase{"ChunkThenOptions", false, false, {kReadDone}, 63},  // the last one lies behind the box
                      JoinCase{"OptionsThenChunk", true, false, {kReadDone}, 64},
                      JoinCase{"ChunkThenOptionsSet", false, true, Boxes(63, kOptionsSet, kReadDone), 0},
                      JoinCase{"OptionsSetThenChunk", true, true, {kOptionsSet, kNoConnection}, 0}),
    [](const auto& p) { return std::string(p.param.name); });

// The two direct requests go out back to back; their replies come in one poll.
TEST_F(LineFault, DirectRepliesInOnePollInEitherOrder) {
  StartUnit(false, {}, CleanPattern(1));
  StartRelay();
  OpenPort();
  auto held = std::make_shared<Bytes>();
  relay->SetPlan([held](std::size_t, const Bytes& f) {
    if (held->empty()) {
      *held = f;
      return std::vector<Bytes>{};
    }
    const Bytes both = Join(*held, f);
    held->clear();
    return std::vector<Bytes>{both};
  });
  OptionsState state;
  state.delayIndex = 2;

  controller.ReadOptions();
  controller.WriteOptions(state);
  TickUntilBoxAndAfter();
  EXPECT_EQ(sink.shown, (std::vector<Notice>{kOptionsSet}));
  EXPECT_EQ(options.shown.size(), 1u);

  sink.shown.clear();
  options.shown.clear();
  controller.WriteOptions(state);
  controller.ReadOptions();
  TickUntilBoxAndAfter();
  EXPECT_EQ(sink.shown, (std::vector<Notice>{kOptionsSet}));
  EXPECT_TRUE(options.shown.empty());  // behind the box in the same poll: discarded
  EXPECT_EQ(server->Snapshot().options[0], 3);
}

struct DamageCase {
  const char* name;
  std::size_t byte;
  int bit;  // -1: the byte is dropped
  Notice box;
};
void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.name; }

class DamagedChunkReply : public LineFault, public ::testing::WithParamInterface<DamageCase> {};

// The reply for chunk 10 loses a byte or has one bit flipped. Whatever part it hits, the read ends
// with one box, Config.ini keeps the whole old image, and the next read is received intact.
TEST_P(DamagedChunkReply, EndsWithItsBoxAndKeepsTheOldImage) {
  const DamageCase& c = GetParam();
  StartUnit(false, {}, CleanPattern(1));
  StartRelay();
  StoreImage(CleanPattern(3));
  const std::string before = ReadFileBytes(configPath);
  OpenPort();
  relay->SetPlan([&c](std::size_t index, Bytes f) {
    if (index == 10) {
      if (c.bit < 0) {
        f.erase(f.begin() + static_cast<long>(c.byte));
      } else {
        f[c.byte] ^= static_cast<std::uint8_t>(1 << c.bit);
      }
    }
    return std::vector<Bytes>{f};
  });
  ReadExpecting({c.box});
  EXPECT_EQ(ReadFileBytes(configPath), before);
  ThenAHealthyReadWorks();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedChunkReply,
    ::testing::Values(
        // A reply that never completes: the time-out.
        DamageCase{"DroppedStart", 0, -1, kNoConnection}, DamageCase{"DroppedLengthLow", 1, -1, kNoConnection},
        DamageCase{"DroppedLengthHigh", 2, -1, kNoConnection}, DamageCase{"DroppedCommand", 3, -1, kNoConnection},
        DamageCase{"DroppedIndex", 4, -1, kNoConnection}, DamageCase{"DroppedData", 70, -1, kNoConnection},
        DamageCase{"DroppedChecksum", 134, -1, kNoConnection}, DamageCase{"FlippedStart", 0, 0, kNoConnection},
        DamageCase{"LengthOneMore", 1, 0, kNoConnection}, DamageCase{"LengthHighBit", 2, 0, kNoConnection},
        DamageCase{"UnknownCommand", 3, 1, kNoConnection},
        // A frame of 131 bytes: the wrong length.
        DamageCase{"LengthFourLess", 1, 2, kChipError},
        // Another chunk's index: the image has a hole when the last reply comes.
        DamageCase{"IndexLow", 4, 0, kChipError}, DamageCase{"IndexHigh", 5, 0, kChipError},
        // The data or its checksum: the checksum test.
        DamageCase{"FirstDataByte", 6, 7, kError}, DamageCase{"MiddleDataByte", 70, 3, kError},
        DamageCase{"Checksum", 134, 0, kError}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(LineFault, DroppedByteInAWriteAckTimesOutAndTheNextDownloadWorks) {
  StartUnit(false, {}, CleanPattern(1));
  StartRelay();
  OpenPort();
  StoreImage(CleanPattern(5));
  relay->SetPlan([](std::size_t index, Bytes f) {
    if (index == 10) f.erase(f.begin() + 6);
    return std::vector<Bytes>{f};
  });
  sink.shown.clear();
  ASSERT_FALSE(controller.StartMemoryDownload());
  TickUntilBoxAndAfter();
  EXPECT_EQ(sink.shown, (std::vector<Notice>{kNoConnection, MemoryIncomplete(10, 11)}));

  relay->SetPlan(nullptr);
  const sim::Memory image = CleanPattern(6);
  StoreImage(image);
  sink.shown.clear();
  ASSERT_FALSE(controller.StartMemoryDownload());
  TickUntilBoxAndAfter();
  EXPECT_EQ(sink.shown, (std::vector<Notice>{kDownloadDone}));
  EXPECT_EQ(UnitMemory(), image);
}

// Noise before every reply (from the unit) and after every reply (on the cable): nothing is lost.
TEST_F(LineFault, NoiseBetweenFramesIsSkipped) {
  sim::Faults faults;
  faults.noiseBytes = 9;
  StartUnit(false, faults, CleanPattern(7));
  StartRelay();
  OpenPort();
  relay->SetPlan([](std::size_t, const Bytes& f) {
    return std::vector<Bytes>{f, {0x00, 0x75, 0xFF, 0x13, 0x11, 0x7D, 0x84}};
  });
  ReadExpecting({kReadDone});
  ExpectStoredImage(CleanPattern(7));

  const sim::Memory image = CleanPattern(8);
  StoreImage(image);
  sink.shown.clear();
  ASSERT_FALSE(controller.StartMemoryDownload());
  TickUntilBoxAndAfter();
  EXPECT_EQ(sink.shown, (std::vector<Notice>{kDownloadDone}));
  EXPECT_EQ(UnitMemory(), image);
}

// No answer: one box at the end of the 100th tick after the request, none after, and once the unit
// answers again the same command works.
TEST_F(LineFault, NoAnswerGivesOneBoxAtTheHundredthTick) {
  sim::Faults faults;
  faults.answerLimit = 0;
  StartUnit(false, faults, CleanPattern(1));
  OpenPort();
  StoreImage(CleanPattern(9));
  const std::string before = ReadFileBytes(configPath);
  ASSERT_FALSE(controller.StartMemoryRead());
  ticks = 0;
  ASSERT_TRUE(TickUntil([&] { return !sink.shown.empty(); }));
  EXPECT_EQ(ticks, SendQueue::kReplyTimeoutTicks);
  for (int i = 0; i < 200; ++i) Tick();
  EXPECT_EQ(sink.shown, (std::vector<Notice>{kNoConnection}));
  EXPECT_EQ(server->Snapshot().RequestCount(), 1u);
  EXPECT_EQ(ReadFileBytes(configPath), before);

  server->SetFaults({});
  ReadExpecting({kReadDone});
  ExpectStoredImage(UnitMemory());
}

}  // namespace
}  // namespace ccu::test
