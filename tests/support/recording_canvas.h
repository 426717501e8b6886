/*
 * Records canvas calls so a test can check them. Set calls only store the pen, pen style, brush,
 * font height and text colour. Each line, text or fill is stored together with the state current
 * at the moment of the call, so the set calls must come before the drawing they should affect.
 */
#pragma once

#include <string>
#include <vector>

#include "base/canvas.h"

namespace probar::test {

// A canvas that records what is drawn on it. Text extents are fixed: 6 pixels a character,
// 10 pixels high.
class TRecordingCanvas : public TCanvas {
 public:
  struct LineCall {
    int x1, y1, x2, y2;
    TColor color;
    int width;
    TPenStyle style = TPenStyle::Solid;
  };
  struct TextCall {
    int x, y;
    std::string text;
    TColor color;
  };
  struct FillCall {
    TCanvasRect rect;
    TColor color;
  };

  std::vector<LineCall> lines;
  std::vector<TextCall> texts;
  std::vector<FillCall> fills;
  std::vector<TCanvasRect> clips;  // every SetClipRect; ResetClip adds an empty rect
  TColor pen{}, brush{}, textColor{};
  int penWidth = 1;
  TPenStyle penStyle = TPenStyle::Solid;
  int fontHeight = 0;

  void SetPen(TColor color, int width = 1) override { pen = color; penWidth = width; }
  void SetPenStyle(TPenStyle style) override { penStyle = style; }
  void SetBrush(TColor color) override { brush = color; }
  void SetFont(int pixelHeight, bool, bool) override { fontHeight = pixelHeight; }
  void SetTextColor(TColor color) override { textColor = color; }
  void FillRect(const TCanvasRect& rect) override { fills.push_back({rect, brush}); }
  // Colour, width and style are copied at the call, so later SetPen calls don't change lines
  // already recorded.
  void Line(int x1, int y1, int x2, int y2) override { lines.push_back({x1, y1, x2, y2, pen, penWidth, penStyle}); }
  void TextOut(int x, int y, const std::string& text) override { texts.push_back({x, y, text, textColor}); }
  // The metrics are fixed, so layout positions can be worked out by hand: "abc" is 18 pixels wide
  // and every text is 10 high.
  int TextWidth(const std::string& text) override { return 6 * static_cast<int>(text.size()); }
  int TextHeight(const std::string&) override { return 10; }
  void SetClipRect(const TCanvasRect& rect) override { clips.push_back(rect); }
  void ResetClip() override { clips.push_back({}); }
};

}  // namespace probar::test
