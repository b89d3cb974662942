// The file dialogs of the import and the export, behind an interface so that tests can pick paths.
#pragma once

#include <QPointer>
#include <QWidget>
#include <optional>
#include <string>

class FileChooser {
 public:
  virtual ~FileChooser() = default;
  // filter in the "Description|pattern|Description|pattern" form; nothing when the user cancels.
  virtual std::optional<std::string> ChooseOpenFile(const std::string& filter, const std::string& dir) = 0;
  // No question before an existing file is chosen; no default extension.
  virtual std::optional<std::string> ChooseSaveFile(const std::string& filter) = 0;
  // The same, starting in dir.
  virtual std::optional<std::string> ChooseSaveFileIn(const std::string& filter, const std::string& dir) {
    (void)dir;
    return ChooseSaveFile(filter);
  }
};

// "Text files (*.ini)|*.ini|All files (*.*)|*.*" -> "Text files (*.ini);;All files (*)". Qt takes its
// patterns from the parentheses, and "*.*" would miss names without a dot here.
std::string QtFileFilter(const std::string& filter);

class QtFileChooser : public FileChooser {
 public:
  explicit QtFileChooser(QWidget* parent) : parent_(parent) {}
  std::optional<std::string> ChooseOpenFile(const std::string& filter, const std::string& dir) override;
  std::optional<std::string> ChooseSaveFile(const std::string& filter) override;
  std::optional<std::string> ChooseSaveFileIn(const std::string& filter, const std::string& dir) override;

 private:
  QPointer<QWidget> parent_;
};
