// The link, without any window, against qlink-sim started as a process: over TCP and over the
// pseudo-terminal it prints, frames go out and the simulated devices' answers come back.
#include <gtest/gtest.h>

#include <QProcess>
#include <vector>

#include "link/io/serial_transport.h"
#include "link/io/tcp_transport.h"
#include "link/link.h"
#include "support/test_support.h"

using namespace probar;
using probar::test::WaitUntil;

namespace {

struct SimProcessFixture : ::testing::Test {
  QProcess sim;
  QString tcpLine, ptyLine;
  TLink link;
  std::vector<std::string> statuses;
  std::vector<std::vector<uint8_t>> packets;

  SimProcessFixture() {
    link.SetStatusCallback([this](const std::string& s) { statuses.push_back(s); });
    link.SetReceiveCallback([this](const uint8_t* b, int n, int end) {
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
    link.Close();
    sim.terminate();
    sim.waitForFinished(10000);
  }

  // Sends the version query and waits for the reply of the device on slot 01.
  bool VersionReplyArrives() {
    const uint8_t query[] = {0x56, 0x01, 0x00, 0x01, 0x10};
    link.SendFrame(query, 5);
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
  link.Open(std::make_unique<TTcpTransport>(host, port));
  ASSERT_TRUE(WaitUntil([&] { return link.IsOpen(); }));
  EXPECT_EQ(statuses.back(), "TCP/IP: Connected to " + tcpLine.toStdString());
  EXPECT_FALSE(link.IsEchoing());
  EXPECT_TRUE(VersionReplyArrives());
  // A TCP peer echoes nothing: the first packet is the device's reply.
  ASSERT_FALSE(packets.empty());
  EXPECT_EQ(packets.front()[0], 0x56);
}

TEST_F(SimProcessFixture, SerialLinkThroughItsTerminal) {
  ASSERT_FALSE(ptyLine.isEmpty());
  link.Open(std::make_unique<TSerialTransport>(ptyLine, 0));
  ASSERT_EQ(statuses.back(), "COM: Connected to " + ptyLine.toStdString());
  EXPECT_TRUE(link.IsEchoing());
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
