#pragma once

#include <cstdint>

namespace probar {

class TPlotterPen;

// Filter types of an equalizer band.
enum TBandType { btPeaking = 0, btHighPass = 1, btLowPass = 2 };

// Control ranges of a band.
constexpr int kFrequencyMaximum = 120;  // 10 Hz .. 20000 Hz
constexpr int kQualityMaximum = 63;     // 0.5 .. 10
constexpr int kGainMinimum = -60;       // +6.0 dB (top of the slider)
constexpr int kGainMaximum = 60;        // -6.0 dB
constexpr float kSampleRate = 48000.0f;

// type: 0 peaking, 1 high-pass, 2 low-pass. F in Hz, Q, G in dB (single precision).
float LogScale(float position, float maxPosition, float upper, float lower);
struct TCoefficients { int32_t c0, c1, c2, c3; };
TCoefficients CalcCoefficients(int type, float F, float Q, float G, float sampleRate);
// Level in dB of one band at frequency f: one point of its response curve.
float BandLevel(int type, float F, float Q, float G, float f);

// Band values from the control positions.
float FrequencyFromPosition(int position);
float QualityFromPosition(int position);
// -(position) x 0.1 dB; position 0 gives negative zero.
float GainFromPosition(int position);

// Fills the curve's points (as many as its count) with the band's response from 10 Hz to
// 20000 Hz at equal ratios, and sets its enabled flag. Nothing happens without a curve.
void CalcResponse(TPlotterPen* curve, int type, float F, float Q, float G, bool enabled);

// The equalizer total: point i takes the frequency of point i of the first band curve and the
// sum of the levels at point i of every enabled band curve (0 dB with none enabled).
void CalcTotal(TPlotterPen& total, const TPlotterPen* const* bands, int bandCount);

}  // namespace probar
