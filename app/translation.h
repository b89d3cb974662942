// The windows' language: the tool's own texts (embedded .qm files) and Qt's (its buttons, the file
// dialogs), loaded from where the Qt installation keeps them.
#pragma once

#include <QString>
#include <QTranslator>
#include <memory>

#include "config/language.h"

// The system's UI language as a locale name ("zh-CN", "en-US").
QString SystemUiLanguageName();

// Installed into the application for as long as it lives; one at a time.
class Translations {
 public:
  explicit Translations(ccu::Language language);
  ~Translations();
  Translations(const Translations&) = delete;
  Translations& operator=(const Translations&) = delete;

  ccu::Language Language() const { return language_; }
  // Whether Qt's own translations were found (Chinese only: Qt's texts are English).
  bool QtTranslationsLoaded() const { return qtLoaded_; }

 private:
  ccu::Language language_;
  QTranslator own_;
  QTranslator qt_;
  bool ownLoaded_ = false;
  bool qtLoaded_ = false;
};
