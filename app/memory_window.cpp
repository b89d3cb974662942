/*
 * Builds a window that mirrors a device's memory chunk by chunk and runs backup commands against
 * it. Progress arrives through three callbacks placed on the shared MemoryMap; they recolour the
 * chunk map, rewrite the pass label and refill the two hex views through ShowChunk. Button clicks
 * go the other way, through Guarded into the host's session. Two pieces of state tie this
 * together: backups_, whose indexes must match the rows of the list widget, and shownChunk_, the
 * chunk that is redrawn whenever a pass starts or that chunk changes.
 */
#include "app/memory_window.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <filesystem>
#include <system_error>

#include "app/chunk_hex_model.h"
#include "app/chunk_map.h"
#include "app/confirmer.h"
#include "app/file_chooser.h"
#include "config/app_paths.h"
#include "config/backup_store.h"
#include "config/platform/utf8_path.h"
#include "ops/mcu_image.h"
#include "ops/notices.h"
#include "config/platform/utf8_path.h"

namespace {

// The macro only marks the text for extraction; the lookup happens in the constructor's
// tr(kTitle), so the context given here must stay the class name.
constexpr const char* kTitle = QT_TRANSLATE_NOOP("TMemoryWindow", "存储映像");
constexpr const char* kImageFilter = "映像文件 (*.ini)|*.ini|All files (*.*)|*.*";  // notr: the file dialog translates it
constexpr int kHexColumnWidth = 24;
constexpr int kHexRowHeight = 20;
constexpr int kHexHeaderWidth = 30;

QString Q(const std::string& text) { return QString::fromStdString(text); }

// Whether a backup written now would stay in dir: it takes new files, or it is yet to be made in a
// folder that does.
bool BackupFolderTakesFiles(const std::string& dir) {
  // With an error_code the filesystem calls report failure as false instead of throwing, so a path
  // that cannot be examined is treated like a missing one.
  std::error_code ec;
  const std::filesystem::path path = ccu::platform::PathFromUtf8(dir);
  if (std::filesystem::exists(path, ec)) {
    // An ordinary file that bears the folder's name counts as a folder that takes nothing.
    return std::filesystem::is_directory(path, ec) && ccu::FolderTakesNewFiles(dir + "/");
  }
  const std::string parent = ccu::platform::Utf8FromPath(path.parent_path());
  return ccu::FolderTakesNewFiles(parent + "/");
}

// Joins date and label with a space only when both are present, so a backup lacking one of them
// gets no stray blank.
QString BackupName(const ccu::BackupEntry& entry) {
  if (entry.when.empty()) return Q(entry.label);
  if (entry.label.empty()) return Q(entry.when);
  return Q(entry.when + " " + entry.label);
}

// The view does not own its model; both are children of the window, which deletes them.
QTableView* MakeHexView(ChunkHexModel* model, const char* name, QWidget* parent) {
  auto* view = new QTableView(parent);
  view->setObjectName(name);
  view->setModel(model);
  view->setSelectionMode(QAbstractItemView::NoSelection);
  view->setEditTriggers(QAbstractItemView::NoEditTriggers);
  view->setFocusPolicy(Qt::NoFocus);
  view->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  // The minimum first: a default below the style's minimum would be raised to it.
  view->horizontalHeader()->setMinimumSectionSize(kHexColumnWidth);
  view->horizontalHeader()->setDefaultSectionSize(kHexColumnWidth);
  view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  view->verticalHeader()->setMinimumSectionSize(kHexRowHeight);
  view->verticalHeader()->setDefaultSectionSize(kHexRowHeight);
  view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Fixed headers: their size hints depend on a model that may still be empty.
  view->verticalHeader()->setFixedWidth(kHexHeaderWidth);
  view->horizontalHeader()->setFixedHeight(kHexRowHeight);
  // The view is sized to show its whole grid, which is why scroll bars can be off. Were
  // kBytesPerRow 16, the width would be 30 + 16 * 24 = 414 pixels plus the frame on both sides.
  // The extra row in the height is the column header, fixed to one row's height.
  const int width = kHexHeaderWidth + ChunkHexModel::kBytesPerRow * kHexColumnWidth + 2 * view->frameWidth();
  const int height = kHexRowHeight * (ChunkHexModel::kRowCount + 1) + 2 * view->frameWidth();
  view->setFixedSize(width, height);
  return view;
}

QLabel* LegendItem(ccu::ChunkState state, QWidget* parent) {
  auto* label = new QLabel(ChunkMap::NameOf(state), parent);
  label->setAlignment(Qt::AlignCenter);
  label->setMinimumWidth(48);
  QPalette palette = label->palette();
  palette.setColor(QPalette::Window, ChunkMap::ColourOf(state));
  palette.setColor(QPalette::WindowText, state == ccu::ChunkState::Differs ? Qt::white : Qt::black);
  label->setPalette(palette);
  // A label does not paint its Window colour by itself; without this the legend would show names
  // but no state colours.
  label->setAutoFillBackground(true);
  return label;
}

}  // namespace

// The map is kept by reference and written to again in the destructor, so it must outlive the
// window.
TMemoryWindow::TMemoryWindow(MemoryWindowHost host, ccu::MemoryMap& map, QWidget* parent)
    : QWidget(parent, Qt::Window), host_(std::move(host)), memory_(map) {
  setObjectName("MemoryWindow");
  setWindowTitle(tr(kTitle));

  map_ = new ChunkMap(this);
  passLabel_ = new QLabel(this);
  passLabel_->setObjectName("PassLabel");

  auto* legend = new QHBoxLayout;
  legend->setSpacing(4);
  for (auto state : {ccu::ChunkState::NotRead, ccu::ChunkState::Read, ccu::ChunkState::Written,
                     ccu::ChunkState::Verified, ccu::ChunkState::Differs}) {
    legend->addWidget(LegendItem(state, this));
  }
  legend->addStretch();

  auto* left = new QVBoxLayout;
  left->addWidget(passLabel_);
  left->addWidget(map_);
  left->addLayout(legend);
  left->addStretch();

  labelEdit_ = new QLineEdit(this);
  labelEdit_->setObjectName("BackupLabelEdit");
  labelEdit_->setPlaceholderText(tr("例如 教室 101"));
  backupList_ = new QTreeWidget(this);
  backupList_->setObjectName("BackupList");
  backupList_->setHeaderLabels({tr("日期"), tr("标签")});
  backupList_->setRootIsDecorated(false);
  backupList_->setColumnWidth(0, 150);
  backupList_->setMinimumWidth(320);
  loadButton_ = new QPushButton(tr("载入为下载映像"), this);
  loadButton_->setObjectName("LoadBackupButton");
  saveButton_ = new QPushButton(tr("保存当前映像…"), this);
  saveButton_->setObjectName("SaveImageButton");
  compareButton_ = new QPushButton(tr("与设备比较"), this);
  compareButton_->setObjectName("CompareButton");

  auto* labelRow = new QHBoxLayout;
  auto* labelCaption = new QLabel(tr("下次读取的备份标签"), this);
  labelCaption->setBuddy(labelEdit_);
  // The buddy link serves the keyboard, while the accessible name is what a screen reader
  // announces for the field.
  labelEdit_->setAccessibleName(labelCaption->text());
  labelRow->addWidget(labelCaption);
  labelRow->addWidget(labelEdit_, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(loadButton_);
  buttons->addWidget(saveButton_);
  buttons->addWidget(compareButton_);
  auto* right = new QVBoxLayout;
  auto* listCaption = new QLabel(tr("备份"), this);
  listCaption->setBuddy(backupList_);
  backupList_->setAccessibleName(listCaption->text());
  right->addWidget(listCaption);
  right->addWidget(backupList_, 1);
  backupPlace_ = new QLabel(this);
  backupPlace_->setObjectName("BackupPlace");
  backupPlace_->setWordWrap(true);
  right->addWidget(backupPlace_);
  right->addLayout(labelRow);
  right->addLayout(buttons);

  unitHex_ = new ChunkHexModel(this);
  otherHex_ = new ChunkHexModel(this);
  unitView_ = MakeHexView(unitHex_, "UnitHexView", this);
  otherView_ = MakeHexView(otherHex_, "OtherHexView", this);
  hexTitle_ = new QLabel(tr("点击一个块，查看它的 128 个字节"), this);
  hexTitle_->setObjectName("HexTitle");
  otherTitle_ = new QLabel(this);
  otherTitle_->setObjectName("OtherHexTitle");
  auto* hex = new QGridLayout;
  hex->addWidget(hexTitle_, 0, 0, 1, 2);
  hex->addWidget(new QLabel(tr("设备中的数据"), this), 1, 0);
  hex->addWidget(otherTitle_, 1, 1);
  hex->addWidget(unitView_, 2, 0);
  hex->addWidget(otherView_, 2, 1);
  // The empty third column takes all spare width, which keeps the two fixed-size views side by
  // side at the left.
  hex->setColumnStretch(2, 1);

  auto* top = new QHBoxLayout;
  top->addLayout(left);
  top->addSpacing(12);
  top->addLayout(right, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addSpacing(6);
  layout->addLayout(hex);

  connect(map_, &ChunkMap::ChunkClicked, this, &TMemoryWindow::ShowChunk);
  connect(loadButton_, &QPushButton::clicked, this, &TMemoryWindow::LoadBackupClick);
  connect(saveButton_, &QPushButton::clicked, this, &TMemoryWindow::SaveImageClick);
  connect(compareButton_, &QPushButton::clicked, this, &TMemoryWindow::CompareClick);
  connect(labelEdit_, &QLineEdit::textChanged, this,
          [this](const QString& text) { host_.session.SetBackupLabel(text.toStdString()); });
  // A double click has already made its entry the current one, so CompareClick finds it through
  // ChosenBackup.
  connect(backupList_, &QTreeWidget::itemDoubleClicked, this, [this] { CompareClick(); });

  // Each hook holds one function, so assigning here replaces an earlier listener: one window per
  // map at a time. The handlers touch widgets directly and therefore have to run on the GUI
  // thread.
  memory_.onPassStarted = [this] { PassStarted(); };
  memory_.onChunk = [this](int index) { ChunkChanged(index); };
  memory_.onBackupWritten = [this](const std::string& path) {
    // Stored before the refresh, which reads it to decide whether the fallback folder is listed
    // and which place is shown.
    lastBackup_ = path;
    RefreshBackups();
  };

  // The hooks report only what happens from now on; chunks handled before the window existed are
  // fetched here.
  for (int i = 0; i < ccu::kChunkCount; ++i) map_->SetState(i, memory_.State(i));
  ShowPass();
  RefreshBackups();
}

TMemoryWindow::~TMemoryWindow() {
  // The hooks capture this window, so a pass that continues after it is gone must not find them
  // set.
  memory_.onPassStarted = nullptr;
  memory_.onChunk = nullptr;
  memory_.onBackupWritten = nullptr;
}

void TMemoryWindow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  RefreshBackups();
}

void TMemoryWindow::Guarded(const std::function<void()>& command) {
  ccu::RunGuarded(host_.notices(), host_.session.Language(), command);
}

void TMemoryWindow::RefreshBackups() {
  // The selection is remembered by path because a new backup can shift the rows. It must be read
  // before backups_ is cleared, since ChosenBackup looks the row up there.
  const std::string chosen = ChosenBackup() ? ChosenBackup()->path : std::string();
  // Beside Config.ini, then the user's own folder, where backups go when that one takes none. The
  // latter holds the backups of every copy of the tool whose folder takes none: it is listed only
  // where this one's go there too.
  backups_.clear();
  const std::string& fallback = host_.session.BackupFallbackDir();
  // rfind(x, 0) == 0 tests whether the text starts with x. An empty fallback is ruled out first,
  // because every path starts with an empty text.
  const bool fallbackInUse = (!lastBackup_.empty() && !fallback.empty() && lastBackup_.rfind(fallback, 0) == 0) ||
                             !BackupFolderTakesFiles(host_.session.Config().BackupDir());
  for (const std::string& dir : host_.session.BackupDirs()) {
    if (dir == fallback && !fallbackInUse) continue;
    auto listed = ccu::BackupStore(dir).List();
    backups_.insert(backups_.end(), listed.begin(), listed.end());
  }
  ShowBackupPlace();
  backupList_->clear();
  int row = 0;
  for (std::size_t i = 0; i < backups_.size(); ++i) {
    // Items are added in the order of backups_, with no sorting in the widget, because
    // ChosenBackup uses the row directly as an index.
    auto* item = new QTreeWidgetItem(backupList_, {Q(backups_[i].when), Q(backups_[i].label)});
    item->setToolTip(0, Q(backups_[i].path));
    // If the remembered path is no longer listed, row stays 0 and the first backup is selected.
    if (backups_[i].path == chosen) row = static_cast<int>(i);
  }
  if (!backups_.empty()) SelectBackup(row);
}

void TMemoryWindow::ShowBackupPlace() {
  const std::string& primary = host_.session.Config().BackupDir();
  QString text = tr("备份文件夹：%1").arg(Q(primary));
  // The text changes only after a backup has really been written outside the primary folder; until
  // then the primary one is named.
  if (!lastBackup_.empty() && lastBackup_.rfind(primary, 0) != 0) {
    text = tr("%1 不能写入，备份保存在：%2").arg(Q(primary), Q(host_.session.BackupFallbackDir()));
  }
  backupPlace_->setText(text);
  backupPlace_->setToolTip(text);
}

void TMemoryWindow::SelectBackup(int row) {
  // A row outside the list yields no item, and the current selection stays.
  if (QTreeWidgetItem* item = backupList_->topLevelItem(row)) backupList_->setCurrentItem(item);
}

std::optional<ccu::BackupEntry> TMemoryWindow::ChosenBackup() const {
  // Without a current item the index is -1, which the range check turns into no backup. The entry
  // is returned as a copy, so callers keep it across a refresh.
  const int row = backupList_->indexOfTopLevelItem(backupList_->currentItem());
  if (row < 0 || row >= static_cast<int>(backups_.size())) return std::nullopt;
  return backups_[static_cast<std::size_t>(row)];
}

void TMemoryWindow::PassStarted() {
  map_->SetAll(ccu::ChunkState::NotRead);
  for (int i = 0; i < ccu::kChunkCount; ++i) map_->SetState(i, memory_.State(i));
  const auto pass = memory_.Pass();
  if (pass == ccu::MemoryPass::Compare) {
    // The name set by CompareClick takes effect only when a compare pass starts; until then the
    // labels keep naming the previous reference.
    referenceName_ = pendingReferenceName_;
  } else if (pass == ccu::MemoryPass::Download || pass == ccu::MemoryPass::Verify) {
    referenceName_ = tr("下载的映像");
  } else {
    referenceName_.clear();
  }
  // Must come after referenceName_ is settled, since the compare text contains it.
  ShowPass();
  // The open chunk's bytes, state and title still describe the previous pass until they are
  // redrawn.
  if (shownChunk_ >= 0) ShowChunk(shownChunk_);
}

void TMemoryWindow::ChunkChanged(int index) {
  // Example: with nothing shown, chunk 5 turns out to differ and opens, setting shownChunk_ to 5.
  // When chunk 9 differs later, only its square changes.
  map_->SetState(index, memory_.State(index));
  // The first difference found is what the user wants to see; a chunk they chose stays.
  if (index == shownChunk_ || (shownChunk_ < 0 && memory_.State(index) == ccu::ChunkState::Differs)) ShowChunk(index);
}

void TMemoryWindow::ShowPass() {
  const auto pass = memory_.Pass();
  if (!pass) {
    passLabel_->setText(tr("尚未读写设备"));
  } else if (*pass == ccu::MemoryPass::Read) {
    passLabel_->setText(tr("读取所有数据"));
  } else if (*pass == ccu::MemoryPass::Download) {
    passLabel_->setText(tr("下载所有数据"));
  } else if (*pass == ccu::MemoryPass::Verify) {
    passLabel_->setText(tr("写入后校验"));
  } else {
    passLabel_->setText(tr("与备份比较：%1").arg(referenceName_));
  }
}

void TMemoryWindow::ShowChunk(int index) {
  if (index < 0 || index >= ccu::kChunkCount) return;
  shownChunk_ = index;
  map_->Select(index);
  const auto unit = memory_.UnitData(index);
  const auto expected = memory_.Expected(index);
  // The two models get the same pair in opposite order, so each can mark its own bytes against the
  // other side.
  unitHex_->SetChunk(unit, expected);
  otherHex_->SetChunk(expected, unit);
  int differing = 0;
  for (int k = 0; k < static_cast<int>(ccu::kChunkSize); ++k) differing += unitHex_->Differs(k) ? 1 : 0;
  QString title = tr("第 %1 块：%2").arg(index).arg(ChunkMap::NameOf(memory_.State(index)));
  // The verdict needs both sides: with one missing, a count of 0 would not mean that the chunks
  // are identical.
  if (unit && expected) title += differing ? tr("，%n 个字节不同", nullptr, differing) : tr("，完全相同");
  hexTitle_->setText(title);
  otherTitle_->setText(referenceName_.isEmpty() ? QString() : referenceName_);
}

void TMemoryWindow::LoadBackupClick() {
  Guarded([this] {
    const auto backup = ChosenBackup();
    // A read in progress would overwrite the image about to be loaded.
    if (!backup || host_.session.IsBusy()) return;
    const std::string name = BackupName(*backup).toStdString();
    if (!host_.confirmer().Confirm(
            tr("载入备份").toStdString(),
            tr("把备份“%1”载入为要下载的映像？\nConfig.ini 中现存的映像将被替换。").arg(Q(name)).toStdString())) {
      return;
    }
    host_.session.LoadImage(backup->path, name);
  });
}

void TMemoryWindow::SaveImageClick() {
  Guarded([this] {
    // The dialog is handed over as a function, so it opens only when the session asks for a path;
    // an empty result stands for a cancelled choice.
    host_.session.SaveImage([this]() -> std::optional<std::string> {
      const std::string dir = host_.session.Config().BackupDir();
      std::error_code ec;
      // The folder may not exist before the first backup. A failure to create it lands in ec and
      // the dialog is opened anyway.
      std::filesystem::create_directories(ccu::platform::PathFromUtf8(dir), ec);
      auto chosen = host_.chooser().ChooseSaveFileIn(kImageFilter, dir);
      if (!chosen || chosen->empty()) return std::nullopt;
      // A typed "room" becomes "room.ini", while "room.bin" keeps its own extension.
      if (ccu::platform::PathFromUtf8(*chosen).extension().empty()) *chosen += ".ini";
      return chosen;
    });
    RefreshBackups();
  });
}

void TMemoryWindow::CompareClick() {
  Guarded([this] {
    const auto backup = ChosenBackup();
    if (!backup) return;
    // Set before the session call, because the pass may start, and PassStarted read this name,
    // before that call returns.
    pendingReferenceName_ = BackupName(*backup);
    host_.session.StartCompareWith(backup->path);
  });
}
