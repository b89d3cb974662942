// "ProjecterSet": picks a projector's code set from the Prj232Code library and hands it to the main
// window. Created once at start-up, hidden between showings, so lists, selections and fields stay.
#pragma once

#include <QDialog>
#include <memory>
#include <optional>
#include <string>

#include "config/config_ini.h"
#include "config/preset_library.h"
#include "ops/notice.h"

class QListWidget;
namespace Ui {
class TProjecterSet;
}

// The main window's side of "选择".
class PresetTarget {
 public:
  virtual ~PresetTarget() = default;
  // The four codes and baud always; mainParity only when the preset parity maps to a main-window text
  virtual void ApplyPreset(const ccu::PresetFields& fields, const std::optional<std::string>& mainParity) = 0;
};

class TProjecterSet : public QDialog {
  Q_OBJECT

 public:
  // Lists the library under exeDir (ending in '/') and restores the last choice from Config.ini:
  // configPath, or the one beside the executable when empty. A failed Config.ini write of "选择"
  // is shown through errors.
  TProjecterSet(std::string exeDir, PresetTarget& target, ccu::NoticeSink& errors, QWidget* parent = nullptr,
                const std::string& configPath = {});
  ~TProjecterSet() override;

  // The six fields as they stand.
  ccu::PresetFields Fields() const;

 public slots:
  void ListBoxPrjSeriesClick();
  void ListBoxPrjModelClick();
  void Button4Click();  // "选择"

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void ListModelsOfSelectedSeries();
  void SetFields(const ccu::PresetFields& fields);

  std::unique_ptr<Ui::TProjecterSet> ui_;
  std::string exeDir_;
  ccu::ConfigIni config_;
  PresetTarget& target_;
  ccu::NoticeSink& errors_;
  bool ranSincePress_ = false;  // a handler ran since the last mouse press on a list
};
