#include "projecter_set.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFont>
#include <QFormLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleFactory>
#include <QTimer>

#include "config/app_paths.h"
#include "config/ini_file.h"
#include "config/text_codec.h"
#include "ops/notices.h"
#include "app/cjk_fonts.h"
#include "app/confirmer.h"
#include "ops/code_text.h"
#include "ops/notices.h"
#include "ops/outcome.h"
#include "app/stored_combo.h"
#include "app/text_fit.h"
#include "ui_projecter_set.h"

namespace {
constexpr int kWidth = 681;
constexpr int kHeight = 380;
constexpr int kFindWidth = 256;  // the column of search, source and "存为预设值" beside the library's area
constexpr int kUserRole = Qt::UserRole + 1;  // a series of the user's own library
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


void Append(QListWidget* list, const std::vector<std::string>& names, bool user = false) {
  const QSignalBlocker quiet(list);  // filling from code is not a user's selection
  for (const auto& n : names) {
    const QString shown = user ? TProjecterSet::tr("%1（我的）").arg(DisplayName(n)) : DisplayName(n);
    auto* item = new QListWidgetItem(shown, list);
    item->setData(Qt::UserRole, QByteArray(n.data(), static_cast<qsizetype>(n.size())));
    item->setData(kUserRole, user);
  }
}

void Fill(QListWidget* list, const std::vector<std::string>& names) {
  {
    const QSignalBlocker quiet(list);
    list->clear();
  }
  Append(list, names);
}

// The entry's name as the folder listed it; paths are built from these bytes, never from the text shown.
std::string RawName(const QListWidgetItem* item) {
  const QByteArray raw = item->data(Qt::UserRole).toByteArray();
  return std::string(raw.constData(), static_cast<std::size_t>(raw.size()));
}

std::string SelectedName(const QListWidget* list) { return RawName(list->item(SelectedRow(list))); }

// The first (step 1) or last (step -1) row after from that the filter shows; -1 when none.
int NextShown(const QListWidget* list, int from, int step) {
  for (int row = from + step; row >= 0 && row < list->count(); row += step) {
    if (!list->isRowHidden(row)) return row;
  }
  return -1;
}

// The dialog's own question for a preset's name: maker (a known one or a new one) and model.
class QtPresetNamePrompt final : public PresetNamePrompt {
 public:
  explicit QtPresetNamePrompt(QWidget* parent) : parent_(parent) {}
  std::optional<Name> Ask(const QStringList& makers, const QString& maker, const QString& model) override {
    QDialog box(parent_);
    box.setWindowTitle(TProjecterSet::tr("存为预设值"));
    auto* form = new QFormLayout(&box);
    auto* makerBox = new QComboBox(&box);
    makerBox->setObjectName(QStringLiteral("ComboBoxPresetMaker"));
    makerBox->setEditable(true);
    makerBox->setInsertPolicy(QComboBox::NoInsert);
    makerBox->addItems(makers);
    makerBox->setCurrentText(maker);
    auto* modelEdit = new QLineEdit(model, &box);
    modelEdit->setObjectName(QStringLiteral("EditPresetModel"));
    form->addRow(new QLabel(TProjecterSet::tr("主窗口现在的代码和连接存为你自己的预设值：")));
    // A screen reader names a box by its current text; what it is for comes from its caption.
    makerBox->setAccessibleName(TProjecterSet::tr("厂家"));
    makerBox->lineEdit()->setAccessibleName(makerBox->accessibleName());
    form->addRow(TProjecterSet::tr("厂家"), makerBox);
    form->addRow(TProjecterSet::tr("型号"), modelEdit);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &box);
    form->addRow(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &box, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &box, &QDialog::reject);
    modelEdit->setFocus();
    if (box.exec() != QDialog::Accepted) return std::nullopt;
    return Name{makerBox->currentText().trimmed().toStdString(), modelEdit->text().trimmed().toStdString()};
  }

 private:
  QWidget* parent_;
};

QString NameProblemText(const ccu::NameCheck& check) {
  switch (check.problem) {
    case ccu::NameProblem::Empty:
      return TProjecterSet::tr("名称是空的");
    case ccu::NameProblem::Reserved:
      return TProjecterSet::tr("“%1”是 Windows 保留的设备名，不能作文件名").arg(QString::fromStdString(check.detail));
    case ccu::NameProblem::BadCharacter:
      return TProjecterSet::tr("名称不能含有字符 %1（Windows 不接受 < > : \" / \\ | ? * 和控制字符）")
          .arg(check.detail[0] >= 0x20 ? QString::fromStdString(check.detail)
                                       : QStringLiteral("0x%1").arg(static_cast<int>(check.detail[0]), 2, 16, QLatin1Char('0')));
    case ccu::NameProblem::TrailingDotOrSpace:
      return TProjecterSet::tr("名称不能以点或空格结尾（Windows 会去掉它们）");
    case ccu::NameProblem::TooLong:
      return TProjecterSet::tr("名称太长");
  }
  return {};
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
      userLibrary_(ccu::UserLibraryDir(config_.Path())),
      target_(target),
      errors_(errors),
      ownNames_(std::make_unique<QtPresetNamePrompt>(this)),
      ownConfirmer_(std::make_unique<QtConfirmer>(this)),
      names_(ownNames_.get()),
      confirmer_(ownConfirmer_.get()) {
  ui_->setupUi(this);
  SetStoredValues(ui_->ComboBoxPrjRs232CheckBit, kPresetParityValues);
  // A model that names no parity leaves the field empty over this, so that it cannot be taken for
  // the item "None(无)": "选择" then keeps the main window's parity.
  QComboBox* parity = ui_->ComboBoxPrjRs232CheckBit;
  parity->lineEdit()->setPlaceholderText(tr("未设置"));
  connect(parity->lineEdit(), &QLineEdit::textEdited, this, [this] { parityUnset_ = false; });
  connect(parity, &QComboBox::activated, this, [this] { parityUnset_ = false; });
  // The form's own font first; the fallbacks are the main window's, so the Chinese captions render.
  setFont(QFont(WithCjkFallbacks(QStringLiteral("Tahoma")), kFontPointSize));
  // Fusion draws a group box's frame below its caption, across the top row of controls placed
  // for a frame that runs through the caption's middle; the classic style draws it there.
  if (QStyle* classic = QStyleFactory::create(QStringLiteral("Windows"))) {
    classic->setParent(this);
    for (QGroupBox* group : findChildren<QGroupBox*>()) group->setStyle(classic);
  }
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  setFixedSize(kWidth + kFindWidth, kHeight);
  for (QLabel* label : {ui_->Label3, ui_->Label4, ui_->Label5, ui_->Label6, ui_->Label7, ui_->Label8, ui_->Label9,
                        ui_->Label10}) {
    label->adjustSize();
  }
  ui_->LabelPrjLink->setWordWrap(true);
  ui_->LabelPrjLink->resize(ui_->LabelPrjLink->width(), 2 * ui_->LabelPrjLink->fontMetrics().height());
  ui_->EditPrjSearch->setToolTip(tr("厂家或型号的一部分，中文或英文，不分大小写；↑↓ 在找到的型号间移动，回车 = “选择”"));
  // Laid out for the Chinese texts; longer ones widen their controls and the dialog.
  if (const int growth = WidenToFit(this); growth > 0) setFixedSize(kWidth + kFindWidth + growth, kHeight);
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
  connect(ui_->ButtonPrjSaveAs, &QPushButton::clicked, this, &TProjecterSet::ButtonPrjSaveAsClick);
  connect(ui_->EditPrjSearch, &QLineEdit::textChanged, this, [this] { Search(); });
  ui_->EditPrjSearch->installEventFilter(this);
  ui_->ListBoxPrjModel->installEventFilter(this);

  Fill(ui_->ListBoxPrjSeries, {});
  Fill(ui_->ListBoxPrjModel, {});
  FillSeries();
  SetFields(config_.ReadSendToPrj());
  const auto stored = config_.ReadStoredSelection(static_cast<std::size_t>(ui_->ListBoxPrjSeries->count()));
  if (stored.series >= 0) {
    Select(ui_->ListBoxPrjSeries, stored.series);
    ListModelsOfSelectedSeries();
    Select(ui_->ListBoxPrjModel, stored.model);
  }
  ShowNotes();
}

void TProjecterSet::SetPrompts(PresetNamePrompt* names, Confirmer* confirmer) {
  names_ = names ? names : ownNames_.get();
  confirmer_ = confirmer ? confirmer : ownConfirmer_.get();
}

// The shipped series in listing order, then the user's own: positions of the shipped ones stay
// what they were before the user saved anything.
void TProjecterSet::FillSeries() {
  Fill(ui_->ListBoxPrjSeries, ccu::ListSeries(exeDir_));
  Append(ui_->ListBoxPrjSeries, ccu::ListSeriesIn(userLibrary_), true);
}

std::string TProjecterSet::SelectedLibrary() const {
  const int row = SelectedRow(ui_->ListBoxPrjSeries);
  const bool user = row >= 0 && ui_->ListBoxPrjSeries->item(row)->data(kUserRole).toBool();
  return user ? userLibrary_ : ccu::ShippedLibraryDir(exeDir_);
}

std::string TProjecterSet::SelectedModelPath() const {
  return SelectedLibrary() + SelectedName(ui_->ListBoxPrjSeries) + "/" + SelectedName(ui_->ListBoxPrjModel);
}

TProjecterSet::~TProjecterSet() = default;

bool TProjecterSet::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) {
    ranSincePress_ = false;
  }
  if (event->type() == QEvent::KeyPress && (watched == ui_->EditPrjSearch || watched == ui_->ListBoxPrjModel)) {
    const auto* key = static_cast<QKeyEvent*>(event);
    const bool plain = (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (plain && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
      Button4Click();
      return true;
    }
    if (watched == ui_->EditPrjSearch && plain && (key->key() == Qt::Key_Down || key->key() == Qt::Key_Up)) {
      StepModel(key->key() == Qt::Key_Down ? 1 : -1);
      return true;
    }
    if (watched == ui_->EditPrjSearch && plain && key->key() == Qt::Key_Escape && SearchActive()) {
      ui_->EditPrjSearch->clear();  // a first Escape empties the search, a second one closes
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

void TProjecterSet::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  ui_->EditPrjSearch->setFocus(Qt::OtherFocusReason);
  ui_->EditPrjSearch->selectAll();
  // Indexed once the dialog is on screen, before a first keystroke needs it: on a very large
  // library that keystroke would otherwise wait for the whole listing.
  QTimer::singleShot(0, this, [this] {
    if (isVisible()) BuildIndex();
  });
}

void TProjecterSet::BuildIndex() {
  if (index_) return;
  QListWidget* series = ui_->ListBoxPrjSeries;
  index_.emplace();
  for (int row = 0; row < series->count(); ++row) {
    const bool user = series->item(row)->data(kUserRole).toBool();
    const std::string name = RawName(series->item(row));
    index_->AddSeries(row, name, ccu::ListModelsIn(user ? userLibrary_ : ccu::ShippedLibraryDir(exeDir_), name));
  }
}

void TProjecterSet::hideEvent(QHideEvent* event) {
  index_.reset();  // the library may change before the next showing
  QDialog::hideEvent(event);
}

bool TProjecterSet::SearchActive() const { return !ui_->EditPrjSearch->text().trimmed().isEmpty(); }

// As the user types: the series with a matching maker or model stay listed, the first of them is
// selected unless the selected one still matches, and its first matching model is loaded.
void TProjecterSet::Search() {
  QListWidget* series = ui_->ListBoxPrjSeries;
  QListWidget* models = ui_->ListBoxPrjModel;
  if (!SearchActive()) {
    for (int row = 0; row < series->count(); ++row) series->setRowHidden(row, false);
    FilterModels();
    ShowNotes();
    return;
  }
  BuildIndex();
  const auto hits = index_->Find(S(ui_->EditPrjSearch->text()));
  std::vector<bool> shown(static_cast<std::size_t>(series->count()), false);
  for (const auto& hit : hits) shown[static_cast<std::size_t>(hit.series)] = true;
  for (int row = 0; row < series->count(); ++row) series->setRowHidden(row, !shown[static_cast<std::size_t>(row)]);
  if (hits.empty()) {
    {
      const QSignalBlocker quiet(series);
      series->clearSelection();
    }
    Fill(models, {});
    ShowNotes();
    return;
  }
  const int selected = SelectedRow(series);
  if (selected < 0 || !shown[static_cast<std::size_t>(selected)]) {
    Select(series, hits.front().series);
    ListModelsOfSelectedSeries();
  } else {
    FilterModels();
  }
  const int model = SelectedRow(models);
  if (model < 0 || models->isRowHidden(model)) {
    const int first = NextShown(models, -1, 1);
    if (first >= 0) {
      Select(models, first);
      ListBoxPrjModelClick();
      return;
    }
    const QSignalBlocker quiet(models);
    models->clearSelection();
  }
  ShowNotes();
}

// While a search runs, the selected series lists only its matching models.
void TProjecterSet::FilterModels() {
  QListWidget* models = ui_->ListBoxPrjModel;
  if (!SearchActive() || SelectedRow(ui_->ListBoxPrjSeries) < 0) {
    for (int row = 0; row < models->count(); ++row) models->setRowHidden(row, false);
    return;
  }
  std::vector<std::string> names;
  for (int row = 0; row < models->count(); ++row) names.push_back(RawName(models->item(row)));
  ccu::PresetSearch one;
  one.AddSeries(0, SelectedName(ui_->ListBoxPrjSeries), names);
  const auto hits = one.Find(S(ui_->EditPrjSearch->text()));
  std::vector<bool> shown(names.size(), false);
  if (!hits.empty()) {
    for (int m : hits.front().models) shown[static_cast<std::size_t>(m)] = true;
  }
  for (int row = 0; row < models->count(); ++row) models->setRowHidden(row, !shown[static_cast<std::size_t>(row)]);
  const int selected = SelectedRow(models);
  if (selected >= 0 && models->isRowHidden(selected)) {
    const QSignalBlocker quiet(models);
    models->clearSelection();
  }
}

// Up and Down in the search box: the next listed model, on into the next listed series.
void TProjecterSet::StepModel(int direction) {
  QListWidget* series = ui_->ListBoxPrjSeries;
  QListWidget* models = ui_->ListBoxPrjModel;
  const int seriesRow = SelectedRow(series);
  if (seriesRow >= 0) {
    const int model = SelectedRow(models);
    const int next = model < 0 ? NextShown(models, direction > 0 ? -1 : models->count(), direction)
                               : NextShown(models, model, direction);
    if (next >= 0) {
      Select(models, next);
      models->scrollToItem(models->item(next));
      ListBoxPrjModelClick();
      return;
    }
  }
  for (int row = NextShown(series, seriesRow < 0 && direction < 0 ? series->count() : seriesRow, direction); row >= 0;
       row = NextShown(series, row, direction)) {
    Select(series, row);
    series->scrollToItem(series->item(row));
    ListModelsOfSelectedSeries();
    const int first = NextShown(models, direction > 0 ? -1 : models->count(), direction);
    if (first < 0) continue;
    Select(models, first);
    models->scrollToItem(models->item(first));
    ListBoxPrjModelClick();
    return;
  }
}

// The selected model's source (the comments at the head of its file) and link, before it is chosen.
void TProjecterSet::ShowNotes() {
  const bool model = SelectedRow(ui_->ListBoxPrjSeries) >= 0 && SelectedRow(ui_->ListBoxPrjModel) >= 0;
  if (!model) {
    ui_->LabelPrjLink->clear();
    ui_->TextPrjSource->setPlainText(SearchActive() && ui_->ListBoxPrjSeries->selectedItems().isEmpty()
                                         ? tr("没有找到“%1”").arg(ui_->EditPrjSearch->text().trimmed())
                                         : QString());
    return;
  }
  const std::string path = SelectedModelPath();
  const ccu::ModelNotes notes = ccu::ReadModelNotes(path);
  QString baud = tr("波特率未给出（按 9600）");
  if (notes.baudRate) {
    // The transfer sends a text that is none of the baud box's items as its first rate.
    const QString rate = Q(std::string(ccu::TrimBlanks(*notes.baudRate)));
    constexpr int kShownChars = 12;
    baud = ui_->ComboBoxPrjRs232Buad->findText(rate, Qt::MatchExactly) >= 0
               ? tr("%1 波特").arg(rate)
               : tr("波特率“%1”不可用（传送时按 %2）")
                     .arg(rate.size() > kShownChars ? rate.left(kShownChars) + QStringLiteral("…") : rate,
                          ui_->ComboBoxPrjRs232Buad->itemText(0));
  }
  QString parity = tr("校验未给出（主窗口的校验不变）");
  if (notes.parity) {
    const std::string_view digit = ccu::TrimBlanks(*notes.parity);
    if (digit == "0") parity = tr("无校验");
    if (digit == "1") parity = tr("奇校验");
    if (digit == "2") parity = tr("偶校验");
  }
  ui_->LabelPrjLink->setText(tr("%1，%2").arg(baud, parity));
  QStringList lines;
  for (const std::string& line : notes.comments) lines << Q(line);
  if (SelectedLibrary() == userLibrary_) lines.prepend(tr("你自己的预设值：%1").arg(DisplayName(path)));
  if (lines.isEmpty()) lines << tr("这个型号文件没有写明来源");
  ui_->TextPrjSource->setPlainText(lines.join(QStringLiteral("\n\n")));
}

ccu::PresetFields TProjecterSet::Fields() const {
  ccu::PresetFields f;
  f.baudRate = S(ui_->ComboBoxPrjRs232Buad->currentText());
  const QComboBox* parity = ui_->ComboBoxPrjRs232CheckBit;
  f.parity = parityUnset_ && parity->currentText().isEmpty() ? ccu::kUnknownPresetParity : S(StoredValue(parity));
  f.open = S(ui_->EditPrjRs232CodeOpen->text());
  f.close = S(ui_->EditPrjRs232CodeClose->text());
  f.video = S(ui_->EditPrjRs232CodeVideo->text());
  f.rgb = S(ui_->EditPrjRs232CodeComputer->text());
  return f;
}

void TProjecterSet::SetFields(const ccu::PresetFields& f) {
  ui_->ComboBoxPrjRs232Buad->setEditText(Q(f.baudRate));
  parityUnset_ = f.parity == ccu::kUnknownPresetParity;
  ShowStored(ui_->ComboBoxPrjRs232CheckBit, parityUnset_ ? QString() : Q(f.parity));
  ui_->ComboBoxPrjRs232CheckBit->setToolTip(parityUnset_ ? tr("型号文件没有给出校验：“选择”后主窗口的校验不变")
                                                         : QString());
  ui_->EditPrjRs232CodeOpen->setText(Q(f.open));
  ui_->EditPrjRs232CodeClose->setText(Q(f.close));
  ui_->EditPrjRs232CodeVideo->setText(Q(f.video));
  ui_->EditPrjRs232CodeComputer->setText(Q(f.rgb));
}

void TProjecterSet::ListModelsOfSelectedSeries() {
  Fill(ui_->ListBoxPrjModel, ccu::ListModelsIn(SelectedLibrary(), SelectedName(ui_->ListBoxPrjSeries)));
  FilterModels();
}

void TProjecterSet::ListBoxPrjSeriesClick() {
  if (SelectedRow(ui_->ListBoxPrjSeries) < 0) return;
  ListModelsOfSelectedSeries();
  ShowNotes();
}

void TProjecterSet::ListBoxPrjModelClick() {
  if (SelectedRow(ui_->ListBoxPrjModel) < 0 || SelectedRow(ui_->ListBoxPrjSeries) < 0) return;
  ccu::FileFailure unread;
  const ccu::PresetFields fields = ccu::ReadModelFile(SelectedModelPath(), &unread);
  if (unread.Failed()) {
    // The fields keep the last model's values: its link and source are not this entry's.
    ui_->LabelPrjLink->clear();
    ui_->TextPrjSource->clear();
    errors_.Show(ccu::FileFailureNotice(unread, language_));
    return;
  }
  SetFields(fields);
  ShowNotes();
}

void TProjecterSet::Button4Click() {
  const int model = SelectedRow(ui_->ListBoxPrjModel);
  const int series = SelectedRow(ui_->ListBoxPrjSeries);
  // A model is listed only under a selected series; a series the user deselected (Ctrl+click)
  // has no position to store.
  if (model < 0 || series < 0) return;
  const ccu::PresetFields fields = Fields();
  if (const auto failed = config_.SavePresetChoice(fields, series, model)) {
    errors_.Show(ccu::FileFailureNotice(*failed, language_));
    return;
  }
  target_.ApplyPreset(fields, ccu::MainParityFromPreset(fields.parity));
}

void TProjecterSet::ButtonPrjSaveAsClick() {
  const ccu::CodeSet codes = target_.CurrentCodes();
  // A preset that "传送" would refuse is no preset: the transfer's own check and box, first.
  const std::string* const texts[] = {&codes.open, &codes.close, &codes.video, &codes.rgb};
  for (int slot = 0; slot < 4; ++slot) {
    std::vector<std::uint8_t> bytes;
    if (ccu::ParseCodeText(*texts[slot], bytes) != ccu::ParseResult::Ok || bytes.size() > ccu::kMaxCodeBytes) {
      ccu::Outcome refused;
      refused.op = ccu::Operation::CodeTransfer;
      refused.kind = ccu::OutcomeKind::BadCodeText;
      refused.codeSlot = slot;
      refused.codeText = *texts[slot];
      errors_.Show(ccu::NoticesFor(refused, language_).front());
      return;
    }
  }
  QListWidget* series = ui_->ListBoxPrjSeries;
  QStringList makers;
  for (int row = 0; row < series->count(); ++row) {
    const QString name = DisplayName(RawName(series->item(row)));
    if (!makers.contains(name)) makers << name;
  }
  const int selected = SelectedRow(series);
  QString maker = selected >= 0 ? DisplayName(SelectedName(series)) : QString();
  QString model;
  const QString title = tr("投影机设置");
  for (;;) {
    const auto name = names_->Ask(makers, maker, model);
    if (!name) return;
    maker = Q(name->maker);
    model = Q(name->model);
    std::optional<QString> refused;
    for (const auto& [what, text] : {std::pair{tr("厂家"), name->maker}, std::pair{tr("型号"), name->model}}) {
      if (refused) break;
      if (const auto problem = ccu::WindowsNameProblem(text)) {
        refused = tr("%1名称不能用：%2").arg(what, NameProblemText(*problem));
      } else if (text.front() == '.') {
        refused = tr("%1名称不能以点开头：这样的文件夹和文件不会列出").arg(what);
      }
    }
    if (refused) {
      errors_.Show(ccu::Notice{S(*refused), S(title)});
      continue;  // asked again, with what was typed
    }
    std::string reason;
    auto result = ccu::SaveUserPreset(userLibrary_, name->maker, name->model, codes, false, &reason);
    if (result == ccu::SavePresetResult::Exists) {
      if (!confirmer_->Confirm(S(title), S(tr("你的预设值“%1/%2”已经存在。要替换它吗？").arg(maker, model)))) continue;
      result = ccu::SaveUserPreset(userLibrary_, name->maker, name->model, codes, true, &reason);
    }
    if (result == ccu::SavePresetResult::Failed) {
      errors_.Show(ccu::Notice{S(tr("预设值没有保存：%1（%2）").arg(Q(userLibrary_ + name->maker + "/" + name->model + ".ini"),
                                                                   Q(reason))),
                               S(title)});
      return;
    }
    break;
  }
  // The new preset is listed and selected at once, as at the next opening.
  index_.reset();
  const std::string makerName = S(maker);
  const std::string file = S(model) + ".ini";
  int row = -1;
  for (int r = 0; r < series->count(); ++r) {
    if (series->item(r)->data(kUserRole).toBool() && RawName(series->item(r)) == makerName) row = r;
  }
  if (row < 0) {
    // A new maker of the user's: the list is filled anew (the shipped series keep their positions).
    FillSeries();
    for (int r = 0; r < series->count(); ++r) {
      if (series->item(r)->data(kUserRole).toBool() && RawName(series->item(r)) == makerName) row = r;
    }
  }
  if (row < 0) return;
  ui_->EditPrjSearch->clear();
  Select(series, row);
  ListModelsOfSelectedSeries();
  QListWidget* models = ui_->ListBoxPrjModel;
  for (int r = 0; r < models->count(); ++r) {
    if (RawName(models->item(r)) == file) {
      Select(models, r);
      ListBoxPrjModelClick();
      break;
    }
  }
}
