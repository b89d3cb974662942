#include "app/desktop_identity.h"

#include <QFile>
#include <QGuiApplication>
#include <QString>
#include <exception>

#include "config/app_paths.h"

QIcon ProgramIcon() {
  QString exeDir;
  try {
    exeDir = QString::fromStdString(ccu::ExecutableDir());
  } catch (const std::exception&) {
  }
  QIcon icon;
  if (!exeDir.isEmpty()) {
    for (const int size : {16, 24, 32, 48, 64, 128, 256}) {
      const QString n = QString::number(size);
      // Installed: <prefix>/lib/ccu-config/ccu-config and <prefix>/share/icons. Built: build/ccu-config.
      for (const QString& file : {exeDir + "../../share/icons/hicolor/" + n + "x" + n + "/apps/ccu-config.png",
                                  exeDir + "packaging/icons/ccu-config-" + n + ".png"}) {
        if (QFile::exists(file)) {
          icon.addFile(file, QSize(size, size));
          break;
        }
      }
    }
  }
  if (icon.isNull()) icon = QIcon::fromTheme(QStringLiteral("ccu-config"));
  return icon;
}

void IdentifyToTheDesktop() {
  // The window manager matches the window to the desktop file: its icon and name in the task bar.
  QGuiApplication::setDesktopFileName(QString::fromLatin1(ccu::kDesktopFileId));
  QGuiApplication::setWindowIcon(ProgramIcon());
}
