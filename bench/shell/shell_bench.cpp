// Start-up time of the main window, CPU use while idle with ten panels open, and the time a
// workspace load with many panels keeps the window from answering.
//   bench_shell [--seconds N] [--type TLoggerForm] [--load N]...
// --load N (repeatable; default 256 and 2000): a workspace with N sections of the panel type is
// written and loaded; reported are the time inside the load, the time until the window has
// worked off what the load left for its event loop, and how many panels were opened.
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
#include <fstream>
#include <string>
#include <vector>
#include <sys/resource.h>
#include <unistd.h>

#include "app/all_panels.h"
#include "link/ui/qcom_form.h"
#include "platform/app_paths.h"
#include "shell/ui/main_form.h"
#include "shell/ui/error_handler.h"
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

// Writes a workspace with `count` panel sections of one type and loads it; prints the figures.
void MeasureLoad(probar::TMainForm& main, const QString& dir, const QString& type, int count) {
  const QString file = dir + QStringLiteral("/load-%1.ini").arg(count);
  {
    std::ofstream out(file.toStdString(), std::ios::binary);
    out << "[MAIN]\nSTATE=0\nLEFT=0\nWIDTH=1200\nTOP=0\nHEIGHT=900\n";
    for (int n = 0; n < count; ++n)
      out << "[" << n << "]\nTYPE=" << type.toStdString() << "\nLEFT=" << (n * 8) % 600 << "\nWIDTH=400\nTOP="
          << (n * 8) % 400 << "\nHEIGHT=300\n";
  }
  QStringList messages;
  probar::SetErrorReporter([&](const QString& m) { messages << m; });
  QElapsedTimer timer;
  const double cpu0 = CpuSeconds();
  timer.start();
  main.LoadWorkspace(file);
  const double loadMs = timer.nsecsElapsed() / 1e6;
  // What the load posted (layouts, paints, activations) is worked off before the window answers.
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents();
  const double idleMs = timer.nsecsElapsed() / 1e6;
  const double cpuMs = (CpuSeconds() - cpu0) * 1000;
  probar::SetErrorReporter(nullptr);
  std::printf("load of %d x %s: %.0f ms in LoadWorkspace, %.0f ms until idle (%.0f ms CPU), %zu panels opened%s%s\n",
              count, qPrintable(type), loadMs, idleMs, cpuMs, main.Panels().size(), messages.isEmpty() ? "" : "; said: ",
              messages.isEmpty() ? "" : qPrintable(messages.join(QLatin1Char(' '))));
  main.CloseAll();
}

}  // namespace

int main(int argc, char** argv) {
  const auto t0 = std::chrono::steady_clock::now();
  int seconds = 5;
  QString type;
  std::vector<int> loads;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--seconds") && i + 1 < argc) seconds = std::atoi(argv[++i]);
    else if (!std::strcmp(argv[i], "--type") && i + 1 < argc) type = QString::fromLocal8Bit(argv[++i]);
    else if (!std::strcmp(argv[i], "--load") && i + 1 < argc) loads.push_back(std::atoi(argv[++i]));
  }
  if (loads.empty()) loads = {256, 2000};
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

  // Only the restorable types are created by a workspace load.
  const QString loadType = factory.Contains(QStringLiteral("TLoggerForm")) ? QStringLiteral("TLoggerForm") : type;
  main.CloseAll();
  for (int count : loads) MeasureLoad(main, exeDir.path(), loadType, count);
  return 0;
}

#include "shell_bench.moc"
