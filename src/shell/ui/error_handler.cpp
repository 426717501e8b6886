/*
 * Shows errors and warnings in message boxes, or hands them to a reporter that replaces the boxes,
 * and runs commands so that a thrown std::exception is reported instead of escaping.
 */
#include "shell/ui/error_handler.h"

#include <QApplication>
#include <QMessageBox>

namespace probar {
namespace {

ErrorReporter& Reporter() {
  static ErrorReporter reporter;
  return reporter;
}

}  // namespace

void SetErrorReporter(ErrorReporter reporter) { Reporter() = std::move(reporter); }

void ReportError(const QString& message) {
  QString text = message;
  // Only a last character above '.' in code order, such as a letter or digit, gets a full stop;
  // text ending in '.', '!' or ')' is left as it is.
  if (!text.isEmpty() && text.back() > QLatin1Char('.')) text += QLatin1Char('.');
  if (Reporter()) {
    Reporter()(text);
    return;
  }
  QMessageBox::critical(QApplication::activeWindow(), QStringLiteral("CD-Probar"), text);
}

void ReportException(const std::exception& error) { ReportError(QString::fromLocal8Bit(error.what())); }

void ReportWarning(const QString& message) {
  if (Reporter()) {
    Reporter()(message);
    return;
  }
  QMessageBox::warning(QApplication::activeWindow(), QStringLiteral("CD-Probar"), message);
}

bool RunGuarded(const std::function<void()>& command) {
  try {
    command();
    return true;
  } catch (const std::exception& error) {
    ReportException(error);
    return false;
  }
}

}  // namespace probar
