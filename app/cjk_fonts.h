// The font families the windows ask for: their own first, then the CJK fonts a Windows PC has
// (Microsoft YaHei from Vista on, SimSun on every Chinese-capable one), then Linux's.
#pragma once

#include <QString>
#include <QStringList>

inline QStringList WithCjkFallbacks(const QString& primary) {
  return {primary,
          QStringLiteral("Microsoft YaHei"),
          QStringLiteral("SimSun"),
          QStringLiteral("WenQuanYi Micro Hei"),
          QStringLiteral("Noto Sans CJK SC"),
          QStringLiteral("Sans Serif")};
}
