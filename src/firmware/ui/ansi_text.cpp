/*
 * Converts text bytes to QString, reading them as the Windows Western code page or, for file
 * paths, as UTF-8. It also provides a painter canvas that draws and measures text through that
 * conversion. FromAnsiOrPath tries a strict UTF-8 decode only when some byte is 0x80 or above, and
 * otherwise falls back to FromAnsi. TAnsiPainterCanvas keeps its own copy of the font and colour
 * it is given, so that TextOut and TextWidth agree.
 */
#include "firmware/ui/ansi_text.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QPainter>
#include <QStringDecoder>
#include <algorithm>

namespace probar {
namespace {

// Windows-1252 for 0x80..0x9F; the five unassigned codes keep their own value.
constexpr char16_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

}  // namespace

// Each byte becomes exactly one UTF-16 unit, so the result is as long as the input. A byte from
// 0x80 to 0x9F is looked up in kHigh at b - 0x80 (0x85 reads kHigh[5]). Every other byte keeps its
// value, e.g. 0xE9 becomes U+00E9.
QString FromAnsi(const std::string& text) {
  QString result;
  result.reserve(static_cast<qsizetype>(text.size()));
  for (char c : text) {
    const auto b = static_cast<unsigned char>(c);
    result.append(QChar(b >= 0x80 && b <= 0x9F ? kHigh[b - 0x80] : char16_t{b}));
  }
  return result;
}

QString FromAnsiOrPath(const std::string& text) {
  // Pure ASCII reads the same either way, so it skips the decoder.
  const bool ascii = std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  if (!ascii) {
    // A stateless decoder treats each call on its own, and hasError reports a malformed sequence,
    // so a lone 0xE9 byte falls through to FromAnsi.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString decoded = utf8.decode(QByteArrayView(text.data(), static_cast<qsizetype>(text.size())));
    if (!utf8.hasError()) return decoded;
  }
  return FromAnsi(text);
}

// font_ starts as the painter's current font, so TextOut before any SetFont still has a font.
TAnsiPainterCanvas::TAnsiPainterCanvas(QPainter& painter)
    : TPainterCanvas(painter), painter_(painter), font_(painter.font()) {}

void TAnsiPainterCanvas::SetFont(int pixelHeight, bool bold, bool fixedPitch) {
  TPainterCanvas::SetFont(pixelHeight, bold, fixedPitch);
  font_ = fixedPitch ? QFontDatabase::systemFont(QFontDatabase::FixedFont) : QFont();
  // A zero or negative height becomes one pixel, since a pixel size must be positive.
  font_.setPixelSize(pixelHeight > 0 ? pixelHeight : 1);
  font_.setBold(bold);
}

void TAnsiPainterCanvas::SetTextColor(TColor color) {
  TPainterCanvas::SetTextColor(color);
  text_ = ToQColor(color);
}

void TAnsiPainterCanvas::TextOut(int x, int y, const std::string& text) {
  painter_.setFont(font_);
  painter_.setPen(text_);
  // drawText takes the baseline while y is the top of the text: at y = 10 with a 9-pixel ascent,
  // the baseline is 19.
  painter_.drawText(QPoint(x, y + QFontMetrics(font_).ascent()), FromAnsiOrPath(text));
}

int TAnsiPainterCanvas::TextWidth(const std::string& text) {
  return QFontMetrics(font_).horizontalAdvance(FromAnsiOrPath(text));
}

}  // namespace probar
