#pragma once

#include <QString>

namespace probar {

// The folder of the program: holds the default workspace and the "Firmware" folder.
// Tests point it at a temporary folder with SetExecutableDir.
QString ExecutableDir();
void SetExecutableDir(const QString& dir);

// Full path of the default workspace: the executable's name with ".INI", beside it.
QString DefaultWorkspacePath();

// The "Firmware" folder beside the executable.
QString FirmwareDir();

}  // namespace probar
