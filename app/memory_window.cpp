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

#include "app/chunk_hex_model.h"
#include "app/chunk_map.h"
#include "app/form1.h"
#include "config/config_ini.h"
#include "ops/mcu_image.h"

namespace {

constexpr const char* kTitle = "存储映像";
constexpr const char* kImageFilter = "映像文件 (*.ini)|*.ini|All files (*.*)|*.*";
constexpr int kHexColumnWidth = 24;
constexpr int kHexRowHeight = 20;
constexpr int kHexHeaderWidth = 30;

QString Q(const std::string& text) { return QString::fromStdString(text); }

QString BackupName(const ccu::BackupEntry& entry) {
  if (entry.when.empty()) return Q(entry.label);
  if (entry.label.empty()) return Q(entry.when);
  return Q(entry.when + " " + entry.label);
}

std::vector<std::string> ImageValues(const std::vector<ccu::ChunkData>& chunks) {
  std::vector<std::string> values;
  values.reserve(chunks.size());
  for (const auto& chunk : chunks) values.push_back(ccu::ChunkToText(chunk));
  return values;
}

// The image in section McuData of Config.ini or of a backup file; *unread when the file could not
// be read at all.
ccu::StoredImage ImageIn(const ccu::ConfigIni& file, std::optional<ccu::Notice>* unread) {
  return ccu::CheckStoredImage(file.ReadMcuData(ccu::kChunkCount, unread));
}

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
  label->setAutoFillBackground(true);
  return label;
}

}  // namespace

TMemoryWindow::TMemoryWindow(TForm1& form, ccu::MemoryMap& map, QWidget* parent)
    : QWidget(parent, Qt::Window), form_(form), memory_(map) {
  setObjectName("MemoryWindow");
  setWindowTitle(kTitle);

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
  labelEdit_->setPlaceholderText("例如 教室 101");
  backupList_ = new QTreeWidget(this);
  backupList_->setObjectName("BackupList");
  backupList_->setHeaderLabels({"日期", "标签"});
  backupList_->setRootIsDecorated(false);
  backupList_->setColumnWidth(0, 150);
  backupList_->setMinimumWidth(320);
  loadButton_ = new QPushButton("载入为下载映像", this);
  loadButton_->setObjectName("LoadBackupButton");
  saveButton_ = new QPushButton("保存当前映像…", this);
  saveButton_->setObjectName("SaveImageButton");
  compareButton_ = new QPushButton("与设备比较", this);
  compareButton_->setObjectName("CompareButton");

  auto* labelRow = new QHBoxLayout;
  labelRow->addWidget(new QLabel("下次读取的备份标签", this));
  labelRow->addWidget(labelEdit_, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(loadButton_);
  buttons->addWidget(saveButton_);
  buttons->addWidget(compareButton_);
  auto* right = new QVBoxLayout;
  right->addWidget(new QLabel("备份", this));
  right->addWidget(backupList_, 1);
  right->addLayout(labelRow);
  right->addLayout(buttons);

  unitHex_ = new ChunkHexModel(this);
  otherHex_ = new ChunkHexModel(this);
  unitView_ = MakeHexView(unitHex_, "UnitHexView", this);
  otherView_ = MakeHexView(otherHex_, "OtherHexView", this);
  hexTitle_ = new QLabel("点击一个块，查看它的 128 个字节", this);
  hexTitle_->setObjectName("HexTitle");
  otherTitle_ = new QLabel(this);
  otherTitle_->setObjectName("OtherHexTitle");
  auto* hex = new QGridLayout;
  hex->addWidget(hexTitle_, 0, 0, 1, 2);
  hex->addWidget(new QLabel("设备中的数据", this), 1, 0);
  hex->addWidget(otherTitle_, 1, 1);
  hex->addWidget(unitView_, 2, 0);
  hex->addWidget(otherView_, 2, 1);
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
          [this](const QString& text) { form_.Session().Ops().SetBackupLabel(text.toStdString()); });
  connect(backupList_, &QTreeWidget::itemDoubleClicked, this, [this] { CompareClick(); });

  memory_.onPassStarted = [this] { PassStarted(); };
  memory_.onChunk = [this](int index) { ChunkChanged(index); };
  memory_.onBackupWritten = [this](const std::string&) { RefreshBackups(); };

  for (int i = 0; i < ccu::kChunkCount; ++i) map_->SetState(i, memory_.State(i));
  ShowPass();
  RefreshBackups();
}

TMemoryWindow::~TMemoryWindow() {
  memory_.onPassStarted = nullptr;
  memory_.onChunk = nullptr;
  memory_.onBackupWritten = nullptr;
}

void TMemoryWindow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  RefreshBackups();
}

void TMemoryWindow::Guarded(const std::function<void()>& command) {
  try {
    command();
  } catch (const std::exception& e) {
    form_.NoticeSink().Show(ccu::PlatformError(ccu::ExceptionText(e)));
  } catch (...) {
    form_.NoticeSink().Show(ccu::PlatformError(ccu::kInternalErrorText));
  }
}

void TMemoryWindow::RefreshBackups() {
  const std::string chosen = ChosenBackup() ? ChosenBackup()->path : std::string();
  backups_ = ccu::BackupStore(form_.Session().Config().BackupDir()).List();
  backupList_->clear();
  int row = 0;
  for (std::size_t i = 0; i < backups_.size(); ++i) {
    auto* item = new QTreeWidgetItem(backupList_, {Q(backups_[i].when), Q(backups_[i].label)});
    item->setToolTip(0, Q(backups_[i].path));
    if (backups_[i].path == chosen) row = static_cast<int>(i);
  }
  if (!backups_.empty()) SelectBackup(row);
}

void TMemoryWindow::SelectBackup(int row) {
  if (QTreeWidgetItem* item = backupList_->topLevelItem(row)) backupList_->setCurrentItem(item);
}

std::optional<ccu::BackupEntry> TMemoryWindow::ChosenBackup() const {
  const int row = backupList_->indexOfTopLevelItem(backupList_->currentItem());
  if (row < 0 || row >= static_cast<int>(backups_.size())) return std::nullopt;
  return backups_[static_cast<std::size_t>(row)];
}

void TMemoryWindow::PassStarted() {
  map_->SetAll(ccu::ChunkState::NotRead);
  for (int i = 0; i < ccu::kChunkCount; ++i) map_->SetState(i, memory_.State(i));
  const auto pass = memory_.Pass();
  if (pass == ccu::MemoryPass::Compare) {
    referenceName_ = pendingReferenceName_;
  } else if (pass == ccu::MemoryPass::Download || pass == ccu::MemoryPass::Verify) {
    referenceName_ = "下载的映像";
  } else {
    referenceName_.clear();
  }
  ShowPass();
  if (shownChunk_ >= 0) ShowChunk(shownChunk_);
}

void TMemoryWindow::ChunkChanged(int index) {
  map_->SetState(index, memory_.State(index));
  // The first difference found is what the user wants to see; a chunk they chose stays.
  if (index == shownChunk_ || (shownChunk_ < 0 && memory_.State(index) == ccu::ChunkState::Differs)) ShowChunk(index);
}

void TMemoryWindow::ShowPass() {
  const auto pass = memory_.Pass();
  if (!pass) {
    passLabel_->setText("尚未读写设备");
  } else if (*pass == ccu::MemoryPass::Read) {
    passLabel_->setText("读取所有数据");
  } else if (*pass == ccu::MemoryPass::Download) {
    passLabel_->setText("下载所有数据");
  } else if (*pass == ccu::MemoryPass::Verify) {
    passLabel_->setText("写入后校验");
  } else {
    passLabel_->setText("与备份比较：" + referenceName_);
  }
}

void TMemoryWindow::ShowChunk(int index) {
  if (index < 0 || index >= ccu::kChunkCount) return;
  shownChunk_ = index;
  map_->Select(index);
  const auto unit = memory_.UnitData(index);
  const auto expected = memory_.Expected(index);
  unitHex_->SetChunk(unit, expected);
  otherHex_->SetChunk(expected, unit);
  int differing = 0;
  for (int k = 0; k < static_cast<int>(ccu::kChunkSize); ++k) differing += unitHex_->Differs(k) ? 1 : 0;
  QString title = QString("第 %1 块：%2").arg(index).arg(ChunkMap::NameOf(memory_.State(index)));
  if (unit && expected) title += differing ? QString("，%1 个字节不同").arg(differing) : QString("，完全相同");
  hexTitle_->setText(title);
  otherTitle_->setText(referenceName_.isEmpty() ? QString() : referenceName_);
}

void TMemoryWindow::LoadBackupClick() {
  Guarded([this] {
    const auto backup = ChosenBackup();
    if (!backup) return;
    const std::string name = BackupName(*backup).toStdString();
    if (!form_.Confirm().Confirm("载入备份", "把备份“" + name +
                                                 "”载入为要下载的映像？\nConfig.ini 中现存的映像将被替换。")) {
      return;
    }
    std::optional<ccu::Notice> unread;
    const ccu::StoredImage image = ImageIn(ccu::ConfigIni(backup->path), &unread);
    if (unread) {
      form_.NoticeSink().Show(*unread);
      return;
    }
    if (image.badIndex >= 0) {
      form_.NoticeSink().Show({image.badIndex == 0 ? "没有可用数据" : "数据格式错误", "ERR"});
      return;
    }
    if (auto failed = form_.Session().Config().SaveMcuData(ImageValues(image.chunks))) {
      form_.NoticeSink().Show(*failed);
      return;
    }
    form_.NoticeSink().Show({"已载入备份“" + name + "”", kTitle});
  });
}

void TMemoryWindow::SaveImageClick() {
  Guarded([this] {
    std::optional<ccu::Notice> unread;
    const ccu::StoredImage image = ImageIn(form_.Session().Config(), &unread);
    if (unread) {
      form_.NoticeSink().Show(*unread);
      return;
    }
    if (image.badIndex >= 0) {
      form_.NoticeSink().Show({image.badIndex == 0 ? "没有可用数据" : "数据格式错误", "ERR"});
      return;
    }
    const std::string dir = form_.Session().Config().BackupDir();
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    auto chosen = form_.Chooser().ChooseSaveFileIn(kImageFilter, dir);
    if (!chosen || chosen->empty()) return;
    if (std::filesystem::path(*chosen).extension().empty()) *chosen += ".ini";
    if (auto failed = ccu::SaveImageFile(*chosen, ImageValues(image.chunks))) form_.NoticeSink().Show(*failed);
    RefreshBackups();
  });
}

void TMemoryWindow::CompareClick() {
  Guarded([this] {
    const auto backup = ChosenBackup();
    if (!backup) return;
    std::optional<ccu::Notice> unread;
    const ccu::StoredImage image = ImageIn(ccu::ConfigIni(backup->path), &unread);
    if (unread) {
      form_.NoticeSink().Show(*unread);
      return;
    }
    if (image.badIndex >= 0) {
      form_.NoticeSink().Show({image.badIndex == 0 ? "没有可用数据" : "数据格式错误", "ERR"});
      return;
    }
    pendingReferenceName_ = BackupName(*backup);
    form_.Session().StartCompare(image.chunks);
  });
}
