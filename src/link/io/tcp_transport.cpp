#include "link/io/tcp_transport.h"

#include <QTcpSocket>

namespace probar {

TTcpTransport::TTcpTransport(QString host, int port, int keepAliveMs) : host_(std::move(host)), port_(port) {
  timerKeepAlife_.setInterval(keepAliveMs);
  connect(&timerKeepAlife_, &QTimer::timeout, this, &TTcpTransport::TimerKeepAlifeTimer);
  connectTimeout_.setSingleShot(true);
  connectTimeout_.setInterval(kConnectTimeoutMs);
  connect(&connectTimeout_, &QTimer::timeout, this, &TTcpTransport::ConnectFailed);
}

TTcpTransport::~TTcpTransport() { Close(); }

std::string TTcpTransport::HostPort() const { return host_.toStdString() + ":" + std::to_string(port_); }

std::string TTcpTransport::Description() const { return "tcp " + HostPort(); }

void TTcpTransport::Open() {
  Close();
  timerKeepAlife_.start();
  Connect();
}

void TTcpTransport::Close() {
  timerKeepAlife_.stop();
  DropSocket();
}

bool TTcpTransport::IsOpen() const { return socket_ && socket_->state() == QAbstractSocket::ConnectedState; }

void TTcpTransport::Write(std::string_view frame) {
  if (IsOpen()) socket_->write(frame.data(), static_cast<qint64>(frame.size()));
}

void TTcpTransport::KeepAlive() {
  if (timerKeepAlife_.isActive()) timerKeepAlife_.start();
}

void TTcpTransport::TimerKeepAlifeTimer() {
  DropSocket();
  Connect();
}

void TTcpTransport::Connect() {
  DropSocket();
  auto* socket = new QTcpSocket(this);
  socket_ = socket;
  connect(socket, &QTcpSocket::connected, this, [this, socket] {
    if (socket != socket_) return;
    connectTimeout_.stop();
    Status("TCP/IP: Connected to " + HostPort());
  });
  connect(socket, &QTcpSocket::errorOccurred, this, [this, socket](QAbstractSocket::SocketError) {
    if (socket != socket_) return;
    if (connectTimeout_.isActive()) {
      ConnectFailed();
    } else {
      // Closed from the event loop, not from inside the socket's own signal.
      QTimer::singleShot(0, this, [this, socket] {
        if (socket == socket_) ConnectionLost();
      });
    }
  });
  connect(socket, &QTcpSocket::readyRead, this, [this, socket] { Read(socket); });
  Status("TCP/IP: Connecting to " + HostPort());
  connectTimeout_.start();
  socket->connectToHost(host_, static_cast<quint16>(port_));
}

void TTcpTransport::Read(QTcpSocket* socket) {
  if (socket != socket_) return;
  const QByteArray block = socket->read(kMaxReadBlock);
  Received(std::string_view(block.constData(), static_cast<size_t>(block.size())));
  // What is left is read at the next turn of the event loop.
  if (socket == socket_ && socket->bytesAvailable() > 0)
    QTimer::singleShot(0, this, [this, socket] { Read(socket); });
}

void TTcpTransport::DropSocket() {
  connectTimeout_.stop();
  if (!socket_) return;
  QTcpSocket* socket = socket_;
  socket_ = nullptr;
  socket->disconnect(this);
  socket->abort();
  socket->deleteLater();
}

// A failed connect is reported; the keep-alive timer tries again.
void TTcpTransport::ConnectFailed() {
  DropSocket();
  Status("TCP/IP Error: Could not connect to " + HostPort());
}

// The peer closed the connection or it broke: say so at once; the keep-alive timer connects
// anew when its interval is over.
void TTcpTransport::ConnectionLost() {
  DropSocket();
  Status("TCP/IP Error: Connection to " + HostPort() + " lost.");
  Lost(true);
}

}  // namespace probar
