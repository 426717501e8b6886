/*
 * Runs a test peer on a local port. On each timer tick it writes "!" to the newest connected
 * socket and records the time and the count. The clock starts last, after the listen has
 * succeeded.
 */
#include "support/alive_peer.h"

#include <stdexcept>

namespace probar::test {

TAlivePeer::TAlivePeer(int aliveEveryMs) {
  // Port 0 lets the system choose a free port.
  if (!server_.listen(QHostAddress::LocalHost, 0)) throw std::runtime_error("the peer cannot listen");
  QObject::connect(&server_, &QTcpServer::newConnection, [this] {
    while (QTcpSocket* s = server_.nextPendingConnection()) connections_.push_back(s);
  });
  alive_.setInterval(aliveEveryMs);
  QObject::connect(&alive_, &QTimer::timeout, [this] {
    if (connections_.empty() || connections_.back()->state() != QAbstractSocket::ConnectedState) return;
    connections_.back()->write("!");
    lastAliveMs_ = clock_.elapsed();
    ++aliveSent_;
  });
  clock_.start();
}

}  // namespace probar::test
