// Message boxes sized for their title: the window manager cuts a title that does not fit the
// title bar beside its buttons, and a short box would show "com error" as "com e…".
#pragma once

class QMessageBox;

// Room for the window's icon and the title bar's buttons beside the title's text.
inline constexpr int kTitleBarExtra = 120;

// Call once the box has its texts (setting one lays the box out anew) and before it is shown.
void KeepTitleWhole(QMessageBox& box);
