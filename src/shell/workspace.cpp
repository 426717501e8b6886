#include "shell/workspace.h"

#include <algorithm>

#include "base/name_index.h"

namespace probar {

bool IsRestorablePanelType(std::string_view typeName) {
  for (std::string_view name : {"TLoggerForm", "TRemoteForm", "TTerminalForm", "TBootManagerForm"})
    if (SameTextAscii(typeName, name)) return true;
  return false;
}

namespace {

// Start and length of one extent held to the area's extent; the arithmetic is wide enough for
// any stored integers.
void HoldExtent(int start, int length, int areaStart, int areaLength, int& outStart, int& outLength) {
  const long long limit = std::max(areaLength, 0);
  const long long held = std::clamp<long long>(length, 0, limit);
  const long long first = areaStart;
  const long long last = first + limit - held;
  outStart = static_cast<int>(std::clamp<long long>(start, first, last));
  outLength = static_cast<int>(held);
}

}  // namespace

TBounds HoldInside(const TBounds& bounds, const TBounds& area) {
  TBounds held;
  HoldExtent(bounds.left, bounds.width, area.left, area.width, held.left, held.width);
  HoldExtent(bounds.top, bounds.height, area.top, area.height, held.top, held.height);
  return held;
}

}  // namespace probar
