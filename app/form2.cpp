#include "form2.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFont>
#include <QGroupBox>
#include <QPushButton>
#include <QStyle>
#include <QStyleFactory>
#include <algorithm>

#include "app/cjk_fonts.h"
#include "ops/notices.h"
#include "app/text_fit.h"
#include "ui_form2.h"

namespace {
constexpr int kDelayItems = 9;
constexpr int kWidth = 369;
constexpr int kHeight = 297;
constexpr int kFontPointSize = 8;

const char* const kNotReadTitle = QT_TRANSLATE_NOOP("TForm2", "其他设置");
// One line: the translation check finds a text and its marker on the same line.
// clang-format off
const char* const kNotReadText = QT_TRANSLATE_NOOP("TForm2", "这些数值不是从当前中控读出的，设置将替换它的全部设置。\n仍要设置吗？（选“否”后可先点“读取配置信息”）");
// clang-format on
}  // namespace

TForm2::TForm2(QWidget* parent) : QDialog(parent), ui_(std::make_unique<Ui::TForm2>()), qtConfirmer_(this) {
  ui_->setupUi(this);
  // The form's own font first; the fallbacks are the main window's, so the Chinese captions render.
  setFont(QFont(WithCjkFallbacks(QStringLiteral("MS Sans Serif")), kFontPointSize));
  // Fusion draws a group box's frame below its caption, across the top row of controls placed
  // for a frame that runs through the caption's middle; the classic style draws it there.
  if (QStyle* classic = QStyleFactory::create(QStringLiteral("Windows"))) {
    classic->setParent(this);
    for (QGroupBox* group : findChildren<QGroupBox*>()) group->setStyle(classic);
  }
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  // Laid out for the Chinese texts; longer ones widen their controls and the dialog.
  const int growth = WidenToFit(this);
  setFixedSize(kWidth + std::max(growth, 0), kHeight);
  ui_->CloseSysDlyTime->setCurrentIndex(0);
  connect(ui_->Button4, &QPushButton::clicked, this, &TForm2::Button4Click);
  connect(ui_->Button1, &QPushButton::clicked, this, &TForm2::Button1Click);
}

TForm2::~TForm2() = default;

void TForm2::SetSession(ccu::Session* session) {
  session_ = session;
  readOnOpen_.reset();
  if (session_) session_->SetOptionsView(this);
}

void TForm2::SetConfirmer(Confirmer* confirmer) { confirmer_ = confirmer ? confirmer : &qtConfirmer_; }

bool TForm2::ShowsTheUnitsValues() const {
  return session_ && session_->IsOpen() && readOnOpen_ == session_->Port().OpenCount();
}

// The boxes by the block's flag order; the screen and the tab order differ from it.
QCheckBox* TForm2::FlagBox(std::size_t flag) const {
  switch (static_cast<ccu::OptionFlag>(flag)) {
    case ccu::FlagScreenAutoDown: return ui_->CheckBoxScreenAutoDown;
    case ccu::FlagPrjAutoOpen: return ui_->CheckBoxPrjAutoOpen;
    case ccu::FlagPrjAutoClose: return ui_->CheckBoxPrjAutoClose;
    case ccu::FlagComputerAutoOpen: return ui_->CheckBoxComputerAutoOpen;
    case ccu::FlagComputerAutoClose: return ui_->CheckBoxComputerAutoClose;
    case ccu::FlagPrjAutoSwitch: return ui_->CheckBoxPrjAutoSwitch;
    case ccu::FlagScreenWithPrjOpen: return ui_->CheckBoxScreenWithPrjOpen;
    case ccu::FlagScreenWithPrjClose: return ui_->CheckBoxScreenWithPrjClose;
    case ccu::FlagStoreVolume: return ui_->StoreVolume;
    case ccu::FlagBuzzer: return ui_->CheckBoxBuzzer;
    case ccu::FlagIoCheckClose: return ui_->CheckBoxIoCheck;
    case ccu::FlagIoCheckOpen: return ui_->CheckBox1;
    case ccu::FlagPrjClose232Twice: return ui_->CheckBox2;
    case ccu::FlagPrjCloseIrTwice: return ui_->CheckBox3;
  }
  return nullptr;
}

void TForm2::ShowOptions(const ccu::OptionsState& s) {
  if (session_) readOnOpen_ = session_->Port().OpenCount();
  if (s.delayIndex >= 0 && s.delayIndex < kDelayItems) ui_->CloseSysDlyTime->setCurrentIndex(s.delayIndex);
  for (std::size_t i = 0; i < ccu::kOptionFlagCount; ++i) FlagBox(i)->setChecked(s.flags[i]);
}

ccu::OptionsState TForm2::State() const {
  ccu::OptionsState s;
  s.delayIndex = ui_->CloseSysDlyTime->currentIndex();
  for (std::size_t i = 0; i < ccu::kOptionFlagCount; ++i) s.flags[i] = FlagBox(i)->isChecked();
  return s;
}

void TForm2::SetNoticeSink(ccu::NoticeSink* sink) { sink_ = sink ? sink : &ownSink_; }

void TForm2::Guarded(const std::function<void()>& command) { ccu::RunGuarded(*sink_, session_ ? session_->Language() : ccu::NoticeLanguage::Chinese, command); }

void TForm2::Button4Click() {
  Guarded([this] {
    if (session_) session_->ReadOptions();
  });
}

void TForm2::Button1Click() {
  Guarded([this] {
    if (!session_) return;
    // The dialog opens with every box unchecked, or with another unit's values after the port was
    // opened anew: written unasked, they would replace all fifteen of this unit's options. A closed
    // port sends nothing, so there is nothing to ask.
    if (session_->IsOpen() && !ShowsTheUnitsValues() &&
        !confirmer_->Confirm(tr(kNotReadTitle).toStdString(), tr(kNotReadText).toStdString())) {
      return;
    }
    session_->WriteOptions(State());
  });
}
