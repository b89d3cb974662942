// Verify after download, compare with a backup, the backup history of a read, and the chunk
// events, with the simulated unit's own logic answering through the fake device.
#include <filesystem>
#include <functional>

#include "config/backup_store.h"
#include "config/config_ini.h"
#include "config/file_names.h"
#include "ops/memory_map.h"
#include "sim/sim_unit.h"
#include "support/memory_images.h"
#include "support/notices.h"
#include "support/ops_fixture.h"
#include "support/unit_behind_fake.h"

namespace ccu::test {
namespace {

namespace fs = std::filesystem;

class UnitTest : public OpsTest {
 protected:
  UnitTest() { controller.SetMemoryListener(&map); }

  // Runs the exchange with the unit until a box or the queue's end; gives the requests so far.
  std::size_t RunExchanges(const std::function<void(std::size_t)>& before = nullptr) {
    const std::size_t boxes = sink.shown.size();
    line.Run(
        device, [&] { Tick(); }, [&] { return !queue.Busy; }, [&] { return sink.shown.size() > boxes; }, before);
    return line.fed;
  }

  UnitBehindFake line;
  sim::SimUnit& unit{line.unit};
  MemoryMap map;
};

struct VerifyCase {
  const char* name;
  bool verify;
  std::vector<std::uint16_t> corrupt;  // chunks the unit stores wrongly, with status 0
  std::size_t exchanges;
  Notice notice;
};
void PrintTo(const VerifyCase& c, std::ostream* os) { *os << c.name; }

class VerifyAfterDownload : public UnitTest, public ::testing::WithParamInterface<VerifyCase> {};

TEST_P(VerifyAfterDownload, EndsWithTheBoxTheUnitsMemoryDeserves) {
  const VerifyCase& c = GetParam();
  controller.SetVerifyAfterDownload(c.verify);
  // One corrupting chunk at a time is all the unit's fault can do; the second is done by hand below.
  if (!c.corrupt.empty()) unit.faults.corruptWriteChunk = c.corrupt[0];
  StoreImage(4);
  const std::string before = ConfigBytes();
  OpenPort();
  ASSERT_FALSE(controller.StartMemoryDownload());
  RunExchanges([&](std::size_t n) {
    // The unit's fault spoils one chunk; a second one goes bad after its write, before the read-back.
    if (n != 64 || c.corrupt.size() < 2) return;
    sim::Memory m = unit.memory();
    m[c.corrupt[1] * 128 + 5] ^= 0x40;
    unit.SetMemory(m);
  });
  EXPECT_EQ(device.writes.size(), c.exchanges);
  EXPECT_EQ(sink.shown, (std::vector<Notice>{c.notice}));
  EXPECT_EQ(queue.Busy, 0);
  EXPECT_EQ(ConfigBytes(), before);  // the read-back never touches McuData
  EXPECT_EQ(gauge.values.back(), 100);
}

INSTANTIATE_TEST_SUITE_P(
    Table, VerifyAfterDownload,
    ::testing::Values(VerifyCase{"GoodUnit", true, {}, 128, kDownloadDone},
                      VerifyCase{"VerifyOff", false, {}, 64, kDownloadDone},
                      VerifyCase{"VerifyOffTrustsACorruptingUnit", false, {17}, 64, kDownloadDone},
                      VerifyCase{"CorruptingUnit", true, {17}, 128, {"写入后校验失败：第 17 块与存储的数据不同", "校验错误"}},
                      VerifyCase{"TwoChunksWrong", true, {17, 40}, 128,
                                 {"写入后校验失败：第 17、40 块与存储的数据不同", "校验错误"}}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(UnitTest, VerifyFillsTheSecondHalfOfTheGauge) {
  StoreImage(1);
  OpenPort();
  controller.StartMemoryDownload();
  RunExchanges();
  ASSERT_EQ(sink.shown, (std::vector<Notice>{kDownloadDone}));
  // 0 at the press, then one value per reply: the download's 64 run to 50, the read-back's to 100.
  ASSERT_EQ(gauge.values.size(), 1u + 64u + 64u);
  EXPECT_EQ(gauge.values[1], 0);
  EXPECT_EQ(gauge.values[2], 0);   // 1 * 50 / 63
  EXPECT_EQ(gauge.values[64], 50);
  EXPECT_EQ(gauge.values[65], 50);  // chunk 0 read back
  EXPECT_EQ(gauge.values[97], 75);  // chunk 32: 50 + 32 * 50 / 63
  EXPECT_EQ(gauge.values[128], 100);
}

TEST_F(UnitTest, ReadBackKeepsTheChecksOfTheRead) {
  unit.faults.badChecksumChunk = 9;
  StoreImage(1);
  OpenPort();
  controller.StartMemoryDownload();
  RunExchanges();
  EXPECT_EQ(sink.shown, (std::vector<Notice>{kError, kVerifyUnfinished}));
  EXPECT_EQ(device.writes.size(), 64u + 11u);  // the request for chunk 10 left before chunk 9 was judged
}

TEST_F(UnitTest, ReadBackThatTimesOutSaysTheUnitIsUnchecked) {
  StoreImage(1);
  OpenPort();
  // The unit takes all 64 chunks, then falls silent before the read-back is answered.
  unit.faults.answerLimit = 64;
  controller.StartMemoryDownload();
  RunExchanges();
  EXPECT_EQ(sink.shown, (std::vector<Notice>{kNoConnection, kVerifyUnfinished}));
  // Said once; a later operation's ending is not followed by it.
  for (int tick = 0; tick < 2 * SendQueue::kReplyTimeoutTicks; ++tick) Tick();
  EXPECT_EQ(sink.shown.size(), 2u);
}

// A verified download leaves nothing behind that a later download's early end could be taken for:
// that one says what it wrote and what may have been stored.
TEST_F(UnitTest, ADownloadThatEndsEarlyAfterAVerifiedOneSaysWhatItWrote) {
  const struct {
    std::size_t answeredWrites;
    std::vector<Notice> boxes;
  } cases[] = {
      {3, {kNoConnection, MemoryIncomplete(3, 4)}},
      {0, {kNoConnection, MemoryIncomplete(0, 1)}},
  };
  StoreImage(2);
  OpenPort();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answeredWrites);
    sink.shown.clear();
    unit.faults.answerLimit.reset();
    controller.StartMemoryDownload();
    RunExchanges();
    ASSERT_EQ(sink.shown, (std::vector<Notice>{kDownloadDone}));
    sink.shown.clear();
    unit.faults.answerLimit = unit.RequestCount() + c.answeredWrites;
    controller.StartMemoryDownload();
    RunExchanges();
    EXPECT_EQ(sink.shown, c.boxes);
  }
}

TEST_F(UnitTest, MapFollowsTheDownloadAndItsReadBack) {
  unit.faults.corruptWriteChunk = 40;
  StoreImage(2);
  OpenPort();
  controller.StartMemoryDownload();
  std::vector<ChunkState> seenAtVerifyStart;
  RunExchanges([&](std::size_t n) {
    if (n == 64) {
      for (int i = 0; i < 64; ++i) seenAtVerifyStart.push_back(map.State(i));
    }
    if (n == 10) {
      // Half-way through the download: written up to the chunk just answered, the rest unknown.
      EXPECT_EQ(map.State(8), ChunkState::Written);
      EXPECT_EQ(map.State(9), ChunkState::Written);
      EXPECT_EQ(map.State(10), ChunkState::NotRead);
    }
  });
  EXPECT_EQ(seenAtVerifyStart, std::vector<ChunkState>(64, ChunkState::Written));
  for (int i = 0; i < 64; ++i) {
    EXPECT_EQ(map.State(i), i == 40 ? ChunkState::Differs : ChunkState::Verified) << i;
    ASSERT_TRUE(map.UnitData(i).has_value());
    ASSERT_TRUE(map.Expected(i).has_value());
  }
  Bytes expected = ChunkPattern(40, 2);
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), map.Expected(40)->begin()));
  expected.back() ^= sim::kCorruptBit;
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), map.UnitData(40)->begin()));
  EXPECT_EQ(map.Pass(), MemoryPass::Verify);
}

TEST_F(UnitTest, CompareColoursTheDifferingChunksAndWritesNothing) {
  const sim::Memory memory = MemoryPattern(3);
  unit.SetMemory(memory);
  std::vector<ChunkData> backup = ChunksOf(memory);
  backup[3][0] ^= 0xFF;
  backup[63][127] ^= 0x01;
  StoreImage(5);
  const std::string before = ConfigBytes();
  OpenPort();
  ASSERT_FALSE(controller.StartCompare(backup));
  EXPECT_EQ(RunExchanges(), 64u);  // the requests so far, the compare's only
  EXPECT_EQ(sink.shown, (std::vector<Notice>{{"第 3、63 块与备份不同", "存储映像"}}));
  for (int i = 0; i < 64; ++i) {
    EXPECT_EQ(map.State(i), (i == 3 || i == 63) ? ChunkState::Differs : ChunkState::Read) << i;
  }
  EXPECT_EQ(ConfigBytes(), before);
  EXPECT_FALSE(fs::exists(dir / "backups"));

  sink.shown.clear();
  ASSERT_FALSE(controller.StartCompare(ChunksOf(memory)));
  RunExchanges();
  EXPECT_EQ(sink.shown, (std::vector<Notice>{{"设备中的数据与备份相同", "存储映像"}}));
}

TEST_F(UnitTest, CompareNeedsAnOpenPortAndAnIdleQueue) {
  const auto backup = ChunksOf(MemoryPattern(1));
  EXPECT_EQ(controller.StartCompare(backup), kPortClosed);
  OpenPort();
  controller.StartMemoryRead();
  EXPECT_EQ(controller.StartCompare(backup), std::nullopt);
  EXPECT_EQ(device.writes.size(), 1u);
}

// Two reads, two backups: each one the unit's memory at its time, and neither replaced.
TEST_F(UnitTest, EveryGoodReadIsKeptAsANewBackup) {
  OpenPort();
  std::vector<sim::Memory> memories{MemoryPattern(6), MemoryPattern(7)};
  controller.SetBackupLabel("教室 101");
  for (const auto& memory : memories) {
    unit.SetMemory(memory);
    sink.shown.clear();
    controller.StartMemoryRead();
    RunExchanges();
    ASSERT_EQ(sink.shown, (std::vector<Notice>{kReadDone}));
  }
  const auto backups = BackupStore(BackupDirFor(configPath)).List();
  ASSERT_EQ(backups.size(), 2u);
  // Newest first.
  for (std::size_t k = 0; k < 2; ++k) {
    EXPECT_EQ(backups[k].label, "教室 101");
    const StoredImage image = ImageIn(backups[k].path);
    ASSERT_EQ(image.badIndex, -1);
    EXPECT_TRUE(image.chunks == ChunksOf(memories[1 - k])) << backups[k].path;
  }
  EXPECT_TRUE(ImageIn(configPath).chunks == ChunksOf(memories[1]));
}

TEST_F(UnitTest, AFailedReadKeepsNoBackup) {
  unit.faults.badChecksumChunk = 30;
  OpenPort();
  controller.StartMemoryRead();
  RunExchanges();
  EXPECT_EQ(sink.shown, (std::vector<Notice>{kError}));
  EXPECT_TRUE(BackupStore(BackupDirFor(configPath)).List().empty());
}

// The backup cannot be written (here the folder's name is taken by a file; the full disk is in
// reliability_disk_test): the error box, and McuData holds the read all the same.
// A backups folder that takes nothing (a shared install folder) costs neither the read nor its
// backup when the user's own folder takes it; only when no folder does is the read told without one.
TEST_F(UnitTest, ABackupThatCannotBeWrittenBesideConfigIniGoesToTheFallbackFolder) {
  std::ofstream(dir / "backups") << "not a folder";
  const sim::Memory memory = MemoryPattern(8);
  unit.SetMemory(memory);
  OpenPort();
  session.SetBackupFallbackDir((dir / "own" / "backups").string());
  fs::create_directory(dir / "own");
  controller.StartMemoryRead();
  RunExchanges();
  EXPECT_EQ(sink.shown, (std::vector<Notice>{kReadDone}));
  const auto kept = BackupStore((dir / "own" / "backups").string()).List();
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_TRUE(ImageIn(kept[0].path).chunks == ChunksOf(memory));
  EXPECT_TRUE(ImageIn(configPath).chunks == ChunksOf(memory));

  // No folder takes it.
  sink.shown.clear();
  session.SetBackupFallbackDir((dir / "backups" / "own" / "backups").string());  // under a file
  controller.StartMemoryRead();
  RunExchanges();
  EXPECT_EQ(sink.shown,
            (std::vector<Notice>{{"读取成功：映像已存入 Config.ini，但未能保存备份（Unable to write to " +
                                      (dir / "backups").string() + "）",
                                  "MCU 数据"}}));
}

// A Config.ini that refuses the image: the backup, written first, holds it and the box names it.
TEST_F(UnitTest, AReadThatConfigIniRefusesIsKeptInItsBackupAndTheBoxNamesIt) {
  fs::create_directory(configPath);  // no file can be written there
  const sim::Memory memory = MemoryPattern(9);
  unit.SetMemory(memory);
  OpenPort();
  controller.StartMemoryRead();
  RunExchanges();
  const auto kept = BackupStore(BackupDirFor(configPath)).List();
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_TRUE(ImageIn(kept[0].path).chunks == ChunksOf(memory));
  ASSERT_EQ(sink.shown.size(), 1u);
  EXPECT_TRUE(sink.shown[0].platformError);
  // Paths as boxes show them: with backslashes on Windows.
  EXPECT_NE(sink.shown[0].text.find("Unable to write to " + ShownPath(configPath)), std::string::npos)
      << sink.shown[0].text;
  EXPECT_NE(sink.shown[0].text.find("读取的数据已保存在备份文件中：" + ShownPath(kept[0].path)), std::string::npos)
      << sink.shown[0].text;
}

}  // namespace
}  // namespace ccu::test
