/*
 * Settles the language of the notices from the raw arguments; main calls it before ParseArgs, so
 * that usage errors already come out in that language.
 */
#include "cli/cli_texts.h"

#include <QLocale>
#include <optional>

#include "config/language.h"

namespace ccu::cli {

void ChooseLanguage(const QStringList& args) {
  std::optional<Language> chosen;
  // Both `--lang en` and `--lang=en` are read, and the last one given decides.
  for (int i = 1; i < args.size(); ++i) {
    if (args[i] == "--lang" && i + 1 < args.size()) chosen = ParseLanguageOption(args[i + 1].toStdString());
    if (args[i].startsWith("--lang=")) chosen = ParseLanguageOption(args[i].mid(7).toStdString());
  }
  const QStringList ui = QLocale::system().uiLanguages();
  const QString system = ui.isEmpty() ? QLocale::system().name() : ui.first();
  // ccu-cli keeps no settings: the option, else the system.
  const Language language = ResolveLanguage(chosen, LanguageChoice::Auto, system.toStdString());
  SetNoticeLanguage(language == Language::English ? NoticeLanguage::English : NoticeLanguage::Chinese);
}

}  // namespace ccu::cli
