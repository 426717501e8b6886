#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace probar {

class TPlotterPen;

// A measured response: frequency in Hz, level in dB, frequencies rising.
struct TMeasurementPoint {
  double frequency = 0.0;
  double level = 0.0;
};

// Reads a measurement text: REW's text export and the common ".frd"/".txt" layouts, one point a
// line (frequency, level, optionally phase and more columns, which are not used). Fields are
// separated by blanks, tabs, commas or semicolons; a line with a tab or a semicolon, or with blank
// separated fields, may use "," as its decimal separator. Lines starting with "*" or "#" are
// comments; text lines before the first point are a header; points at 0 Hz or below are skipped.
// Throws std::runtime_error naming the line that could not be read, or telling that the file
// holds fewer than two points.
std::vector<TMeasurementPoint> ParseMeasurementText(std::string_view text);

// The level at frequency, interpolated linearly on log frequency between the nearest points;
// nullopt outside the measured range.
std::optional<double> MeasuredLevelAt(const std::vector<TMeasurementPoint>& points, double frequency);

// The measurement on the plot's frequency axis (the frequencies of total's points), as far as it
// reaches, moved so that its average over those points is 0 dB (a measurement holds sound
// pressure levels, the plot levels around 0 dB); and the predicted result, the measurement plus
// the equalizer total at each of those points. Both curves get the same points in use; they hold
// nothing when the measurement covers none of the axis.
void CalcMeasurementCurves(const std::vector<TMeasurementPoint>& points, const TPlotterPen& total,
                           TPlotterPen& measured, TPlotterPen& predicted);

// A curve as a two-column text (frequency in Hz, level in dB, tab between), after a comment line
// starting with "*"; full stops as decimal separators.
std::string WriteResponseText(const TPlotterPen& curve);

}  // namespace probar
