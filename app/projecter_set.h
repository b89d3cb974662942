// "ProjecterSet": picks a projector's code set from the Prj232Code library and hands it to the main
// window. Created once at start-up, hidden between showings, so lists, selections and fields stay.
// Beside the library's own controls: a search over makers and models, the chosen model's source
// and link, and "存为预设值", which keeps the main window's codes as the user's own preset.
#pragma once

#include <QDialog>
#include <QStringList>
#include <memory>
#include <optional>
#include <string>

#include "config/config_ini.h"
#include "config/preset_library.h"
#include "ops/notice.h"
#include "ops/notices.h"

class Confirmer;
class QListWidget;
namespace Ui {
class TProjecterSet;
}

// The main window's side of "选择" and "存为预设值".
class PresetTarget {
 public:
  virtual ~PresetTarget() = default;
  // The four codes and baud always; mainParity only when the preset parity maps to a main-window text
  virtual void ApplyPreset(const ccu::PresetFields& fields, const std::optional<std::string>& mainParity) = 0;
  // The codes and link the main window shows now.
  virtual ccu::CodeSet CurrentCodes() const = 0;
};

// Asks the maker and model name a preset is saved under; nothing when the user cancels.
class PresetNamePrompt {
 public:
  virtual ~PresetNamePrompt() = default;
  struct Name {
    std::string maker, model;
  };
  virtual std::optional<Name> Ask(const QStringList& makers, const QString& maker, const QString& model) = 0;
};

class TProjecterSet : public QDialog {
  Q_OBJECT

 public:
  // Lists the library under exeDir (ending in '/') and restores the last choice from Config.ini:
  // configPath, or the one beside the executable when empty. The user's own presets are in
  // UserLibraryDir of that Config.ini. A failed Config.ini write of "选择" is shown through errors.
  TProjecterSet(std::string exeDir, PresetTarget& target, ccu::NoticeSink& errors, QWidget* parent = nullptr,
                const std::string& configPath = {});
  ~TProjecterSet() override;
  // The language of its boxes: the window's start-up choice.
  void SetLanguage(ccu::NoticeLanguage language) { language_ = language; }

  // The six fields as they stand.
  ccu::PresetFields Fields() const;
  // Where "存为预设值" asks its questions (tests answer them); the dialog's own boxes by default.
  void SetPrompts(PresetNamePrompt* names, Confirmer* confirmer);

 public slots:
  void ListBoxPrjSeriesClick();
  void ListBoxPrjModelClick();
  void Button4Click();  // "选择"
  void ButtonPrjSaveAsClick();  // "存为预设值"

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void ListModelsOfSelectedSeries();
  void SetFields(const ccu::PresetFields& fields);
  void FillSeries();
  std::string SelectedLibrary() const;
  std::string SelectedModelPath() const;
  void ShowNotes();
  void Search();
  void BuildIndex();
  void FilterModels();
  void StepModel(int direction);
  bool SearchActive() const;

  std::unique_ptr<Ui::TProjecterSet> ui_;
  std::string exeDir_;
  ccu::ConfigIni config_;
  std::string userLibrary_;
  PresetTarget& target_;
  ccu::NoticeSink& errors_;
  ccu::NoticeLanguage language_ = ccu::NoticeLanguage::Chinese;
  bool ranSincePress_ = false;  // a handler ran since the last mouse press on a list
  bool parityUnset_ = false;    // the parity field stands for a model that names no parity
  std::optional<ccu::PresetSearch> index_;  // built at the first search of a showing
  std::unique_ptr<PresetNamePrompt> ownNames_;
  std::unique_ptr<Confirmer> ownConfirmer_;
  PresetNamePrompt* names_ = nullptr;
  Confirmer* confirmer_ = nullptr;
};
