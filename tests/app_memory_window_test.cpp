// The memory window against the simulated unit's logic through the fake device (offscreen): the
// map through a read, a download with its read-back and a compare; the backup list and its load,
// save and compare; the hex view. Also the questions before an erase and the re-listed port box.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QTreeWidget>
#include <fstream>

#include "app/chunk_hex_model.h"
#include "app/chunk_map.h"
#include "app/memory_window.h"
#include "config/backup_store.h"
#include "config/config_ini.h"
#include "config/ini_file.h"
#include "ops/mcu_image.h"
#include "sim/sim_unit.h"
#include "support/app_support.h"
#include "support/memory_images.h"
#include "support/notices.h"
#include "support/unit_behind_fake.h"

namespace ccu::test {
namespace {

namespace fs = std::filesystem;

// Sends only the press, without a release, so the widget under test has to act on the press
// itself. The point is in the widget's own coordinates. sendEvent delivers at once, so the effects
// can be checked as soon as this returns.
void Click(QWidget* widget, QPoint at) {
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), widget->mapToGlobal(QPointF(at)), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(widget, &press);
}

class MemoryWindowTest : public FormTest {
 protected:
  // Brings up the form with the fake confirmer and an open port. The reference returned belongs to
  // the form, so it is good only until the form is reset or made again.
  TMemoryWindow& MakeWindow() {
    Make();
    form->SetConfirmer(&confirmer);
    Find<QTimer>("Timer1")->stop();  // the test runs the ticks
    OpenPort();
    return form->MemoryWindow();
  }

  // Runs the exchange with the unit until a box or the queue's end.
  void RunExchanges(const std::function<void(std::size_t)>& before = nullptr) {
    // Boxes already shown are counted first, so that only a new one ends the run. A test need not
    // clear the list before it calls this.
    const std::size_t shown = boxes.shown.size();
    // Each step ticks the form's timer handler by hand. The run ends when the queue is no longer
    // busy or a box has come up. The optional hook gets the number of exchanges already done,
    // which lets a test look at the map halfway.
    line.Run(
        device, [&] { form->Timer1Timer(); }, [&] { return !queue.Busy; },
        [&] { return boxes.shown.size() > shown; }, before);
  }

  // A snapshot in chunk order, so that one comparison covers the whole map.
  std::vector<ChunkState> States(TMemoryWindow& window) const {
    std::vector<ChunkState> states;
    for (int i = 0; i < 64; ++i) states.push_back(window.Map().State(i));
    return states;
  }

  // Puts an image into Config.ini as the stored McuData, the source of a download. SaveMcuData
  // returns something that tests false on success. A failed ASSERT leaves only this helper, not
  // the test that called it.
  void StoreImage(const sim::Memory& m) {
    ASSERT_FALSE(ConfigIni(ConfigFile().string()).SaveMcuData(ChunkTexts(ChunksOf(m))));
  }

  UnitBehindFake line;
  // Bound to a member of line, so line has to stay declared above it: members are initialised in
  // the order of declaration.
  sim::SimUnit& unit{line.unit};
  FakeConfirmer confirmer;
};

// A function despite its name: the expected map when all 64 chunks share one state.
const std::vector<ChunkState> kAll(ChunkState s) { return std::vector<ChunkState>(64, s); }

TEST_F(MemoryWindowTest, MapFollowsAReadChunkByChunkAndTheReadIsListedAsABackup) {
  TMemoryWindow& window = MakeWindow();
  EXPECT_EQ(States(window), kAll(ChunkState::NotRead));
  EXPECT_TRUE(window.Backups().empty());
  unit.SetMemory(MemoryPattern(1));
  window.findChild<QLineEdit*>("BackupLabelEdit")->setText("教室 101");
  form->findChild<QPushButton*>("Button6")->click();
  // The hook looks at the map once, in mid-read: with 20 replies in, chunks 0 to 19 are Read and
  // 20 to 63 are still NotRead.
  RunExchanges([&](std::size_t n) {
    if (n != 20) return;
    // Replies 0..19 are in.
    for (int i = 0; i < 64; ++i) EXPECT_EQ(window.Map().State(i), i < 20 ? ChunkState::Read : ChunkState::NotRead) << i;
  });
  EXPECT_EQ(boxes.shown, (std::vector<Notice>{kReadDone}));
  EXPECT_EQ(States(window), kAll(ChunkState::Read));
  ASSERT_EQ(window.Backups().size(), 1u);
  EXPECT_EQ(window.Backups()[0].label, "教室 101");
  EXPECT_EQ(window.findChild<QTreeWidget*>("BackupList")->topLevelItemCount(), 1);

  // A second read, a second backup; the first stays.
  boxes.shown.clear();
  unit.SetMemory(MemoryPattern(2));
  form->findChild<QPushButton*>("Button6")->click();
  RunExchanges();
  ASSERT_EQ(window.Backups().size(), 2u);
  // The list runs newest first: the second read's image is at index 0 and the first has moved to
  // index 1.
  EXPECT_TRUE(ImageIn(window.Backups()[0].path).chunks == ChunksOf(MemoryPattern(2)));
  EXPECT_TRUE(ImageIn(window.Backups()[1].path).chunks == ChunksOf(MemoryPattern(1)));
}

// The user's own backups folder holds the backups of every copy of the tool whose folder took none:
// listed only where this Config.ini's backups go there too.
TEST_F(MemoryWindowTest, TheUsersOwnBackupsAreListedOnlyWhereThisConfigsGoThere) {
  struct Case {
    const char* name;
    bool ownFolderTakesFiles;
    std::vector<std::string> listed;
  } const cases[] = {
      {"its own folder takes them", true, {"本机"}},
      {"its own folder takes none", false, {"别处"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears what the previous case left, whether a folder or a plain file of that name;
    // remove_all takes both.
    fs::remove_all(exe.path() / "backups");
    fs::remove_all(exe.path() / "own");
    const fs::path own = exe.path() / "own" / "backups";
    fs::create_directories(own);
    session.SetBackupFallbackDir(own.string());
    const std::vector<std::string> values = ChunkTexts(ChunksOf(MemoryPattern(1)));
    // This backup lies in the user's own folder in both cases, so whether it is listed depends
    // only on what stands at the program folder's "backups" path.
    ASSERT_FALSE(BackupStore(own.string()).Write(values, "别处", 1766556000));
    if (c.ownFolderTakesFiles) {
      ASSERT_FALSE(BackupStore((exe.path() / "backups").string()).Write(values, "本机", 1766556000));
    } else {
      // A plain file with that name keeps the folder from being created, so backups cannot go
      // there. The temporary stream is closed at the end of the statement, before the form is
      // made.
      std::ofstream(exe.path() / "backups") << "a file where the folder would be";
    }
    // The old form goes first; the new one then builds its list from the folders as this case has
    // set them up.
    form.reset();
    Make();
    TMemoryWindow& window = form->MemoryWindow();
    std::vector<std::string> labels;
    for (const BackupEntry& entry : window.Backups()) labels.push_back(entry.label);
    EXPECT_EQ(labels, c.listed);
    form.reset();
  }
  fs::remove(exe.path() / "backups");
}

TEST_F(MemoryWindowTest, MapFollowsADownloadAndItsReadBackAndShowsTheChunkThatDiffers) {
  TMemoryWindow& window = MakeWindow();
  StoreImage(MemoryPattern(3));
  // The unit stores chunk 17 with one wrong byte but still answers the write, so the fault comes
  // to light only in the read-back.
  unit.faults.corruptWriteChunk = 17;
  form->findChild<QPushButton*>("Button7")->click();
  RunExchanges([&](std::size_t n) {
    if (n == 30) {
      for (int i = 0; i < 64; ++i) EXPECT_EQ(window.Map().State(i), i < 30 ? ChunkState::Written : ChunkState::NotRead) << i;
    }
    // The 64 writes are done and no read-back has come in yet: every chunk is Written and none is
    // Verified.
    if (n == 64) {
      EXPECT_EQ(States(window), kAll(ChunkState::Written));
    }
    // Exchange 74 is 64 writes plus 10 read-backs, so chunks 0 to 9 are Verified and the rest are
    // still only Written.
    if (n == 64 + 10) {
      for (int i = 0; i < 64; ++i) {
        EXPECT_EQ(window.Map().State(i), i < 10 ? ChunkState::Verified : ChunkState::Written) << i;
      }
    }
  });
  EXPECT_EQ(boxes.shown, (std::vector<Notice>{{"写入后校验失败：第 17 块与存储的数据不同", "校验错误"}}));
  // The read-back does not stop at the first difference: chunks 18 to 63 are checked too and end
  // as Verified.
  for (int i = 0; i < 64; ++i) EXPECT_EQ(window.Map().State(i), i == 17 ? ChunkState::Differs : ChunkState::Verified) << i;
  // The first difference is shown at once: the unit's bytes beside the ones sent, the one wrong byte marked.
  EXPECT_EQ(window.ShownChunk(), 17);
  std::vector<int> marked;
  for (int k = 0; k < 128; ++k) {
    if (window.UnitHex().Differs(k)) marked.push_back(k);
  }
  EXPECT_EQ(marked, (std::vector<int>{127}));
  auto* title = window.findChild<QLabel*>("HexTitle");
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->text(), "第 17 块：不同，1 个字节不同");
  // The hex view has 16 bytes to a row, so row 7, column 15 is byte 7 * 16 + 15 = 127, the one
  // that was marked.
  const QModelIndex last = window.UnitHex().index(7, 15);
  // The same byte in the whole image: 17 * 128 + 127 = 2303.
  const std::uint8_t sent = MemoryPattern(3)[17 * 128 + 127];
  EXPECT_EQ(window.UnitHex().data(last, Qt::DisplayRole).toString(),
            QString::asprintf("%02X", static_cast<std::uint8_t>(sent ^ sim::kCorruptBit)));
  EXPECT_EQ(window.OtherHex().data(last, Qt::DisplayRole).toString(), QString::asprintf("%02X", sent));
  EXPECT_EQ(window.UnitHex().data(last, Qt::BackgroundRole).value<QColor>(), ChunkHexModel::kDifferBackground);
  // A byte that matches gives an invalid QVariant, which leaves the view its normal background.
  EXPECT_FALSE(window.UnitHex().data(window.UnitHex().index(0, 0), Qt::BackgroundRole).isValid());
}

TEST_F(MemoryWindowTest, CompareWithABackupColoursTheDifferingChunksAndAClickShowsTheirBytes) {
  TMemoryWindow& window = MakeWindow();
  const sim::Memory memory = MemoryPattern(4);
  unit.SetMemory(memory);
  std::vector<ChunkData> backup = ChunksOf(memory);
  // XOR with a non-zero value always changes the byte, whatever the pattern holds there. Chunk 5
  // gets two differences, at 3 and 90, and chunk 62 gets one, at 0.
  backup[5][3] ^= 0x10;
  backup[5][90] ^= 0x01;
  backup[62][0] ^= 0xFF;
  ASSERT_FALSE(BackupStore(BackupDirFor(ConfigFile().string())).Write(ChunkTexts(backup), "before", 0));
  // Config.ini holds a third image, unlike both the unit's and the backup's. A compare against the
  // wrong source would then name other chunks than 5 and 62.
  StoreImage(MemoryPattern(9));
  const std::string configBefore = ConfigBytes();
  // The backup was written straight to the folder, behind the window's back, so the list has to be
  // read again before it can be selected.
  window.RefreshBackups();
  ASSERT_EQ(window.Backups().size(), 1u);
  window.SelectBackup(0);
  window.findChild<QPushButton*>("CompareButton")->click();
  RunExchanges();
  EXPECT_EQ(boxes.shown, (std::vector<Notice>{{"第 5、62 块与备份不同", "存储映像"}}));
  for (int i = 0; i < 64; ++i) {
    // A chunk that matches the backup stays Read; Verified is kept for the read-back after a
    // download.
    EXPECT_EQ(window.Map().State(i), (i == 5 || i == 62) ? ChunkState::Differs : ChunkState::Read) << i;
  }
  EXPECT_EQ(ConfigBytes(), configBefore);  // neither McuData nor a new backup
  EXPECT_EQ(window.Backups().size(), 1u);

  // A click on chunk 62 (the first difference, 5, was shown by itself).
  ChunkMap& map = window.Map();
  EXPECT_EQ(window.ShownChunk(), 5);
  std::vector<int> marked;
  for (int k = 0; k < 128; ++k) {
    if (window.UnitHex().Differs(k)) marked.push_back(k);
  }
  EXPECT_EQ(marked, (std::vector<int>{3, 90}));
  Click(&map, map.CellRect(62).center());
  EXPECT_EQ(window.ShownChunk(), 62);
  EXPECT_EQ(map.Selected(), 62);
  EXPECT_TRUE(window.UnitHex().Differs(0));
  EXPECT_FALSE(window.UnitHex().Differs(1));
  EXPECT_TRUE(window.OtherHex().Differs(0));
  EXPECT_EQ(window.OtherHex().data(window.OtherHex().index(0, 0), Qt::DisplayRole).toString(),
            QString::asprintf("%02X", backup[62][0]));
  // A click between the cells changes nothing.
  Click(&map, map.CellRect(9).bottomRight() + QPoint(2, 2));
  EXPECT_EQ(window.ShownChunk(), 62);
}

TEST_F(MemoryWindowTest, LoadingABackupAsksNamingItAndWritesMcuDataOnlyOnYes) {
  TMemoryWindow& window = MakeWindow();
  const auto chunks = ChunksOf(MemoryPattern(6));
  BackupStore(BackupDirFor(ConfigFile().string())).Write(ChunkTexts(chunks), "教室 9", 0);
  StoreImage(MemoryPattern(7));
  window.RefreshBackups();
  window.SelectBackup(0);
  // The question names a backup by its time and label with a space between, the text looked for
  // below.
  const std::string name = window.Backups()[0].when + " 教室 9";

  confirmer.answer = false;
  const std::string before = ConfigBytes();
  window.findChild<QPushButton*>("LoadBackupButton")->click();
  ASSERT_EQ(confirmer.asked.size(), 1u);
  EXPECT_EQ(confirmer.asked[0].first, "载入备份");
  EXPECT_NE(confirmer.asked[0].second.find("“" + name + "”"), std::string::npos) << confirmer.asked[0].second;
  EXPECT_EQ(ConfigBytes(), before);

  confirmer.answer = true;
  window.findChild<QPushButton*>("LoadBackupButton")->click();
  EXPECT_TRUE(ImageIn(ConfigFile().string()).chunks == chunks);
  // The list was not cleared after the first click, so a single box also proves that answering No
  // showed none.
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0].title, "存储映像");
}

// While a read runs, loading a backup would be overwritten by the read's end: nothing happens.
TEST_F(MemoryWindowTest, LoadingABackupWhileAReadRunsDoesNothing) {
  TMemoryWindow& window = MakeWindow();
  BackupStore(BackupDirFor(ConfigFile().string())).Write(ChunkTexts(ChunksOf(MemoryPattern(6))), "教室 9", 0);
  StoreImage(MemoryPattern(7));
  window.RefreshBackups();
  window.SelectBackup(0);
  // With Yes ready, a question that did get asked would let the load go through and change
  // Config.ini, so the checks below would catch it.
  confirmer.answer = true;
  form->findChild<QPushButton*>("Button6")->click();
  ASSERT_TRUE(queue.Busy);
  // Taken after the read has started, so a difference could come only from the load.
  const std::string before = ConfigBytes();
  window.findChild<QPushButton*>("LoadBackupButton")->click();
  EXPECT_TRUE(confirmer.asked.empty());
  EXPECT_EQ(ConfigBytes(), before);
  EXPECT_TRUE(boxes.shown.empty());
}

// In the window as in the operations: after a verified download, a download that the unit stops
// answering says how many chunks it wrote, not that a read-back was left unfinished.
TEST_F(MemoryWindowTest, ADownloadCutShortAfterAVerifiedOneSaysWhatItWrote) {
  MakeWindow();
  StoreImage(MemoryPattern(3));
  form->findChild<QPushButton*>("Button7")->click();
  RunExchanges();
  ASSERT_EQ(boxes.shown, (std::vector<Notice>{kDownloadDone}));
  boxes.shown.clear();
  // The limit counts all requests since the unit was made, so it is set from the current count:
  // five more are answered, then silence.
  unit.faults.answerLimit = unit.RequestCount() + 5;
  form->findChild<QPushButton*>("Button7")->click();
  RunExchanges();
  // Five chunks were confirmed. The sixth was sent without a reply and may have been stored, hence
  // 5 and 6.
  EXPECT_EQ(boxes.shown, (std::vector<Notice>{kNoConnection, MemoryIncomplete(5, 6)}));
  // Not a single reply: the first request may still have been stored.
  boxes.shown.clear();
  unit.faults.answerLimit = unit.RequestCount();
  form->findChild<QPushButton*>("Button7")->click();
  RunExchanges();
  EXPECT_EQ(boxes.shown, (std::vector<Notice>{kNoConnection, MemoryIncomplete(0, 1)}));
}

TEST_F(MemoryWindowTest, SavingTheCurrentImageWritesTheChosenFileAndListsIt) {
  TMemoryWindow& window = MakeWindow();
  StoreImage(MemoryPattern(8));
  const std::string dir = BackupDirFor(ConfigFile().string());
  files.saveAnswer = dir + "/Room 7";
  window.findChild<QPushButton*>("SaveImageButton")->click();
  EXPECT_TRUE(boxes.shown.empty());
  // The chosen name had no extension and ".ini" was added. The list below shows the file without a
  // call to RefreshBackups, labelled with its bare name.
  EXPECT_TRUE(ImageIn(dir + "/Room 7.ini").chunks == ChunksOf(MemoryPattern(8)));
  ASSERT_EQ(window.Backups().size(), 1u);
  EXPECT_EQ(window.Backups()[0].label, "Room 7");

  // Nothing stored: the download's own box, no file.
  fs::remove(ConfigFile());
  files.saveAnswer = dir + "/other.ini";
  window.findChild<QPushButton*>("SaveImageButton")->click();
  EXPECT_EQ(boxes.shown, (std::vector<Notice>{{"没有可用数据", "ERR"}}));
  EXPECT_FALSE(fs::exists(dir + "/other.ini"));
}

// A backup that cannot be read is named with the reason, for the load and for the compare, not
// told as "没有可用数据"; nothing is written or sent.
TEST_F(MemoryWindowTest, ABackupTooLargeToReadIsNamedWithItsSize) {
  TMemoryWindow& window = MakeWindow();
  const std::string dir = BackupDirFor(ConfigFile().string());
  fs::create_directories(dir);
  const std::string huge = dir + "/2026-12-24_14-05-09_huge.ini";
  std::ofstream(huge) << "[McuData]\r\n";
  std::error_code ec;
  // Grows the file to 2 << 30 = 2147483648 bytes, the number the message must give. The error_code
  // form does not throw, so a file system that cannot hold it skips the test.
  fs::resize_file(huge, 2ull << 30, ec);
  if (ec) GTEST_SKIP() << "no 2 GB file here: " << ec.message();
  StoreImage(MemoryPattern(9));
  window.RefreshBackups();
  window.SelectBackup(0);
  confirmer.answer = true;
  const std::string before = ConfigBytes();
  // Bytes sent so far; the same count at the end shows that the refused compare sent no request.
  const std::size_t sent = device.written.size();
  const Notice refused = PlatformError("无法读取 " + huge + "：2147483648 字节，超过本程序文件的上限 16 MB");
  window.findChild<QPushButton*>("LoadBackupButton")->click();
  window.findChild<QPushButton*>("CompareButton")->click();
  // One box from each button: the load and the compare refuse in the same words.
  EXPECT_EQ(boxes.shown, (std::vector<Notice>{refused, refused}));
  EXPECT_EQ(ConfigBytes(), before);
  EXPECT_EQ(device.written.size(), sent);
}

// The erase asks first; only Yes sends.
class EraseTest : public FormTest {
 protected:
  // The port stays closed here, because one test needs to press the erase button before it is
  // opened.
  void SetUp() override {
    Make();
    form->SetConfirmer(&confirmer);
  }
  FakeConfirmer confirmer;
};

TEST_F(EraseTest, NoSendsNothingAndYesSendsTheEraseRequest) {
  OpenPort();
  confirmer.answer = false;
  Find<QPushButton>("Button8")->click();
  ASSERT_EQ(confirmer.asked.size(), 1u);
  EXPECT_EQ(confirmer.asked[0].first, "擦除所有数据");
  EXPECT_NE(confirmer.asked[0].second.find("擦除"), std::string::npos);
  EXPECT_NE(confirmer.asked[0].second.find("无法恢复"), std::string::npos);
  EXPECT_TRUE(device.written.empty());

  confirmer.answer = true;
  Find<QPushButton>("Button8")->click();
  // Nothing had been sent before, so these four bytes are the whole traffic: one request, sent
  // once.
  EXPECT_EQ(device.written, (Bytes{0x75, 0x01, 0x00, 0xEE}));
  EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(EraseTest, ClosedPortOrBusyQueueIsNotAskedAbout) {
  Find<QPushButton>("Button8")->click();
  EXPECT_EQ(boxes.shown, (std::vector<Notice>{kPortClosed}));
  OpenPort();
  Find<QPushButton>("Button6")->click();  // a read holds the queue
  Find<QPushButton>("Button8")->click();
  EXPECT_TRUE(confirmer.asked.empty());
  // The single write is the read's first request; the erase added none.
  EXPECT_EQ(device.writes.size(), 1u);
}

// The real question box: Yes and No, with No the default.
TEST_F(EraseTest, TheQtQuestionHasNoAsItsDefault) {
  QtConfirmer real(form.get());
  bool seen = false;
  // Confirm blocks in its own event loop, so the check is queued beforehand and runs inside that
  // loop once the box is up.
  QTimer::singleShot(0, [&] {
    auto* box = ActiveBox();
    ASSERT_NE(box, nullptr);
    seen = true;
    EXPECT_EQ(box->windowTitle(), "擦除所有数据");
    EXPECT_EQ(box->standardButtons(), QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::No));
    // Clicking the default button closes the box and lets Confirm return, here with false for No.
    box->defaultButton()->click();
  });
  EXPECT_FALSE(real.Confirm("擦除所有数据", "?"));
  // Without this the test could pass though the checks in the lambda never ran.
  EXPECT_TRUE(seen);
}

TEST_F(FormTest, VerifyItemIsKeptInConfigIni) {
  Make();
  auto* item = Find<QMenu>("PopupMenu1")->actions()[2];
  ASSERT_EQ(item->objectName(), "N3");
  EXPECT_TRUE(session.Ops().VerifyAfterDownload());
  item->trigger();
  EXPECT_FALSE(item->isChecked());
  EXPECT_FALSE(session.Ops().VerifyAfterDownload());
  // The "-" is returned only if the key is missing, so "0" proves that the setting was really
  // written.
  EXPECT_EQ(IniFile(ConfigFile().string()).ReadString("Opt", "VerifyAfterDownload", "-"), "0");

  Make();  // the next start
  EXPECT_FALSE(Find<QMenu>("PopupMenu1")->actions()[2]->isChecked());
  EXPECT_FALSE(session.Ops().VerifyAfterDownload());
}

TEST_F(FormTest, PortBoxListsTheSystemsPortsAgainEachTimeItOpens) {
  std::vector<std::string> system{"ttyS0"};
  int listings = 0;
  // The lister captures by reference: a later change to system shows up at the next listing, and
  // each call is counted.
  Make([&] {
    ++listings;
    return system;
  });
  form->AddSimulatedPort("/dev/pts/7");
  auto* box = Find<QComboBox>("COMlist");
  box->setEditText("my-adapter");
  // Listed once, at start-up. Neither adding a simulated port nor typing a name asks the system
  // again.
  EXPECT_EQ(listings, 1);

  system = {"ttyUSB0", "ttyS0"};  // plugged in after start-up
  box->showPopup();
  box->hidePopup();
  EXPECT_EQ(listings, 2);
  QStringList items;
  for (int i = 0; i < box->count(); ++i) items << box->itemText(i);
  // The simulated port outlives the new listing and comes first. The system's ports come out
  // sorted, although the lister gave ttyUSB0 before ttyS0.
  EXPECT_EQ(items, (QStringList{"pts/7", "ttyS0", "ttyUSB0"}));
  EXPECT_EQ(box->currentText(), "my-adapter");  // the typed text stays
}

}  // namespace
}  // namespace ccu::test
