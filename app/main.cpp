// ccu-config: the link objects, the main window, the two dialogs, then the event loop.
//   --sim               a simulated control unit inside the tool; its port is put into the port box.
//                       It sits on a pseudo-terminal where one can be had, else (Windows) behind the
//                       port SIM, served through the serial device inside the tool
//   --sim-in-process    the latter also where pseudo-terminals exist
//   --screenshot FILE   after start-up, a PNG of the main window, then exit
//   --window NAME       also show the window NAME ("memory": the memory window, "monitor": the
//                       traffic monitor, "options" and "presets": the two dialogs, shown without
//                       waiting for them, "about": the About box); --screenshot takes it ("screen":
//                       the whole screen, boxes included)
//   --screenshot-after-ms N   take the screenshot N ms after the first paint instead of at once
//   --lang zh|en        the windows' language, whatever Config.ini or the system says
// For scripted runs (the benchmarks):
//   --port NAME         NAME in the port box instead of the saved one
//   --click BUTTON      press the named button of the main or memory window once the loop runs (repeatable)
//   --exit-after-ms N   quit N ms after the main window's first paint
#include <QAbstractButton>
#include <QApplication>
#include <QCommandLineParser>
#include <QEvent>
#include <QMessageBox>
#include <QPixmap>
#include <QScreen>
#include <QStandardPaths>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/about_box.h"
#include "app/caret_rest.h"
#include "app/form1.h"
#include "app/memory_window.h"
#include "app/traffic_monitor.h"
#include "app/cjk_fonts.h"
#include "app/translation.h"
#include "config/language.h"
#include "config/app_paths.h"
#include "config/backup_store.h"
#include "app/projecter_set.h"
#include "ccu_version.h"
#include "link/qt/port_device.h"
#include "ops/notices.h"
#include "ops/session.h"
#include "app/form2.h"
#include "sim/line_device.h"
#ifndef _WIN32
#include "sim/pty_server.h"
#endif

namespace {

// How long a scripted run waits for the first paint before it goes on without it.
constexpr int kNoPaintFallbackMs = 10000;

// The standard error box; not shown when nobody is there to close it.
void ShowStartupError(const std::string& text, bool interactive) {
  std::fprintf(stderr, "ccu-config: %s\n", text.c_str());
  if (interactive) QMessageBox::critical(nullptr, ccu::kErrorBoxTitle, QString::fromStdString(text));
}

// Runs an action once, queued behind the first paint of the window. The background panel covers the
// whole client area, so Qt paints it and not the window itself: both are watched.
class AfterFirstPaint : public QObject {
 public:
  AfterFirstPaint(QWidget* window, int delayMs, std::function<void()> action)
      : delayMs_(delayMs), action_(std::move(action)) {
    window->installEventFilter(this);
    for (QWidget* child : window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
      child->installEventFilter(this);
    // A platform that never shows the window must not keep a scripted run waiting for ever.
    QTimer::singleShot(kNoPaintFallbackMs, this, [this] { Arm(); });
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) Arm();
    return QObject::eventFilter(watched, event);
  }

 private:
  void Arm() {
    if (armed_) return;
    armed_ = true;
    QTimer::singleShot(delayMs_, this, action_);
  }

  int delayMs_;
  std::function<void()> action_;
  bool armed_ = false;
};

// window nullptr: the whole screen, boxes and all (where the platform can grab it, as Xvfb can).
void SaveScreenshot(QWidget* window, const QString& file) {
  QPixmap picture;
  if (window) {
    picture = window->grab();
  } else if (QScreen* screen = QGuiApplication::primaryScreen()) {
    picture = screen->grabWindow(0);
  }
  const bool saved = !picture.isNull() && picture.save(file, "PNG");
  if (!saved) std::fprintf(stderr, "ccu-config: cannot write %s\n", file.toLocal8Bit().constData());
  QCoreApplication::exit(saved ? 0 : 1);
}

// A scripted press that comes while a network port is being opened waits until the open is
// decided, as a user's click does (the open runs the event loop without user input meanwhile).
void PressWhenNotOpening(QAbstractButton* button, const ccu::PortDevice& device) {
  if (device.Opening()) {
    QTimer::singleShot(10, button, [button, &device] { PressWhenNotOpening(button, device); });
  } else {
    button->click();
  }
}

}  // namespace

// A scripted run's boxes: each one on stderr as it is shown, closed after a while by a timer that
// looks for the open box, so that nobody has to be there.
class BoxCloser final : public ccu::NoticeSink {
 public:
  BoxCloser(TForm1& form, int ms) : form_(form), inner_(&form.NoticeSink()) {
    form_.SetNoticeSink(this);
    timer_.setInterval(std::max(ms, 1));
    QObject::connect(&timer_, &QTimer::timeout, [] {
      if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
    });
    timer_.start();
  }
  ~BoxCloser() override { form_.SetNoticeSink(nullptr); }
  void Show(const ccu::Notice& notice) override {
    std::fprintf(stderr, "ccu-config: box %s|%s\n", notice.title.c_str(), notice.text.c_str());
    std::fflush(stderr);
    inner_->Show(notice);
  }

 private:
  TForm1& form_;
  ccu::NoticeSink* inner_;
  QTimer timer_;
};

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("ccu-config");
  QApplication::setApplicationVersion(ccu::kVersion);

  QCommandLineParser parser;
  parser.setApplicationDescription("Sets up a classroom central-control unit over RS-232.");
  parser.addHelpOption();
  parser.addVersionOption();
  const QCommandLineOption simOption("sim",
                                     "Start a simulated control unit and put its port into the port box.");
  const QCommandLineOption screenshotOption("screenshot",
                                            "Save a PNG of the main window after start-up and exit.", "FILE");
  const QCommandLineOption portOption("port", "Put NAME into the port box instead of the saved port.",
                                      "NAME");
  const QCommandLineOption clickOption("click", "Press the button BUTTON (main or memory window) once running.",
                                       "BUTTON");
  const QCommandLineOption exitOption("exit-after-ms", "Quit N ms after the main window's first paint.", "N");
  const QCommandLineOption simInProcessOption(
      "sim-in-process", "Serve the simulated unit inside the tool, on the port SIM, without a pseudo-terminal.");
  const QCommandLineOption windowOption(
      "window",
      "Also show window NAME (memory: the memory window, monitor: the traffic monitor, options, presets: the "
      "dialogs, about: the About box); --screenshot saves that window (screen: the whole screen).",
      "NAME");
  const QCommandLineOption shotDelayOption("screenshot-after-ms",
                                           "Take the screenshot N ms after the first paint.", "N");
  const QCommandLineOption langOption(
      "lang", "The windows' language: zh (Chinese) or en (English); overrides Config.ini and the system's.", "LANG");
  const QCommandLineOption closeBoxesOption(
      "close-boxes-after-ms",
      "Write every box on stderr as \"box TITLE|TEXT\" and close it after N ms (for scripted runs).", "N");
  parser.addOptions({simOption, simInProcessOption, screenshotOption, portOption, clickOption, exitOption,
                     windowOption, shotDelayOption, langOption, closeBoxesOption});
  parser.process(app);
  std::optional<ccu::Language> langArgument;
  if (parser.isSet(langOption)) {
    langArgument = ccu::ParseLanguageOption(parser.value(langOption).toStdString());
    if (!langArgument) {
      std::fprintf(stderr, "ccu-config: --lang takes zh or en, not %s\n", parser.value(langOption).toLocal8Bit().constData());
      return 2;
    }
  }
  const bool screenshot = parser.isSet(screenshotOption);
  // A scripted run has nobody to close a box: its start-up error goes to stderr only.
  const bool interactive = !screenshot && !parser.isSet(portOption) && !parser.isSet(clickOption) &&
                           !parser.isSet(exitOption) && !parser.isSet(closeBoxesOption);

  CaretRest caretRest;
#ifdef _WIN32
  // The windows without a font of their own (the memory window, the monitor, the boxes) take the
  // system's; Chinese then comes from the PC's own CJK fonts whatever its language.
  QFont appFont = QApplication::font();
  appFont.setFamilies(WithCjkFallbacks(appFont.family()));
  QApplication::setFont(appFont);
#endif

  // The language before any window exists: the windows are laid out for their texts once. A
  // Config.ini that cannot be read yet leaves the choice to the system.
  ccu::LanguageChoice savedLanguage = ccu::LanguageChoice::Auto;
  // A system-wide install's folder is not the user's to write: Config.ini goes to theirs then.
  std::string configPath;
  try {
    const std::string userDir =
        QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation).toStdString() + "/";
    configPath = ccu::ChooseConfigIni(ccu::ExecutableDir(), userDir).path;
    savedLanguage = ccu::ConfigIni(configPath).ReadLanguage();
  } catch (const std::exception&) {
  }
  // Qt's own texts (the box buttons, the file dialogs) follow, so a Chinese box reads "确定".
  const Translations translations(
      ccu::ResolveLanguage(langArgument, savedLanguage, SystemUiLanguageName().toStdString()));
  // The boxes of the operations in the same language.
  ccu::SetNoticeLanguage(translations.Language() == ccu::Language::English ? ccu::NoticeLanguage::English
                                                                             : ccu::NoticeLanguage::Chinese);

  // Declared first so that it outlives the port that may be open on it.
  std::string simPort;
  const bool simInProcess = parser.isSet(simInProcessOption);
#ifndef _WIN32
  std::unique_ptr<ccu::sim::PtyServer> sim;
  if (parser.isSet(simOption) && !simInProcess) {
    try {
      sim = std::make_unique<ccu::sim::PtyServer>();
      sim->Start();
      simPort = sim->SlavePath();
    } catch (const std::exception& e) {
      std::fprintf(stderr, "ccu-config: no pseudo-terminal (%s): the simulated unit is served inside the tool\n",
                   e.what());
      sim.reset();
    }
  }
#endif

  ccu::PortDevice systemDevice;
  // Without a pseudo-terminal the unit is served behind the device: its port name reaches it, every
  // other name the system's ports.
  std::unique_ptr<ccu::sim::LineDevice> simLine;
  if ((parser.isSet(simOption) || simInProcess) && simPort.empty()) {
    simLine = std::make_unique<ccu::sim::LineDevice>(systemDevice);
    simPort = ccu::sim::LineDevice::kPortName;
  }
  ccu::SerialDevice& device = simLine ? static_cast<ccu::SerialDevice&>(*simLine) : systemDevice;
  // The link objects first, then the windows that use them.
  std::unique_ptr<ccu::Session> session;
  std::unique_ptr<TForm1> form1;
  TForm2* form2 = nullptr;
  TProjecterSet* projecterSet = nullptr;
  try {
    const std::string exeDir = ccu::ExecutableDir();
    if (configPath.empty()) configPath = ccu::ConfigIniPath(exeDir);
    session = std::make_unique<ccu::Session>(device, ccu::ConfigIni::Shared(configPath));
    // Where a read keeps its backup when the folder beside Config.ini takes none.
    const QString ownData = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (!ownData.isEmpty()) session->SetBackupFallbackDir((ownData + "/backups").toStdString());
    // What a killed backup write left; another copy's write in progress is left alone.
    for (const std::string& dir : session->BackupDirs()) ccu::BackupStore(dir).RemoveStaleStaging();
    form1 = std::make_unique<TForm1>(exeDir, *session);
    // Hidden until asked for, owned by the main window, never destroyed before it.
    form2 = new TForm2(form1.get());
    form2->SetSession(session.get());
    projecterSet = new TProjecterSet(exeDir, *form1, form1->NoticeSink(), form1.get(), configPath);
    form1->SetDialogs(form2, projecterSet);
  } catch (const std::exception& e) {
    ShowStartupError(ccu::ExceptionNotice(&e).text, interactive);
    return 1;
  } catch (...) {
    ShowStartupError(ccu::ExceptionNotice(nullptr).text, interactive);
    return 1;
  }
  if (!simPort.empty()) form1->AddSimulatedPort(simPort);
  std::unique_ptr<BoxCloser> boxCloser;
  if (parser.isSet(closeBoxesOption)) boxCloser = std::make_unique<BoxCloser>(*form1, parser.value(closeBoxesOption).toInt());
  QWidget* shotWindow = form1.get();
  if (parser.isSet(windowOption)) {
    const QString name = parser.value(windowOption);
    if (name == "memory") {
      shotWindow = &form1->MemoryWindow();
    } else if (name == "monitor") {
      shotWindow = &form1->MonitorWindow();
    } else if (name == "options") {
      shotWindow = form2;
    } else if (name == "presets") {
      shotWindow = projecterSet;
    } else if (name == "about") {
      shotWindow = &form1->AboutBox();
    } else if (name == "screen") {
      shotWindow = nullptr;
    } else if (name != "main") {
      std::fprintf(stderr, "ccu-config: no window %s (main, memory, monitor, options, presets, about, screen)\n", name.toLocal8Bit().constData());
      return 2;
    }
  }
  if (parser.isSet(portOption)) form1->SelectPort(parser.value(portOption).toStdString());
  for (const QString& name : parser.values(clickOption)) {
    auto* button = form1->findChild<QAbstractButton*>(name);
    if (!button) {
      std::fprintf(stderr, "ccu-config: no button %s\n", name.toLocal8Bit().constData());
      return 2;
    }
    QTimer::singleShot(0, button, [button, &systemDevice] { PressWhenNotOpening(button, systemDevice); });
  }

  std::unique_ptr<AfterFirstPaint> afterPaint;
  if (screenshot) {
    const QString file = parser.value(screenshotOption);
    const int delay = parser.isSet(shotDelayOption) ? parser.value(shotDelayOption).toInt() : 0;
    afterPaint = std::make_unique<AfterFirstPaint>(form1.get(), delay,
                                                   [shotWindow, file] { SaveScreenshot(shotWindow, file); });
  } else if (parser.isSet(exitOption)) {
    afterPaint = std::make_unique<AfterFirstPaint>(form1.get(), parser.value(exitOption).toInt(),
                                                   [] { QCoreApplication::quit(); });
  }
  form1->show();
  if (shotWindow && shotWindow != form1.get()) shotWindow->show();
  return app.exec();
}
