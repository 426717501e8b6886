// qlink-sim started as a process: its announced TCP port and terminal carry frames both ways,
// and it ends cleanly on SIGTERM.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "qlink/frame_codec.h"

// `posix_spawn` takes the environment explicitly; passing `environ` gives the child the test's own
// environment.
extern char** environ;

namespace {

// Generous bound for anything the process should do at once.
constexpr int kBoundMs = 10000;

// Monotonic clock in milliseconds, so the timeout bounds are not affected by wall-clock changes.
int64_t NowMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

class TSimProcess {
 public:
  explicit TSimProcess(std::vector<std::string> args) {
    int out[2];
    // If the pipe cannot be made, `pid_` stays -1 and `Started` reports failure.
    if (pipe(out) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    // The child must not keep the read end, and its standard output becomes the pipe's write end.
    posix_spawn_file_actions_addclose(&actions, out[0]);
    // Its messages for people (connections, usage) would only clutter the test's output.
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    // argv[0] is the program path, taken from the build's `QLINK_SIM_PATH` definition.
    args.insert(args.begin(), QLINK_SIM_PATH);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, QLINK_SIM_PATH, &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    // The parent closes its write end so reads see end of file once the child exits.
    close(out[1]);
    stdout_ = out[0];
  }
  ~TSimProcess() {
    // A process already reaped by `WaitExit` has `pid_` -1 and is not killed again.
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (stdout_ >= 0) close(stdout_);
  }

  bool Started() const { return pid_ > 0; }

  // Reads standard output until the line beginning with prefix has come; its rest.
  std::string LineStartingWith(const std::string& prefix) {
    const int64_t end = NowMs() + kBoundMs;
    for (;;) {
      size_t start = 0;
      for (size_t nl; (nl = text_.find('\n', start)) != std::string::npos; start = nl + 1)
        if (text_.compare(start, prefix.size(), prefix) == 0) return text_.substr(start + prefix.size(), nl - start - prefix.size());
      pollfd p{stdout_, POLLIN, 0};
      const int64_t left = end - NowMs();
      // A timeout or a poll error gives an empty string.
      if (left <= 0 || poll(&p, 1, static_cast<int>(left)) <= 0) return {};
      char buf[512];
      const ssize_t n = read(stdout_, buf, sizeof buf);
      // End of file or a read error also gives an empty string.
      if (n <= 0) return {};
      text_.append(buf, static_cast<size_t>(n));
    }
  }

  // Sends SIGTERM and waits for the exit.
  int Terminate() {
    kill(pid_, SIGTERM);
    return WaitExit();
  }

  // The exit status, or -1 when it did not end normally within the bound.
  int WaitExit() {
    int status = 0;
    const int64_t end = NowMs() + kBoundMs;
    while (NowMs() < end) {
      // `WNOHANG` lets the loop keep its own bound instead of blocking in `waitpid`.
      const pid_t r = waitpid(pid_, &status, WNOHANG);
      if (r == pid_) {
        pid_ = -1;
        // An exit caused by a signal counts as -1, the same as a timeout.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      // `poll` with no descriptors is used as a 5 ms sleep.
      poll(nullptr, 0, 5);
    }
    return -1;
  }

 private:
  pid_t pid_ = -1;
  int stdout_ = -1;
  std::string text_;
};

// One end of the link: reads with a bound, decodes frames and counts keep-alives.
class TLinkEnd {
 public:
  // Takes ownership of `fd` and closes it; -1 makes the end invalid.
  explicit TLinkEnd(int fd) : fd_(fd) {
    decoder_.SetPacketHandler([this](const uint8_t* b, int n, int end) {
      // Frames closed with an end flag other than 0 are not kept.
      if (end == 0) packets.emplace_back(b, b + n);
    });
    decoder_.SetKeepAliveHandler([this] { ++keepAlives; });
  }
  ~TLinkEnd() {
    if (fd_ >= 0) close(fd_);
  }
  bool Valid() const { return fd_ >= 0; }

  void SendPacket(const std::vector<uint8_t>& bytes) {
    const std::string frame = probar::EncodeFrame(bytes.data(), static_cast<int>(bytes.size()));
    size_t done = 0;
    // Loops on partial writes. `EAGAIN` and `EINTR` retry at once because the terminal is
    // non-blocking. Any other error drops the rest of the frame.
    while (done < frame.size()) {
      const ssize_t n = write(fd_, frame.data() + done, frame.size() - done);
      if (n > 0) done += static_cast<size_t>(n);
      else if (n < 0 && errno != EAGAIN && errno != EINTR) return;
    }
  }

  bool WaitFor(const std::function<bool()>& pred) {
    const int64_t end = NowMs() + kBoundMs;
    while (!pred()) {
      pollfd p{fd_, POLLIN, 0};
      const int64_t left = end - NowMs();
      if (left <= 0) return false;
      // Poll failures or interruptions just loop again until the bound runs out.
      if (poll(&p, 1, static_cast<int>(left)) > 0) {
        char buf[4096];
        const ssize_t n = read(fd_, buf, sizeof buf);
        if (n > 0) decoder_.Decode(std::string_view(buf, static_cast<size_t>(n)));
        else if (n == 0) return pred();
      }
    }
    return true;
  }

  // Version replies by slot.
  std::map<int, std::string> Versions() const {
    std::map<int, std::string> out;
    for (const auto& p : packets)
      if (p.size() > 5 && p[0] == 0x56 && p[2] == 0x10) out[p[1]] = std::string(p.begin() + 4, p.end() - 2);
    return out;
  }

  std::vector<std::vector<uint8_t>> packets;
  int keepAlives = 0;

 private:
  int fd_ = -1;
  probar::FrameDecoder decoder_;
};

const std::vector<uint8_t> kVersionQuery = {0x56, 0x01, 0x00, 0x01, 0x10};

int ConnectTcp(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(static_cast<uint16_t>(port));
  // If `socket` failed, `connect` on -1 also fails, so both failures return -1.
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

int OpenTerminal(const std::string& path) {
  // `O_NONBLOCK` keeps the open from waiting, and `O_NOCTTY` keeps the terminal from becoming the
  // test's controlling terminal.
  const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return -1;
  termios tio{};
  tcgetattr(fd, &tio);
  // Raw mode passes every byte of a frame through unchanged, without line editing or echo.
  cfmakeraw(&tio);
  cfsetispeed(&tio, B57600);
  cfsetospeed(&tio, B57600);
  tcsetattr(fd, TCSANOW, &tio);
  return fd;
}

TEST(QlinkSimProcess, ServesTcpAndTerminalAndEndsOnSigterm) {
  // Port 0 lets the process pick a free port, which it then announces on its standard output.
  TSimProcess sim({"--tcp", "0", "--pty", "--quiet-bus"});
  ASSERT_TRUE(sim.Started());
  const std::string tcp = sim.LineStartingWith("tcp 127.0.0.1:");
  const std::string pty = sim.LineStartingWith("pty ");
  ASSERT_FALSE(tcp.empty());
  ASSERT_FALSE(pty.empty());

  // `std::stoi` reads the leading digits of the rest of the line, the port number.
  TLinkEnd socketEnd(ConnectTcp(std::stoi(tcp)));
  ASSERT_TRUE(socketEnd.Valid());
  socketEnd.SendPacket(kVersionQuery);
  ASSERT_TRUE(socketEnd.WaitFor([&] { return socketEnd.Versions().size() == 5; }));
  // Slot 1 still runs its boot loader, since nothing has been downloaded in this process.
  EXPECT_EQ(socketEnd.Versions().at(0x01), "K31*A 0.90 boot loader");
  // The keep-alive that holds the workbench's TCP link open.
  EXPECT_TRUE(socketEnd.WaitFor([&] { return socketEnd.keepAlives > 0; }));

  TLinkEnd terminal(OpenTerminal(pty));
  ASSERT_TRUE(terminal.Valid());
  terminal.SendPacket({0x05, 0xFF, 0x34});  // room table request
  ASSERT_TRUE(terminal.WaitFor([&] {
    // The room table is complete when its last entry, index 32, has arrived.
    return !terminal.packets.empty() && terminal.packets.back().size() > 3 && terminal.packets.back()[3] == 32;
  }));
  EXPECT_EQ(terminal.keepAlives, 0);  // the serial line has no keep-alive

  // SIGTERM must end the process with exit status 0.
  EXPECT_EQ(sim.Terminate(), 0);
}

TEST(QlinkSimProcess, HelpAndBadArguments) {
  {
    TSimProcess sim({"--help"});
    ASSERT_TRUE(sim.Started());
    // The usage line comes out on standard output, since standard error goes to /dev/null.
    EXPECT_NE(sim.LineStartingWith("Usage: qlink-sim").size(), 0u);
  }
  struct TCase {
    std::vector<std::string> args;
    int status;
  };
  // `--help` exits with 0; a missing or non-numeric `--tcp` value, an unknown option or no
  // arguments exit with 2.
  for (const auto& c : std::vector<TCase>{{{"--help"}, 0}, {{"--tcp"}, 2}, {{"--tcp", "x"}, 2}, {{"--bogus"}, 2}, {{}, 2}}) {
    TSimProcess sim(c.args);
    ASSERT_TRUE(sim.Started());
    EXPECT_EQ(sim.WaitExit(), c.status);
  }
}

}  // namespace
