// ccu-cli's own words in the language chosen for the run (the one the boxes are told in), and the
// choice itself: --lang zh|en, else the system's UI language (Chinese for any zh* locale).
#pragma once

#include <QStringList>
#include <string>

#include "ops/notices.h"

namespace ccu::cli {

inline std::string L(const char* en, const char* zh) {
  return CurrentNoticeLanguage() == NoticeLanguage::English ? en : zh;
}
inline QString QL(const char* en, const char* zh) { return QString::fromStdString(L(en, zh)); }

// From --lang in args (program name first), else from the system. An unknown --lang value leaves
// the system's choice; the parser refuses it.
void ChooseLanguage(const QStringList& args);

}  // namespace ccu::cli
