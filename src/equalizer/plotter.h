#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/canvas.h"

namespace probar {

// The drawing pen of one curve.
struct TCurvePen {
  TColor color;
  TPenStyle style = TPenStyle::Solid;
  int width = 1;
};

// One curve of the plotter: its pen and its points (x a frequency in Hz, y a level in dB).
class TPlotterPen {
 public:
  static constexpr int kMaxPoints = 1024;
  struct TPoint {
    float x = 0.0f;
    float y = 0.0f;
  };

  // count is held to 0..kMaxPoints; the curve starts enabled with its points at (0, 0).
  TPlotterPen(const TCurvePen& pen, int count);

  TCurvePen pen;
  std::array<TPoint, kMaxPoints> points{};
  int32_t count = 0;
  bool enabled = true;
};

// Draws frequency-response curves on a canvas: a logarithmic frequency axis, a linear level
// axis, a labelled grid and up to ten curves clipped to the plot area. It draws only when
// Draw is called.
class TPlotter {
 public:
  static constexpr int kMaxCurves = 10;
  static constexpr int kCurvePoints = 100;

  // canvas is not owned and may be set later (SetCanvas); without one Draw does nothing.
  explicit TPlotter(TCanvas* canvas = nullptr);
  TPlotter(const TPlotter&) = delete;
  TPlotter& operator=(const TPlotter&) = delete;

  void SetCanvas(TCanvas* canvas) { canvas_ = canvas; }
  TCanvas* Canvas() const { return canvas_; }

  void SetRanges(float xMinimum, float xMaximum, float yMinimum, float yMaximum);

  // A new curve of kCurvePoints points, drawn after the ones added before; owned by the
  // plotter. Returns nullptr once the plotter holds kMaxCurves curves.
  TPlotterPen* AddPen(TColor color, TPenStyle style, int width);
  int CurveCount() const { return curveCount_; }
  TPlotterPen* Curve(int index) const;

  // Curves drawn first, under the plotter's own ones, in the order given: not owned and not
  // counted among its curves; they must live while they are set.
  void SetUnderlays(std::vector<const TPlotterPen*> curves) { underlays_ = std::move(curves); }

  // Redraws the whole area (0, 0)-(width, height): background, grids, labels and curves.
  void Draw(int width, int height);

  float ScaleX(float frequency) const;
  float ScaleY(float level) const;

  float Left() const { return left_; }
  float Top() const { return top_; }
  float PlotWidth() const { return plotWidth_; }
  float PlotHeight() const { return plotHeight_; }

 private:
  void DrawLevelGrid();
  void DrawFrequencyGrid(int height);
  void DrawCurve(const TPlotterPen& curve);

  TCanvas* canvas_ = nullptr;
  float left_ = 40.0f;
  float top_ = 20.0f;
  float plotWidth_ = 0.0f;
  float plotHeight_ = 0.0f;
  float xMinimum_ = 0.0f;
  float xMaximum_ = 0.0f;
  float yMinimum_ = 0.0f;
  float yMaximum_ = 0.0f;
  std::array<std::unique_ptr<TPlotterPen>, kMaxCurves> curves_;
  int curveCount_ = 0;
  std::vector<const TPlotterPen*> underlays_;
};

// A number in the shortest general form with up to 15 significant digits ("10", "2.5", "-25"),
// always with a full stop as the decimal separator.
std::string FormatGeneral(double value);

}  // namespace probar
