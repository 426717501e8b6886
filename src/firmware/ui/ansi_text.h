#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <string>

#include "shell/ui/painter_canvas.h"

namespace probar {

// Firmware files and devices write their texts in the Windows Western code page: bytes 0x80 to
// 0x9F are characters there (0x80 is the euro sign), not control codes as in Latin-1.
QString FromAnsi(const std::string& text);

// The boot manager's cells and messages also carry file paths, whose bytes are the file
// system's (UTF-8 here): a text that is valid UTF-8 and not plain ASCII is read as UTF-8, any
// other text as Windows Western.
QString FromAnsiOrPath(const std::string& text);

// A painter canvas that writes its texts with FromAnsiOrPath instead of Latin-1.
class TAnsiPainterCanvas : public TPainterCanvas {
 public:
  explicit TAnsiPainterCanvas(QPainter& painter);

  void SetFont(int pixelHeight, bool bold = false, bool fixedPitch = false) override;
  void SetTextColor(TColor color) override;
  void TextOut(int x, int y, const std::string& text) override;
  int TextWidth(const std::string& text) override;

 private:
  QPainter& painter_;
  QFont font_;
  QColor text_;
};

}  // namespace probar
