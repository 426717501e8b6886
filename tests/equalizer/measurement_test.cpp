/*
 * Checks how a measured frequency response is read from text, looked up at a frequency, drawn on
 * the plot axis and written back out. ParseMeasurementText returns points with rising frequency,
 * or throws std::runtime_error naming the line. MeasuredLevelAt interpolates between those points,
 * and CalcMeasurementCurves samples them at the x values of the bands' total curve to fill the
 * measured and predicted pens. WriteResponseText turns a pen into two tab-separated columns.
 */
#include "equalizer/measurement.h"

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>

#include "equalizer/plotter.h"

namespace probar {
namespace {

std::vector<std::string> Describe(const std::vector<TMeasurementPoint>& points) {
  std::vector<std::string> lines;
  for (const TMeasurementPoint& p : points) {
    std::ostringstream text;
    // Ten significant digits print the parsed values as written, for example 20.290 as 20.29.
    text.precision(10);
    text << p.frequency << " " << p.level;
    lines.push_back(text.str());
  }
  return lines;
}

std::string ErrorOf(std::string_view text) {
  try {
    ParseMeasurementText(text);
  } catch (const std::runtime_error& e) {
    return e.what();
  }
  return "(no error)";
}

TEST(MeasurementText, ReadsTheCommonLayouts) {
  struct Case {
    const char* name;
    const char* text;
    std::vector<std::string> points;
  };
  // Blanks, tabs, commas or semicolons separate the columns, and where blanks or semicolons do, a
  // comma is read as the decimal separator. Columns after the level are ignored, header lines
  // before the data are skipped, and a point at 0 Hz is dropped.
  const Case cases[] = {
      {"REW text export",
       "* Measurement data measured by REW V5.20\n"
       "* Source: USB Audio, Microphone\n"
       "* Format: 1/48 octave smoothing, 48 points per octave\n"
       "* Dated: 12-Mar-2024 10:15:02\n"
       "* Freq(Hz) SPL(dB) Phase(degrees)\n"
       "20.000 75.312 -120.5\n"
       "20.290 75.401 -118.2\n",
       {"20 75.312", "20.29 75.401"}},
      {"frd with a header line", "Freq Spl Phase\n10 80 0\n20 81.5 -10\n", {"10 80", "20 81.5"}},
      {"tabs", "20\t70.5\n40\t71\t-3\n", {"20 70.5", "40 71"}},
      {"commas", "20.5,70.3\n40,71\n", {"20.5 70.3", "40 71"}},
      {"commas and blanks", "20.5, 70.3, 12.0\n40.0, 71.0, 10.0\n", {"20.5 70.3", "40 71"}},
      {"semicolons with decimal commas", "Frequency;Level\n20,5;70,3\n40;71,25\n", {"20.5 70.3", "40 71.25"}},
      {"blanks with decimal commas", "20,5 70,3 12,0\n40,0  71,0 10,0\n", {"20.5 70.3", "40 71"}},
      {"exponents", "2.000000e+01 7.530000e+01\n4.000000E+01 -7.6e-01\n", {"20 75.3", "40 -0.76"}},
      {"0 Hz is skipped", "0 -80\n20 70\n40 71\n", {"20 70", "40 71"}},
      {"CRLF, blank lines and # comments", "# comment\r\n\r\n20 70\r\n  40 71  \r\n# end\r\n", {"20 70", "40 71"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Describe(ParseMeasurementText(c.text)), c.points);
  }
}

TEST(MeasurementText, BadFilesNameTheLine) {
  const std::string none = "The file holds no measurement: a frequency in Hz and a level in dB on each line.";
  struct Case {
    std::string text;
    std::string error;
  };
  // A bad line after data has started is an error. An unreadable first line is named together with
  // the no-measurement message when no point is found. An equal or falling frequency is rejected,
  // and one point is too few. The NUL case keeps its bytes through the explicit length 8.
  const Case cases[] = {
      {"", none},
      {"* only comments\n\n", none},
      {"[MAIN]\nNAME=x\n", "Line 1 could not be read: \"[MAIN]\". " + none},
      {"20 70\n40 71\noops\n60 72\n", "Line 3 could not be read: \"oops\"."},
      {"20 70\n40 abc\n", "Line 2 could not be read: \"40 abc\"."},
      {"20 70\n40\n", "Line 2 could not be read: \"40\"."},
      {"20 70\n40 71\n30 72\n",
       "Line 3 could not be read: \"30 72\": its frequency does not rise above the line before."},
      {"20 70\n20 71\n", "Line 2 could not be read: \"20 71\": its frequency does not rise above the line before."},
      {"20 70\n", "The file holds only one measurement point: at least two are needed."},
      {std::string("20 70\n\0\x01", 8), "Line 2 could not be read: the file is not text."},
  };
  for (const Case& c : cases) EXPECT_EQ(ErrorOf(c.text), c.error) << c.text;
}

TEST(Measurement, LevelIsInterpolatedOnLogFrequency) {
  const std::vector<TMeasurementPoint> points = {{100.0, 0.0}, {1000.0, 10.0}, {10000.0, 4.0}};
  struct Case {
    double frequency;
    std::optional<double> level;
  };
  // Interpolation is linear in log frequency. 316.227766 Hz lies halfway between 100 and 1000 Hz
  // on that scale and gets 5 dB, and 3162.27766 Hz gets 10 + (4 - 10)/2 = 7 dB. Outside 100 to
  // 10000 Hz, and at 0 Hz, there is no level.
  const Case cases[] = {{100.0, 0.0},      {1000.0, 10.0},       {10000.0, 4.0},          {316.227766, 5.0},
                        {3162.27766, 7.0}, {99.9, std::nullopt}, {10001.0, std::nullopt}, {0.0, std::nullopt}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frequency);
    const auto level = MeasuredLevelAt(points, c.frequency);
    ASSERT_EQ(level.has_value(), c.level.has_value());
    if (level) {
      EXPECT_NEAR(*level, *c.level, 1e-6);
    }
  }
}

TEST(Measurement, CurvesFollowThePlotAxisAndAddTheTotal) {
  TPlotterPen total({}, 4);
  total.points[0] = {10.0f, 1.0f};
  total.points[1] = {100.0f, 2.0f};
  total.points[2] = {1000.0f, -1.0f};
  total.points[3] = {10000.0f, 0.5f};
  TPlotterPen measured({}, 100), predicted({}, 100);
  // 80 dB at 50 Hz rising to 90 dB at 5000 Hz: 81.505 dB at 100 Hz, 86.505 dB at 1000 Hz; the
  // points of the axis it covers average 84.005 dB.
  CalcMeasurementCurves({{50.0, 80.0}, {5000.0, 90.0}}, total, measured, predicted);
  // Only the axis points inside the measurement, 100 and 1000 Hz, are kept. Measured levels have
  // their mean removed: 81.505 - 84.005 = -2.5. Predicted adds the total: -2.5 + 2 = -0.5 and 2.5
  // - 1 = 1.5.
  ASSERT_EQ(measured.count, 2);
  ASSERT_EQ(predicted.count, 2);
  EXPECT_EQ(measured.points[0].x, 100.0f);
  EXPECT_EQ(measured.points[1].x, 1000.0f);
  EXPECT_EQ(predicted.points[0].x, 100.0f);
  EXPECT_EQ(predicted.points[1].x, 1000.0f);
  EXPECT_NEAR(measured.points[0].y, -2.5, 1e-4);
  EXPECT_NEAR(measured.points[1].y, 2.5, 1e-4);
  EXPECT_NEAR(predicted.points[0].y, -0.5, 1e-4);
  EXPECT_NEAR(predicted.points[1].y, 1.5, 1e-4);

  // A measurement beside the axis shows nothing.
  CalcMeasurementCurves({{20000.5, 80.0}, {30000.0, 90.0}}, total, measured, predicted);
  EXPECT_EQ(measured.count, 0);
  EXPECT_EQ(predicted.count, 0);
}

TEST(Measurement, ResponseTextHasTwoColumns) {
  TPlotterPen curve({}, 3);
  curve.points[0] = {10.0f, 6.78f};
  curve.points[1] = {1000.5f, -0.0f};
  curve.points[2] = {20000.0f, -3.14159f};
  // After a header line starting with "*", frequency gets two decimals and level three. The -0.0
  // level prints as 0.000.
  EXPECT_EQ(WriteResponseText(curve),
            "* Frequency (Hz)\tLevel (dB)\n"
            "10.00\t6.780\n"
            "1000.50\t0.000\n"
            "20000.00\t-3.142\n");
}

}  // namespace
}  // namespace probar
