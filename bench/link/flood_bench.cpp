// A TCP peer that floods the link as fast as loopback allows (random bytes, valid frames and the
// "!" keep-alive) while a log window and the boot manager are open. Prints the longest stall of
// the event loop (the gap between ticks of a 5 ms timer) and the resident memory over time, so
// that a flood can be seen neither to freeze the window nor to grow without bound.
//
//   bench_flood [--seconds N]      (default 30; the peer runs as a child process)
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "bustools/ui/logger_form.h"
#include "firmware/ui/boot_manager_form.h"
#include "link/ui/qcom_form.h"
#include "qlink/frame_codec.h"

using namespace probar;

namespace {

long RssKiB() {
  long pages = 0, resident = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// The flooding peer: accepts one connection and writes until the time is up.
int RunPeer(int listenFd, int seconds) {
  const int fd = accept(listenFd, nullptr, nullptr);
  if (fd < 0) return 1;
  std::mt19937 random(7);
  std::string block;
  const uint8_t reply[] = {0x56, 0x11, 0x10, 0x0B, 'K', '1', '2', '+', '4', ' ', '1', '.', '0', '0', 0};
  const uint8_t entry[] = {0xFF, 0x05, 0x83, 0x01, 0x00, 'K', 'i', 't', 'c', 'h', 'e', 'n', 0};
  const time_t end = time(nullptr) + seconds;
  while (time(nullptr) < end) {
    block.clear();
    for (int i = 0; i < 64; ++i) {
      switch (random() % 4) {
        case 0:
          for (int k = 0; k < 32; ++k) block += static_cast<char>(random() & 0xFF);
          break;
        case 1: block += EncodeFrame(reply, sizeof reply); break;
        case 2: block += EncodeFrame(entry, sizeof entry); break;
        default: block += "!"; break;
      }
    }
    if (send(fd, block.data(), block.size(), MSG_NOSIGNAL) < 0) break;
  }
  close(fd);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  int seconds = 30;
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "--seconds") == 0) seconds = std::atoi(argv[i + 1]);

  // The peer listens before the workbench starts, in a process of its own.
  const int listenFd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (bind(listenFd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(listenFd, 1) != 0 ||
      getsockname(listenFd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    std::perror("listen");
    return 1;
  }
  const pid_t peer = fork();
  if (peer == 0) _exit(RunPeer(listenFd, seconds));
  close(listenFd);

  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  TQComForm com;
  TLoggerForm log(nullptr, [&com](const uint8_t* b, int n) { com.SendFrame(b, n); });
  TBootManagerForm boot(nullptr, [&com](const uint8_t* b, int n) { com.SendFrame(b, n); });
  long packets = 0;
  com.SetReceiveCallback([&](const uint8_t* bytes, int count, int endFlag) {
    ++packets;
    std::vector<uint8_t> copy(bytes, bytes + count);
    if (endFlag != 0) {
      log.ReceiveLinkErrors(copy.data(), count);
      return;
    }
    log.ReceivePacket(copy.data(), count, 0.5);
    copy.assign(bytes, bytes + count);
    boot.ReceivePacket(copy.data(), count, 0.5);
  });
  log.show();
  boot.show();
  com.ConnectTcp(QStringLiteral("127.0.0.1"), ntohs(address.sin_port));

  QElapsedTimer clock;
  clock.start();
  qint64 lastTick = 0, longestStall = 0;
  QTimer tick;
  tick.setInterval(5);
  QObject::connect(&tick, &QTimer::timeout, [&] {
    const qint64 now = clock.elapsed();
    if (now > 1000) longestStall = std::max(longestStall, now - lastTick);  // after start-up
    lastTick = now;
  });
  tick.start();
  std::vector<long> rss;
  QTimer sample;
  QObject::connect(&sample, &QTimer::timeout, [&] { rss.push_back(RssKiB()); });
  sample.start(1000);
  QTimer::singleShot(seconds * 1000 + 500, &app, &QApplication::quit);
  app.exec();

  kill(peer, SIGTERM);
  waitpid(peer, nullptr, 0);
  long peak = 0;
  for (long r : rss) peak = std::max(peak, r);
  std::printf("flood for %d s: %ld packets delivered to a log window and the boot manager\n", seconds, packets);
  std::printf("longest event-loop stall: %lld ms (target under 100 ms)\n", static_cast<long long>(longestStall));
  if (rss.size() >= 2)
    std::printf("resident memory: %.1f MiB after 1 s, %.1f MiB at the end, %.1f MiB at most\n", rss.front() / 1024.0,
                rss.back() / 1024.0, peak / 1024.0);
  return 0;
}
