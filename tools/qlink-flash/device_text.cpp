/*
 * Decodes 8-bit device texts as Windows-1252 and compares two of them with the platform's locale
 * comparison.
 */
#include "device_text.h"

#include <QStringDecoder>

#include "platform/locale_compare.h"

namespace probar::flash {

QString DeviceText(const std::string& text) {
  QStringDecoder decoder("windows-1252");
  // Without a windows-1252 decoder the text is read as Latin-1, which differs only in bytes 0x80
  // to 0x9F.
  if (!decoder.isValid()) return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
  return decoder.decode(QByteArrayView(text.data(), static_cast<qsizetype>(text.size())));
}

int CompareDeviceTexts(const std::string& a, const std::string& b) {
  return LocaleCompareText(DeviceText(a), DeviceText(b));
}

}  // namespace probar::flash
