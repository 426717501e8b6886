// A full 32 KiB update (no erased block: every chunk is sent) against qlink-sim paced at 57600
// baud, 10 bits per character, with wall-clock times:
//
//   qlink-flash over the simulator's pseudo-terminal and over TCP, as processes;
//   the same chunk writes from a bare client in this process, for the share of the simulator
//   process, the terminal and the scheduler;
//   the boot manager panel over the pseudo-terminal, in this process (offscreen; left out
//   with --tool-only).
//
//   bench_flash [--tool-only] [--rounds N]
//
// Programming: from the geometry reply to the last acknowledgement, against the pure line time
// of the frames that cross the line meanwhile (each chunk write and its acknowledgement).
// Update: from the start of the download to the verified version (handshake and final check
// included). For qlink-flash also the whole run of the process (link, scan window, update).
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "firmware/ui/boot_manager_form.h"
#include "link/io/serial_transport.h"
#include "link/link.h"
#include "platform/app_paths.h"
#include "sim/bus_simulator.h"
#include "sim/sample_firmware.h"

using namespace probar;

namespace {

constexpr int kArea = 32768;
// Frame characters: STX, "%02X " per byte, the check byte's two digits, ETX.
constexpr int FrameChars(int bytesWithCheck) { return 1 + bytesWithCheck * 3 - 1 + 1; }
constexpr int kChunkRoundTripChars = FrameChars(23) + FrameChars(7);

double LineSeconds(int chunkWrites) {
  return static_cast<double>(chunkWrites) * kChunkRoundTripChars * sim::kBitsPerCharacter / sim::kLineBaud;
}

bool WaitFor(const std::function<bool()>& done, int timeoutMs) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > timeoutMs) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  return true;
}

struct TSim {
  QProcess process;
  QString tcp, pty;
  TSim() {
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(QStringLiteral(QLINK_SIM_PATH), {"--paced", "--quiet-bus", "--tcp", "0", "--pty"});
    WaitFor(
        [&] {
          while (process.canReadLine()) {
            const QString line = QString::fromLocal8Bit(process.readLine()).trimmed();
            if (line.startsWith("tcp ")) tcp = line.mid(4);
            if (line.startsWith("pty ")) pty = line.mid(4);
          }
          return !tcp.isEmpty() && !pty.isEmpty();
        },
        10000);
  }
  ~TSim() {
    process.terminate();
    process.waitForFinished(10000);
  }
};

// Prints the figures of one run; its ratio.
double PrintFigures(const char* title, int writes, double programming, double update, double whole) {
  const double line = LineSeconds(writes);
  std::printf("%s\n", title);
  std::printf("  chunk writes        %10d\n", writes);
  std::printf("  programming         %10.3f s\n", programming);
  std::printf("  pure line time      %10.3f s\n", line);
  std::printf("  ratio               %10.4f   (target <= 1.05, the line allows 1.0)\n", programming / line);
  if (update > 0) std::printf("  update              %10.3f s   (start to verified version)\n", update);
  if (whole > 0) std::printf("  whole run           %10.3f s   (process: link, scan window, update)\n", whole);
  std::fflush(stdout);
  return programming / line;
}

// Each returns the ratio of its run, or -1.
double RunTool(const char* title, const QStringList& link, const QString& firmware) {
  QProcess flash;
  QElapsedTimer clock;
  clock.start();
  flash.start(QStringLiteral(QLINK_FLASH_PATH), link + QStringList{"--firmware", firmware, "update", "01"});
  if (!flash.waitForFinished(10 * 60 * 1000)) return -1;
  const double whole = static_cast<double>(clock.nsecsElapsed()) / 1e9;
  const QString out = QString::fromLocal8Bit(flash.readAllStandardOutput());
  const auto match = QRegularExpression(
                         "DONE, .*\\((\\d+) bytes, (\\d+) chunk writes, programming ([0-9.]+) s, update ([0-9.]+) s\\)")
                         .match(out);
  if (flash.exitCode() != 0 || !match.hasMatch()) {
    std::printf("%s\n  failed (exit %d): %s%s\n", title, flash.exitCode(), qPrintable(out),
                qPrintable(QString::fromLocal8Bit(flash.readAllStandardError())));
    return -1;
  }
  return PrintFigures(title, match.captured(2).toInt(), match.captured(3).toDouble(), match.captured(4).toDouble(),
                      whole);
}

// The same 2048 chunk writes from the smallest client there is: each acknowledgement sends the
// next chunk from inside the receive callback. What it takes above the line time is the share
// of the simulator process, the terminal and the scheduler, which every client pays.
double RunBareClient(const QString& pty) {
  QObject context;
  TLink link([&](std::function<void()> job) { QTimer::singleShot(0, &context, std::move(job)); });
  std::vector<uint8_t> image(kArea, 0x5A);
  int address = -1;
  bool finished = false;
  QElapsedTimer clock;
  auto sendChunk = [&] {
    uint8_t chunk[22] = {0x55, 0xC2, 0x00, 0x12, static_cast<uint8_t>(address >> 8), static_cast<uint8_t>(address)};
    std::copy(image.begin() + address, image.begin() + address + 16, chunk + 6);
    link.SendFrame(chunk, 22);
  };
  link.SetReceiveCallback([&](const uint8_t* b, int n, int end) {
    if (end != 0 || n < 6 || b[0] != 0x55) return;
    if (b[1] == 0xC1 && address < 0) {
      clock.start();
      address = 0;
      sendChunk();
    } else if (b[1] == 0xC3 && b[4] * 256 + b[5] == address) {
      address += 16;
      if (address >= kArea)
        finished = true;
      else
        sendChunk();
    }
  });
  link.Open(std::make_unique<TSerialTransport>(pty, 0));
  if (!link.IsOpen()) return -1;
  const uint8_t geometry[] = {0x55, 0xC0, 0x00, 0x02, 'T', 'G'};
  link.SendFrame(geometry, 6);
  if (!WaitFor([&] { return finished; }, 10 * 60 * 1000)) return -1;
  const double programming = static_cast<double>(clock.nsecsElapsed()) / 1e9;
  return PrintFigures("bare client over the pseudo-terminal (no engine, the next chunk sent from the callback):",
               kArea / 16, programming, 0, 0);
}

// The boot manager panel over the simulator's terminal: "Scan Version", the $01 row selected,
// "Update Selected".
double RunPanel(const QString& pty) {
  QObject context;
  TLink link([&](std::function<void()> job) { QTimer::singleShot(0, &context, std::move(job)); });
  int writes = 0;
  auto form = std::make_unique<TBootManagerForm>(nullptr, [&](const uint8_t* b, int n) {
    if (n > 1 && b[0] == 0x55 && b[1] == 0xC2) ++writes;
    link.SendFrame(b, n);
  });
  link.SetReceiveCallback([&](const uint8_t* b, int n, int end) {
    if (end != 0) return;
    std::vector<uint8_t> bytes(b, b + n);
    form->ReceivePacket(bytes.data(), n, 0);
  });
  link.Open(std::make_unique<TSerialTransport>(pty, 0));
  if (!link.IsOpen()) return -1;

  TBootManager& manager = form->Manager();
  auto rowOf01 = [&] {
    for (int r = 1; r < manager.RowCount(); ++r)
      if (manager.Cell(r, TBootManager::kColSlot) == "$01") return r;
    return -1;
  };
  form->ButtonScanClick();
  if (!WaitFor([&] { return rowOf01() > 0 && manager.Cell(rowOf01(), TBootManager::kColFile) != "Wait..."; }, 10000))
    return -1;

  QElapsedTimer clock;
  double programStart = -1, programEnd = -1, done = -1;
  QObject::connect(form.get(), &TBootManagerForm::BootStatusReported, &context, [&](int state, int) {
    const double now = static_cast<double>(clock.nsecsElapsed()) / 1e9;
    if (state == TBootLoader::lsProgram && programStart < 0) programStart = now;
    if (state == TBootLoader::lsVerify) programEnd = now;
    if (state == TBootLoader::lsDone || state == TBootLoader::lsError) done = now;
  });
  manager.SelectRow(rowOf01());
  clock.start();
  form->ButtonProgrammClick();
  if (!WaitFor([&] { return done >= 0; }, 10 * 60 * 1000) || manager.Engine().State() != TBootLoader::lsDone) {
    std::printf("the panel's download did not finish\n");
    return -1;
  }
  return PrintFigures("boot manager panel over the pseudo-terminal (2000 ms timer, restarted at every report):", writes,
               programEnd - programStart, done, 0);
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  QTemporaryDir dir(QDir::tempPath() + "/qlink-flash-bench-XXXXXX");
  const QString firmware = dir.filePath("Firmware");
  QDir().mkpath(firmware);
  {
    QFile file(firmware + "/K31-A.a90");
    if (!file.open(QIODevice::WriteOnly)) return 1;
    file.write(QByteArray::fromStdString(sim::IntelHexText(sim::BuildFullImage("K31+A 1.20 streamer", kArea, 42))));
  }
  SetExecutableDir(dir.path());
  std::printf("Full 32 KiB image, qlink-sim --paced (57600 baud, 10 bits per character)\n\n");

  int rounds = 1;
  bool panel = true;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--tool-only") panel = false;
    if (arg == "--rounds" && i + 1 < argc) rounds = std::max(1, std::atoi(argv[++i]));
  }
  // Rounds take the variants in turn, so that each sees the same load on the machine; the best
  // run of each is the one least disturbed by it.
  const char* const names[] = {"qlink-flash --port", "qlink-flash --tcp", "bare client", "boot manager panel"};
  double best[4] = {-1, -1, -1, -1};
  bool ok = true;
  for (int round = 0; round < rounds; ++round) {
    if (rounds > 1) std::printf("-- round %d of %d\n", round + 1, rounds);
    double ratio[4] = {-1, -1, -1, -1};
    {
      TSim sim;
      ratio[0] = RunTool("qlink-flash --port (the simulator's pseudo-terminal):", {"--port", sim.pty}, firmware);
    }
    {
      TSim sim;
      ratio[1] = RunTool("qlink-flash --tcp:", {"--tcp", sim.tcp}, firmware);
    }
    {
      TSim sim;
      ratio[2] = RunBareClient(sim.pty);
    }
    if (panel) {
      TSim sim;
      ratio[3] = RunPanel(sim.pty);
    }
    for (int v = 0; v < 4; ++v) {
      if (v == 3 && !panel) continue;
      ok &= ratio[v] > 0;
      if (ratio[v] > 0 && (best[v] < 0 || ratio[v] < best[v])) best[v] = ratio[v];
    }
  }
  if (rounds > 1) {
    std::printf("\nbest programming ratio over %d rounds:\n", rounds);
    for (int v = 0; v < 4; ++v)
      if (best[v] > 0) std::printf("  %-22s %8.4f\n", names[v], best[v]);
  }
  return ok ? 0 : 1;
}
