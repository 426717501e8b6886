// The application's general error handler, in a program of its own: it needs the program's
// application object, and there is one per process.
#include <gtest/gtest.h>

#include <QEvent>
#include <QStandardPaths>
#include <QTimer>
#include <cstdlib>
#include <stdexcept>

#include "shell/ui/error_handler.h"
#include "shell/ui/probar_application.h"

using namespace probar;

namespace {

class TThrowing : public QObject {
 public:
  bool event(QEvent* e) override {
    if (e->type() == QEvent::User) throw std::runtime_error("The disk is full");
    if (e->type() == QEvent::User + 1) {
      ++handled;
      return true;
    }
    return QObject::event(e);
  }
  int handled = 0;
};

}  // namespace

TEST(Application, ExceptionsEndTheCommandAndAreReported) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QStandardPaths::setTestModeEnabled(true);
  int argc = 1;
  char name[] = "test_shell_app";
  char* argv[] = {name, nullptr};
  TProbarApplication app(argc, argv);
  QStringList errors;
  SetErrorReporter([&](const QString& m) { errors << m; });

  TThrowing target;
  QEvent failing(QEvent::User);
  EXPECT_FALSE(QCoreApplication::sendEvent(&target, &failing));
  ASSERT_EQ(errors, QStringList{"The disk is full."});

  // A command run from the event loop (here a timer) fails; the loop goes on.
  bool later = false;
  QTimer::singleShot(0, &app, [] { throw std::runtime_error("Timer command failed."); });
  QTimer::singleShot(10, &app, [&] {
    later = true;
    app.quit();
  });
  app.exec();
  EXPECT_TRUE(later);
  ASSERT_EQ(errors.size(), 2);
  EXPECT_EQ(errors[1], "Timer command failed.");

  QEvent fine(static_cast<QEvent::Type>(QEvent::User + 1));
  EXPECT_TRUE(QCoreApplication::sendEvent(&target, &fine));
  EXPECT_EQ(target.handled, 1);
  SetErrorReporter(nullptr);
}
