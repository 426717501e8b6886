// qlink-capture: records the packets of a link to a pcapng file, without a window, for a given
// time or until Ctrl+C.
#include <signal.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QTime>
#include <QTimer>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "bustools/capture_recorder.h"
#include "common/interrupt_watch.h"
#include "bustools/log_model.h"
#include "link/io/serial_transport.h"
#include "link/io/tcp_transport.h"
#include "link/link.h"
#include "platform/version_info.h"
#include "bustools/pcapng_capture_file.h"
#include "shell/workspace.h"
#include "sim/io/simulator_transport.h"

using namespace probar;

namespace {

// Printed on stderr after every argument error and on stdout for --help; the tests compare its
// first line literally.
constexpr const char* kUsage =
    "Usage: qlink-capture (--port DEVICE | --tcp HOST:PORT | --sim) -w FILE [--duration SECONDS] [--text]\n"
    "  --port DEVICE       a serial port at 57600 8N1 (\"ttyUSB0\", \"/dev/ttyUSB0\", a pseudo-terminal)\n"
    "  --tcp HOST:PORT     a TCP bus bridge\n"
    "  --sim               the built-in bus simulator\n"
    "  -w FILE             the pcapng file to write (created, or emptied when it exists)\n"
    "  --duration SECONDS  stop after this many seconds; without it, run until Ctrl+C\n"
    "  --text              also print every packet as the log window shows it\n"
    "  --help              this text\n"
    "  --version           the program's version\n"
    "Exit status: 0 done, 1 the file or the link failed while recording, 2 wrong arguments,\n"
    "3 the link cannot be opened, 4 the file cannot be written.\n";

// The longest time a timer holds, in whole seconds (about 23 days).
constexpr double kLongestDuration = 2000000;

// These are the process's exit statuses, and they match the last lines of kUsage.
enum ExitCode { kDone = 0, kFailed = 1, kBadArguments = 2, kNoLink = 3, kNoFile = 4 };

struct TOptions {
  std::string port;
  std::string tcp;
  bool sim = false;
  std::string file;
  double duration = 0;  // seconds; 0 until Ctrl+C
  bool text = false;
};

// Exits at once, so parsing stops at the first error.
[[noreturn]] void BadArguments(const std::string& message) {
  std::fprintf(stderr, "qlink-capture: %s\n%s", message.c_str(), kUsage);
  std::exit(kBadArguments);
}

TOptions ParseArguments(int argc, char** argv) {
  TOptions options;
  // Consumes the next argument by advancing i past it, so the loop skips that argument. At the
  // last argument it exits instead, for example with "-w needs a value".
  auto value = [&](int& i) -> std::string {
    if (i + 1 >= argc) BadArguments(std::string(argv[i]) + " needs a value");
    return argv[++i];
  };
  // An option given twice keeps its last value. --help and --version exit as soon as they are
  // reached, before anything after them is checked.
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      std::exit(kDone);
    } else if (arg == "--version") {
      std::printf("qlink-capture %s\n", ProgramVersionText().c_str());
      std::exit(kDone);
    } else if (arg == "--port") {
      options.port = value(i);
    } else if (arg == "--tcp") {
      options.tcp = value(i);
    } else if (arg == "--sim") {
      options.sim = true;
    } else if (arg == "-w") {
      options.file = value(i);
    } else if (arg == "--duration") {
      const std::string text = value(i);
      char* end = nullptr;
      errno = 0;
      // Rejected are a range error from strtod, text with no digits, trailing text such as "2s", 0
      // and negative values, NaN (since !(NaN > 0) holds), and anything above 2000000.
      options.duration = std::strtod(text.c_str(), &end);
      if (errno != 0 || end == text.c_str() || *end != '\0' || !(options.duration > 0) ||
          options.duration > kLongestDuration)
        BadArguments("--duration needs a number of seconds greater than 0 and at most 2000000");
    } else if (arg == "--text") {
      options.text = true;
    } else {
      BadArguments("unknown argument \"" + std::string(arg) + "\"");
    }
  }
  // Each of the three adds 0 or 1, so links counts how many link options were given. This check
  // comes before the file check, so an empty command line reports the link message.
  const int links = !options.port.empty() + !options.tcp.empty() + options.sim;
  if (links != 1) BadArguments("give exactly one of --port, --tcp and --sim");
  if (options.file.empty()) BadArguments("-w FILE is missing");
  return options;
}

std::unique_ptr<TTransport> MakeTransport(const TOptions& options) {
  if (options.sim) return std::make_unique<TSimulatorTransport>();
  if (!options.port.empty()) return std::make_unique<TSerialTransport>(QString::fromStdString(options.port));
  const size_t colon = options.tcp.rfind(':');
  char* end = nullptr;
  const long port = colon == std::string::npos ? -1 : std::strtol(options.tcp.c_str() + colon + 1, &end, 10);
  if (colon == std::string::npos || colon == 0 || end == options.tcp.c_str() + colon + 1 || *end != '\0' ||
      port < 1 || port > 65535)
    BadArguments("--tcp needs HOST:PORT, for example 127.0.0.1:10001");
  return std::make_unique<TTcpTransport>(QString::fromStdString(options.tcp.substr(0, colon)), static_cast<int>(port));
}

// Records one link until it is told to stop, the time is up or something fails.
class TCaptureSession {
 public:
  // The recorder owns the file. The link's job callback posts each job with a zero-delay single
  // shot, so it runs from app's event loop.
  TCaptureSession(QCoreApplication& app, const TOptions& options, std::unique_ptr<TCaptureFile> file)
      : app_(app), options_(options), recorder_(std::move(file)),
        link_([&app](std::function<void()> job) { QTimer::singleShot(0, &app, std::move(job)); }) {
    link_.SetReceiveCallback([this](const uint8_t* bytes, int count, int endFlag) { Receive(bytes, count, endFlag); });
    link_.SetStatusCallback([this](const std::string& text) { Status(text); });
    // The recorder is flushed to the file every second, and a failed flush stops the recording
    // with exit code 1.
    flushTimer_.setInterval(1000);
    QObject::connect(&flushTimer_, &QTimer::timeout, [this] {
      if (!recorder_.Flush()) Fail();
    });
  }

  void Start(std::unique_ptr<TTransport> transport) {
    flushTimer_.start();
    link_.Open(std::move(transport));
  }

  // Ends the recording and the event loop with `code` (1 when the last flush fails).
  void Finish(int code) {
    // Finish runs only once, although the duration timer, a signal, a status report and a failure
    // can each call it.
    if (finished_) return;
    finished_ = true;
    flushTimer_.stop();
    link_.Close();
    // Failed is read before Stop, so a failure that Fail has already printed is not printed again.
    // Only a new failure in Stop is reported and turns code into 1.
    const bool failed = recorder_.Failed();
    if (!recorder_.Stop() && !failed) {
      std::fprintf(stderr, "qlink-capture: %s\n", recorder_.ErrorText().c_str());
      code = kFailed;
    }
    // Without a link nothing was recorded, so the file is removed and any error in removing it is
    // ignored. Every other ending reports the packet count.
    if (code == kNoLink) {
      std::error_code ignored;
      std::filesystem::remove(options_.file, ignored);  // nothing was recorded
    } else {
      std::fprintf(stderr, "qlink-capture: %llu packets written to %s\n",
                   static_cast<unsigned long long>(recorder_.StoredCount()), options_.file.c_str());
    }
    // exit makes exec return code once control is back in the event loop.
    app_.exit(code);
  }

 private:
  void Receive(const uint8_t* bytes, int count, int endFlag) {
    if (finished_) return;
    // The time stamp is in microseconds since the epoch, made from milliseconds, so its resolution
    // is one millisecond.
    const uint64_t now = static_cast<uint64_t>(QDateTime::currentMSecsSinceEpoch()) * 1000;
    // A nonzero endFlag marks a report of link errors rather than a packet. If storing either one
    // fails, the recording stops and nothing is printed.
    if (!(endFlag ? recorder_.LinkErrors(bytes, count, now) : recorder_.Packet(bytes, count, now))) {
      Fail();
      return;
    }
    if (options_.text) PrintLine(bytes, count, endFlag);
  }

  // What a log window with both filters ticked shows for the packet.
  void PrintLine(const uint8_t* bytes, int count, int endFlag) {
    if (endFlag) {
      log_.ReceiveLinkErrors(bytes, count);
      const TLinkErrorCounters& counters = log_.Counters();
      std::printf("%s  %s  %s\n", counters.PanelText(0).c_str(), counters.PanelText(1).c_str(),
                  counters.PanelText(2).c_str());
    } else {
      std::vector<uint8_t> copy(bytes, bytes + count);  // the log restores an echo in place
      log_.Receive(copy.data(), count, DayFraction(QTime::currentTime().msecsSinceStartOfDay()));
      // The newest row is the last one of the log, kLogRows - 1.
      std::printf("%s\n", log_.RowText(kLogRows - 1).c_str());
    }
    // Flushing after every line keeps piped output current, since the tests read it while the
    // program runs.
    std::fflush(stdout);
  }

  // An error is recognised only by "Error" in the text. Any error before the link was open means
  // it cannot be opened (exit 3). A status without an error marks the session connected once the
  // link is open. After that, an error ends only a serial run whose port is no longer open; other
  // links keep running.
  void Status(const std::string& text) {
    std::fprintf(stderr, "qlink-capture: %s\n", text.c_str());
    const bool error = text.find("Error") != std::string::npos;
    if (!connected_ && error) {
      Finish(kNoLink);
    } else if (!error) {
      connected_ = connected_ || link_.IsOpen();
    } else if (!options_.port.empty() && !link_.IsOpen()) {
      Finish(kFailed);  // a serial port that is gone does not come back by itself
    }
  }

  void Fail() {
    std::fprintf(stderr, "qlink-capture: recording stopped: %s\n", recorder_.ErrorText().c_str());
    Finish(kFailed);
  }

  QCoreApplication& app_;
  // Refers to main's options, which outlive the session.
  const TOptions& options_;
  TCaptureRecorder recorder_;
  // Declared after recorder_, so the link is destroyed before the recorder its callbacks write to.
  TLink link_;
  TLogCore log_;
  QTimer flushTimer_;
  // Decides whether a later error is a failure to open the link or the loss of an open one.
  bool connected_ = false;
  bool finished_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  // Arguments are parsed before QCoreApplication exists, so --help, --version and argument errors
  // exit without it.
  const TOptions options = ParseArguments(argc, argv);
  QCoreApplication app(argc, argv);

  // A wrong --tcp address still exits here with code 2, before any file is created.
  std::unique_ptr<TTransport> transport = MakeTransport(options);
  std::string error;
  // The file is created or emptied before the link opens, so exit 4 comes before any attempt to
  // connect. The transport's description goes into the file.
  std::unique_ptr<TCaptureFile> file = TPcapngCaptureFile::Create(options.file, transport->Description(), error);
  if (!file) {
    std::fprintf(stderr, "qlink-capture: %s\n", error.c_str());
    return kNoFile;
  }

  TCaptureSession session(app, options, std::move(file));
  tools::TInterruptWatch interrupts;
  // Ctrl+C and SIGTERM both end the recording with exit code 0.
  interrupts.SetHandler([&](int) { session.Finish(kDone); });
  if (options.duration > 0)
    QTimer::singleShot(static_cast<int>(options.duration * 1000), &app, [&] { session.Finish(kDone); });

  // Started from the event loop, so that a link that fails at once ends it cleanly.
  QTimer::singleShot(0, &app, [&] { session.Start(std::move(transport)); });
  return app.exec();
}
