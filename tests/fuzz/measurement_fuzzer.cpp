// Measurement files (REW text export, ".frd"): the reader, the level lookup and the measured and
// predicted curves on the plot's frequency axis.
#include <cstdint>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "equalizer/band_filter.h"
#include "equalizer/measurement.h"
#include "equalizer/plotter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace probar;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<TMeasurementPoint> points;
  try {
    points = ParseMeasurementText(text);
  } catch (const std::runtime_error&) {
    return 0;  // shown to the user as the load's error
  }
  for (double f : {10.0, 1000.0, 20000.0}) (void)MeasuredLevelAt(points, f);
  // The plot's axis as the equalizer makes it: one flat band's response.
  TPlotterPen band(TCurvePen{}, TPlotter::kCurvePoints);
  CalcResponse(&band, btPeaking, 1000.0f, 1.0f, 0.0f, true);
  const TPlotterPen* bands[] = {&band};
  TPlotterPen total(TCurvePen{}, TPlotter::kCurvePoints);
  CalcTotal(total, bands, 1);
  TPlotterPen measured(TCurvePen{}, TPlotter::kCurvePoints);
  TPlotterPen predicted(TCurvePen{}, TPlotter::kCurvePoints);
  CalcMeasurementCurves(points, total, measured, predicted);
  (void)WriteResponseText(measured);
  return 0;
}
