#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include "link/transport.h"

class QSerialPort;

namespace probar {

// A serial port at 57600 baud, 8 data bits, no parity, 1 stop bit, no flow control. Sent frames
// come back as the local echo. A port that was just closed gets a pause before it is opened
// again (some USB adapters refuse a quick reopen); the event loop keeps running meanwhile.
class TSerialTransport : public QObject, public TTransport {
  Q_OBJECT
 public:
  // name: "ttyUSB0", "/dev/ttyUSB0" or the path of a pseudo-terminal.
  explicit TSerialTransport(QString name, int closePauseMs = 1000);
  ~TSerialTransport() override;

  void Open() override;
  void Close() override;
  bool IsOpen() const override;
  bool Echoes() const override { return true; }
  void Write(std::string_view frame) override;
  std::string Description() const override;

  const QString& Name() const { return name_; }

 private:
  void StartOpen();
  void Read();
  void Failed();

  QString name_;
  int closePauseMs_;
  QSerialPort* port_ = nullptr;
  QTimer pendingOpen_;
};

}  // namespace probar
