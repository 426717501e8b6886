/*
 * Reads a measured frequency response from text into (frequency, level) points whose frequencies
 * rise, and looks up the level between points on a log-frequency scale. MeasuredLevelAt relies on
 * that rising order, which ParseMeasurementText enforces. CalcMeasurementCurves samples the
 * measurement at the x values of the equalizer total and fills the two pens it is given.
 * WriteResponseText writes a curve back out as two-column text.
 */
#include "equalizer/measurement.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "equalizer/exchange_text.h"
#include "equalizer/plotter.h"

namespace probar {

namespace {

// Every character in separators splits the text, runs of them collapse, and empty fields are
// dropped: "a;;b" gives {"a", "b"}. The pass at i == text.size() acts as a final separator that
// flushes the last field.
std::vector<std::string_view> SplitOn(std::string_view text, std::string_view separators) {
  std::vector<std::string_view> fields;
  size_t start = 0;
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size() && separators.find(text[i]) == std::string_view::npos) continue;
    if (i > start) fields.push_back(text.substr(start, i - start));
    start = i + 1;
  }
  return fields;
}

// The fields of one line. With a tab or a semicolon in it those (and blanks) separate, and a
// comma is a decimal comma; else blanks separate ("20.5, 70.3" drops the comma after a field);
// a line without blanks is split at its commas.
std::vector<std::string_view> Fields(std::string_view line) {
  // With a tab or semicolon, commas stay inside the numbers: "20,5\t70,3" gives {"20,5", "70,3"}.
  // "20.5, 70.3" splits at the blank, then loses the trailing comma. "20.5,70.3" has no blank and
  // is split at its comma.
  if (line.find_first_of("\t;") != std::string_view::npos) return SplitOn(line, "\t; ");
  std::vector<std::string_view> fields = SplitOn(line, " ");
  if (fields.size() == 1) return SplitOn(line, ",");
  for (std::string_view& field : fields)
    if (field.size() > 1 && field.back() == ',') field.remove_suffix(1);
  return fields;
}

// With a reason, the final "." of the generic message is replaced by that reason.
std::string LineError(int lineNumber, std::string_view line, const char* reason) {
  std::string message = UnreadableLine(lineNumber, line);
  if (reason) {
    message.pop_back();
    message += reason;
  }
  return message;
}

}  // namespace

std::vector<TMeasurementPoint> ParseMeasurementText(std::string_view text) {
  int binaryLine = 0;
  if (FindBinaryLine(text, binaryLine))
    throw std::runtime_error("Line " + std::to_string(binaryLine) + " could not be read: the file is not text.");
  std::vector<TMeasurementPoint> points;
  bool started = false;  // a point was read (one at 0 Hz too): no more header lines
  int firstHeader = 0;
  std::string_view firstHeaderText;
  const std::vector<std::string_view> lines = SplitTextLines(text);
  for (size_t n = 0; n < lines.size(); ++n) {
    const int lineNumber = static_cast<int>(n) + 1;
    const std::string_view line = TrimBlanks(lines[n]);
    if (line.empty() || line[0] == '*' || line[0] == '#') continue;
    const std::vector<std::string_view> fields = Fields(line);
    // Only the first two fields are read; phase and any further columns are ignored.
    const auto frequency = fields.size() >= 2 ? ParseDecimal(fields[0]) : std::nullopt;
    const auto level = fields.size() >= 2 ? ParseDecimal(fields[1]) : std::nullopt;
    if (!frequency || !level) {
      // Once a point has been read, a non-numeric line is an error, not more header.
      if (started) throw std::runtime_error(LineError(lineNumber, line, nullptr));
      if (firstHeader == 0) {
        firstHeader = lineNumber;
        firstHeaderText = line;
      }
      continue;
    }
    started = true;
    // started is already set, so a 0 Hz line also ends the header.
    if (!(frequency->value > 0.0)) continue;  // the 0 Hz bin of a spectrum
    // Frequencies must rise strictly, so a repeated frequency is rejected. This keeps the search
    // in MeasuredLevelAt valid.
    if (!points.empty() && !(frequency->value > points.back().frequency))
      throw std::runtime_error(LineError(lineNumber, line, ": its frequency does not rise above the line before."));
    points.push_back({frequency->value, level->value});
  }
  if (points.size() < 2) {
    std::string message;
    // The first header line is named only when no point was read, since it hints at the layout the
    // file used.
    if (points.empty() && firstHeader != 0) message = UnreadableLine(firstHeader, firstHeaderText) + " ";
    message += points.empty() ? "The file holds no measurement: a frequency in Hz and a level in dB on each line."
                              : "The file holds only one measurement point: at least two are needed.";
    throw std::runtime_error(message);
  }
  return points;
}

std::optional<double> MeasuredLevelAt(const std::vector<TMeasurementPoint>& points, double frequency) {
  // NaN fails both comparisons and gives nullopt.
  if (points.empty() || !(frequency >= points.front().frequency) || !(frequency <= points.back().frequency))
    return std::nullopt;
  const auto upper = std::lower_bound(points.begin(), points.end(), frequency,
                                      [](const TMeasurementPoint& p, double f) { return p.frequency < f; });
  // upper is the first point at or above frequency. If it is not an exact match, frequency lies
  // above the first point, so upper - 1 exists.
  if (upper->frequency == frequency) return upper->level;
  const TMeasurementPoint& b = *upper;
  const TMeasurementPoint& a = *(upper - 1);
  // With a = (100 Hz, 80 dB), b = (1000 Hz, 90 dB) and 316.2 Hz, t is about 0.5, which gives 85
  // dB.
  const double t = std::log(frequency / a.frequency) / std::log(b.frequency / a.frequency);
  return a.level + t * (b.level - a.level);
}

void CalcMeasurementCurves(const std::vector<TMeasurementPoint>& points, const TPlotterPen& total,
                           TPlotterPen& measured, TPlotterPen& predicted) {
  // The pens' point arrays are assumed to hold kMaxPoints, and at most n points are written.
  const int n = std::clamp<int>(total.count, 0, TPlotterPen::kMaxPoints);
  std::vector<std::pair<int, double>> covered;  // axis point and measured level
  double sum = 0.0;
  for (int i = 0; i < n; ++i) {
    if (const auto level = MeasuredLevelAt(points, total.points[i].x)) {
      covered.emplace_back(i, *level);
      sum += *level;
    }
  }
  // With levels of 80 and 84 dB the average is 82, so the measured curve shows -2 and +2 dB. A
  // total of +3 dB at both points makes the prediction 1 and 5 dB.
  const double average = covered.empty() ? 0.0 : sum / static_cast<double>(covered.size());
  int count = 0;
  for (const auto& [i, level] : covered) {
    const float x = total.points[i].x;
    const float shown = static_cast<float>(level - average);
    measured.points[count] = {x, shown};
    predicted.points[count] = {x, static_cast<float>(static_cast<double>(shown) + total.points[i].y)};
    ++count;
  }
  measured.count = count;
  predicted.count = count;
}

std::string WriteResponseText(const TPlotterPen& curve) {
  // Frequencies are written with two decimals and levels with three.
  std::string text = "* Frequency (Hz)\tLevel (dB)\n";
  const int n = std::clamp<int>(curve.count, 0, TPlotterPen::kMaxPoints);
  for (int i = 0; i < n; ++i)
    text += FormatFixed(curve.points[i].x, 2) + "\t" + FormatFixed(curve.points[i].y, 3) + "\n";
  return text;
}

}  // namespace probar
