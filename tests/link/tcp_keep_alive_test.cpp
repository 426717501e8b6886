// The TCP link's keep-alive against a real peer on 127.0.0.1, with a short interval: a peer
// that keeps sending "!" keeps its connection; a silent peer gets exactly one new connection
// per interval; a peer that hangs up is reported and connected to again.
#include <gtest/gtest.h>

#include <QTcpSocket>
#include <memory>
#include <string>
#include <vector>

#include "link/io/tcp_transport.h"
#include "link/link.h"
#include "support/alive_peer.h"
#include "support/test_support.h"

using namespace probar;
using probar::test::WaitUntil;

namespace {

constexpr int kIntervalMs = 1500;  // the keep-alive interval under test
constexpr int kAliveEveryMs = 100;  // how often the healthy peer sends "!"

struct KeepAliveFixture : ::testing::Test {
  test::TAlivePeer peer{kAliveEveryMs};
  TLink link;
  std::vector<std::string> statuses;

  KeepAliveFixture() {
    link.SetStatusCallback([this](const std::string& s) { statuses.push_back(s); });
  }

  std::string HostPort() const { return peer.HostPort().toStdString(); }
  const std::vector<QTcpSocket*>& Peers() const { return peer.Connections(); }

  void Open() { link.Open(std::make_unique<TTcpTransport>(QStringLiteral("127.0.0.1"), peer.Port(), kIntervalMs)); }
};

}  // namespace

TEST_F(KeepAliveFixture, PeerSendingAliveKeepsItsConnectionAndSilenceBringsOneReconnect) {
  Open();
  ASSERT_TRUE(WaitUntil([&] { return Peers().size() == 1 && link.IsOpen(); }));
  peer.StartAlive();
  // "!" over three intervals: each one restarts the timer, so no new connection.
  ASSERT_TRUE(WaitUntil([&] { return peer.AliveSent() >= 3 * kIntervalMs / kAliveEveryMs; }, 60000));
  EXPECT_EQ(Peers().size(), 1u) << "a healthy link was torn down and made anew";
  EXPECT_EQ(statuses.back(), "TCP/IP: Connected to " + HostPort());

  // The peer falls silent: one new connection after the interval from the last "!", not
  // before (a coarse timer may fire up to 5 % early).
  peer.StopAlive();
  ASSERT_TRUE(WaitUntil([&] { return Peers().size() >= 2; }));
  EXPECT_GE(peer.SinceLastAlive(), kIntervalMs * 9 / 10);
  EXPECT_EQ(Peers().size(), 2u);
  EXPECT_TRUE(WaitUntil([&] { return link.IsOpen(); }));
}

TEST_F(KeepAliveFixture, PeerThatHangsUpIsReportedAndConnectedAgain) {
  Open();
  ASSERT_TRUE(WaitUntil([&] { return Peers().size() == 1 && link.IsOpen(); }));
  peer.StartAlive();
  Peers().back()->close();
  const std::string lost = "TCP/IP Error: Connection to " + HostPort() + " lost.";
  ASSERT_TRUE(WaitUntil([&] { return !statuses.empty() && statuses.back() == lost; }));
  EXPECT_FALSE(link.IsOpen());
  // The keep-alive brings the link back.
  ASSERT_TRUE(WaitUntil([&] { return Peers().size() == 2 && link.IsOpen(); }));
  EXPECT_EQ(statuses.back(), "TCP/IP: Connected to " + HostPort());
}

TEST_F(KeepAliveFixture, RefusedConnectIsReportedAndRetried) {
  const quint16 port = peer.Port();
  peer.Close();
  link.Open(std::make_unique<TTcpTransport>(QStringLiteral("127.0.0.1"), port, kIntervalMs));
  const std::string failed = "TCP/IP Error: Could not connect to 127.0.0.1:" + std::to_string(port);
  ASSERT_TRUE(WaitUntil([&] { return !statuses.empty() && statuses.back() == failed; }));
  // The peer comes up on the same port: the next keep-alive round connects.
  ASSERT_TRUE(peer.Listen(port));
  EXPECT_TRUE(WaitUntil([&] { return link.IsOpen(); }));
}
