/*
 * Implements the canvas drawing interface on a caller-owned QPainter. The setters only store pen,
 * brush, font and text colour; each drawing call applies the stored state to the painter just
 * before drawing, so setters can be called in any order between draws. Text bytes are read as
 * Latin-1.
 */
#include "shell/ui/painter_canvas.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QPainter>

namespace probar {

TPainterCanvas::TPainterCanvas(QPainter& painter) : painter_(painter), font_(painter.font()) {}

void TPainterCanvas::SetPen(TColor color, int width) {
  pen_ = ToQColor(color);
  penWidth_ = width;
}

void TPainterCanvas::SetPenStyle(TPenStyle style) {
  switch (style) {
    case TPenStyle::Solid: penStyle_ = Qt::SolidLine; break;
    case TPenStyle::Dash: penStyle_ = Qt::DashLine; break;
    case TPenStyle::Dot: penStyle_ = Qt::DotLine; break;
    case TPenStyle::DashDot: penStyle_ = Qt::DashDotLine; break;
    case TPenStyle::DashDotDot: penStyle_ = Qt::DashDotDotLine; break;
  }
}

void TPainterCanvas::SetBrush(TColor color) { brush_ = ToQColor(color); }

void TPainterCanvas::SetFont(int pixelHeight, bool bold, bool fixedPitch) {
  font_ = fixedPitch ? QFontDatabase::systemFont(QFontDatabase::FixedFont) : QFont();
  // Heights below 1 are clamped, so 0 or -3 becomes a 1-pixel font.
  font_.setPixelSize(pixelHeight > 0 ? pixelHeight : 1);
  font_.setBold(bold);
}

void TPainterCanvas::SetTextColor(TColor color) { text_ = ToQColor(color); }

void TPainterCanvas::FillRect(const TCanvasRect& r) {
  // Fills with the stored brush colour only and draws no outline.
  painter_.fillRect(QRect(r.left, r.top, r.Width(), r.Height()), brush_);
}

void TPainterCanvas::Line(int x1, int y1, int x2, int y2) {
  // A zero-length line draws nothing, not even one pixel.
  if (x1 == x2 && y1 == y2) return;
  // Styled lines are drawn one pixel wide, as window canvases do.
  painter_.setPen(QPen(pen_, penStyle_ == Qt::SolidLine ? penWidth_ : 1, penStyle_));
  // The end point is left out, as line drawing on window canvases does.
  const int dx = (x2 > x1) - (x2 < x1);
  const int dy = (y2 > y1) - (y2 < y1);
  // Axis-parallel lines stop one pixel short: (2,5)-(7,5) gives dx=1 and draws x 2..6. Diagonals
  // are shifted half a pixel to pixel centres and keep their end.
  if (x1 == x2 || y1 == y2)
    painter_.drawLine(x1, y1, x2 - dx, y2 - dy);
  else
    painter_.drawLine(QLineF(x1 + 0.5, y1 + 0.5, x2 + 0.5, y2 + 0.5));
}

void TPainterCanvas::TextOut(int x, int y, const std::string& text) {
  painter_.setFont(font_);
  painter_.setPen(text_);
  const QFontMetrics m(font_);
  // y is the top of the text; adding the ascent turns it into the baseline QPainter expects.
  painter_.drawText(QPoint(x, y + m.ascent()), QString::fromLatin1(text.data(), static_cast<int>(text.size())));
}

int TPainterCanvas::TextWidth(const std::string& text) {
  return QFontMetrics(font_).horizontalAdvance(QString::fromLatin1(text.data(), static_cast<int>(text.size())));
}

// The line height of the current font, the same for any text.
int TPainterCanvas::TextHeight(const std::string&) { return QFontMetrics(font_).height(); }

void TPainterCanvas::SetClipRect(const TCanvasRect& r) {
  painter_.setClipRect(QRect(r.left, r.top, r.Width(), r.Height()));
}

void TPainterCanvas::ResetClip() { painter_.setClipping(false); }

}  // namespace probar
