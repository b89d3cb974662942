#include "projecter_set.h"

#include <QEvent>
#include <QFont>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleFactory>

#include "config/app_paths.h"
#include "config/ini_file.h"
#include "config/text_codec.h"
#include "ops/notices.h"
#include "app/cjk_fonts.h"
#include "app/stored_combo.h"
#include "app/text_fit.h"
#include "ui_projecter_set.h"

namespace {
constexpr int kWidth = 681;
constexpr int kHeight = 380;
constexpr int kFontPointSize = 8;

// What the parity field's items stand for, in their order: the texts Config.ini keeps.
const QStringList kPresetParityValues{QStringLiteral("None(无)"), QStringLiteral("Odd(奇)"), QStringLiteral("Even(偶)")};

QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string S(const QString& s) { return s.toStdString(); }

// A library unpacked from a Windows archive keeps its GBK names as bytes: show them decoded.
QString DisplayName(const std::string& name) {
  return Q(ccu::IsValidUtf8(name) ? name : ccu::GbkToUtf8(name));
}

// The selected position, -1 when none. A list's current row can exist without a selection (focus
// gives one), so the selection is asked, not the current row.
int SelectedRow(const QListWidget* list) {
  const auto items = list->selectedItems();
  return items.isEmpty() ? -1 : list->row(items.first());
}

// The entry's name as the folder listed it; paths are built from these bytes, never from the text shown.
std::string SelectedName(const QListWidget* list) {
  const QByteArray raw = list->item(SelectedRow(list))->data(Qt::UserRole).toByteArray();
  return std::string(raw.constData(), static_cast<std::size_t>(raw.size()));
}

void Fill(QListWidget* list, const std::vector<std::string>& names) {
  const QSignalBlocker quiet(list);  // refilling from code is not a user's selection
  list->clear();
  for (const auto& n : names) {
    auto* item = new QListWidgetItem(DisplayName(n), list);
    item->setData(Qt::UserRole, QByteArray(n.data(), static_cast<qsizetype>(n.size())));
  }
}

// Selecting from code runs no handler; a position outside the list selects nothing.
void Select(QListWidget* list, int row) {
  if (row < 0 || row >= list->count()) return;
  const QSignalBlocker quiet(list);
  list->setCurrentRow(row);
}
}  // namespace

TProjecterSet::TProjecterSet(std::string exeDir, PresetTarget& target, ccu::NoticeSink& errors, QWidget* parent,
                             const std::string& configPath)
    : QDialog(parent),
      ui_(std::make_unique<Ui::TProjecterSet>()),
      exeDir_(std::move(exeDir)),
      config_(configPath.empty() ? ccu::ConfigIni::Beside(exeDir_) : ccu::ConfigIni::Shared(configPath)),
      target_(target),
      errors_(errors) {
  ui_->setupUi(this);
  SetStoredValues(ui_->ComboBoxPrjRs232CheckBit, kPresetParityValues);
  // The form's own font first; the fallbacks are the main window's, so the Chinese captions render.
  setFont(QFont(WithCjkFallbacks(QStringLiteral("Tahoma")), kFontPointSize));
  // Fusion draws a group box's frame below its caption, across the top row of controls placed
  // for a frame that runs through the caption's middle; the classic style draws it there.
  if (QStyle* classic = QStyleFactory::create(QStringLiteral("Windows"))) {
    classic->setParent(this);
    for (QGroupBox* group : findChildren<QGroupBox*>()) group->setStyle(classic);
  }
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  setFixedSize(kWidth, kHeight);
  for (QLabel* label : {ui_->Label3, ui_->Label4, ui_->Label5, ui_->Label6, ui_->Label7, ui_->Label8, ui_->Label9,
                        ui_->Label10}) {
    label->adjustSize();
  }
  // Laid out for the Chinese texts; longer ones widen their controls and the dialog.
  if (const int growth = WidenToFit(this); growth > 0) setFixedSize(kWidth + growth, kHeight);
  for (QListWidget* list : {ui_->ListBoxPrjSeries, ui_->ListBoxPrjModel}) {
    list->setBackgroundRole(QPalette::Window);
    list->viewport()->setBackgroundRole(QPalette::Window);
  }
  // A list box runs its click handler on every click, the selected entry's too (that reloads a
  // model file over edited fields); keyboard moves come as selection changes. A press that changed
  // the selection has run the handler already, so its click does not run it again.
  for (QListWidget* list : {ui_->ListBoxPrjSeries, ui_->ListBoxPrjModel}) {
    const auto handler = list == ui_->ListBoxPrjSeries ? &TProjecterSet::ListBoxPrjSeriesClick
                                                       : &TProjecterSet::ListBoxPrjModelClick;
    list->viewport()->installEventFilter(this);
    connect(list, &QListWidget::itemSelectionChanged, this, [this, handler] {
      ranSincePress_ = true;
      (this->*handler)();
    });
    connect(list, &QListWidget::itemClicked, this, [this, handler] {
      if (!ranSincePress_) (this->*handler)();
    });
  }
  connect(ui_->Button4, &QPushButton::clicked, this, &TProjecterSet::Button4Click);

  Fill(ui_->ListBoxPrjSeries, {});
  Fill(ui_->ListBoxPrjModel, {});
  Fill(ui_->ListBoxPrjSeries, ccu::ListSeries(exeDir_));
  SetFields(config_.ReadSendToPrj());
  const auto stored = config_.ReadStoredSelection(static_cast<std::size_t>(ui_->ListBoxPrjSeries->count()));
  if (stored.series >= 0) {
    Select(ui_->ListBoxPrjSeries, stored.series);
    ListModelsOfSelectedSeries();
    Select(ui_->ListBoxPrjModel, stored.model);
  }
}

TProjecterSet::~TProjecterSet() = default;

bool TProjecterSet::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) {
    ranSincePress_ = false;
  }
  return QDialog::eventFilter(watched, event);
}

ccu::PresetFields TProjecterSet::Fields() const {
  ccu::PresetFields f;
  f.baudRate = S(ui_->ComboBoxPrjRs232Buad->currentText());
  f.parity = S(StoredValue(ui_->ComboBoxPrjRs232CheckBit));
  f.open = S(ui_->EditPrjRs232CodeOpen->text());
  f.close = S(ui_->EditPrjRs232CodeClose->text());
  f.video = S(ui_->EditPrjRs232CodeVideo->text());
  f.rgb = S(ui_->EditPrjRs232CodeComputer->text());
  return f;
}

void TProjecterSet::SetFields(const ccu::PresetFields& f) {
  ui_->ComboBoxPrjRs232Buad->setEditText(Q(f.baudRate));
  ShowStored(ui_->ComboBoxPrjRs232CheckBit, Q(f.parity));
  ui_->EditPrjRs232CodeOpen->setText(Q(f.open));
  ui_->EditPrjRs232CodeClose->setText(Q(f.close));
  ui_->EditPrjRs232CodeVideo->setText(Q(f.video));
  ui_->EditPrjRs232CodeComputer->setText(Q(f.rgb));
}

void TProjecterSet::ListModelsOfSelectedSeries() {
  Fill(ui_->ListBoxPrjModel, ccu::ListModels(exeDir_, SelectedName(ui_->ListBoxPrjSeries)));
}

void TProjecterSet::ListBoxPrjSeriesClick() {
  if (SelectedRow(ui_->ListBoxPrjSeries) < 0) return;
  ListModelsOfSelectedSeries();
}

void TProjecterSet::ListBoxPrjModelClick() {
  if (SelectedRow(ui_->ListBoxPrjModel) < 0 || SelectedRow(ui_->ListBoxPrjSeries) < 0) return;
  ccu::FileFailure unread;
  const ccu::PresetFields fields = ccu::ReadModelFile(
      ccu::ModelPath(exeDir_, SelectedName(ui_->ListBoxPrjSeries), SelectedName(ui_->ListBoxPrjModel)), &unread);
  if (unread.Failed()) {
    errors_.Show(ccu::FileFailureNotice(unread));
    return;
  }
  SetFields(fields);
}

void TProjecterSet::Button4Click() {
  const int model = SelectedRow(ui_->ListBoxPrjModel);
  const int series = SelectedRow(ui_->ListBoxPrjSeries);
  // A model is listed only under a selected series; a series the user deselected (Ctrl+click)
  // has no position to store.
  if (model < 0 || series < 0) return;
  const ccu::PresetFields fields = Fields();
  if (const auto failed = config_.SavePresetChoice(fields, series, model)) {
    errors_.Show(ccu::FileFailureNotice(*failed));
    return;
  }
  target_.ApplyPreset(fields, ccu::MainParityFromPreset(fields.parity));
}
