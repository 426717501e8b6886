#pragma once

#include <QIcon>

namespace probar {

// The one application id: the desktop entry (com.veltra.CDProbar.desktop), the icon name and
// the AppStream metainfo all carry it (packaging/).
inline constexpr char kDesktopId[] = "com.veltra.CDProbar";

// The program's icon in every size it is drawn at, from the resources linked into the program.
QIcon ProgramIcon();

// Ties the windows to the installed desktop entry, so that the desktop shows them under its
// name and icon, and gives them the icon where no desktop entry is installed.
void SetDesktopIdentity();

}  // namespace probar
