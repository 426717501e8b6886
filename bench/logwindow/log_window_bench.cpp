// Packets per second through one log window (frame decoding, echo restore, adding the line,
// model update and repainting of the shown window), and the process's peak memory after
// ten thousand and after a million packets. The window repaints at its own refresh pace
// (at most every 20 ms) unless a mode forces a repaint after every read.
//
//   bench_logwindow [--packets N] [--size WxH] [--snapshot file.png]
#include <sys/resource.h>

#include <QApplication>
#include <QComboBox>
#include <QToolButton>
#include <QEvent>
#include <QPixmap>
#include <QTableView>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bustools/ui/logger_form.h"
#include "qlink/frame_codec.h"

using namespace probar;

namespace {

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
         (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

long PeakRssKiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// Counts the repaints of the log's grid.
class PaintCounter : public QObject {
 public:
  long paints = 0;
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return false;
  }
};

// Frame text of a mix of packets: received replies and events, local echoes of sent
// commands, a few with a wrong check byte, payloads of 0 to 40 bytes.
std::vector<std::string> MakeFrames(int count) {
  std::vector<std::string> frames;
  uint32_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) & 0x7FFF;
  };
  static const uint8_t kTypes[] = {0x56, 0x43, 0x53, 0xA5, 0x5A, 0xCC, 0x10, 0x20};
  for (int i = 0; i < count; ++i) {
    std::vector<uint8_t> packet;
    packet.push_back(kTypes[next() % 8]);
    packet.push_back(static_cast<uint8_t>(next()));
    packet.push_back(static_cast<uint8_t>(next()));
    const int payload = static_cast<int>(next() % 41);
    for (int k = 0; k < payload; ++k) packet.push_back(static_cast<uint8_t>(0x20 + next() % 90));
    std::string frame = EncodeFrame(packet.data(), static_cast<int>(packet.size()));
    if (i % 3 == 0) frame = EchoFrame(frame);      // a sent packet as the link echoes it
    if (i % 17 == 0) frame[frame.size() - 2] ^= 1;  // wrong check byte
    frames.push_back(frame.empty() ? EncodeFrame(packet.data(), 3) : frame);
  }
  return frames;
}

struct Run {
  long packets = 0;
  double seconds = 0;
  double cpuSeconds = 0;
  long paints = 0;
};

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  long total = 1000000;
  int width = 0, height = 0;  // 0: the window's initial size
  const char* snapshot = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--packets") && i + 1 < argc) total = std::atol(argv[++i]);
    else if (!std::strcmp(argv[i], "--size") && i + 1 < argc) std::sscanf(argv[++i], "%dx%d", &width, &height);
    else if (!std::strcmp(argv[i], "--snapshot") && i + 1 < argc) snapshot = argv[++i];
  }
  QApplication app(argc, argv);

  TLoggerForm form(nullptr, SendCallback());
  if (width > 0 && height > 0) form.resize(width, height);
  form.show();
  if (!QTest::qWaitForWindowExposed(&form)) {
    std::fprintf(stderr, "the window was not shown\n");
    return 1;
  }
  std::printf("window %dx%d, grid viewport %dx%d\n", form.width(), form.height(),
              form.StringGrid->viewport()->width(), form.StringGrid->viewport()->height());
  PaintCounter counter;
  form.StringGrid->viewport()->installEventFilter(&counter);

  // What the main window does for each decoded packet: a mutable copy for the panels.
  FrameDecoder decoder;
  long delivered = 0;
  decoder.SetPacketHandler([&](const uint8_t* bytes, int count, int endFlag) {
    uint8_t packet[kMaxPacket + 1];
    std::memcpy(packet, bytes, static_cast<size_t>(count));
    if (endFlag == 0) {
      const double time = static_cast<double>(delivered % 86400000) / 86400000.0;
      form.ReceivePacket(packet, count, time);
    } else {
      form.ReceiveLinkErrors(packet, count);
    }
    ++delivered;
  });

  const std::vector<std::string> frames = MakeFrames(4096);
  // Feeds packets as reads of `perRead` packets each: every read is decoded in one go, then
  // the event loop runs (the window repaints when its refresh is due). forceRepaint paints
  // the grid after every read whatever the refresh pace.
  auto feed = [&](long packets, int perRead, bool forceRepaint) {
    Run run;
    const long startPaints = counter.paints;
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = CpuSeconds();
    std::string chunk;
    for (long i = 0; i < packets;) {
      chunk.clear();
      for (int k = 0; k < perRead && i < packets; ++k, ++i)
        chunk += frames[static_cast<size_t>(i % static_cast<long>(frames.size()))];
      decoder.Decode(chunk);
      if (forceRepaint) form.StringGrid->viewport()->repaint();
      QApplication::processEvents();
    }
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.cpuSeconds = CpuSeconds() - cpuStart;
    run.packets = packets;
    run.paints = counter.paints - startPaints;
    return run;
  };
  auto report = [](const char* what, const Run& run) {
    std::printf("%-46s %8ld packets %7.2f s %9.0f packets/s (per CPU second %9.0f) %6ld repaints\n",
                what, run.packets, run.seconds, run.packets / run.seconds,
                run.packets / run.cpuSeconds, run.paints);
  };

  // Peak memory: ten thousand packets, then up to the total.
  const Run first = feed(10000, 50, false);
  const long rss10k = PeakRssKiB();
  const Run rest = feed(total - 10000, 50, false);
  const long rss1m = PeakRssKiB();
  report("reads of 50 packets (first 10,000)", first);
  report("reads of 50 packets (the rest)", rest);
  std::printf("peak RSS after %ld packets: %ld KiB; after %ld packets: %ld KiB; growth %ld KiB\n",
              first.packets, rss10k, first.packets + rest.packets, rss1m, rss1m - rss10k);

  report("event loop after every packet", feed(std::max(1000L, total / 2), 1, false));
  report("forced repaint after every packet", feed(std::max(1000L, total / 100), 1, true));
  report("forced repaint after every 50 packets", feed(std::max(1000L, total / 10), 50, true));

  // The log path alone, without the event loop: decoding, restore, line, model signal.
  {
    std::string all;
    for (const auto& f : frames) all += f;
    const long rounds = 100;
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = CpuSeconds();
    for (long r = 0; r < rounds; ++r) decoder.Decode(all);
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    Run run{rounds * static_cast<long>(frames.size()), s, CpuSeconds() - cpuStart, 0};
    report("no event loop (decode + log only)", run);
    QApplication::processEvents();
  }

  if (snapshot) {
    form.SpeedButtonMark->setChecked(true);
    form.MarkBox->setCurrentIndex(3);
    QApplication::processEvents();
    form.grab().save(QString::fromLocal8Bit(snapshot));
  }
  std::printf("packets delivered: %ld\n", delivered);
  return 0;
}
