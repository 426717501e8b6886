/*
 * Checks the band filter maths: the integer coefficients CalcCoefficients gives for slider
 * positions, how positions become frequency, quality and gain and their labels, the level
 * BandLevel gives at one frequency, and the 100-point curves that CalcResponse and CalcTotal fill.
 * Every value first goes through FrequencyFromPosition, QualityFromPosition or GainFromPosition,
 * as the band controls would pass it. CalcTotal reads curves that CalcResponse has already filled,
 * so the total test runs CalcResponse on each band first.
 */
#include "equalizer/band_filter.h"

#include <gtest/gtest.h>

#include <cmath>

#include "equalizer/plotter.h"
#include "equalizer/speaker_equalizer.h"

namespace probar {
namespace {

struct CoefficientCase {
  int type, fPosition, qPosition, gPosition;
  TCoefficients expected;
};

TEST(BandFilter, CoefficientsMatchTheSpeakerTable) {
  // In the rows at F 68 and Q 31, gain positions -30 and 0 share c0, c1 and c2 and differ only in
  // c3. Position 30, a cut, also changes c0. The low-pass and the unknown type 7 both give all
  // four values as zero.
  const CoefficientCase cases[] = {
      {btHighPass, 0, 31, 0, {2146196608, 2147481856, 1, 1073741824}},
      {btHighPass, 120, 31, 0, {-1706255744, -1859775360, 1, 1073741824}},
      {btPeaking, 68, 31, -30, {2054027520, 2137353856, 0, 758350336}},
      {btPeaking, 68, 31, 0, {2054027520, 2137353856, 0, 536870912}},
      {btPeaking, 68, 31, 30, {2016647808, 2137353856, 0, 380075488}},
      {btPeaking, 34, 0, -60, {2099583360, 2147347072, 0, 1071198272}},
      {btPeaking, 120, 63, 60, {1336796800, -1859775360, 0, 269072832}},
      {btLowPass, 68, 31, -30, {0, 0, 0, 0}},
      {7, 68, 31, -30, {0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.type << " F " << c.fPosition << " Q " << c.qPosition
                                    << " G " << c.gPosition);
    const TCoefficients r =
        CalcCoefficients(c.type, FrequencyFromPosition(c.fPosition), QualityFromPosition(c.qPosition),
                         GainFromPosition(c.gPosition), kSampleRate);
    EXPECT_EQ(r.c0, c.expected.c0);
    EXPECT_EQ(r.c1, c.expected.c1);
    EXPECT_EQ(r.c2, c.expected.c2);
    EXPECT_EQ(r.c3, c.expected.c3);
  }
}

TEST(BandFilter, BoostCoefficientsDoNotDependOnTheGain) {
  // Position -1 is a boost of 0.1 dB, -60 a boost of 6 dB and 60 a cut of 6 dB. So c0 changes only
  // with the sign of the gain, and c1 is the same for boost and cut.
  const float F = FrequencyFromPosition(51), Q = QualityFromPosition(20);
  const TCoefficients small = CalcCoefficients(btPeaking, F, Q, GainFromPosition(-1), kSampleRate);
  const TCoefficients large = CalcCoefficients(btPeaking, F, Q, GainFromPosition(-60), kSampleRate);
  const TCoefficients cut = CalcCoefficients(btPeaking, F, Q, GainFromPosition(60), kSampleRate);
  EXPECT_EQ(small.c0, large.c0);
  EXPECT_EQ(small.c1, cut.c1);
  EXPECT_NE(large.c0, cut.c0);
}

TEST(BandFilter, PositionsGiveTheShownValues) {
  // Positions map as 10 Hz x 2000^(p/120), 0.5 x 20^(p/63) and -0.1 dB a step. For Q at position
  // 31 that is 0.5 x 20^(31/63), about 2.1835.
  EXPECT_EQ(FrequencyFromPosition(0), 10.0f);
  EXPECT_EQ(FrequencyFromPosition(120), 20000.0f);
  EXPECT_EQ(QualityFromPosition(0), 0.5f);
  EXPECT_EQ(QualityFromPosition(63), 10.0f);
  EXPECT_NEAR(QualityFromPosition(31), 2.1835310, 1e-6);
  EXPECT_EQ(QualityLabel(QualityFromPosition(31)), "Q=2.18");

  // Frequency labels round to whole hertz. Position 68 gives 10 x 2000^(68/120), about 742.3 Hz,
  // which shows as f=742Hz.
  const std::pair<int, const char*> frequencies[] = {{0, "f=10Hz"},     {17, "f=29Hz"},   {34, "f=86Hz"},
                                                     {51, "f=253Hz"},   {68, "f=742Hz"},  {85, "f=2179Hz"},
                                                     {102, "f=6396Hz"}, {120, "f=20000Hz"}};
  for (const auto& [position, text] : frequencies) EXPECT_EQ(FrequencyLabel(FrequencyFromPosition(position)), text);

  // The slider runs from +6 dB at the top (-60) to -6 dB at the bottom (+60); its middle is a
  // negative zero, which the label shows with its sign.
  EXPECT_TRUE(std::signbit(GainFromPosition(0)));
  const std::pair<int, const char*> gains[] = {{0, "-0.00dB"}, {-60, "6.00dB"}, {60, "-6.00dB"},
                                               {-30, "3.00dB"},  {1, "-0.10dB"}, {-7, "0.70dB"}};
  for (const auto& [position, text] : gains) EXPECT_EQ(GainLabel(GainFromPosition(position)), text);
}

TEST(BandFilter, LevelAtTheBandFrequency) {
  for (int q : {0, 31, 63}) {
    const float F = FrequencyFromPosition(68), Q = QualityFromPosition(q);
    for (int g : {-60, -13, 13, 60}) {
      const float G = GainFromPosition(g);
      // A peaking band reaches exactly its gain at its own frequency, for each tested Q, boost or
      // cut.
      EXPECT_NEAR(BandLevel(btPeaking, F, Q, G, F), G, 1e-4) << "q " << q << " g " << g;
    }
    // At the corner, high-pass and low-pass give 20 log10 Q, so Q 0.5 gives about -6.02 dB, as
    // checked below.
    EXPECT_NEAR(BandLevel(btHighPass, F, Q, 0.0f, F), 20.0 * std::log10(Q), 1e-4);
    EXPECT_NEAR(BandLevel(btLowPass, F, Q, 0.0f, F), 20.0 * std::log10(Q), 1e-4);
  }
  EXPECT_NEAR(BandLevel(btHighPass, 1000.0f, 0.5f, 0.0f, 1000.0f), -6.02, 0.005);
  // The gain does not enter the high-pass and low-pass curves.
  EXPECT_EQ(BandLevel(btHighPass, 1000.0f, 2.0f, 6.0f, 300.0f), BandLevel(btHighPass, 1000.0f, 2.0f, 0.0f, 300.0f));
  // Far below the corner the high-pass falls away, far above it the low-pass.
  EXPECT_LT(BandLevel(btHighPass, 1000.0f, 0.7f, 0.0f, 10.0f), -70.0f);
  EXPECT_LT(BandLevel(btLowPass, 100.0f, 0.7f, 0.0f, 10000.0f), -70.0f);
}

TEST(BandFilter, ResponseCurve) {
  TPlotterPen boost({}, 100), cut({}, 100), flat({}, 100);
  const float F = FrequencyFromPosition(68), Q = QualityFromPosition(31);
  // Gain positions -40 and 40 are +4 dB and -4 dB. The boost curve stays between 0 and its 4 dB
  // peak, the cut is its exact negative point by point, and gain 0 gives a flat line.
  CalcResponse(&boost, btPeaking, F, Q, GainFromPosition(-40), true);
  CalcResponse(&cut, btPeaking, F, Q, GainFromPosition(40), false);
  CalcResponse(&flat, btPeaking, F, Q, GainFromPosition(0), true);
  CalcResponse(nullptr, btPeaking, F, Q, 1.0f, true);  // no curve attached: nothing to do

  EXPECT_TRUE(boost.enabled);
  EXPECT_FALSE(cut.enabled);
  EXPECT_EQ(boost.points[0].x, 10.0f);
  EXPECT_EQ(boost.points[99].x, 20000.0f);
  // The x values run from 10 Hz to 20000 Hz in 99 equal ratios, so each step multiplies by
  // 2000^(1/99).
  const double ratio = std::pow(2000.0, 1.0 / 99);
  for (int i = 0; i < 100; ++i) {
    if (i > 0) {
      EXPECT_NEAR(boost.points[i].x / boost.points[i - 1].x, ratio, 1e-5);
    }
    EXPECT_EQ(cut.points[i].y, -boost.points[i].y) << i;  // a cut mirrors the boost
    EXPECT_EQ(flat.points[i].y, 0.0f) << i;
    EXPECT_GE(boost.points[i].y, 0.0f);
    EXPECT_LE(boost.points[i].y, 4.0001f);
  }
}

TEST(BandFilter, TotalAddsEnabledBandsOnly) {
  TPlotterPen total({}, 100), a({}, 100), b({}, 100), c({}, 100);
  CalcResponse(&a, btHighPass, 30.0f, 0.7f, 0.0f, true);
  CalcResponse(&b, btPeaking, 700.0f, 2.0f, 3.0f, true);
  // This band is passed as disabled, so the total must add only a and b; the total takes its x
  // values from the bands.
  CalcResponse(&c, btPeaking, 5000.0f, 2.0f, -5.0f, false);
  const TPlotterPen* bands[] = {&a, &b, &c};
  CalcTotal(total, bands, 3);
  for (int i = 0; i < 100; ++i) {
    EXPECT_EQ(total.points[i].x, a.points[i].x);
    EXPECT_FLOAT_EQ(total.points[i].y, a.points[i].y + b.points[i].y);
  }
  // With every band off, the total becomes zero at each point instead of keeping the earlier sum.
  a.enabled = b.enabled = false;
  CalcTotal(total, bands, 3);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(total.points[i].y, 0.0f);
}

}  // namespace
}  // namespace probar
