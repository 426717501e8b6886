#pragma once

namespace probar {

// Grid snapping of panel positions and sizes. Divisions truncate toward zero, so -13 snaps
// to -8 and -5 to 0.
struct TSnapRect {
  int left, top, right, bottom;
  bool operator==(const TSnapRect&) const = default;
};

// Edge codes of a sizing drag.
enum TSizingEdge {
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

}  // namespace probar
