/*
 * Compares two texts through a case-insensitive collator for the given locale and narrows its
 * result to exactly -1, 0 or 1.
 */
#include "platform/locale_compare.h"

#include <QCollator>

namespace probar {

int LocaleCompareText(const QString& a, const QString& b, const QLocale& locale) {
  QCollator collator(locale);
  collator.setCaseSensitivity(Qt::CaseInsensitive);
  const int r = collator.compare(a, b);
  return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

}  // namespace probar
