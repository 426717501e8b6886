/*
 * Runs the qlink-capture program as a child process in three ways: a timed recording of the
 * qlink-sim process over TCP, a recording from the built-in simulator ended by SIGINT, and a table
 * of wrong command lines and of links or files that cannot be opened. The capinfos tool reads back
 * the packet count of each written pcapng file, and tests that need it skip when its path is
 * empty. The checks look at the exit status, the status lines on stderr and the one line per
 * packet that --text prints on stdout.
 */
#include <gtest/gtest.h>
#include <signal.h>

#include <QProcess>
#include <QTcpServer>
#include <filesystem>
#include <string>
#include <vector>

#include "capture/capture_test_support.h"
#include "support/test_support.h"

using namespace capture_test;
using probar::test::WaitUntil;

namespace {

// An empty PROBAR_CAPINFOS path means capinfos is not available, and the tests that need it skip.
bool HaveCapinfos() { return !std::string(PROBAR_CAPINFOS).empty(); }

// Gives the packet count that capinfos reports for the file, or -1 when capinfos fails or prints
// no count line; -M keeps the value as a plain number.
int PacketsInFile(const std::filesystem::path& path) {
  const TRunResult info = RunProgram(PROBAR_CAPINFOS, {"-c", "-M", path.string()});
  if (info.exitCode != 0) return -1;
  // Only a line that begins with the label counts, since rfind at position 0 is a prefix test. 18
  // is the label's length, and stoi skips the spaces before the value, so "Number of packets:
  // 42" gives 42.
  for (const std::string& line : Lines(info.out))
    if (line.rfind("Number of packets:", 0) == 0) return std::stoi(line.substr(18));
  return -1;
}

// qlink-sim on a free TCP port, sending CD drive packets 20 times a second.
struct SimProcess {
  QProcess process;
  QString hostPort;
  // Starts qlink-sim with "--tcp 0" and reads its output until it prints "tcp HOST:PORT";
  // everything after "tcp " becomes hostPort. If that line never comes, hostPort stays empty and
  // the test asserts on it.
  SimProcess() {
    process.start(QStringLiteral(QLINK_SIM_PATH), {"--tcp", "0", "--stream", "20"});
    WaitUntil([&] {
      while (process.canReadLine()) {
        const QString line = QString::fromLocal8Bit(process.readLine()).trimmed();
        if (line.startsWith("tcp ")) hostPort = line.mid(4);
      }
      return !hostPort.isEmpty();
    });
  }
  // Ends the simulator when the test leaves scope and waits up to ten seconds for it to exit.
  ~SimProcess() {
    process.terminate();
    process.waitForFinished(10000);
  }
};

}  // namespace

TEST(QlinkCapture, RecordsQlinkSimOverTcpForTheTimeGiven) {
  if (!HaveCapinfos()) GTEST_SKIP() << "capinfos not found (Debian package wireshark-common)";
  SimProcess sim;
  ASSERT_FALSE(sim.hostPort.isEmpty());
  TScratchFolder folder;
  const auto path = folder / "bus.pcapng";

  // With --text every stored packet also becomes one stdout line, so the number of lines can be
  // compared with the file's packet count.
  QProcess capture;
  capture.start(QStringLiteral(QLINK_CAPTURE_PATH),
                {"--tcp", sim.hostPort, "-w", QString::fromStdString(path.string()), "--duration", "2", "--text"});
  ASSERT_TRUE(capture.waitForFinished(30000));
  const std::string err = capture.readAllStandardError().toStdString();
  const std::vector<std::string> shown = Lines(capture.readAllStandardOutput().toStdString());
  EXPECT_EQ(capture.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(capture.exitCode(), 0) << err;
  const std::string hostPort = sim.hostPort.toStdString();
  // The connect status line must name exactly the host:port that the simulator printed.
  EXPECT_NE(err.find("qlink-capture: TCP/IP: Connected to " + hostPort + "\n"), std::string::npos) << err;

  // Every packet shown is in the file; two seconds of 20 packets a second are there.
  const int packets = PacketsInFile(path);
  EXPECT_EQ(packets, static_cast<int>(shown.size()));
  // Two seconds at 20 packets a second would be 40; asking for at least 10 leaves room for the
  // time spent connecting.
  EXPECT_GE(packets, 10);
  EXPECT_NE(err.find("qlink-capture: " + std::to_string(packets) + " packets written to " + path.string()),
            std::string::npos)
      << err;
  ASSERT_FALSE(shown.empty());
  // A line as the log window copies it: time, direction, then the columns between tabs.
  EXPECT_EQ(shown[0].substr(11, 6), " Rx: \t") << shown[0];
}

// Without --duration the program records until it gets a signal. SIGINT must still end it with
// exit code 0, and the file must hold exactly as many packets as were shown, including the last
// ones.
TEST(QlinkCapture, CtrlCEndsTheRecordingWithAWholeFile) {
  if (!HaveCapinfos()) GTEST_SKIP() << "capinfos not found (Debian package wireshark-common)";
  TScratchFolder folder;
  const auto path = folder / "sim.pcapng";
  QProcess capture;
  capture.start(QStringLiteral(QLINK_CAPTURE_PATH), {"--sim", "-w", QString::fromStdString(path.string()), "--text"});
  std::string shown;
  // The built-in simulator announces its rooms soon after the start.
  ASSERT_TRUE(WaitUntil([&] {
    shown += capture.readAllStandardOutput().toStdString();
    return Lines(shown).size() >= 5;
  }));
  ::kill(static_cast<pid_t>(capture.processId()), SIGINT);
  ASSERT_TRUE(capture.waitForFinished(30000));
  // Picks up whatever was printed between the last poll and the exit, so the line count covers
  // every packet.
  shown += capture.readAllStandardOutput().toStdString();
  EXPECT_EQ(capture.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(capture.exitCode(), 0) << capture.readAllStandardError().toStdString();
  EXPECT_EQ(PacketsInFile(path), static_cast<int>(Lines(shown).size()));
}

TEST(QlinkCapture, WrongArgumentsAndLinksOrFilesThatCannotBeOpened) {
  TScratchFolder folder;
  const std::string file = (folder / "x.pcapng").string();
  const std::string missingFolder = (folder / "missing" / "x.pcapng").string();
  const std::string noDevice = (folder / "ttyNone").string();
  // Listening on a port and then closing it yields a local port that was just free, so a
  // connection to it is refused.
  QTcpServer server;  // a port nobody listens on any more
  ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
  const std::string closedPort = "127.0.0.1:" + std::to_string(server.serverPort());
  server.close();

  struct Case {
    std::vector<std::string> args;
    int exitCode;
    std::string firstLine;  // of what it prints on stderr
  };
  // Exit code 2 covers argument errors, 4 a file that cannot be created and 3 a link that cannot
  // be opened. The link count is checked before -w, so the case with both --sim and --tcp reports
  // the link message. "localhost:70000" fails because its port is outside 1 to 65535.
  const std::vector<Case> cases = {
      {{}, 2, "qlink-capture: give exactly one of --port, --tcp and --sim"},
      {{"--sim", "--tcp", "127.0.0.1:1", "-w", file}, 2, "qlink-capture: give exactly one of --port, --tcp and --sim"},
      {{"--sim"}, 2, "qlink-capture: -w FILE is missing"},
      {{"--sim", "-w"}, 2, "qlink-capture: -w needs a value"},
      {{"--tcp", "localhost", "-w", file}, 2, "qlink-capture: --tcp needs HOST:PORT, for example 127.0.0.1:10001"},
      {{"--tcp", "localhost:70000", "-w", file}, 2, "qlink-capture: --tcp needs HOST:PORT, for example 127.0.0.1:10001"},
      {{"--sim", "-w", file, "--duration", "0"}, 2,
       "qlink-capture: --duration needs a number of seconds greater than 0 and at most 2000000"},
      {{"--sim", "-w", file, "--duration", "2s"}, 2,
       "qlink-capture: --duration needs a number of seconds greater than 0 and at most 2000000"},
      {{"--sim", "-w", file, "--verbose"}, 2, "qlink-capture: unknown argument \"--verbose\""},
      {{"--sim", "-w", missingFolder}, 4, "qlink-capture: cannot create " + missingFolder + ": No such file or directory"},
      {{"--port", noDevice, "-w", file}, 3, "qlink-capture: COM Error: Unable to open " + noDevice + " Port."},
      {{"--tcp", closedPort, "-w", file}, 3, "qlink-capture: TCP/IP: Connecting to " + closedPort},
  };
  for (const Case& c : cases) {
    std::string joined;
    for (const auto& a : c.args) joined += a + " ";
    const TRunResult run = RunProgram(QLINK_CAPTURE_PATH, c.args);
    EXPECT_EQ(run.exitCode, c.exitCode) << joined << "\n" << run.err;
    const std::vector<std::string> lines = Lines(run.err);
    ASSERT_FALSE(lines.empty()) << joined;
    EXPECT_EQ(lines[0], c.firstLine) << joined;
    // After the message of an argument error, the usage text follows on stderr.
    if (c.exitCode == 2) EXPECT_NE(run.err.find("Usage: qlink-capture"), std::string::npos) << joined;
    // When the link cannot be opened, the program removes the file it created. Every case uses the
    // same path, so that file must not exist afterwards.
    if (c.exitCode == 3) EXPECT_FALSE(std::filesystem::exists(file)) << joined << "an empty capture is not left behind";
  }

  // --help prints the usage text on stdout and exits with 0.
  const TRunResult help = RunProgram(QLINK_CAPTURE_PATH, {"--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_EQ(Lines(help.out).at(0),
            "Usage: qlink-capture (--port DEVICE | --tcp HOST:PORT | --sim) -w FILE [--duration SECONDS] [--text]");
}
