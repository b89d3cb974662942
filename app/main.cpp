// ccu-config: the link objects, the main window, the two dialogs, then the event loop.
//   --sim              a simulated control unit inside the tool; its port is put into the port box
//   --screenshot FILE  after start-up, a PNG of the main window, then exit
#include <QApplication>
#include <QCommandLineParser>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QTimer>
#include <QTranslator>
#include <QWindow>
#include <cstdio>
#include <exception>
#include <memory>
#include <string>

#include "app/form1.h"
#include "config/app_paths.h"
#include "config/ui/projecter_set.h"
#include "link/frame_receiver.h"
#include "link/qt/qt_serial_device.h"
#include "link/send_queue.h"
#include "link/serial_port.h"
#include "ops/ui/form2.h"
#include "sim/pty_server.h"

namespace {

// How long --screenshot waits for the window system to show the window: 500 polls of 10 ms.
constexpr int kExposePolls = 500;
constexpr int kExposePollMs = 10;

// The standard error box; not shown when nobody is there to close it.
void ShowStartupError(const std::string& text, bool interactive) {
  std::fprintf(stderr, "ccu-config: %s\n", text.c_str());
  if (interactive) QMessageBox::critical(nullptr, kErrorBoxTitle, QString::fromStdString(text));
}

// Saves a PNG of the window once it is on screen, then ends the event loop.
void GrabWhenExposed(QWidget* window, const QString& file, int pollsLeft) {
  QWindow* handle = window->windowHandle();
  if ((!handle || !handle->isExposed()) && pollsLeft > 0) {
    QTimer::singleShot(kExposePollMs, window, [=] { GrabWhenExposed(window, file, pollsLeft - 1); });
    return;
  }
  const bool saved = window->grab().save(file, "PNG");
  if (!saved) std::fprintf(stderr, "ccu-config: cannot write %s\n", file.toLocal8Bit().constData());
  QCoreApplication::exit(saved ? 0 : 1);
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("ccu-config");

  QCommandLineParser parser;
  parser.setApplicationDescription("Sets up a classroom central-control unit over RS-232.");
  parser.addHelpOption();
  const QCommandLineOption simOption("sim", "Start a simulated control unit and put its port into the port box.");
  const QCommandLineOption screenshotOption("screenshot", "Save a PNG of the main window after start-up and exit.",
                                            "FILE");
  parser.addOption(simOption);
  parser.addOption(screenshotOption);
  parser.process(app);
  const bool screenshot = parser.isSet(screenshotOption);

  // Qt's own texts in Chinese, so the box buttons read "确定" like the rest of the tool.
  QTranslator qtTranslations;
  if (qtTranslations.load("qtbase_zh_CN", QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    QApplication::installTranslator(&qtTranslations);
  }

  // Declared first so that it outlives the port that may be open on it.
  std::unique_ptr<ccu::sim::PtyServer> sim;
  if (parser.isSet(simOption)) {
    try {
      sim = std::make_unique<ccu::sim::PtyServer>();
      sim->Start();
    } catch (const std::exception& e) {
      std::fprintf(stderr, "ccu-config: no simulated unit: %s\n", e.what());
      sim.reset();
    }
  }

  ccu::QtSerialDevice device;
  ccu::SerialPort port(device);
  ccu::FrameReceiver receiver;
  ccu::SendQueue queue(port);

  std::unique_ptr<TForm1> form1;
  try {
    const std::string exeDir = ccu::ExecutableDir();
    form1 = std::make_unique<TForm1>(exeDir, port, receiver, queue);
    // Hidden until asked for, owned by the main window, never destroyed before it.
    auto* form2 = new TForm2(form1.get());
    form2->SetController(&form1->Controller());
    auto* projecterSet = new TProjecterSet(exeDir, *form1, form1->NoticeSink(), form1.get());
    form1->SetDialogs(form2, projecterSet);
  } catch (const std::exception& e) {
    ShowStartupError(e.what(), !screenshot);
    return 1;
  }
  if (sim) form1->AddSimulatedPort(sim->SlavePath());

  form1->show();
  if (screenshot) {
    const QString file = parser.value(screenshotOption);
    QTimer::singleShot(0, form1.get(), [&form1, file] { GrabWhenExposed(form1.get(), file, kExposePolls); });
  }
  return app.exec();
}
