// Start-up time of the main window and CPU use while idle with ten panels open.
//   bench_shell [--seconds N] [--type TLoggerForm]
// Runs on the offscreen platform unless QT_QPA_PLATFORM says otherwise; settings in test mode
// and the executable's folder in a temporary place, so no workspace is read or written.
#include <QApplication>
#include <QElapsedTimer>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/resource.h>
#include <unistd.h>

#include "app/all_panels.h"
#include "link/ui/qcom_form.h"
#include "platform/app_paths.h"
#include "shell/ui/main_form.h"
#include "shell/ui/panel_factory.h"
#include "shell/ui/probar_application.h"
#include "shell/ui/qprobar_form.h"

namespace {

// A panel with nothing of its own, for when no real panel type is registered.
class TIdlePanel : public probar::TQProbarForm {
  Q_OBJECT
 public:
  TIdlePanel(QWidget* p, probar::SendCallback s) : TQProbarForm(p, std::move(s)) { resize(200, 120); }
};

double CpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Seconds since the process started, from /proc (clock-tick resolution).
double SinceProcessStart() {
  FILE* f = std::fopen("/proc/self/stat", "r");
  if (!f) return -1;
  char buf[2048] = {};
  const size_t n = std::fread(buf, 1, sizeof buf - 1, f);
  std::fclose(f);
  buf[n] = 0;
  const char* p = std::strrchr(buf, ')');
  if (!p) return -1;
  unsigned long long start = 0;
  int field = 2;
  for (const char* tok = std::strtok(const_cast<char*>(p + 2), " "); tok; tok = std::strtok(nullptr, " ")) {
    if (++field == 22) {
      start = std::strtoull(tok, nullptr, 10);
      break;
    }
  }
  double uptime = 0;
  if (FILE* u = std::fopen("/proc/uptime", "r")) {
    if (std::fscanf(u, "%lf", &uptime) != 1) uptime = 0;
    std::fclose(u);
  }
  return uptime - static_cast<double>(start) / sysconf(_SC_CLK_TCK);
}

}  // namespace

int main(int argc, char** argv) {
  const auto t0 = std::chrono::steady_clock::now();
  int seconds = 5;
  QString type;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--seconds") && i + 1 < argc) seconds = std::atoi(argv[++i]);
    else if (!std::strcmp(argv[i], "--type") && i + 1 < argc) type = QString::fromLocal8Bit(argv[++i]);
  }
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QStandardPaths::setTestModeEnabled(true);
  probar::TProbarApplication app(argc, argv);
  QApplication::setOrganizationName(QStringLiteral("VELTRA"));
  QApplication::setApplicationName(QStringLiteral("KDX-PROBAR-BENCH"));
  QTemporaryDir exeDir;
  probar::SetExecutableDir(exeDir.path());
  probar::RegisterAllPanels();

  probar::TQComForm com;
  probar::TMainForm main(&com);
  main.show();
  while (!main.windowHandle() || !main.windowHandle()->isExposed()) QCoreApplication::processEvents();
  QCoreApplication::processEvents();
  const double startupMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  const double sinceProcess = SinceProcessStart();

  probar::TPanelFactory& factory = probar::PanelFactory();
  if (type.isEmpty()) type = factory.Contains(QStringLiteral("TLoggerForm")) ? QStringLiteral("TLoggerForm") : QString();
  if (type.isEmpty()) {
    type = QStringLiteral("TIdlePanel");
    factory.Register(type, [](QWidget* p, probar::SendCallback s) { return new TIdlePanel(p, std::move(s)); });
  }
  for (int i = 0; i < 10; ++i) main.OpenPanel(type);
  main.StartTimerTimer();  // as after start-up: the default workspace (none here) and the receiver

  // Let the window settle, then measure.
  QTimer::singleShot(500, &app, &QCoreApplication::quit);
  app.exec();
  const double cpu0 = CpuSeconds();
  QElapsedTimer wall;
  wall.start();
  QTimer::singleShot(seconds * 1000, &app, &QCoreApplication::quit);
  app.exec();
  const double cpu = CpuSeconds() - cpu0;
  const double elapsed = wall.elapsed() / 1000.0;

  std::printf("platform: %s\n", qPrintable(QGuiApplication::platformName()));
  std::printf("start-up to a shown main window: %.1f ms from main(), %.0f ms from process start\n", startupMs,
              sinceProcess * 1000);
  std::printf("idle with 10 x %s open: %.3f s CPU in %.2f s = %.2f %% of one core\n", qPrintable(type), cpu,
              elapsed, 100.0 * cpu / elapsed);
  return 0;
}

#include "shell_bench.moc"
