// The TCP link's keep-alive against a real peer on 127.0.0.1, with a short interval: a peer
// that keeps sending "!" keeps its connection; a silent peer gets exactly one new connection
// per interval; a peer that hangs up is reported and connected to again.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <memory>
#include <string>
#include <vector>

#include "link/io/tcp_transport.h"
#include "link/link.h"
#include "support/test_support.h"

using namespace probar;
using probar::test::WaitUntil;

namespace {

constexpr int kIntervalMs = 1500;  // the keep-alive interval under test
constexpr int kAliveEveryMs = 100;  // how often the healthy peer sends "!"

struct KeepAliveFixture : ::testing::Test {
  QTcpServer server;
  std::vector<QTcpSocket*> peers;  // every connection the link made, oldest first
  QTimer alive;                    // the peer's "!" on its newest connection
  QElapsedTimer clock;
  qint64 lastAliveMs = -1;         // when the last "!" was written
  TLink link;
  std::vector<std::string> statuses;

  KeepAliveFixture() {
    EXPECT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    QObject::connect(&server, &QTcpServer::newConnection, [this] {
      while (QTcpSocket* s = server.nextPendingConnection()) peers.push_back(s);
    });
    alive.setInterval(kAliveEveryMs);
    QObject::connect(&alive, &QTimer::timeout, [this] {
      if (!peers.empty() && peers.back()->state() == QAbstractSocket::ConnectedState) {
        peers.back()->write("!");
        lastAliveMs = clock.elapsed();
      }
    });
    link.SetStatusCallback([this](const std::string& s) { statuses.push_back(s); });
    clock.start();
  }

  std::string HostPort() const { return "127.0.0.1:" + std::to_string(server.serverPort()); }

  void Open() {
    link.Open(std::make_unique<TTcpTransport>(QStringLiteral("127.0.0.1"), server.serverPort(), kIntervalMs));
  }
};

}  // namespace

TEST_F(KeepAliveFixture, PeerSendingAliveKeepsItsConnectionAndSilenceBringsOneReconnect) {
  Open();
  ASSERT_TRUE(WaitUntil([&] { return peers.size() == 1 && link.IsOpen(); }));
  alive.start();
  // Several intervals long: the "!" restarts the timer every time, so no new connection.
  QTest::qWait(4 * kIntervalMs);
  EXPECT_EQ(peers.size(), 1u) << "a healthy link was torn down and made anew";
  EXPECT_EQ(statuses.back(), "TCP/IP: Connected to " + HostPort());

  // The peer falls silent: one new connection after the interval from the last "!", not
  // before (a coarse timer may fire up to 5 % early).
  alive.stop();
  ASSERT_TRUE(WaitUntil([&] { return peers.size() >= 2; }));
  EXPECT_GE(clock.elapsed() - lastAliveMs, kIntervalMs * 9 / 10);
  EXPECT_EQ(peers.size(), 2u);
  EXPECT_TRUE(WaitUntil([&] { return link.IsOpen(); }));
}

TEST_F(KeepAliveFixture, PeerThatHangsUpIsReportedAndConnectedAgain) {
  Open();
  ASSERT_TRUE(WaitUntil([&] { return peers.size() == 1 && link.IsOpen(); }));
  alive.start();
  peers.back()->close();
  const std::string lost = "TCP/IP Error: Connection to " + HostPort() + " lost.";
  ASSERT_TRUE(WaitUntil([&] { return !statuses.empty() && statuses.back() == lost; }));
  EXPECT_FALSE(link.IsOpen());
  // The keep-alive brings the link back.
  ASSERT_TRUE(WaitUntil([&] { return peers.size() == 2 && link.IsOpen(); }));
  EXPECT_EQ(statuses.back(), "TCP/IP: Connected to " + HostPort());
}

TEST_F(KeepAliveFixture, RefusedConnectIsReportedAndRetried) {
  const quint16 port = server.serverPort();
  server.close();
  link.Open(std::make_unique<TTcpTransport>(QStringLiteral("127.0.0.1"), port, kIntervalMs));
  const std::string failed = "TCP/IP Error: Could not connect to 127.0.0.1:" + std::to_string(port);
  ASSERT_TRUE(WaitUntil([&] { return !statuses.empty() && statuses.back() == failed; }));
  // The peer comes up on the same port: the next keep-alive round connects.
  ASSERT_TRUE(server.listen(QHostAddress::LocalHost, port));
  EXPECT_TRUE(WaitUntil([&] { return link.IsOpen(); }));
}
