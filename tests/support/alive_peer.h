#pragma once

#include <QElapsedTimer>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <vector>

namespace probar::test {

// A TCP peer on 127.0.0.1, as a serial-to-network bridge: keeps every connection made to it and,
// once started, sends "!" on the newest one at a steady pace.
class TAlivePeer {
 public:
  explicit TAlivePeer(int aliveEveryMs);

  quint16 Port() const { return server_.serverPort(); }
  QString HostPort() const { return QStringLiteral("127.0.0.1:%1").arg(Port()); }
  // Stops listening; the port stays known (a refused connect), and Listen takes it up again.
  void Close() { server_.close(); }
  bool Listen(quint16 port) { return server_.listen(QHostAddress::LocalHost, port); }

  void StartAlive() { alive_.start(); }
  void StopAlive() { alive_.stop(); }
  int AliveSent() const { return aliveSent_; }
  // Milliseconds since the last "!" was written; -1 before the first.
  qint64 SinceLastAlive() const { return aliveSent_ > 0 ? clock_.elapsed() - lastAliveMs_ : -1; }

  // Every connection made to the peer, oldest first.
  const std::vector<QTcpSocket*>& Connections() const { return connections_; }

 private:
  QTcpServer server_;
  std::vector<QTcpSocket*> connections_;
  QTimer alive_;
  QElapsedTimer clock_;
  qint64 lastAliveMs_ = 0;
  int aliveSent_ = 0;
};

}  // namespace probar::test
