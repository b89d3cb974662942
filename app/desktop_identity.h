// How the desktop knows the window: the desktop file's id and the program's icon.
#pragma once

#include <QIcon>

namespace ccu {
// The installed desktop file's name without ".desktop"; also the window manager's class.
inline constexpr char kDesktopFileId[] = "org.ccuconfig.CcuConfig";
}  // namespace ccu

// The installed icon (share/icons beside the private folder), else the build tree's copy
// (packaging/icons beside the program), else the icon theme's; a null icon where none is found.
QIcon ProgramIcon();

// The desktop file's id and the icon for every window of the application; before the first window.
void IdentifyToTheDesktop();
