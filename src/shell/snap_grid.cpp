/*
 * Snaps a panel's proposed window rectangle to a grid: SizingEdge works out which edge a drag
 * moved, SnapSizing cuts the size to whole steps from that edge, and SnapPosition then puts the
 * top-left corner on the grid. SnapWindowChange runs them in that order.
 */
#include "shell/snap_grid.h"

namespace probar {

TSnapRect SnapSizing(TSnapRect r, int edge, int gridWidth, int gridHeight) {
  // Width 37 on an 8 grid gives 32; truncation never grows a size, so dragging the right edge to
  // 37 pulls it back to left + 32.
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

TSnapRect SnapPosition(TSnapRect r, int gridWidth, int gridHeight) {
  const int w = r.Width();
  const int h = r.Height();
  // Left 13 on an 8 grid becomes 8, and right follows so the width stays.
  r.left = SnapToGrid(r.left, gridWidth);
  r.top = SnapToGrid(r.top, gridHeight);
  r.right = r.left + w;
  r.bottom = r.top + h;
  return r;
}

int SizingEdge(const TSnapRect& previous, const TSnapRect& proposed) {
  // A pure move keeps the size and is never a drag, even though every edge changed.
  if (previous.Width() == proposed.Width() && previous.Height() == proposed.Height()) return kEdgeNone;
  const bool left = previous.left != proposed.left;
  const bool right = previous.right != proposed.right;
  const bool top = previous.top != proposed.top;
  const bool bottom = previous.bottom != proposed.bottom;
  // 0 none, 1 near edge (left/top), 2 far edge (right/bottom), -1 both: a move, not a drag.
  const int horizontal = left && right ? -1 : left ? 1 : right ? 2 : 0;
  const int vertical = top && bottom ? -1 : top ? 1 : bottom ? 2 : 0;
  if (horizontal < 0 || vertical < 0) return kEdgeNone;
  static constexpr int kEdges[3][3] = {
      // horizontal: none, left, right
      {kEdgeNone, kEdgeLeft, kEdgeRight},              // vertical none
      {kEdgeTop, kEdgeTopLeft, kEdgeTopRight},         // top
      {kEdgeBottom, kEdgeBottomLeft, kEdgeBottomRight} // bottom
  };
  // Row by vertical, column by horizontal: top (1) and right (2) give kEdgeTopRight.
  return kEdges[vertical][horizontal];
}

TSnapRect SnapWindowChange(const TSnapRect& previous, const TSnapRect& proposed, bool userSizing,
                           int gridWidth, int gridHeight) {
  TSnapRect r = proposed;
  if (userSizing) r = SnapSizing(r, SizingEdge(previous, proposed), gridWidth, gridHeight);
  return SnapPosition(r, gridWidth, gridHeight);
}

}  // namespace probar
