#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include "link/transport.h"

class QTcpSocket;

namespace probar {

// A TCP client to a bus bridge. The bridge sends "!" while it is alive; when none has come for
// the keep-alive interval (3000 ms), the connection is dropped and made anew, and the same
// happens after a connect fails or the peer closes the connection. Nothing is echoed.
class TTcpTransport : public QObject, public TTransport {
  Q_OBJECT
 public:
  static constexpr int kKeepAliveMs = 3000;
  static constexpr int kConnectTimeoutMs = 1000;

  TTcpTransport(QString host, int port, int keepAliveMs = kKeepAliveMs);
  ~TTcpTransport() override;

  void Open() override;
  void Close() override;
  bool IsOpen() const override;
  bool Echoes() const override { return false; }
  void Write(std::string_view frame) override;
  void KeepAlive() override;
  std::string Description() const override;

  QTimer& TimerKeepAlife() { return timerKeepAlife_; }
  // The keep-alive timer's handler: a complete new connection.
  void TimerKeepAlifeTimer();

 private:
  void Connect();
  void Read(QTcpSocket* socket);
  void DropSocket();
  void ConnectFailed();
  void ConnectionLost();
  std::string HostPort() const;

  QString host_;
  int port_;
  QTcpSocket* socket_ = nullptr;
  QTimer timerKeepAlife_;
  QTimer connectTimeout_;
};

}  // namespace probar
