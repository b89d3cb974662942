// The memory window ("存储映像"): the unit's 64 chunks as a map that follows every read, download,
// verify and compare as it runs; the backup history with load, save and compare; and one chunk's
// bytes in hex, the unit's beside the ones it should hold.
#pragma once

#include <QWidget>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "config/backup_store.h"
#include "ops/notice.h"
#include "ops/memory_map.h"
#include "ops/session.h"

class ChunkHexModel;
class ChunkMap;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QTreeWidget;
class Confirmer;
class FileChooser;

// What the memory window works through: the session's operations, and the main window's question
// box, file dialog and boxes, asked for each time (tests put their own in place).
struct MemoryWindowHost {
  ccu::Session& session;
  std::function<Confirmer&()> confirmer;
  std::function<FileChooser&()> chooser;
  std::function<ccu::NoticeSink&()> notices;
};

class TMemoryWindow : public QWidget {
  Q_OBJECT

 public:
  // Shows the memory map and works through the host's session, boxes and file dialog.
  TMemoryWindow(MemoryWindowHost host, ccu::MemoryMap& map, QWidget* parent = nullptr);
  ~TMemoryWindow() override;

  ChunkMap& Map() { return *map_; }
  // The backups as listed, in the order shown.
  const std::vector<ccu::BackupEntry>& Backups() const { return backups_; }
  void SelectBackup(int row);
  void RefreshBackups();
  // The chunk whose bytes are shown, -1 for none.
  int ShownChunk() const { return shownChunk_; }
  void ShowChunk(int index);
  ChunkHexModel& UnitHex() { return *unitHex_; }
  ChunkHexModel& OtherHex() { return *otherHex_; }

 public slots:
  void LoadBackupClick();   // "载入为下载映像"
  void SaveImageClick();    // "保存当前映像…"
  void CompareClick();      // "与设备比较"

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  std::optional<ccu::BackupEntry> ChosenBackup() const;
  void PassStarted();
  void ChunkChanged(int index);
  void ShowPass();
  void Guarded(const std::function<void()>& command);
  // Where the backups are kept, and where the last one went when its own folder took none.
  void ShowBackupPlace();

  MemoryWindowHost host_;
  ccu::MemoryMap& memory_;
  ChunkMap* map_ = nullptr;
  QLabel* passLabel_ = nullptr;
  QLineEdit* labelEdit_ = nullptr;
  QTreeWidget* backupList_ = nullptr;
  QLabel* backupPlace_ = nullptr;
  std::string lastBackup_;
  QPushButton* loadButton_ = nullptr;
  QPushButton* saveButton_ = nullptr;
  QPushButton* compareButton_ = nullptr;
  QLabel* hexTitle_ = nullptr;
  QLabel* otherTitle_ = nullptr;
  QTableView* unitView_ = nullptr;
  QTableView* otherView_ = nullptr;
  ChunkHexModel* unitHex_ = nullptr;
  ChunkHexModel* otherHex_ = nullptr;
  std::vector<ccu::BackupEntry> backups_;
  // What the running or last pass compared the unit with, as the user knows it.
  QString referenceName_;
  QString pendingReferenceName_;
  int shownChunk_ = -1;
};
