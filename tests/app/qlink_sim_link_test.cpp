// The connection manager against qlink-sim started as a process: over TCP and over the
// pseudo-terminal it prints, frames go out and the simulated devices' answers come back.
#include <gtest/gtest.h>

#include <QProcess>
#include <vector>

#include "link/ui/qcom_form.h"
#include "support/test_support.h"

using namespace probar;
using probar::test::WaitUntil;

namespace {

struct SimProcessFixture : ::testing::Test {
  QProcess sim;
  QString tcpLine, ptyLine;
  TQComForm com;
  QStringList statuses;
  std::vector<std::vector<uint8_t>> packets;

  SimProcessFixture() {
    com.SetClosePause(0);
    com.SetStatusCallback([this](const QString& s) { statuses << s; });
    com.SetReceiveCallback([this](const uint8_t* b, int n, int end) {
      if (end == 0) packets.emplace_back(b, b + n);
    });
    sim.setProcessChannelMode(QProcess::SeparateChannels);
    sim.start(QStringLiteral(QLINK_SIM_PATH), {"--tcp", "0", "--pty", "--quiet-bus"});
    WaitUntil([&] {
      while (sim.canReadLine()) {
        const QString line = QString::fromLocal8Bit(sim.readLine()).trimmed();
        if (line.startsWith("tcp ")) tcpLine = line.mid(4);
        if (line.startsWith("pty ")) ptyLine = line.mid(4);
      }
      return !tcpLine.isEmpty() && !ptyLine.isEmpty();
    });
  }
  ~SimProcessFixture() override {
    com.CloseConnection();
    sim.terminate();
    sim.waitForFinished(10000);
  }

  // Sends the version query and waits for the reply of the device on slot 01.
  bool VersionReplyArrives() {
    const uint8_t query[] = {0x56, 0x01, 0x00, 0x01, 0x10};
    com.SendFrame(query, 5);
    return WaitUntil([&] {
      for (const auto& p : packets)
        if (p.size() > 3 && p[0] == 0x56 && p[1] == 0x01) return true;
      return false;
    });
  }
};

}  // namespace

TEST_F(SimProcessFixture, TcpLink) {
  ASSERT_FALSE(tcpLine.isEmpty());
  const QString host = tcpLine.section(':', 0, 0);
  const int port = tcpLine.section(':', 1).toInt();
  com.ConnectTcp(host, port);
  ASSERT_TRUE(WaitUntil([&] { return statuses.last().startsWith("TCP/IP: Connected"); }));
  EXPECT_TRUE(VersionReplyArrives());
  // The simulator's "!" keeps the connection: the keep-alive timer is restarted, not expired.
  EXPECT_TRUE(com.TimerKeepAlife().isActive());
}

TEST_F(SimProcessFixture, SerialLinkThroughItsTerminal) {
  ASSERT_FALSE(ptyLine.isEmpty());
  com.OpenSerial(ptyLine);
  ASSERT_EQ(statuses.last(), "COM: Connected to " + ptyLine);
  EXPECT_TRUE(VersionReplyArrives());
  // The echo of the query came first, with its echo code.
  ASSERT_FALSE(packets.empty());
  EXPECT_EQ(packets.front()[0], 0x02);
}

TEST_F(SimProcessFixture, EndsCleanlyOnTerminate) {
  sim.terminate();
  ASSERT_TRUE(sim.waitForFinished(10000));
  EXPECT_EQ(sim.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(sim.exitCode(), 0);
}
