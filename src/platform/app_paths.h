#pragma once

#include <QString>
#include <QStringList>
#include <string>
#include <vector>

namespace probar {

// The folder of the program. A program run from its build folder, or unpacked into a folder of
// the user's, keeps its default workspace and its "Firmware" folder beside itself. An installed
// program (in /usr/bin, or in any bin folder of an install prefix) and one whose folder it may
// not write to keep the default workspace in the per-user data folder instead, and look for
// image files in a "Firmware" folder there first.
// Tests point both folders at temporary ones with SetExecutableDir and SetUserDataDir.
QString ExecutableDir();
void SetExecutableDir(const QString& dir);

// The per-user data folder: ~/.local/share/VELTRA/KDX-PROBAR for the program's names.
QString UserDataDir();
void SetUserDataDir(const QString& dir);

// True when the program keeps its files in the per-user data folder: its own folder is not
// writable, or it is installed (its folder is the bin folder of a prefix that holds
// share/cd-probar, as `cmake --install` and the package lay it out).
bool UsesUserDataDir();

// Full path of the default workspace: the executable's name with ".INI", beside the program,
// or in the per-user data folder (UsesUserDataDir).
QString DefaultWorkspacePath();

// The "Firmware" folder beside the program.
QString FirmwareDir();
// The "Firmware" folder in the per-user data folder.
QString UserFirmwareDir();
// The folders searched for image files, the first with a matching file wins: the per-user one
// (when UsesUserDataDir), then the one beside the program.
QStringList FirmwareDirs();
// The same as file names in the system's encoding, for the standard C++ cores.
std::vector<std::string> FirmwareDirNames();

// Creates the per-user folders when the program uses them, so that the user finds the
// "Firmware" folder the about box names. A folder that cannot be made shows up later, when the
// workspace is written.
void MakeUserFolders();

}  // namespace probar
