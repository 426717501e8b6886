#pragma once

namespace probar {

// Grid snapping of panel positions and sizes. Divisions truncate toward zero, so -13 snaps
// to -8 and -5 to 0.
struct TSnapRect {
  int left, top, right, bottom;
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  bool operator==(const TSnapRect&) const = default;
};

// Edge codes of a sizing drag.
enum TSizingEdge {
  kEdgeNone = 0,
  kEdgeLeft = 1,
  kEdgeRight = 2,
  kEdgeTop = 3,
  kEdgeTopLeft = 4,
  kEdgeTopRight = 5,
  kEdgeBottom = 6,
  kEdgeBottomLeft = 7,
  kEdgeBottomRight = 8,
};

constexpr int SnapToGrid(int value, int grid) { return grid * (value / grid); }

// The rectangle of a sizing drag shrunk to whole grid steps, keeping the edge that is not
// dragged where it is. Other edge codes return the rectangle unchanged.
TSnapRect SnapSizing(TSnapRect rect, int edge, int gridWidth, int gridHeight);

// The rectangle moved so that its top-left corner lies on the grid; the size is kept.
TSnapRect SnapPosition(TSnapRect rect, int gridWidth, int gridHeight);

// The edge code of a sizing step from previous to proposed, found from the edges that moved:
// kEdgeNone when the size did not change or when two opposite edges both moved.
int SizingEdge(const TSnapRect& previous, const TSnapRect& proposed);

// One change of a panel window's geometry while snapping is on. A sizing drag of a sizeable
// panel (userSizing) first shrinks the size by the dragged edge; then the position is snapped,
// whatever the change was.
TSnapRect SnapWindowChange(const TSnapRect& previous, const TSnapRect& proposed, bool userSizing,
                           int gridWidth, int gridHeight);

}  // namespace probar
