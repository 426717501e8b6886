/*
 * Maps equalizer control positions to band values, turns a band into four fixed-point coefficient
 * words, and computes response curves in dB for plotting. CalcResponse samples one band's
 * magnitude formula at log-spaced frequencies into a plotter pen. CalcTotal then adds the enabled
 * band pens together point by point to form the total curve.
 */
#include "equalizer/band_filter.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "equalizer/plotter.h"

namespace probar {

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kScale31 = 2147483648.0;  // 2^31
constexpr double kScale29 = 536870912.0;   // 2^29

// Truncation toward zero to 64 bits, keeping the low 32 bits as a signed value.
int32_t Trunc32(double v) {
  // Non-finite values and values beyond the int64 range give 0. Otherwise only the low 32 bits are
  // kept: 3e9 becomes 3000000000, whose low bits read as -1294967296.
  if (!std::isfinite(v) || std::fabs(v) >= 9.2e18) return 0;
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(static_cast<int64_t>(v))));
}

}  // namespace

float LogScale(float position, float maxPosition, float upper, float lower) {
  const double ratio = static_cast<double>(upper) / lower;
  // Each position step multiplies by (upper/lower)^(1/maxPosition), so position 0 gives lower and
  // maxPosition gives upper. With 20000, 10 and 120 the step is about 1.0654.
  const double step = std::pow(ratio, 1.0 / maxPosition);
  return static_cast<float>(std::pow(step, static_cast<double>(position)) * lower);
}

float FrequencyFromPosition(int position) {
  return LogScale(static_cast<float>(position), static_cast<float>(kFrequencyMaximum), 20000.0f, 10.0f);
}

float QualityFromPosition(int position) {
  return LogScale(static_cast<float>(position), static_cast<float>(kQualityMaximum), 10.0f, 0.5f);
}

// Position 10 gives -1.0 dB, so higher positions mean lower gain.
float GainFromPosition(int position) { return static_cast<float>(-(position * 0.1)); }

TCoefficients CalcCoefficients(int type, float F, float Q, float G, float sampleRate) {
  if (type == btPeaking) {
    const float w = static_cast<float>(2.0 * kPi * F / sampleRate);
    const float s = static_cast<float>(std::sin(static_cast<double>(w)));
    const float c = static_cast<float>(std::cos(static_cast<double>(w)));
    // A is the linear amplitude of G: G = 6 dB gives about 1.995.
    const float A = static_cast<float>(std::pow(10.0, G * 0.05));
    const double q = Q;
    const float t = static_cast<float>(w * (std::sqrt(4.0 * q * q + 1.0) - 1.0) / (2.0 * q));
    float K = static_cast<float>(std::sin(static_cast<double>(t)) * s /
                                 (2.0 * (std::cos(static_cast<double>(t)) - c)));
    // For a cut (G below 0), K is scaled by A, which is then below 1.
    if (G < 0.0f) K = static_cast<float>(static_cast<double>(K) * A);
    const float k = static_cast<float>((2.0 * K - s) / (2.0 * K + s));
    // k and cos w are scaled by 2^31 and A by 2^29; the third word is 0 for peaking.
    return {Trunc32(k * kScale31), Trunc32(c * kScale31), 0, Trunc32(A * kScale29)};
  }
  if (type == btHighPass) {
    const float w = static_cast<float>(2.0 * kPi * F / sampleRate);
    const float r = static_cast<float>(1.0 / Q);
    const double sw = std::sin(static_cast<double>(w));
    float k = static_cast<float>((2.0 - r * sw) / (2.0 + r * sw));
    // Above a quarter of the sample rate (w > pi/2), the sign of k is flipped.
    if (w > kPi / 2) k = -k;
    const float c = static_cast<float>(std::cos(static_cast<double>(w)));
    // A third word of 1 marks high-pass; the fourth word is the constant 2^30.
    return {Trunc32(k * kScale31), Trunc32(c * kScale31), 1, 1073741824};
  }
  // Any other type, low-pass included, gives all-zero coefficients.
  return {0, 0, 0, 0};
}

float BandLevel(int type, float F, float Q, float G, float f) {
  // The magnitude uses |G|, so a cut is drawn as the mirror image of the matching boost.
  const float A = static_cast<float>(std::pow(10.0, std::fabs(static_cast<double>(G)) * 0.05));
  // x is f divided by the band frequency. At x = 1, y is 0 and the peaking magnitude is exactly A,
  // which gives a level of |G|.
  const double x = static_cast<double>(f) / F;
  const double xq = x / Q;
  const double y = 1.0 - x * x;
  const double d = xq * xq + y * y;
  float m;
  switch (type) {
    case btPeaking: {
      const double axq = static_cast<double>(A) * f / (static_cast<double>(F) * Q);
      m = static_cast<float>(std::sqrt((axq * axq + y * y) / d));
      break;
    }
    case btHighPass:
      m = static_cast<float>(x * x / std::sqrt(d));
      break;
    case btLowPass:
      m = static_cast<float>(1.0 / std::sqrt(d));
      break;
    default:
      return 0.0f;  // no filter of this kind: drawn flat
  }
  float level = static_cast<float>(20.0 * std::log10(static_cast<double>(m)));
  // The negation restores the sign of a cut, so the curve reaches G at F.
  if (type == btPeaking && G < 0.0f) level = -level;
  return level;
}

void CalcResponse(TPlotterPen* curve, int type, float F, float Q, float G, bool enabled) {
  if (!curve) return;
  // count is clamped to 0..kMaxPoints, so points[] is never overrun. With n = 1 the step is
  // infinite, pow(inf, 0) is 1, and the single point lands at 10 Hz.
  const int n = std::clamp<int>(curve->count, 0, TPlotterPen::kMaxPoints);
  for (int i = 0; i < n; ++i) {
    const float f = LogScale(static_cast<float>(i), static_cast<float>(n - 1), 20000.0f, 10.0f);
    curve->points[i] = {f, BandLevel(type, F, Q, G, f)};
  }
  curve->enabled = enabled;
}

void CalcTotal(TPlotterPen& total, const TPlotterPen* const* bands, int bandCount) {
  const int n = std::clamp<int>(total.count, 0, TPlotterPen::kMaxPoints);
  const TPlotterPen* first = bandCount > 0 ? bands[0] : nullptr;
  for (int i = 0; i < n; ++i) {
    float level = 0.0f;
    for (int b = 0; b < bandCount; ++b) {
      const TPlotterPen* band = bands[b];
      // A band that is missing, disabled or shorter than point i adds nothing at that point.
      if (band && band->enabled && i < band->count) level += band->points[i].y;
    }
    // The frequency comes from the first band pen when it has point i; otherwise the total keeps
    // its own x.
    total.points[i] = {first && i < first->count ? first->points[i].x : total.points[i].x, level};
  }
}

}  // namespace probar
