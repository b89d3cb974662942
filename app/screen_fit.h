// Where a window goes on a screen that is too small or too scaled for its laid-out place.
#pragma once

#include <QRect>
#include <QSize>

// The frame geometry for a window that wants the frame geometry wanted, may shrink to minimum
// (frame included) and should lie inside available, a screen's free area. Where wanted lies inside,
// it is kept as it is; else the window shrinks no more than it must and moves no further than it
// must. Where even minimum does not fit, the window keeps its top-left corner, and so its title
// bar, on the screen.
QRect FitToScreen(const QRect& wanted, const QSize& minimum, const QRect& available);
