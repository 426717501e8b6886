/*
 * Draws a plot with log frequency across and linear level up, onto a canvas. SetRanges fixes the
 * axes, AddPen creates up to kMaxCurves curves that the plotter owns, and Draw clears the canvas,
 * draws both labelled grids, then draws the underlays and curves clipped to the plot area. ScaleX
 * and ScaleY use the plot size that Draw sets, so they match the current layout only after a Draw.
 * ToPixel holds every coordinate within kPixelBound before it becomes an int.
 */
#include "equalizer/plotter.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

namespace probar {

namespace {

constexpr TColor kBlack{0, 0, 0};
constexpr TColor kWhite{255, 255, 255};
constexpr TColor kGrey{128, 128, 128};

// Pixel coordinates far outside any canvas are held at a bound, so that a point of an
// absurd (or undefined) level still converts to an integer.
constexpr double kPixelBound = 1.0e6;

int ToPixel(double v) {
  // The cast truncates toward zero.
  if (!(v > -kPixelBound)) return static_cast<int>(-kPixelBound);  // also NaN
  if (v > kPixelBound) return static_cast<int>(kPixelBound);
  return static_cast<int>(v);
}

}  // namespace

std::string FormatGeneral(double value) {
  // Otherwise 15 significant digits are used in general notation, so 1000 gives "1000" and 0.001
  // gives "0.001".
  if (value == 0.0) return "0";  // no "-0"
  char text[64];
  const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 15);
  return std::string(text, result.ptr);
}

TPlotterPen::TPlotterPen(const TCurvePen& pen, int count)
    : pen(pen), count(std::clamp(count, 0, kMaxPoints)) {}

TPlotter::TPlotter(TCanvas* canvas) : canvas_(canvas) {}

void TPlotter::SetRanges(float xMinimum, float xMaximum, float yMinimum, float yMaximum) {
  xMinimum_ = xMinimum;
  xMaximum_ = xMaximum;
  yMinimum_ = yMinimum;
  yMaximum_ = yMaximum;
}

TPlotterPen* TPlotter::AddPen(TColor color, TPenStyle style, int width) {
  // When the plotter is full it returns nullptr. The pointer stays valid as long as the plotter,
  // which owns the curve.
  if (curveCount_ >= kMaxCurves) return nullptr;
  curves_[curveCount_] = std::make_unique<TPlotterPen>(TCurvePen{color, style, width}, kCurvePoints);
  return curves_[curveCount_++].get();
}

TPlotterPen* TPlotter::Curve(int index) const {
  return index >= 0 && index < curveCount_ ? curves_[index].get() : nullptr;
}

float TPlotter::ScaleX(float frequency) const {
  // A frequency of zero or below, or NaN, maps to 0. With a range of 10 to 10000 Hz, a width of
  // 900 and left_ at 50, 100 Hz lands at 50 + 900 * 1 / 3 = 350.
  if (!(frequency > 0.0f)) return 0.0f;
  const double lo = std::log10(static_cast<double>(xMinimum_));
  const double hi = std::log10(static_cast<double>(xMaximum_));
  return static_cast<float>(left_ + plotWidth_ * (std::log10(static_cast<double>(frequency)) - lo) / (hi - lo));
}

float TPlotter::ScaleY(float level) const {
  // yMinimum maps to the bottom of the plot and yMaximum to its top. With -6 to 6 dB, a height of
  // 400 and top_ at 10, 0 dB lands at 410 - 200 = 210.
  return static_cast<float>(static_cast<double>(top_) + plotHeight_ -
                            static_cast<double>(plotHeight_) * (static_cast<double>(level) - yMinimum_) /
                                (static_cast<double>(yMaximum_) - yMinimum_));
}

void TPlotter::Draw(int width, int height) {
  if (!canvas_) return;
  TCanvas& canvas = *canvas_;
  canvas.SetBrush(kBlack);
  canvas.FillRect({0, 0, width, height});
  // The plot area is 50 pixels smaller than the canvas in each direction, which leaves room for
  // the labels.
  plotWidth_ = static_cast<float>(width - 50);
  plotHeight_ = static_cast<float>(height - 50);

  // The grid is drawn with a plain pen one pixel wide: the pen that the canvas holds between
  // drawings.
  canvas.SetPenStyle(TPenStyle::Solid);
  canvas.SetPen(kGrey, 1);
  canvas.SetTextColor(kWhite);
  DrawLevelGrid();
  DrawFrequencyGrid(height);

  canvas.SetClipRect({ToPixel(left_), ToPixel(top_), ToPixel(static_cast<double>(left_) + plotWidth_),
                      ToPixel(static_cast<double>(top_) + plotHeight_)});
  // Underlays are drawn first so that the curves lie on top; null entries are skipped.
  for (const TPlotterPen* curve : underlays_)
    if (curve) DrawCurve(*curve);
  for (int i = 0; i < curveCount_; ++i) DrawCurve(*curves_[i]);
  canvas.ResetClip();
  // Leaves a solid, one-pixel black pen on the canvas after drawing.
  canvas.SetPenStyle(TPenStyle::Solid);
  canvas.SetPen(kBlack, 1);
}

void TPlotter::DrawLevelGrid() {
  TCanvas& canvas = *canvas_;
  if (!std::isfinite(yMinimum_) || !std::isfinite(yMaximum_)) return;
  const int right = ToPixel(static_cast<double>(left_) + plotWidth_);
  // There is one line per dB starting from the truncated minimum: -6.5 to 6 draws -6 to 6. The 0
  // dB line is white.
  for (double v = std::trunc(static_cast<double>(yMinimum_)); v <= yMaximum_; v += 1.0) {
    const float y = ScaleY(static_cast<float>(v));
    const std::string label = FormatGeneral(v) + "dB";
    const int w = canvas.TextWidth(label);
    const int h = canvas.TextHeight(label);
    // Each label is centred in the area left of the plot and centred vertically on its line.
    canvas.TextOut(ToPixel((left_ - w) * 0.5), ToPixel(static_cast<double>(y) - h / 2), label);
    canvas.SetPen(v == 0.0 ? kWhite : kGrey, 1);
    canvas.Line(ToPixel(left_), ToPixel(y), right, ToPixel(y));
  }
}

void TPlotter::DrawFrequencyGrid(int height) {
  TCanvas& canvas = *canvas_;
  // A range that does not start above 0 Hz has no logarithmic grid.
  if (!(xMinimum_ > 0.0f) || !std::isfinite(xMaximum_)) return;
  const double bottom = static_cast<double>(top_) + plotHeight_;
  const int labelCentre = ToPixel((height - bottom) * 0.5 + bottom);
  // The step is the power of ten of the current decade: starting at 20 Hz the lines fall at 20,
  // 30, ..., 100, 200 and so on. Labels go at exact powers of ten and at the first line, with kHz
  // from 1000 upward.
  for (float f = xMinimum_; f <= xMaximum_;) {
    const float x = ScaleX(f);
    const double decade = std::log10(static_cast<double>(f));
    if (decade == std::floor(decade) || f == xMinimum_) {
      const std::string label = std::trunc(decade) >= 3 ? FormatGeneral(f * 0.001) + "kHz" : FormatGeneral(f) + "Hz";
      const int w = canvas.TextWidth(label);
      const int h = canvas.TextHeight(label);
      canvas.TextOut(ToPixel(static_cast<double>(x) - w / 2), labelCentre - h / 2, label);
      canvas.SetPen(kWhite, 1);
    } else {
      canvas.SetPen(kGrey, 1);
    }
    canvas.Line(ToPixel(x), ToPixel(top_), ToPixel(x), ToPixel(bottom));
    const float next = static_cast<float>(f + std::pow(10.0, std::trunc(decade)));
    if (!(next > f)) break;  // the step vanished in single precision
    f = next;
  }
}

// The pen is set before the checks, so a disabled or empty curve still changes the canvas pen.
void TPlotter::DrawCurve(const TPlotterPen& curve) {
  TCanvas& canvas = *canvas_;
  canvas.SetPenStyle(curve.pen.style);
  canvas.SetPen(curve.pen.color, curve.pen.width);
  if (!curve.enabled || curve.count <= 0) return;
  const int count = std::min<int>(curve.count, TPlotterPen::kMaxPoints);
  // Points are rounded to the nearest pixel. Consecutive points are joined, so a single point
  // draws nothing.
  auto point = [&](int i) {
    return std::pair<int, int>(ToPixel(std::floor(static_cast<double>(ScaleX(curve.points[i].x)) + 0.5)),
                               ToPixel(std::floor(static_cast<double>(ScaleY(curve.points[i].y)) + 0.5)));
  };
  auto [x, y] = point(0);
  for (int i = 1; i < count; ++i) {
    const auto [nx, ny] = point(i);
    canvas.Line(x, y, nx, ny);
    x = nx;
    y = ny;
  }
}

}  // namespace probar
