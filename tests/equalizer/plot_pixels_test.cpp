/*
 * Renders a TPlotter through a TPainterCanvas onto a real QImage, then checks every pixel. No
 * magenta background may remain, and each pure-red pixel of the wild curve must lie inside the
 * plot area. The dotted green curve is sampled along one row to find both dots and gaps.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "equalizer/plotter.h"
#include "shell/ui/painter_canvas.h"

namespace probar {
namespace {

// Drawn for real: curves far outside the level range leave the margins alone.
TEST(PlotPixels, CurvesStayInsideThePlotArea) {
  QImage image(400, 250, QImage::Format_RGB32);
  image.fill(Qt::magenta);
  TPlotter plotter;
  plotter.SetRanges(10.0f, 20000.0f, -6.0f, 6.0f);
  TPlotterPen* wild = plotter.AddPen({255, 0, 0}, TPenStyle::Solid, 3);
  TPlotterPen* dotted = plotter.AddPen({0, 255, 0}, TPenStyle::Dot, 1);
  for (int i = 0; i < 100; ++i) {
    // f = 250 × (i + 1), so the points run from 250 Hz to 25000 Hz, and the last ones pass the
    // 20000 Hz end of the range.
    const float f = 5.0f * static_cast<float>(i + 1) * 50.0f;
    // The level alternates between +80 and −80 dB, far outside ±6, so without the clip every
    // segment would cross both margins.
    wild->points[i] = {f, i % 2 ? 80.0f : -80.0f};
    dotted->points[i] = {f, 3.0f};
  }
  // 0 Hz lies left of the frequency range, so the first segment starts inside the left margin.
  wild->points[0].x = 0.0f;
  {
    QPainter painter(&image);
    TPainterCanvas canvas(painter);
    plotter.SetCanvas(&canvas);
    plotter.Draw(image.width(), image.height());
  }
  const QRect plotArea(40, 20, 350, 200);  // right and bottom edges exclusive
  int red = 0, green = 0, greenGaps = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QColor c = image.pixelColor(x, y);
      ASSERT_NE(c, QColor(Qt::magenta)) << x << "," << y << ": background not filled";
      const bool inside = plotArea.contains(x, y);
      if (c == QColor(255, 0, 0)) {
        ++red;
        ASSERT_TRUE(inside) << x << "," << y;
      }
      // Row 70 is the 3 dB level: 220 − 200 × (3 + 6) / 12 = 70. Red pixels crossing this row
      // count as gaps too.
      if (y == 70 && x > 150 && x < 380) {
        if (c == QColor(0, 255, 0)) ++green;
        else ++greenGaps;
      }
    }
  }
  EXPECT_GT(red, 1000);
  EXPECT_GT(green, 20);
  EXPECT_GT(greenGaps, 20) << "the band curve is dotted";
}

}  // namespace
}  // namespace probar
