// "其他设置": the unit's shutdown delay and fourteen option flags. Created once, hidden between
// showings; a 0xE0 reply fills it whether it is open or not.
#pragma once

#include <QDialog>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "app/confirmer.h"
#include "app/qt_notice_sink.h"
#include "ops/session.h"
#include "ops/option_block.h"

class QCheckBox;
namespace Ui {
class TForm2;
}

class TForm2 : public QDialog, public ccu::OptionsView {
  Q_OBJECT

 public:
  explicit TForm2(QWidget* parent = nullptr);
  ~TForm2() override;

  // The buttons act through session; also makes this dialog its options view. session must
  // outlive every later button press; nullptr leaves the buttons without effect.
  void SetSession(ccu::Session* session);
  // The question before "设置" writes values that were not read from the unit; nullptr: the Qt box.
  void SetConfirmer(Confirmer* confirmer);
  // Where a button's failure is told (the main window's boxes); nullptr: a box of the dialog's own.
  void SetNoticeSink(ccu::NoticeSink* sink);

  // Delay item and boxes from a read reply. A delay index outside 0 to 8 leaves the item as it is.
  // The values count as the unit's until the port is next opened.
  void ShowOptions(const ccu::OptionsState& s) override;
  // Whether the values came from a read of the unit on the line open now.
  bool ShowsTheUnitsValues() const;
  // What the controls show now, in OptionFlag order.
  ccu::OptionsState State() const;

 public slots:
  void Button4Click();  // "读取配置信息"
  void Button1Click();  // "设置"

 private:
  QCheckBox* FlagBox(std::size_t flag) const;
  // Runs a button's command as the main window runs its own: whatever it throws is told in the
  // standard error box, and nothing leaves the handler into the event loop.
  void Guarded(const std::function<void()>& command);

  std::unique_ptr<Ui::TForm2> ui_;
  ccu::Session* session_ = nullptr;
  QtConfirmer qtConfirmer_;
  Confirmer* confirmer_ = &qtConfirmer_;
  QtNoticeSink ownSink_{this, nullptr};
  ccu::NoticeSink* sink_ = &ownSink_;
  // The port's open count when a read reply last filled the dialog.
  std::optional<std::uint64_t> readOnOpen_;
};
