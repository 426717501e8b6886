#pragma once

#include <cstdint>
#include <string>

namespace probar {

struct TColor {
  uint8_t r = 0, g = 0, b = 0;
  bool operator==(const TColor&) const = default;
};

// Line style of the pen; every style other than Solid applies to lines one pixel wide.
enum class TPenStyle { Solid, Dash, Dot, DashDot, DashDotDot };

// Rectangle with exclusive right and bottom edges, as window areas are given.
struct TCanvasRect {
  int left = 0, top = 0, right = 0, bottom = 0;
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  bool operator==(const TCanvasRect&) const = default;
};

// A small drawing surface that core code paints on (the equalizer's plotter, the display
// panel's screen). The widgets implement it with QPainter; tests record the calls.
class TCanvas {
 public:
  virtual ~TCanvas() = default;

  // Pen for lines and outlines.
  virtual void SetPen(TColor color, int width = 1) = 0;
  // Line style of the pen, kept until changed again (SetPen leaves it as it is); Solid at first.
  // A canvas that cannot draw styled lines may ignore it.
  virtual void SetPenStyle(TPenStyle style) { (void)style; }
  // Brush for FillRect.
  virtual void SetBrush(TColor color) = 0;
  // Font for text: the system's fixed-width face when fixedPitch, else the default face.
  virtual void SetFont(int pixelHeight, bool bold = false, bool fixedPitch = false) = 0;
  virtual void SetTextColor(TColor color) = 0;

  virtual void FillRect(const TCanvasRect& rect) = 0;
  // Line from (x1, y1) to (x2, y2); the end point itself is not drawn.
  virtual void Line(int x1, int y1, int x2, int y2) = 0;
  // Text with its top-left corner at (x, y), transparent background.
  virtual void TextOut(int x, int y, const std::string& text) = 0;
  // Width and height of text in the current font.
  virtual int TextWidth(const std::string& text) = 0;
  virtual int TextHeight(const std::string& text) = 0;

  // Drawing is limited to rect until ResetClip.
  virtual void SetClipRect(const TCanvasRect& rect) = 0;
  virtual void ResetClip() = 0;
};

}  // namespace probar
