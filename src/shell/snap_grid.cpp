#include "shell/snap_grid.h"

namespace probar {

TSnapRect SnapSizing(TSnapRect r, int edge, int gridWidth, int gridHeight) {
  const int w = SnapToGrid(r.right - r.left, gridWidth);
  const int h = SnapToGrid(r.bottom - r.top, gridHeight);
  const bool left = edge == kEdgeLeft || edge == kEdgeTopLeft || edge == kEdgeBottomLeft;
  const bool right = edge == kEdgeRight || edge == kEdgeTopRight || edge == kEdgeBottomRight;
  const bool top = edge == kEdgeTop || edge == kEdgeTopLeft || edge == kEdgeTopRight;
  const bool bottom = edge == kEdgeBottom || edge == kEdgeBottomLeft || edge == kEdgeBottomRight;
  if (top) r.top = r.bottom - h;
  if (bottom) r.bottom = r.top + h;
  if (left) r.left = r.right - w;
  if (right) r.right = r.left + w;
  return r;
}

}  // namespace probar
