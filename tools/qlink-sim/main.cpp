// qlink-sim: the bus simulator on a TCP port and/or a pseudo-terminal.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/socket.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/version_info.h"
#include "sim/bus_simulator.h"

namespace {

// Printed by --help and after every command-line error; the exit code after an error is 2.
constexpr const char* kUsage =
    "Usage: qlink-sim [--tcp PORT] [--pty] [--paced] [options]\n"
    "  --tcp PORT        listen on 127.0.0.1:PORT (0: any free port); prints \"tcp 127.0.0.1:<port>\"\n"
    "  --pty             open a pseudo-terminal; prints \"pty <path of the terminal>\"\n"
    "  --paced           pace what it sends at 57600 baud (10 bits per character)\n"
    "  --stream RATE     CD drive packets per second (default 0.5; 0 off)\n"
    "  --quiet-bus       no unrequested traffic (no link error counts, stream, room announcements)\n"
    "  --block-size N    boot loader block size in the geometry reply (0 stands for 128)\n"
    "  --block-count N   boot loader block count in the geometry reply (0 stands for 256)\n"
    "  --drop-ack N      lose the acknowledgement of chunk write N (counted from 0)\n"
    "  --delay-ack N MS  acknowledge chunk write N MS milliseconds late\n"
    "  --wrong-ack N     acknowledge chunk write N with a wrong address\n"
    "  --silent-boot     the boot loader never answers\n"
    "  --device SLOT TEXT  the device on SLOT (1 to 255, not the boot loader's) runs an\n"
    "                    application with version TEXT (replaces the one there, or adds one)\n"
    "  --flash-out FILE  write the boot loader device's flash area to FILE when it ends\n"
    "  --help            this text\n"
    "  --version         the program's version\n"
    "Runs until SIGINT or SIGTERM.\n";

// Set only by the signal handler and checked by the main loop before and after each poll.
volatile sig_atomic_t g_stop = 0;
// Written from the signal handler so that a blocked poll returns at once instead of waiting out
// its timeout.
int g_wakePipe[2] = {-1, -1};

void OnSignal(int) {
  g_stop = 1;
  const char c = 0;
  // write is one of the calls allowed in a signal handler; the pipe is non-blocking, so a full
  // pipe loses the byte rather than stalling the handler.
  [[maybe_unused]] ssize_t n = write(g_wakePipe[1], &c, 1);
}

int64_t MonotonicMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  // A monotonic clock in milliseconds, so changes to the wall clock do not disturb the simulator's
  // timing or the keep-alive schedule.
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

void SetNonBlocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }

// One end of the link: a TCP client or the terminal's master side.
struct TPeer {
  int fd = -1;
  // Decides what a write error means: a TCP peer is dropped, the terminal is kept.
  bool tcp = false;
  std::string pending;  // written as the socket or terminal takes it
};

// Writes what the peer can take now; false when the peer is gone.
bool Flush(TPeer& peer) {
  // Writes until the buffer is empty or the descriptor would block; a partial write removes only
  // the bytes taken.
  while (!peer.pending.empty()) {
    const ssize_t n = write(peer.fd, peer.pending.data(), peer.pending.size());
    if (n > 0) {
      peer.pending.erase(0, static_cast<size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // A terminal nobody reads fills up: keep the newest text only.
      if (!peer.tcp && peer.pending.size() > 65536) peer.pending.erase(0, peer.pending.size() - 65536);
      return true;
    } else {
      // Any other error, for instance EPIPE from a socket whose client left, drops a TCP peer; the
      // terminal is kept.
      return !peer.tcp;  // a terminal stays; a broken socket is closed
    }
  }
  return true;
}

bool ParseInt(const char* text, long& value) {
  char* end = nullptr;
  errno = 0;
  value = std::strtol(text, &end, 10);
  // Accepts only a whole decimal string that fits in a long: "12x" fails because end stops at 'x',
  // and an overflow fails through ERANGE.
  return errno == 0 && end != text && *end == '\0';
}

}  // namespace

int main(int argc, char** argv) {
  probar::sim::TSimConfig config = probar::sim::DefaultSimConfig();
  long tcpPort = -1;
  bool usePty = false;
  std::string flashOut;

  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // Reads the argument after the option, checks its range and moves i past it; a missing,
    // malformed or out-of-range value exits with code 2.
    auto number = [&](long& value, long low, long high) {
      if (i + 1 >= argc || !ParseInt(argv[i + 1], value) || value < low || value > high) {
        std::fprintf(stderr, "qlink-sim: %s needs a number from %ld to %ld\n%s", argv[i], low, high, kUsage);
        std::exit(2);
      }
      ++i;
    };
    long v = 0;
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (arg == "--version") {
      std::printf("qlink-sim %s\n", probar::ProgramVersionText().c_str());
      return 0;
    } else if (arg == "--tcp") {
      number(tcpPort, 0, 65535);
    } else if (arg == "--pty") {
      usePty = true;
    } else if (arg == "--paced") {
      config.paced = true;
    } else if (arg == "--stream") {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "qlink-sim: --stream needs a rate\n%s", kUsage);
        return 2;
      }
      char* end = nullptr;
      // A fractional rate is accepted, such as 0.25 for one packet every four seconds.
      const double rate = std::strtod(argv[++i], &end);
      if (end == argv[i] || *end != '\0' || rate < 0) {
        std::fprintf(stderr, "qlink-sim: --stream needs a rate of 0 or more\n%s", kUsage);
        return 2;
      }
      config.streamRate = rate;
    } else if (arg == "--quiet-bus") {
      // Only switches off what was set up to here; a later --stream sets the stream rate again.
      config.linkErrorIntervalMs = 0;
      config.streamRate = 0;
      config.roomSourceIntervalMs = 0;
      config.roomTableFirstMs = 0;
    } else if (arg == "--block-size") {
      number(v, 0, 255);
      // The range 0 to 255 matches the byte the value is stored in.
      config.blockSize = static_cast<uint8_t>(v);
    } else if (arg == "--block-count") {
      number(v, 0, 255);
      config.blockCount = static_cast<uint8_t>(v);
    } else if (arg == "--drop-ack") {
      number(v, 0, 1 << 20);
      config.bootFaults.dropAck = static_cast<int>(v);
    } else if (arg == "--delay-ack") {
      // Takes two numbers in turn: the chunk write index, then the delay in milliseconds.
      number(v, 0, 1 << 20);
      config.bootFaults.delayAck = static_cast<int>(v);
      number(v, 0, 600000);
      config.bootFaults.delayMs = v;
    } else if (arg == "--wrong-ack") {
      number(v, 0, 1 << 20);
      config.bootFaults.wrongAddressAck = static_cast<int>(v);
    } else if (arg == "--silent-boot") {
      config.bootFaults.silent = true;
    } else if (arg == "--device") {
      number(v, 1, 255);
      // The boot loader's slot is refused, as is a slot with no version text after it.
      if (v == config.bootSlot || i + 1 >= argc) {
        std::fprintf(stderr, "qlink-sim: --device needs a slot other than %d and a version text\n%s", config.bootSlot,
                     kUsage);
        return 2;
      }
      const auto slot = static_cast<uint8_t>(v);
      auto& devices = config.devices;
      auto at = std::find_if(devices.begin(), devices.end(), [slot](const auto& d) { return d.slot == slot; });
      // A slot not yet listed is appended with an empty version, so a repeated --device for the
      // same slot replaces the version rather than adding a second device.
      if (at == devices.end()) at = devices.insert(devices.end(), {slot, {}});
      at->version = argv[++i];
    } else if (arg == "--flash-out") {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "qlink-sim: --flash-out needs a file\n%s", kUsage);
        return 2;
      }
      flashOut = argv[++i];
    } else {
      std::fprintf(stderr, "qlink-sim: unknown option %s\n%s", argv[i], kUsage);
      return 2;
    }
  }
  // The simulator needs at least one way in, or no peer could ever connect.
  if (tcpPort < 0 && !usePty) {
    std::fprintf(stderr, "qlink-sim: give --tcp PORT and/or --pty\n%s", kUsage);
    return 2;
  }

  // The pipe exists before the handlers are installed, so the handler always has a valid
  // descriptor to write to.
  if (pipe(g_wakePipe) != 0) {
    std::perror("qlink-sim: pipe");
    return 1;
  }
  SetNonBlocking(g_wakePipe[0]);
  SetNonBlocking(g_wakePipe[1]);
  struct sigaction sa {};
  sa.sa_handler = OnSignal;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
  // Without this, a write to a socket whose client has gone would end the process; now the write
  // fails and Flush drops that peer.
  signal(SIGPIPE, SIG_IGN);

  int listener = -1;
  if (tcpPort >= 0) {
    listener = socket(AF_INET, SOCK_STREAM, 0);
    const int yes = 1;
    setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(tcpPort));
    // Binds to the loopback address only, so clients can connect only from this machine.
    if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        listen(listener, 4) != 0) {
      std::fprintf(stderr, "qlink-sim: cannot listen on 127.0.0.1:%ld: %s\n", tcpPort, std::strerror(errno));
      return 1;
    }
    socklen_t len = sizeof addr;
    // With port 0 the system picks a free port; reading the address back gives the real number to
    // print.
    getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len);
    SetNonBlocking(listener);
    std::printf("tcp 127.0.0.1:%u\n", static_cast<unsigned>(ntohs(addr.sin_port)));
    std::fflush(stdout);
  }

  std::vector<TPeer> peers;
  int ptySlave = -1;
  if (usePty) {
    int master = -1;
    char name[256] = {};
    // The path of the terminal's other end is printed for the workbench to open.
    if (openpty(&master, &ptySlave, name, nullptr, nullptr) != 0) {
      std::fprintf(stderr, "qlink-sim: openpty: %s\n", std::strerror(errno));
      return 1;
    }
    // Raw line; the simulator keeps the terminal's other end open as well, so that the
    // master side never hangs up while the workbench closes and reopens the port.
    termios tio{};
    // The settings are applied to the slave end, which stays open until shutdown so the master
    // never reads a hang-up.
    tcgetattr(ptySlave, &tio);
    cfmakeraw(&tio);
    cfsetispeed(&tio, B57600);
    cfsetospeed(&tio, B57600);
    tcsetattr(ptySlave, TCSANOW, &tio);
    SetNonBlocking(master);
    // The master end is the terminal peer; as a non-TCP peer it is never closed during the run.
    peers.push_back({master, false, {}});
    std::printf("pty %s\n", name);
    std::fflush(stdout);
  }

  probar::sim::TBusSimulator simulator(config);
  simulator.SetOutputHandler([&peers](std::string_view text) {
    // Every byte the simulator sends goes to every peer's queue; Flush writes it out later in the
    // loop.
    for (auto& peer : peers) peer.pending.append(text);
  });
  simulator.Advance(MonotonicMs());
  // The first keep-alive goes out one second after start.
  int64_t nextKeepAlive = MonotonicMs() + 1000;

  std::vector<pollfd> fds;
  char buffer[4096];
  while (!g_stop) {
    fds.clear();
    // The wake pipe is always entry 0 and the listener, when present, entry 1; peer entries start
    // at firstPeer in the order of peers.
    fds.push_back({g_wakePipe[0], POLLIN, 0});
    if (listener >= 0) fds.push_back({listener, POLLIN, 0});
    const size_t firstPeer = fds.size();
    for (const auto& peer : peers)
      fds.push_back({peer.fd, static_cast<short>(POLLIN | (peer.pending.empty() ? 0 : POLLOUT)), 0});
    // Wake for the simulator's next event (paced output leaves on time), at least every 10 ms.
    int timeout = 10;
    const int64_t next = simulator.NextEventMs();
    // Example: an event due in 3 ms gives a 3 ms timeout, an overdue one gives 0, one 50 ms away
    // gives 10; with no event the timeout stays 10.
    if (next >= 0) timeout = static_cast<int>(std::clamp<int64_t>(next - MonotonicMs(), 0, 10));
    const int ready = poll(fds.data(), fds.size(), timeout);
    if (ready < 0 && errno != EINTR) {
      std::perror("qlink-sim: poll");
      break;
    }
    if (g_stop) break;

    // A client accepted here is appended to peers but has no poll entry in this round.
    if (ready > 0 && listener >= 0 && (fds[1].revents & POLLIN)) {
      const int client = accept(listener, nullptr, nullptr);
      if (client >= 0) {
        SetNonBlocking(client);
        const int yes = 1;
        // Turns off write coalescing so each short reply reaches the client at once.
        setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
        peers.push_back({client, true, {}});
        std::fprintf(stderr, "qlink-sim: client connected\n");
      }
    }

    simulator.Advance(MonotonicMs());
    std::vector<size_t> closed;
    for (size_t i = 0; i < peers.size(); ++i) {
      // Peers added after the poll list was built, such as the client just accepted, have no entry
      // and are skipped this round.
      const short revents = firstPeer + i < fds.size() ? fds[firstPeer + i].revents : 0;
      // POLLHUP and POLLERR also lead to a read, so a closed or broken socket shows up as a 0 or
      // an error.
      if (!(revents & (POLLIN | POLLHUP | POLLERR))) continue;
      const ssize_t n = read(peers[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        simulator.Write(std::string_view(buffer, static_cast<size_t>(n)));
      } else if (peers[i].tcp && (n == 0 || (errno != EAGAIN && errno != EINTR))) {
        closed.push_back(i);
      }
    }

    const int64_t now = MonotonicMs();
    if (now >= nextKeepAlive) {
      // The workbench drops a TCP link that stays silent for 3 seconds.
      for (auto& peer : peers)
        if (peer.tcp) peer.pending.push_back('!');
      nextKeepAlive = now + 1000;
    }
    for (size_t i = 0; i < peers.size(); ++i)
      if (!Flush(peers[i]) && std::find(closed.begin(), closed.end(), i) == closed.end()) closed.push_back(i);
    // Erasing from the highest index down keeps the lower indexes in closed valid.
    std::sort(closed.rbegin(), closed.rend());
    for (const size_t i : closed) {
      close(peers[i].fd);
      peers.erase(peers.begin() + static_cast<std::ptrdiff_t>(i));
      std::fprintf(stderr, "qlink-sim: client disconnected\n");
    }
  }

  for (auto& peer : peers) close(peer.fd);
  if (ptySlave >= 0) close(ptySlave);
  if (listener >= 0) close(listener);
  // The flash area is written only after the loop ends, that is after a signal or a poll failure;
  // a failed write gives exit code 1.
  if (!flashOut.empty()) {
    const auto& flash = simulator.Flash();
    std::ofstream out(flashOut, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(flash.data()), static_cast<std::streamsize>(flash.size()));
    if (!out.good()) {
      std::fprintf(stderr, "qlink-sim: cannot write %s\n", flashOut.c_str());
      return 1;
    }
  }
  return 0;
}
