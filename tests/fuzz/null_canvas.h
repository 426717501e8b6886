#pragma once

#include <string>

#include "base/canvas.h"

namespace probar::fuzz {

// A canvas that draws nothing; text extents are 6 pixels a character and 10 pixels high.
class TNullCanvas : public TCanvas {
 public:
  void SetPen(TColor, int) override {}
  void SetBrush(TColor) override {}
  void SetFont(int, bool, bool) override {}
  void SetTextColor(TColor) override {}
  void FillRect(const TCanvasRect&) override {}
  void Line(int, int, int, int) override {}
  void TextOut(int, int, const std::string& text) override { drawnChars += text.size(); }
  int TextWidth(const std::string& text) override { return static_cast<int>(text.size()) * 6; }
  int TextHeight(const std::string&) override { return 10; }
  void SetClipRect(const TCanvasRect&) override {}
  void ResetClip() override {}

  size_t drawnChars = 0;
};

}  // namespace probar::fuzz
