// ccu-config: the link objects, the main window, the two dialogs, then the event loop. The options
// are in start_options.h; what scripted runs add, in scripted_run.h.
#include <QApplication>
#include <QCoreApplication>
#include <QIcon>
#include <QMessageBox>
#include <QStandardPaths>
#include <cstdio>
#include <exception>
#include <memory>
#include <optional>
#include <string>

#include "app/caret_rest.h"
#include "app/desktop_identity.h"
#include "app/cjk_fonts.h"
#include "app/form1.h"
#include "app/form2.h"
#include "app/projecter_set.h"
#include "app/scripted_run.h"
#include "app/start_options.h"
#include "app/translation.h"
#include "ccu_version.h"
#include "config/app_paths.h"
#include "config/backup_store.h"
#include "config/language.h"
#include "link/qt/port_device.h"
#include "ops/notices.h"
#include "ops/session.h"
#include "sim/line_device.h"
#ifndef _WIN32
#include "sim/pty_server.h"
#endif

namespace {

// The standard error box, with the cause below where it is known; not shown when nobody is there
// to close it.
void ShowStartupError(const ccu::Notice& notice, bool interactive) {
  std::fprintf(stderr, "ccu-config: %s\n", notice.text.c_str());
  if (!notice.detail.empty()) std::fprintf(stderr, "%s\n", notice.detail.c_str());
  if (!interactive) return;
  QMessageBox box(QMessageBox::Critical, ccu::kErrorBoxTitle, QString::fromStdString(notice.text), QMessageBox::Ok);
  if (!notice.detail.empty()) box.setInformativeText(QString::fromStdString(notice.detail));
  box.exec();
}

void NameTheApplication() {
  QCoreApplication::setApplicationName("ccu-config");
  QCoreApplication::setApplicationVersion(ccu::kVersion);
}

}  // namespace

int main(int argc, char** argv) {
  std::optional<StartOptions> parsed;
  {
    // The command line is read before the window system is opened, in the language of --lang or
    // the system (reading Config.ini could make the user's copy of it): --help and --version need
    // no display, and without one QApplication would abort before a wrong line was told.
    QCoreApplication info(argc, argv);
    NameTheApplication();
    const Translations language(ccu::ResolveLanguage(LanguageArgument(QCoreApplication::arguments()),
                                                     ccu::LanguageChoice::Auto, SystemUiLanguageName().toStdString()));
    StartOptionParser parser;
    // Without Qt's own options, which QApplication takes, and which would read as short ones here
    // (-reverse as -r -e -v ...).
    const QStringList line = WithoutWindowSystemOptions(QCoreApplication::arguments());
    if (const std::optional<int> code = parser.AnswerInfoOptions(line)) return *code;
    parsed = parser.Parse(line);
    if (!parsed) return 2;
  }
  QApplication app(argc, argv);
  NameTheApplication();
  IdentifyToTheDesktop();
  const StartOptions& options = *parsed;
  const bool interactive = options.Interactive();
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
      ccu::ResolveLanguage(options.language, savedLanguage, SystemUiLanguageName().toStdString()));
  // The boxes of the operations in the same language.
  const ccu::NoticeLanguage noticeLanguage =
      translations.Language() == ccu::Language::English ? ccu::NoticeLanguage::English : ccu::NoticeLanguage::Chinese;

  // Declared first so that it outlives the port that may be open on it.
  std::string simPort;
  const bool simInProcess = options.simInProcess;
#ifndef _WIN32
  std::unique_ptr<ccu::sim::PtyServer> sim;
  if (options.sim && !simInProcess) {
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
  if ((options.sim || simInProcess) && simPort.empty()) {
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
    session->SetLanguage(noticeLanguage);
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
    projecterSet->SetLanguage(noticeLanguage);
    form1->SetDialogs(form2, projecterSet);
  } catch (const std::exception& e) {
    ShowStartupError(ccu::ExceptionNotice(&e, noticeLanguage), interactive);
    return 1;
  } catch (...) {
    ShowStartupError(ccu::ExceptionNotice(nullptr, noticeLanguage), interactive);
    return 1;
  }
  if (!simPort.empty()) form1->AddSimulatedPort(simPort);
  ScriptedRun scripted;
  if (!scripted.Arrange(options, *form1, form2, projecterSet, systemDevice)) return 2;
  form1->show();
  scripted.ShowOthers();
  return app.exec();
}
