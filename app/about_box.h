// "关于": the program's version and licence, and where it keeps its files, so that an installer
// can tell which Config.ini is in use and where the backups went.
#pragma once

#include <QDialog>
#include <string>

class QLabel;

struct AboutFacts {
  std::string configPath;      // the Config.ini in use
  bool configBesideProgram;    // false: the user's own folder (the program's folder is not writable)
  std::string backupDir;
  std::string backupFallbackDir;  // where a read's backup goes when backupDir takes none; empty: none
  std::string presetLibrary;   // the Prj232Code folder
  bool installed = false;      // put there by an installer (InstalledByPackage): why the user's folder
};

class TAboutBox : public QDialog {
  Q_OBJECT

 public:
  explicit TAboutBox(const AboutFacts& facts, QWidget* parent = nullptr);

  // The box's text, as shown (for tests and the accessibility bus alike).
  QString Text() const;

 private:
  QLabel* text_ = nullptr;
};
