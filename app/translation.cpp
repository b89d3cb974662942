#include "app/translation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QStringList>

QString SystemUiLanguageName() {
  const QLocale system = QLocale::system();
  const QStringList languages = system.uiLanguages();
  return languages.isEmpty() ? system.name() : languages.first();
}

Translations::Translations(ccu::Language language) : language_(language) {
  const bool chinese = language == ccu::Language::Chinese;
  // The source texts are the Chinese ones; the Chinese catalogue is loaded all the same, so that a
  // correction made in it reaches the windows without touching the sources.
  ownLoaded_ = own_.load(chinese ? QStringLiteral(":/i18n/ccu_zh_CN.qm") : QStringLiteral(":/i18n/ccu_en.qm"));
  if (ownLoaded_) QCoreApplication::installTranslator(&own_);
  if (!chinese) return;
  // A Windows deployment (windeployqt) carries the catalogue qt_zh_CN beside the program, which
  // pulls in qtbase_zh_CN; Debian installs qtbase_zh_CN itself. Both in Qt's translations folder.
  const QStringList dirs{QLibraryInfo::path(QLibraryInfo::TranslationsPath),
                         QCoreApplication::applicationDirPath() + QStringLiteral("/translations")};
  for (const QString& dir : dirs) {
    for (const char* name : {"qt_zh_CN", "qtbase_zh_CN"}) {
      if (qt_.load(QString::fromLatin1(name), dir)) {
        qtLoaded_ = true;
        QCoreApplication::installTranslator(&qt_);
        return;
      }
    }
  }
}

Translations::~Translations() {
  if (qtLoaded_) QCoreApplication::removeTranslator(&qt_);
  if (ownLoaded_) QCoreApplication::removeTranslator(&own_);
}
