#include "cli/cli_texts.h"

#include <QLocale>

namespace ccu::cli {

void ChooseLanguage(const QStringList& args) {
  QString chosen;
  for (int i = 1; i < args.size(); ++i) {
    if (args[i] == "--lang" && i + 1 < args.size()) chosen = args[i + 1];
    if (args[i].startsWith("--lang=")) chosen = args[i].mid(7);
  }
  if (chosen != "zh" && chosen != "en") {
    const QStringList ui = QLocale::system().uiLanguages();
    const QString first = ui.isEmpty() ? QLocale::system().name() : ui.first();
    chosen = first.startsWith("zh") ? "zh" : "en";
  }
  SetNoticeLanguage(chosen == "zh" ? NoticeLanguage::Chinese : NoticeLanguage::English);
}

}  // namespace ccu::cli
