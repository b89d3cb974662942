// ccu-config's command line: what the user starts it with and what scripted runs (the screenshots,
// the benchmarks) add. --help and --version are answered before any window system is touched.
#pragma once

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QString>
#include <QStringList>
#include <optional>

#include "config/language.h"

struct StartOptions {
  bool sim = false;           // a simulated unit on a pseudo-terminal, or inside the tool
  bool simInProcess = false;  // inside the tool also where pseudo-terminals exist
  std::optional<ccu::Language> language;
  // Scripted runs.
  std::optional<QString> screenshot;  // a PNG, then exit
  int screenshotAfterMs = 0;
  QString window = QStringLiteral("main");  // also shown; the one the screenshot takes
  std::optional<QString> port;
  QStringList clicks;
  std::optional<QString> menu;  // a menu of the menu bar opened once running; in the screenshot
  std::optional<int> exitAfterMs;
  std::optional<int> closeBoxesAfterMs;

  // A scripted run has nobody to close a box: its start-up error goes to stderr only.
  bool Interactive() const { return !screenshot && !port && clicks.isEmpty() && !exitAfterMs && !closeBoxesAfterMs; }
};

// --lang's value where it is a language, before the line is parsed (for --help in that language).
std::optional<ccu::Language> LanguageArgument(const QStringList& arguments);

// The arguments without the window system's own options (-platform NAME, -style NAME, -reverse and
// the rest that QApplication takes out of the line itself), written with one dash or two.
QStringList WithoutWindowSystemOptions(const QStringList& arguments);

class StartOptionParser {
 public:
  // The options' descriptions in the language of the catalogue installed now.
  StartOptionParser();

  // --help or --version: printed on stdout; the exit code then, else nothing. Needs only a
  // QCoreApplication, and leaves a wrong option to Parse.
  std::optional<int> AnswerInfoOptions(const QStringList& arguments);
  // The whole line, without the window system's own options; a wrong one is told on
  // stderr and gives the exit code 2.
  std::optional<StartOptions> Parse(const QStringList& arguments);

 private:
  QCommandLineParser parser_;
  QCommandLineOption help_;
  QCommandLineOption version_;
  QCommandLineOption sim_, simInProcess_, screenshot_, port_, click_, menu_, exitAfter_, window_, shotDelay_, lang_,
      closeBoxes_;
};
