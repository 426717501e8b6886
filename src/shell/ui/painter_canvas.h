#pragma once

#include <QColor>
#include <QFont>

#include "base/canvas.h"

class QPainter;

namespace probar {

inline QColor ToQColor(TColor c) { return QColor(c.r, c.g, c.b); }

// TCanvas drawn with a QPainter (on a pixmap, image or widget). The painter stays owned by
// the caller and must outlive the canvas.
class TPainterCanvas : public TCanvas {
 public:
  explicit TPainterCanvas(QPainter& painter);

  void SetPen(TColor color, int width = 1) override;
  void SetPenStyle(TPenStyle style) override;
  void SetBrush(TColor color) override;
  void SetFont(int pixelHeight, bool bold = false, bool fixedPitch = false) override;
  void SetTextColor(TColor color) override;
  void FillRect(const TCanvasRect& rect) override;
  void Line(int x1, int y1, int x2, int y2) override;
  void TextOut(int x, int y, const std::string& text) override;
  int TextWidth(const std::string& text) override;
  int TextHeight(const std::string& text) override;
  void SetClipRect(const TCanvasRect& rect) override;
  void ResetClip() override;

 private:
  QPainter& painter_;
  QColor pen_;
  int penWidth_ = 1;
  Qt::PenStyle penStyle_ = Qt::SolidLine;
  QColor brush_;
  QColor text_;
  QFont font_;
};

}  // namespace probar
