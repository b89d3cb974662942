/*
 * Shows a running log of the link's traffic in a table while the window is open. Showing the
 * window empties the log, restarts its clock and attaches it; hiding detaches it. The log fills on
 * its own, and a timer has the model catch up with it in steps, so the two differ between ticks.
 * Rows are therefore matched by their running number in the log, not by position, which shifts as
 * old rows drop out. Whoever clears the log must reset the model after it.
 */
#include "app/traffic_monitor.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QHeaderView>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QShowEvent>
#include <QStyle>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>
#include <fstream>

#include "app/file_chooser.h"
#include "config/platform/utf8_path.h"

namespace {

constexpr const char* kTitle = QT_TRANSLATE_NOOP("TrafficMonitor", "通讯监视");
constexpr const char* kSaveFilter = "Text files (*.txt)|*.txt|All files (*.*)|*.*";
// The order is that of the table's columns and of the header texts in headerData; ColumnCount
// stays last, as it sizes both.
enum Column { ColTime, ColDirection, ColName, ColLength, ColBytes, ColumnCount };

QString Q(const std::string& s) { return QString::fromStdString(s); }

// The log's own words for directions and rows without a command, as the window shows them; the
// saved log keeps the log's words. Command names and other texts pass through unchanged.
[[maybe_unused]] const char* const kLogWords[] = {
    QT_TRANSLATE_NOOP("TrafficModel", "发"),       QT_TRANSLATE_NOOP("TrafficModel", "收"),
    QT_TRANSLATE_NOOP("TrafficModel", "无帧字节"), QT_TRANSLATE_NOOP("TrafficModel", "应答超时"),
    QT_TRANSLATE_NOOP("TrafficModel", "提示框")};

// Looked up on each call, so the word follows the catalogue installed at that moment; translate
// gives back a text it has no entry for.
QString Shown(const char* logText) { return QCoreApplication::translate("TrafficModel", logText); }

}  // namespace

// The direction words whole, with the margins an item view's cell keeps on both sides.
int DirectionColumnWidth(const QTableView& view) {
  // With a focus margin of 2 this is 2 * (2 + 1) = 6 pixels.
  const int cellMargin = 2 * (view.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &view) + 1);
  const QFontMetrics fm(view.font());
  const QString sent = Shown(QT_TRANSLATE_NOOP("TrafficModel", "发"));
  const QString received = Shown(QT_TRANSLATE_NOOP("TrafficModel", "收"));
  return std::max(fm.horizontalAdvance(sent), fm.horizontalAdvance(received)) + cellMargin + 2;
}

namespace {

}  // namespace

// shown_ stays 0 here, so rows already in the log appear with the first Sync or Reset.
TrafficModel::TrafficModel(const ccu::TrafficLog& log, QObject* parent) : QAbstractTableModel(parent), log_(log) {
  firstAdded_ = log_.Added() - log_.Size();
}

int TrafficModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : shown_; }

int TrafficModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

// Turns a table row into a log position by way of the running number. With 10050 rows added and
// 10000 held, the log starts at 50; if the model still starts at 40, its row 15 is number 55 and
// sits at position 5, while row 5 is number 45, already dropped, and gives nullptr. Callers must
// expect that and leave the cell empty.
const ccu::TrafficRow* TrafficModel::RowAt(int row) const {
  // The log runs ahead of the model between two syncs and may have dropped this row already.
  const std::uint64_t logFirst = log_.Added() - log_.Size();
  const std::uint64_t wanted = firstAdded_ + static_cast<std::uint64_t>(row);
  if (row < 0 || wanted < logFirst || wanted - logFirst >= log_.Size()) return nullptr;
  return &log_.Row(static_cast<std::size_t>(wanted - logFirst));
}

QVariant TrafficModel::data(const QModelIndex& index, int role) const {
  if (role == Qt::TextAlignmentRole && (index.column() == ColTime || index.column() == ColLength)) {
    return QVariant(Qt::AlignRight | Qt::AlignVCenter);
  }
  // A chunk frame is wider than the column: its whole text comes up as the tooltip.
  if (role == Qt::ToolTipRole && index.column() == ColBytes) {
    const ccu::TrafficRow* row = RowAt(index.row());
    return row ? Q(ccu::BytesText(*row)) : QVariant();
  }
  if (role != Qt::DisplayRole) return {};
  const ccu::TrafficRow* row = RowAt(index.row());
  if (!row) return {};
  switch (index.column()) {
    case ColTime:
      return QVariant::fromValue<qlonglong>(row->ms);
    case ColDirection:
      return Shown(ccu::DirectionText(*row));
    case ColName:
      return Shown(ccu::NameText(*row).c_str());
    case ColLength:
      // The other kinds leave the length cell empty rather than showing 0.
      if (row->kind == ccu::TrafficKind::Frame || row->kind == ccu::TrafficKind::Unframed) {
        return QVariant::fromValue<qulonglong>(row->bytes.size());
      }
      return {};
    case ColBytes:
      return Q(ccu::BytesText(*row));
    default:
      return {};
  }
}

QVariant TrafficModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  // Only marked for translation here; a static array of translated texts would keep the language
  // of the first call.
  static const char* const kHeaders[ColumnCount] = {
      QT_TRANSLATE_NOOP("TrafficModel", "时间(ms)"), QT_TRANSLATE_NOOP("TrafficModel", "方向"),
      QT_TRANSLATE_NOOP("TrafficModel", "命令"), QT_TRANSLATE_NOOP("TrafficModel", "长度"),
      QT_TRANSLATE_NOOP("TrafficModel", "数据")};
  if (section < 0 || section >= ColumnCount) return {};
  return Shown(kHeaders[section]);
}

void TrafficModel::Sync() {
  const std::uint64_t logFirst = log_.Added() - log_.Size();
  const std::uint64_t logEnd = log_.Added();
  const std::uint64_t shownEnd = firstAdded_ + static_cast<std::uint64_t>(shown_);
  if (logEnd == shownEnd) return;
  // Past this test the old rows and the log's overlap, so the change is a removal at the top and
  // an addition at the bottom, which spares the view a full reset.
  if (logFirst >= shownEnd || logFirst < firstAdded_) {
    // Every shown row is gone (or the log was cleared under us): start over.
    Reset();
    return;
  }
  // Example: the model holds 40 to 139 and the log now holds 50 to 159. 10 rows go from the top,
  // leaving 90, then total is 160 - 50 = 110 and rows 90 to 109 are inserted.
  const int dropped = static_cast<int>(logFirst - firstAdded_);
  if (dropped > 0) {
    // Qt wants the row numbers as they are before the removal, and the counters changed only
    // between begin and end, so that rowCount agrees with what the view was told.
    beginRemoveRows({}, 0, dropped - 1);
    firstAdded_ = logFirst;
    shown_ -= dropped;
    endRemoveRows();
  }
  const int total = static_cast<int>(logEnd - firstAdded_);
  beginInsertRows({}, shown_, total - 1);
  shown_ = total;
  endInsertRows();
}

// Views lose their selection and current cell in a model reset, so Sync resorts to it only when no
// shown row can be kept.
void TrafficModel::Reset() {
  beginResetModel();
  firstAdded_ = log_.Added() - log_.Size();
  shown_ = static_cast<int>(log_.Size());
  endResetModel();
}

TrafficMonitor::TrafficMonitor(Attach attach, QWidget* parent)
    : QWidget(parent, Qt::Window), attach_(std::move(attach)), qtChooser_(std::make_unique<QtFileChooser>(this)) {
  setObjectName("TrafficMonitor");
  setWindowTitle(tr(kTitle));
  resize(720, 420);
  chooser_ = qtChooser_.get();
  // Started before the log gets its clock, since elapsed() of a timer never started is undefined.
  opened_.start();
  log_ = std::make_unique<ccu::TrafficLog>([this] { return static_cast<std::int64_t>(opened_.elapsed()); });

  model_ = new TrafficModel(*log_, this);
  view_ = new QTableView(this);
  view_->setObjectName("TrafficView");
  // The list of exchanges is the window.
  view_->setAccessibleName(windowTitle());
  view_->setModel(model_);
  view_->setSelectionBehavior(QAbstractItemView::SelectRows);
  view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  view_->setWordWrap(false);
  view_->verticalHeader()->hide();
  // Fixed row heights: the view then never measures all 10,000 rows.
  view_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  view_->verticalHeader()->setDefaultSectionSize(view_->fontMetrics().height() + 4);
  view_->horizontalHeader()->setStretchLastSection(true);
  QFont mono = view_->font();
  mono.setStyleHint(QFont::Monospace);
  mono.setFamilies({"DejaVu Sans Mono", "Consolas", "Monospace"});
  view_->setFont(mono);
  // At least as wide as a header's text in the language shown.
  const int headerMargin = 2 * view_->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, view_->horizontalHeader());
  for (const auto& [column, width] : {std::pair{ColTime, 70}, std::pair{ColDirection, 40}, std::pair{ColName, 130},
                                      std::pair{ColLength, 50}}) {
    const QString header = model_->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
    int needed = view_->horizontalHeader()->fontMetrics().horizontalAdvance(header) + headerMargin;
    // Measured after the view got its monospace font, as the cells are drawn in it; the header has
    // a font of its own.
    if (column == ColDirection) needed = std::max(needed, DirectionColumnWidth(*view_));
    view_->setColumnWidth(column, std::max(width, needed));
  }

  pauseButton_ = new QPushButton(tr("暂停"), this);
  pauseButton_->setObjectName("PauseButton");
  auto* clearButton = new QPushButton(tr("清除"), this);
  clearButton->setObjectName("ClearButton");
  auto* saveButton = new QPushButton(tr("保存"), this);
  saveButton->setObjectName("SaveButton");
  connect(pauseButton_, &QPushButton::clicked, this, &TrafficMonitor::PauseClick);
  connect(clearButton, &QPushButton::clicked, this, &TrafficMonitor::ClearClick);
  connect(saveButton, &QPushButton::clicked, this, &TrafficMonitor::SaveClick);

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(pauseButton_);
  buttons->addWidget(clearButton);
  buttons->addWidget(saveButton);
  buttons->addStretch();
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(view_);
  layout->addLayout(buttons);

  // Created idle; showEvent starts it and hideEvent stops it.
  refresh_ = new QTimer(this);
  refresh_->setInterval(kRefreshMs);
  connect(refresh_, &QTimer::timeout, this, &TrafficMonitor::Refresh);
}

TrafficMonitor::~TrafficMonitor() {
  // A window destroyed while open gets no hideEvent of this class any more, so the log is detached
  // here, before it is freed.
  if (isVisible()) attach_(nullptr);
}

// The chooser is not owned: it must outlive its use here, or be replaced by nullptr first.
void TrafficMonitor::SetFileChooser(FileChooser* chooser) { chooser_ = chooser ? chooser : qtChooser_.get(); }

void TrafficMonitor::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (event->spontaneous()) return;  // the window manager restoring it, not an opening
  // Each opening starts a fresh record, timed from now.
  log_->Clear();
  log_->SetPaused(false);
  pauseButton_->setText(tr("暂停"));
  model_->Reset();
  opened_.restart();
  // Attached last, so that no row arrives before the log is empty and the clock is back at zero.
  attach_(log_.get());
  refresh_->start();
}

void TrafficMonitor::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  if (event->spontaneous()) return;  // minimised: still recording
  // The rows stay in the log after closing, until the next opening clears them.
  attach_(nullptr);
  refresh_->stop();
}

void TrafficMonitor::Refresh() {
  QScrollBar* bar = view_->verticalScrollBar();
  // Read before Sync, because added rows raise the maximum. A user who has scrolled up keeps their
  // place; a list too short to scroll has both at 0 and counts as being at the end.
  const bool atEnd = bar->value() == bar->maximum();
  model_->Sync();
  if (atEnd) view_->scrollToBottom();
}

// The log stays attached and the timer keeps running while paused. The button names what the next
// click will do.
void TrafficMonitor::PauseClick() {
  log_->SetPaused(!log_->Paused());
  pauseButton_->setText(log_->Paused() ? tr("继续") : tr("暂停"));
}

// The clock is not restarted, so later rows still count their time from the opening.
void TrafficMonitor::ClearClick() {
  log_->Clear();
  model_->Reset();
}

// Replaces an existing file. Binary mode writes line ends just as the log gives them, and the
// flush comes before the last test because a full disk may show only when the buffer is written
// out.
bool TrafficMonitor::SaveTo(const std::string& path) const {
  std::ofstream out(ccu::platform::PathFromUtf8(path), std::ios::binary | std::ios::trunc);
  if (!out) return false;
  log_->Save(out);
  out.flush();
  return static_cast<bool>(out);
}

void TrafficMonitor::SaveClick() {
  const auto chosen = chooser_->ChooseSaveFile(kSaveFilter);
  // No path means that nothing was chosen, which is no error and shows no box.
  if (!chosen) return;
  if (!SaveTo(*chosen)) {
    QMessageBox::critical(this, tr(kTitle), tr("Unable to write to %1").arg(Q(*chosen)));
  }
}
