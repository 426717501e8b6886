// Times a full redraw of the equalizer plot (background, both grids, the total and nine band
// curves) onto the panel's bitmap through the QPainter canvas.
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "equalizer/band_filter.h"
#include "equalizer/plotter.h"
#include "shell/ui/painter_canvas.h"

using namespace probar;

namespace {

// All four figures are milliseconds per redraw.
struct Result {
  double median, mean, best, worst;
};

// The plotter and its ten pens are built once; only Draw inside the loop is timed.
Result Measure(int width, int height, int rounds) {
  TPlotter plotter;
  plotter.SetRanges(10.0f, 20000.0f, -6.0f, 6.0f);
  TPlotterPen* total = plotter.AddPen({255, 255, 255}, TPenStyle::Solid, 3);
  const TColor colors[9] = {{128, 128, 0}, {128, 0, 128}, {0, 128, 128}, {255, 0, 0},  {0, 255, 0},
                            {255, 255, 0}, {0, 0, 255},   {255, 0, 255}, {0, 255, 255}};
  std::vector<const TPlotterPen*> bands;
  for (int i = 0; i < 9; ++i) {
    TPlotterPen* curve = plotter.AddPen(colors[i], TPenStyle::Dot, 1);
    // Band 0 is a high pass at position 0; bands 1 to 8 are peaking filters at 120 * (i - 1) / 7,
    // i.e. from 0 up to 120, with gains alternating between positions -45 and 35.
    const int type = i == 0 ? btHighPass : btPeaking;
    const int fPosition = i == 0 ? 0 : 120 * (i - 1) / 7;
    CalcResponse(curve, type, FrequencyFromPosition(fPosition), QualityFromPosition(31),
                 GainFromPosition(i % 2 ? -45 : 35), true);
    bands.push_back(curve);
  }
  CalcTotal(*total, bands.data(), static_cast<int>(bands.size()));

  // One bitmap is reused for every round.
  QImage bitmap(width, height, QImage::Format_RGB32);
  QFont font;
  font.setPixelSize(10);
  std::vector<double> times;
  // Rounds -5 to -1 are drawn but not recorded.
  for (int round = -5; round < rounds; ++round) {  // the first rounds warm caches and glyphs
    const auto start = std::chrono::steady_clock::now();
    {
      // The painter ends with this scope, so finishing the paint falls inside the timed span; the
      // plotter is detached before the canvas it points to is destroyed.
      QPainter painter(&bitmap);
      painter.setFont(font);
      TPainterCanvas canvas(painter);
      plotter.SetCanvas(&canvas);
      plotter.Draw(width, height);
      plotter.SetCanvas(nullptr);
    }
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (round >= 0) times.push_back(ms);
  }
  std::sort(times.begin(), times.end());
  double sum = 0;
  for (double t : times) sum += t;
  // With an even count the median is the upper middle value, e.g. index 100 of 200; main keeps
  // rounds at least 1, so times is never empty.
  return {times[times.size() / 2], sum / static_cast<double>(times.size()), times.front(), times.back()};
}

}  // namespace

int main(int argc, char** argv) {
  // The last argument 0 keeps a platform already set in the environment.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QGuiApplication app(argc, argv);
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
  struct Size {
    const char* name;
    int width, height;
  };
  // The panel's plot at its design size is 608 x 223 (590 less the 41-pixel strip and the
  // 326-pixel band strip).
  const Size sizes[] = {{"default 608x223", 608, 223}, {"1920x1080", 1920, 1080}};
  std::printf("full plot redraw, %d rounds each (ms per redraw)\n", rounds);
  for (const Size& s : sizes) {
    const Result r = Measure(s.width, s.height, rounds);
    std::printf("%-16s median %.3f  mean %.3f  best %.3f  worst %.3f\n", s.name, r.median, r.mean, r.best, r.worst);
  }
  return 0;
}
