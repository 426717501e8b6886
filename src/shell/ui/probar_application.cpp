/*
 * Runs every Qt event dispatch inside a try block, so a standard exception thrown by any handler
 * is reported and that event counts as unhandled.
 */
#include "shell/ui/probar_application.h"

#include "shell/ui/error_handler.h"

namespace probar {

TProbarApplication::TProbarApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TProbarApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& error) {
    ReportException(error);
    return false;
  }
}

}  // namespace probar
