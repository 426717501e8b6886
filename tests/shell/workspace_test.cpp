/*
 * Table-driven checks for three shell helpers. They cover which saved panel type names
 * `IsRestorablePanelType` accepts, how `DayFraction` turns milliseconds into a share of one day,
 * and how `HoldInside` fits a rectangle into an area. The area cases include extreme int sizes and
 * positions. `PrintTo` makes failed rectangle comparisons readable.
 */
#include <gtest/gtest.h>

#include "shell/workspace.h"

using namespace probar;

namespace probar {
// gtest finds this overload by argument-dependent lookup in probar, so failed `EXPECT_EQ` on
// `TBounds` prints {left, top, width, height} instead of raw bytes.
void PrintTo(const TBounds& b, std::ostream* os) {
  *os << "{" << b.left << ", " << b.top << ", " << b.width << ", " << b.height << "}";
}
}  // namespace probar

TEST(Workspace, OnlyFourPanelTypesAreRestored) {
  // Every letter case of a name is accepted, but a trailing space or a shortened name is not, so
  // the whole name must match while case is ignored.
  const struct { const char* type; bool restorable; } cases[] = {
      {"TLoggerForm", true},       {"tloggerform", true},   {"TLOGGERFORM", true},
      {"TRemoteForm", true},       {"TTerminalForm", true}, {"TBootManagerForm", true},
      {"TDisplayForm", false},     {"TSceneForm", false},   {"TStatisticsForm", false},
      {"TMultiroomForm", false},   {"TQ310Form", false},    {"TVeltraSpeakerForm", false},
      {"", false},                 {"TLoggerForm ", false}, {"TLogger", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsRestorablePanelType(c.type), c.restorable) << c.type;
}

TEST(Workspace, DayFraction) {
  const struct {
    int ms;
    // The expected fraction is ms / 86400000: 21600000 gives 0.25, and 1 ms gives about 1.157e-08.
    double fraction;
  } cases[] = {
      {0, 0.0},
      {1, 1.1574074074074074e-08},
      {21600000, 0.25},              // 6:00
      {43200000, 0.5},               // noon
      {64800000, 0.75},              // 18:00
      {86399999, 0.99999998842592593},  // 23:59:59.999
  };
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(DayFraction(c.ms), c.fraction) << c.ms;
}

TEST(Workspace, BoundsAreHeldInsideTheArea) {
  const TBounds screen{0, 0, 1600, 1000};
  const TBounds second{1600, -200, 1280, 1024};  // a second screen right of the first
  const struct {
    const char* what;
    TBounds bounds;
    TBounds area;
    // The size is cut to the area, then the position is moved inside. "beyond the right and
    // bottom" becomes 1600-400 = 1200 and 1000-300 = 700. "far corner" must land at 1590 without
    // int overflow. Negative sizes become 0. On the second area, x 0 moves to its left edge 1600
    // and width 2000 is cut to 1280.
    TBounds held;
  } cases[] = {
      {"fits", {10, 20, 300, 250}, screen, {10, 20, 300, 250}},
      {"fills the area", {0, 0, 1600, 1000}, screen, {0, 0, 1600, 1000}},
      {"too large", {0, 0, 2147483647, 2147483647}, screen, {0, 0, 1600, 1000}},
      {"beyond the right and bottom", {5000, 5000, 400, 300}, screen, {1200, 700, 400, 300}},
      {"beyond the left and top", {-5000, -20, 400, 300}, screen, {0, 0, 400, 300}},
      {"partly out", {1500, 900, 400, 300}, screen, {1200, 700, 400, 300}},
      {"too wide and out", {-2147483647 - 1, 10, 2147483647, 50}, screen, {0, 10, 1600, 50}},
      {"no size", {100, 100, 0, 0}, screen, {100, 100, 0, 0}},
      {"negative size", {100, 100, -5, -2147483647 - 1}, screen, {100, 100, 0, 0}},
      {"far corner", {2147483647, 2147483647, 10, 10}, screen, {1590, 990, 10, 10}},
      {"on an area away from 0", {1700, -100, 800, 600}, second, {1700, -100, 800, 600}},
      {"above an area away from 0", {1700, -900, 800, 600}, second, {1700, -200, 800, 600}},
      {"left of an area away from 0", {0, 0, 2000, 600}, second, {1600, 0, 1280, 600}},
  };
  for (const auto& c : cases) EXPECT_EQ(HoldInside(c.bounds, c.area), c.held) << c.what;
}
