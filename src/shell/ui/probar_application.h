#pragma once

#include <QApplication>

namespace probar {

// The application: every event, and so every command, timer tick and packet delivery, runs
// under the general error handler (error_handler.h).
class TProbarApplication : public QApplication {
  Q_OBJECT
 public:
  TProbarApplication(int& argc, char** argv);
  bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace probar
