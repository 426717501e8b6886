#pragma once

#include <QLocale>
#include <QString>

namespace probar {

// Locale-aware comparison that ignores letter case, for texts the user reads as words
// (version texts, update words). Returns <0, 0 or >0.
int LocaleCompareText(const QString& a, const QString& b, const QLocale& locale = QLocale());

}  // namespace probar
