// ccu-cli's own words (rows of the text table beside the notices, in the run's language), and the
// choice of that language: --lang zh|en, else the system's UI language (Chinese for any zh* locale).
#pragma once

#include <QStringList>
#include <string>

#include "ops/notices.h"

namespace ccu::cli {

// A row of the text table as Qt's command-line parser takes it.
inline QString QT(TextId id, const NoticeArgs& args = {}) { return QString::fromStdString(Text(id, args)); }

// From --lang in args (program name first), else from the system. An unknown --lang value leaves
// the system's choice; the parser refuses it.
void ChooseLanguage(const QStringList& args);

}  // namespace ccu::cli
