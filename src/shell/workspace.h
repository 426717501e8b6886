#pragma once

#include <string_view>

namespace probar {

// The panel types that a workspace load creates again (compared without regard to case).
// Sections of every other type are skipped.
bool IsRestorablePanelType(std::string_view typeName);

// Window states as the workspace stores them in "MAIN"/"STATE".
enum TWorkspaceWindowState { kStateNormal = 0, kStateMinimized = 1, kStateMaximized = 2 };

// The time of day handed out with a packet: milliseconds since midnight as a fraction of a day.
constexpr double DayFraction(int msSinceMidnight) { return msSinceMidnight / 86400000.0; }

}  // namespace probar
