/*
 * Unit tests for the pure snapping functions on TSnapRect (left, top, right, bottom), with a grid
 * of 8. SnapToGrid truncates a coordinate toward zero. SnapSizing cuts a dragged dimension down to
 * whole steps while the undragged edge stays put. SizingEdge works out which edge moved from the
 * previous and proposed rectangles. SnapWindowChange combines these, sizing first and then
 * snapping the position.
 */
#include <gtest/gtest.h>

#include "shell/snap_grid.h"

using namespace probar;

TEST(SnapGrid, PositionsTruncateTowardZero) {
  // Truncation runs toward zero, not down: -5 gives 0 and -13 gives -8.
  const struct { int value, snapped; } cases[] = {
      {0, 0}, {7, 0}, {8, 8}, {13, 8}, {21, 16}, {-3, 0}, {-5, 0}, {-8, -8}, {-13, -8}, {-16, -16},
  };
  for (const auto& c : cases) EXPECT_EQ(SnapToGrid(c.value, 8), c.snapped) << c.value;
}

TEST(SnapGrid, SizingKeepsTheEdgeThatIsNotDragged) {
  // A 203 x 121 proposal: whole grid steps are 200 x 120.
  const TSnapRect r{5, 10, 208, 131};
  const struct {
    int edge;
    TSnapRect expected;
  } cases[] = {
      {kEdgeLeft, {8, 10, 208, 131}},
      {kEdgeRight, {5, 10, 205, 131}},
      {kEdgeTop, {5, 11, 208, 131}},
      {kEdgeTopLeft, {8, 11, 208, 131}},
      {kEdgeTopRight, {5, 11, 205, 131}},
      {kEdgeBottom, {5, 10, 208, 130}},
      {kEdgeBottomLeft, {8, 10, 208, 130}},
      {kEdgeBottomRight, {5, 10, 205, 130}},
      {0, r},
      {9, r},
      {-1, r},
  };
  for (const auto& c : cases) EXPECT_EQ(SnapSizing(r, c.edge, 8, 8), c.expected) << "edge " << c.edge;
}

TEST(SnapGrid, SizingEdgeFoundFromTheEdgesThatMoved) {
  // A dimension counts as resized only when exactly one of its two edges moved. A plain move, or a
  // case where both opposite edges moved, gives kEdgeNone.
  const TSnapRect prev{16, 16, 216, 136};
  const struct {
    TSnapRect proposed;
    int edge;
  } cases[] = {
      {{13, 16, 216, 136}, kEdgeLeft},
      {{16, 16, 219, 136}, kEdgeRight},
      {{16, 9, 216, 136}, kEdgeTop},
      {{10, 9, 216, 136}, kEdgeTopLeft},
      {{16, 9, 230, 136}, kEdgeTopRight},
      {{16, 16, 216, 140}, kEdgeBottom},
      {{10, 16, 216, 140}, kEdgeBottomLeft},
      {{16, 16, 230, 150}, kEdgeBottomRight},
      {{20, 20, 220, 140}, kEdgeNone},  // a move: the size is unchanged
      {{10, 16, 230, 136}, kEdgeNone},  // both horizontal edges moved
      {{16, 10, 216, 150}, kEdgeNone},  // both vertical edges moved
      {prev, kEdgeNone},
  };
  for (const auto& c : cases)
    EXPECT_EQ(SizingEdge(prev, c.proposed), c.edge)
        << c.proposed.left << "," << c.proposed.top << "," << c.proposed.right << "," << c.proposed.bottom;
}

TEST(SnapGrid, WindowChanges) {
  const struct {
    const char* what;
    TSnapRect previous, proposed;
    bool userSizing;
    TSnapRect expected;
  } cases[] = {
      {"drag to 13,21", {0, 0, 100, 50}, {13, 21, 113, 71}, false, {8, 16, 108, 66}},
      {"drag to -3,-13", {0, 0, 100, 50}, {-3, -13, 97, 37}, false, {0, -8, 100, 42}},
      {"left edge of a 203 wide panel: right edge stays", {24, 16, 224, 116}, {21, 16, 224, 116}, true,
       {24, 16, 224, 116}},
      {"left edge dragged 11 out", {24, 16, 224, 116}, {13, 16, 224, 116}, true, {16, 16, 224, 116}},
      {"bottom-right corner", {16, 16, 216, 136}, {16, 16, 229, 143}, true, {16, 16, 224, 136}},
      {"top edge", {16, 16, 216, 136}, {16, 5, 216, 136}, true, {16, 8, 216, 136}},
      // The position is snapped after the sizing, whatever the change: a right edge drag of a
      // panel off the grid moves it onto the grid.
      {"right edge off the grid", {3, 5, 203, 105}, {3, 5, 214, 105}, true, {0, 0, 208, 100}},
      {"program resize: size kept", {16, 16, 216, 136}, {16, 16, 229, 143}, false, {16, 16, 229, 143}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(SnapWindowChange(c.previous, c.proposed, c.userSizing, 8, 8), c.expected) << c.what;
}
