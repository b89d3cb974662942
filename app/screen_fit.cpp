#include "app/screen_fit.h"

#include <algorithm>

namespace {

// The start of a span of length on an axis from low to low + room: as near to start as fits.
int FitSpan(int start, int length, int low, int room) {
  if (length >= room) return low;
  return std::clamp(start, low, low + room - length);
}

}  // namespace

QRect FitToScreen(const QRect& wanted, const QSize& minimum, const QRect& available) {
  if (available.isEmpty() || available.contains(wanted)) return wanted;
  const QSize size(std::max(std::min(wanted.width(), available.width()), minimum.width()),
                   std::max(std::min(wanted.height(), available.height()), minimum.height()));
  return {FitSpan(wanted.x(), size.width(), available.x(), available.width()),
          FitSpan(wanted.y(), size.height(), available.y(), available.height()), size.width(), size.height()};
}
