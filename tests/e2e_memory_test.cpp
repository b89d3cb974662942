// Memory image read, download and erase through the pseudo-terminal to the simulated unit.
#include <ostream>

#include "support/sim_link_fixture.h"

namespace ccu::test {
namespace {

class E2eMemory : public SimLinkTest {};

// The unit holds 64 chunks of 128 bytes, so exactly 64 requests means that each chunk was asked
// for once and nothing was repeated.
TEST_F(E2eMemory, FullReadAtLineRateStoresTheUnitsMemory) {
  const sim::Memory memory = MemoryPattern(3);
  StartUnit(true, {}, memory);
  OpenPort();
  // A refusal with a message would come back here as a Notice; the outcome of a started read
  // arrives later through sink.
  ASSERT_FALSE(controller.StartMemoryRead());
  ASSERT_TRUE(TickUntilNotice());
  EXPECT_EQ(sink.shown, (std::vector<Notice>{kReadDone}));
  ExpectStoredImage(memory);
  EXPECT_EQ(gauge.values.back(), 100);
  EXPECT_EQ(Unit().RequestCount(), 64u);
}

TEST_F(E2eMemory, DownloadAfterEraseAtLineRateRestoresTheMemory) {
  const sim::Memory memory = MemoryPattern(7);
  StartUnit(true, {}, memory);
  OpenPort();
  // This read fills the stored image that the download further down sends back, which is why the
  // test needs no StoreImage.
  controller.StartMemoryRead();
  ASSERT_TRUE(TickUntilNotice());
  ASSERT_EQ(sink.shown, (std::vector<Notice>{kReadDone}));

  // TickUntilNotice returns at once while sink.shown holds an entry, so the list is emptied before
  // each new exchange.
  sink.shown.clear();
  controller.EraseAll();
  ASSERT_TRUE(TickUntilNotice());
  EXPECT_EQ(sink.shown, (std::vector<Notice>{{"擦除成功", "OK"}}));
  sim::Memory erased;
  erased.fill(0xFF);
  EXPECT_EQ(Unit().memory(), erased);

  sink.shown.clear();
  ASSERT_FALSE(controller.StartMemoryDownload());
  ASSERT_TRUE(TickUntilNotice());
  EXPECT_EQ(sink.shown, (std::vector<Notice>{{"下载成功", "MCU 数据"}}));
  EXPECT_EQ(Unit().memory(), memory);
  EXPECT_EQ(gauge.values.back(), 100);
}

// The noise bytes must cost neither an error box nor a wrong byte in the stored image.
TEST_F(E2eMemory, NoisyLineStillReadsWhole) {
  const sim::Memory memory = MemoryPattern(9);
  sim::Faults faults;
  faults.noiseBytes = 5;
  StartUnit(false, faults, memory);
  OpenPort();
  controller.StartMemoryRead();
  ASSERT_TRUE(TickUntilNotice());
  EXPECT_EQ(sink.shown, (std::vector<Notice>{kReadDone}));
  ExpectStoredImage(memory);
}

// gtest finds PrintTo by argument-dependent lookup and so prints a case by its name instead of its
// raw bytes.
struct ReadFault {
  const char* name;
  sim::Faults faults;
  Notice notice;
  friend void PrintTo(const ReadFault& f, std::ostream* os) { *os << f.name; }
};

class E2eReadFault : public E2eMemory, public ::testing::WithParamInterface<ReadFault> {};

TEST_P(E2eReadFault, StopsWithItsBoxAndKeepsTheOldImage) {
  const sim::Memory memory = MemoryPattern(4);
  StartUnit(false, GetParam().faults, memory);
  // Seeds 4 and 100 differ by 96, so every byte of the old image differs from the unit's, and even
  // one chunk saved from the failed read would change the file.
  StoreImage(MemoryPattern(100));
  const std::string before = ConfigBytes();
  OpenPort();
  controller.StartMemoryRead();
  ASSERT_TRUE(TickUntilNotice());
  Ticks(150);  // whatever comes after the box must not bring a second one
  EXPECT_EQ(sink.shown, (std::vector<Notice>{GetParam().notice}));
  EXPECT_FALSE(queue.Busy);
  EXPECT_EQ(ConfigBytes(), before);
}

// Builds a fault set inside the Values list below, leaving the fields the callback does not touch
// at their defaults. The lambdas capture nothing, so they convert to a plain function pointer.
sim::Faults With(void (*set)(sim::Faults&)) {
  sim::Faults f;
  set(f);
  return f;
}

// Silence ends in kNoConnection whether it starts at once, after some answers or with the cable
// pulled. A reply of the wrong length gives kChipError and a bad checksum gives kError.
INSTANTIATE_TEST_SUITE_P(
    Read, E2eReadFault,
    ::testing::Values(ReadFault{"NoAnswer", With([](sim::Faults& f) { f.answerLimit = 0; }), kNoConnection},
                      ReadFault{"UnitHangsHalfWay", With([](sim::Faults& f) { f.answerLimit = 30; }), kNoConnection},
                      ReadFault{"LongReply", With([](sim::Faults& f) { f.longReplyChunk = 10; }), kChipError},
                      ReadFault{"ShortReply", With([](sim::Faults& f) { f.shortReplyChunk = 0; }), kChipError},
                      ReadFault{"BadChecksum", With([](sim::Faults& f) { f.badChecksumChunk = 20; }), kError},
                      ReadFault{"CablePulled", With([](sim::Faults& f) { f.pullCableAfter = 33; }), kNoConnection}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(E2eMemory, DownloadStatusErrorStopsAfterTheNextChunk) {
  sim::Faults faults;
  faults.badStatusChunk = 5;
  StartUnit(false, faults);
  const sim::Memory image = MemoryPattern(11);
  StoreImage(image);
  controller.SetVerifyAfterDownload(false);  // the gauge as the download alone moves it
  OpenPort();
  controller.StartMemoryDownload();
  ASSERT_TRUE(TickUntilNotice());
  // The wait above ends at the first box; these ticks let a further box or request turn up before
  // the exact lists and counts are checked.
  Ticks(50);
  EXPECT_EQ(sink.shown, (std::vector<Notice>{kChipError, MemoryIncomplete(5, 7)}));
  EXPECT_EQ(gauge.values.back(), 7);  // 5 * 100 / 63
  const sim::SimUnit unit = Unit();
  EXPECT_EQ(unit.RequestCount(), 7u);  // chunk 6 had left before the status of chunk 5 was read
  // Chunk 6 is written although chunk 5 failed, so a stopped download can leave new data beyond
  // the failing chunk. Chunks 5 and 7 still read 0xFF.
  for (int i : {0, 4, 6}) EXPECT_EQ(ChunkOf(unit.memory(), i), ChunkOf(image, i)) << i;
  EXPECT_EQ(ChunkOf(unit.memory(), 5), Bytes(128, 0xFF));
  EXPECT_EQ(ChunkOf(unit.memory(), 7), Bytes(128, 0xFF));
}

// The same long reply that gives kChipError in a read gives kError in a download. The gauge stays
// at 1 * 100 / 63 = 1.
TEST_F(E2eMemory, DownloadWrongLengthReplySaysError) {
  sim::Faults faults;
  faults.longReplyChunk = 2;
  StartUnit(false, faults);
  StoreImage(MemoryPattern(12));
  controller.SetVerifyAfterDownload(false);  // the gauge as the download alone moves it
  OpenPort();
  controller.StartMemoryDownload();
  ASSERT_TRUE(TickUntilNotice());
  Ticks(50);
  EXPECT_EQ(sink.shown, (std::vector<Notice>{kError, MemoryIncomplete(2, 4)}));
  EXPECT_EQ(gauge.values.back(), 1);  // chunk 1's reply moved it; chunk 2's did not
}

TEST_F(E2eMemory, DownloadWithoutStoredImageSendsNothing) {
  StartUnit(false);
  OpenPort();
  // The port is open, so only the absent image can cause this refusal. It is returned to the
  // caller and no request goes out.
  EXPECT_EQ(controller.StartMemoryDownload(), (Notice{"没有可用数据", "ERR"}));
  Ticks(20);
  EXPECT_EQ(Unit().RequestCount(), 0u);
}

TEST_F(E2eMemory, BusyQueueRefusesEveryOtherExchange) {
  const sim::Memory memory = MemoryPattern(5);
  StartUnit(false, {}, memory);
  // With an image stored, the download below cannot be turned down for lack of data, only because
  // the queue is busy.
  StoreImage(MemoryPattern(6));
  OpenPort();
  controller.StartMemoryRead();
  ASSERT_TRUE(TickUntil([&] { return queue.NextIndex >= 10; }));
  // A busy queue refuses without a Notice, so these empty results look just like a successful
  // start. The proof of refusal is in the request list checked at the end.
  EXPECT_FALSE(controller.StartCodeTransfer(CodeSet{"A5", "", "", "", "9600", "无校验"}));
  EXPECT_FALSE(controller.StartMemoryDownload());
  EXPECT_FALSE(controller.StartMemoryRead());
  EXPECT_FALSE(controller.EraseAll());
  controller.ReadOptions();
  ASSERT_TRUE(TickUntilNotice());
  EXPECT_EQ(sink.shown, (std::vector<Notice>{kReadDone}));
  const sim::SimUnit unit = Unit();
  ASSERT_EQ(unit.RequestCount(), 64u);
  // A single frame from a refused exchange would break the count of 64 or differ in this byte.
  for (const Bytes& request : unit.Requests()) EXPECT_EQ(request[3], 0xFD);
  ExpectStoredImage(memory);
  // The refused transfer must not save its codes either, so the key is still absent.
  EXPECT_EQ(IniFile(configPath).ReadString("Option", "Open", "<none>"), "<none>");
}

}  // namespace
}  // namespace ccu::test
