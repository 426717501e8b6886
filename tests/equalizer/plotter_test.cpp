#include "equalizer/plotter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "../support/recording_canvas.h"

namespace probar {
namespace {

constexpr TColor kWhite{255, 255, 255};
constexpr TColor kGrey{128, 128, 128};
constexpr TColor kRed{255, 0, 0};

// Remembers how many lines were drawn when the clip region was set and removed.
class TClipWatchCanvas : public test::TRecordingCanvas {
 public:
  size_t linesAtClip = 0, linesAtReset = 0;
  void SetClipRect(const TCanvasRect& rect) override {
    linesAtClip = lines.size();
    TRecordingCanvas::SetClipRect(rect);
  }
  void ResetClip() override {
    linesAtReset = lines.size();
    TRecordingCanvas::ResetClip();
  }
};

class PlotterTest : public testing::Test {
 protected:
  PlotterTest() : plotter(&canvas) { plotter.SetRanges(10.0f, 20000.0f, -6.0f, 6.0f); }

  // Plot area of a 400 x 250 canvas: x 40..390, y 20..220.
  void Draw() { plotter.Draw(400, 250); }
  std::vector<test::TRecordingCanvas::LineCall> GridLines() const {
    return {canvas.lines.begin(), canvas.lines.begin() + static_cast<long>(canvas.linesAtClip)};
  }
  std::vector<test::TRecordingCanvas::LineCall> CurveLines() const {
    return {canvas.lines.begin() + static_cast<long>(canvas.linesAtClip), canvas.lines.end()};
  }

  TClipWatchCanvas canvas;
  TPlotter plotter;
};

TEST_F(PlotterTest, BackgroundGridAndLabels) {
  Draw();
  ASSERT_EQ(canvas.fills.size(), 1u);
  EXPECT_EQ(canvas.fills[0].rect, (TCanvasRect{0, 0, 400, 250}));
  EXPECT_EQ(canvas.fills[0].color, (TColor{0, 0, 0}));
  EXPECT_EQ(plotter.PlotWidth(), 350.0f);
  EXPECT_EQ(plotter.PlotHeight(), 200.0f);

  const auto grid = GridLines();
  ASSERT_EQ(grid.size(), 13u + 29u);
  ASSERT_EQ(canvas.texts.size(), 13u + 4u);
  // Level lines from -6 dB at the bottom (y 220) to 6 dB at the top (y 20), truncated; labels
  // 6 pixels a character, centred in the 40-pixel margin and on their line (10 pixels high).
  struct Level {
    const char* label;
    int y;
    int labelX;
  };
  const Level levels[13] = {{"-6dB", 220, 8}, {"-5dB", 203, 8}, {"-4dB", 186, 8}, {"-3dB", 170, 8}, {"-2dB", 153, 8},
                            {"-1dB", 136, 8}, {"0dB", 120, 11}, {"1dB", 103, 11}, {"2dB", 86, 11},  {"3dB", 70, 11},
                            {"4dB", 53, 11},  {"5dB", 36, 11},  {"6dB", 20, 11}};
  for (int i = 0; i < 13; ++i) {
    SCOPED_TRACE(levels[i].label);
    EXPECT_EQ(grid[i].x1, 40);
    EXPECT_EQ(grid[i].x2, 390);
    EXPECT_EQ(grid[i].y1, levels[i].y);
    EXPECT_EQ(grid[i].y2, levels[i].y);
    EXPECT_EQ(grid[i].color, i == 6 ? kWhite : kGrey);
    EXPECT_EQ(grid[i].width, 1);
    EXPECT_EQ(grid[i].style, TPenStyle::Solid);
    EXPECT_EQ(canvas.texts[i].text, levels[i].label);
    EXPECT_EQ(canvas.texts[i].color, kWhite);
    EXPECT_EQ(canvas.texts[i].x, levels[i].labelX);
    EXPECT_EQ(canvas.texts[i].y, levels[i].y - 5);
  }

  // Frequency lines 10, 20 .. 90, 100 .. 900, 1000 .. 9000, 10000, 20000 Hz at
  // x = 40 + 350 x log10(f / 10) / log10(2000), truncated; the decades white and labelled.
  const int xs[29] = {40,  71,  90,  103, 114, 122, 129, 135, 141, 146, 177, 196, 209, 220, 228,
                      235, 241, 247, 252, 283, 302, 315, 326, 334, 341, 347, 353, 358, 390};
  for (int i = 0; i < 29; ++i) {
    const auto& line = grid[13 + i];
    SCOPED_TRACE(i);
    EXPECT_EQ(line.x1, xs[i]);
    EXPECT_EQ(line.x2, xs[i]);
    EXPECT_EQ(line.y1, 20);
    EXPECT_EQ(line.y2, 220);
    EXPECT_EQ(line.color, i == 0 || i == 9 || i == 18 || i == 27 ? kWhite : kGrey);
  }
  // Labels centred on their line and in the bottom margin (y 235 less half their height).
  struct Label {
    const char* text;
    int x;
  };
  const Label labels[4] = {{"10Hz", 28}, {"100Hz", 131}, {"1kHz", 240}, {"10kHz", 343}};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(labels[i].text);
    EXPECT_EQ(canvas.texts[13 + i].text, labels[i].text);
    EXPECT_EQ(canvas.texts[13 + i].x, labels[i].x);
    EXPECT_EQ(canvas.texts[13 + i].y, 230);
    EXPECT_EQ(canvas.texts[13 + i].color, kWhite);
  }

  // Clip to the plot area while curves are drawn, then release it.
  ASSERT_EQ(canvas.clips.size(), 2u);
  EXPECT_EQ(canvas.clips[0], (TCanvasRect{40, 20, 390, 220}));
  EXPECT_EQ(canvas.clips[1], TCanvasRect{});
}

TEST_F(PlotterTest, CurvesAreDrawnInOrderWithTheirPens) {
  TPlotterPen* total = plotter.AddPen(kWhite, TPenStyle::Solid, 3);
  TPlotterPen* band = plotter.AddPen(kRed, TPenStyle::Dot, 1);
  ASSERT_TRUE(total && band);
  EXPECT_EQ(total->count, 100);
  EXPECT_TRUE(total->enabled);
  EXPECT_EQ(total->points[99].x, 0.0f);
  total->count = 3;
  total->points[0] = {10.0f, 0.0f};
  total->points[1] = {1000.0f, 6.0f};
  total->points[2] = {20000.0f, -6.0f};
  band->count = 2;
  band->points[0] = {0.0f, 3.0f};     // 0 Hz lies left of the plot area
  band->points[1] = {100.0f, 100.0f}; // far above it: the clip cuts it off
  Draw();

  const auto curves = CurveLines();
  ASSERT_EQ(curves.size(), 3u);
  EXPECT_EQ(canvas.linesAtReset, canvas.lines.size());
  EXPECT_EQ(curves[0].x1, 40);
  EXPECT_EQ(curves[0].y1, 120);
  EXPECT_EQ(curves[0].x2, 252);  // 40 + 350 x 2 / log10(2000) = 252.05, rounded
  EXPECT_EQ(curves[0].y2, 20);
  EXPECT_EQ(curves[1].x2, 390);
  EXPECT_EQ(curves[1].y2, 220);
  EXPECT_EQ(curves[0].color, kWhite);
  EXPECT_EQ(curves[0].width, 3);
  EXPECT_EQ(curves[0].style, TPenStyle::Solid);

  EXPECT_EQ(curves[2].x1, 0);
  EXPECT_EQ(curves[2].y1, 70);
  EXPECT_EQ(curves[2].y2, -1547);  // 220 - 200 x 106 / 12 = -1546.67, rounded
  EXPECT_EQ(curves[2].color, kRed);
  EXPECT_EQ(curves[2].style, TPenStyle::Dot);
  // The grid is drawn again with a plain pen on the next drawing.
  canvas.lines.clear();
  Draw();
  for (const auto& line : GridLines()) {
    EXPECT_EQ(line.width, 1);
    EXPECT_EQ(line.style, TPenStyle::Solid);
  }
}

TEST_F(PlotterTest, DisabledAndEmptyCurvesDrawNothing) {
  TPlotterPen* disabled = plotter.AddPen(kRed, TPenStyle::Solid, 1);
  TPlotterPen* empty = plotter.AddPen(kRed, TPenStyle::Solid, 1);
  TPlotterPen* single = plotter.AddPen(kRed, TPenStyle::Solid, 1);
  disabled->points[1] = {100.0f, 1.0f};
  disabled->enabled = false;
  empty->count = 0;
  single->count = 1;
  Draw();
  EXPECT_TRUE(CurveLines().empty());
}

TEST_F(PlotterTest, UnderlaysAreDrawnFirstAndNotOwned) {
  TPlotterPen* own = plotter.AddPen(kWhite, TPenStyle::Solid, 3);
  own->count = 2;
  own->points[0] = {10.0f, 0.0f};
  own->points[1] = {20000.0f, 0.0f};
  const TColor kLightGrey{160, 160, 160};
  TPlotterPen under({kLightGrey, TPenStyle::Solid, 1}, 2);
  under.points[0] = {10.0f, 6.0f};
  under.points[1] = {20000.0f, -6.0f};
  TPlotterPen hidden({kRed, TPenStyle::Solid, 1}, 2);
  hidden.enabled = false;
  plotter.SetUnderlays({&under, &hidden, nullptr});
  Draw();
  EXPECT_EQ(plotter.CurveCount(), 1);
  const auto curves = CurveLines();
  ASSERT_EQ(curves.size(), 2u);
  EXPECT_EQ(curves[0].x1, 40);
  EXPECT_EQ(curves[0].y1, 20);
  EXPECT_EQ(curves[0].x2, 390);
  EXPECT_EQ(curves[0].y2, 220);
  EXPECT_EQ(curves[0].color, kLightGrey);
  EXPECT_EQ(curves[1].y1, 120);
  EXPECT_EQ(curves[1].color, kWhite);

  plotter.SetUnderlays({});
  canvas.lines.clear();
  Draw();
  ASSERT_EQ(CurveLines().size(), 1u);
  EXPECT_EQ(CurveLines()[0].color, kWhite);
}

TEST_F(PlotterTest, HoldsAtMostTenCurves) {
  for (int i = 0; i < TPlotter::kMaxCurves; ++i) EXPECT_NE(plotter.AddPen(kRed, TPenStyle::Solid, 1), nullptr);
  EXPECT_EQ(plotter.AddPen(kRed, TPenStyle::Solid, 1), nullptr);
  EXPECT_EQ(plotter.CurveCount(), TPlotter::kMaxCurves);
}

TEST(Plotter, Scaling) {
  TPlotter plotter;
  plotter.SetRanges(10.0f, 1000.0f, -10.0f, 10.0f);
  plotter.Draw(250, 150);  // no canvas: nothing drawn, nothing measured
  EXPECT_EQ(plotter.ScaleX(0.0f), 0.0f);
  EXPECT_EQ(plotter.ScaleX(-5.0f), 0.0f);
  test::TRecordingCanvas canvas;
  plotter.SetCanvas(&canvas);
  plotter.Draw(250, 150);  // plot area 200 x 100
  EXPECT_FLOAT_EQ(plotter.ScaleX(10.0f), 40.0f);
  EXPECT_FLOAT_EQ(plotter.ScaleX(100.0f), 140.0f);
  EXPECT_FLOAT_EQ(plotter.ScaleX(1000.0f), 240.0f);
  EXPECT_FLOAT_EQ(plotter.ScaleY(10.0f), 20.0f);
  EXPECT_FLOAT_EQ(plotter.ScaleY(0.0f), 70.0f);
  EXPECT_FLOAT_EQ(plotter.ScaleY(-10.0f), 120.0f);

  // A frequency range that starts at 0 Hz has no logarithmic grid (and must not loop forever).
  canvas = {};
  plotter.SetRanges(0.0f, 1000.0f, -1.5f, 1.0f);
  plotter.Draw(250, 150);
  ASSERT_EQ(canvas.texts.size(), 3u);  // -1dB, 0dB, 1dB
  EXPECT_EQ(canvas.texts[0].text, "-1dB");
  EXPECT_EQ(canvas.lines.size(), 3u);
}

}  // namespace
}  // namespace probar
