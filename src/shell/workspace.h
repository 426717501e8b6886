#pragma once

#include <string_view>

namespace probar {

// The panel types that a workspace load creates again (compared without regard to case).
// Sections of every other type are skipped.
bool IsRestorablePanelType(std::string_view typeName);

// Bounds of a window in pixels as a workspace stores them: any four integers.
struct TBounds {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  bool operator==(const TBounds&) const = default;
};

// Bounds moved and shrunk as little as needed to lie inside area, so that a window restored
// from an old or foreign workspace is in sight and of a size the area can show. Bounds that
// fit are returned unchanged; a negative width or height becomes 0.
TBounds HoldInside(const TBounds& bounds, const TBounds& area);

// Window states as the workspace stores them in "MAIN"/"STATE".
enum TWorkspaceWindowState { kStateNormal = 0, kStateMinimized = 1, kStateMaximized = 2 };

// The time of day handed out with a packet: milliseconds since midnight as a fraction of a day.
constexpr double DayFraction(int msSinceMidnight) { return msSinceMidnight / 86400000.0; }

}  // namespace probar
