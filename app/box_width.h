// Message boxes sized for their title and their detail: the window manager cuts a title that does
// not fit the title bar beside its buttons (a short box would show "com error" as "com e…"), and
// Qt wraps the detail below the text to the narrowest box it can.
#pragma once

class QMessageBox;

// Room for the window's icon and the title bar's buttons beside the title's text.
inline constexpr int kTitleBarExtra = 120;
// The detail's lines up to this width are shown unwrapped; longer ones wrap at it.
inline constexpr int kDetailLineWidth = 420;

// Call once the box has its texts (setting one lays the box out anew) and before it is shown.
void SizeMessageBox(QMessageBox& box);
