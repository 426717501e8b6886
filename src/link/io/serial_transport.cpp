#include "link/io/serial_transport.h"

#include <QDateTime>
#include <QHash>
#include <QSerialPort>

#include "link/io/serial_open_probe.h"

namespace probar {

namespace {
qint64 NowMs() { return QDateTime::currentMSecsSinceEpoch(); }

// When each port may be opened again after its last close.
QHash<QString, qint64>& ReopenNotBefore() {
  static QHash<QString, qint64> times;
  return times;
}

std::string Std(const QString& text) { return text.toStdString(); }
}  // namespace

TSerialTransport::TSerialTransport(QString name, int closePauseMs)
    : name_(std::move(name)), closePauseMs_(closePauseMs) {
  pendingOpen_.setSingleShot(true);
  connect(&pendingOpen_, &QTimer::timeout, this, &TSerialTransport::StartOpen);
}

TSerialTransport::~TSerialTransport() { Close(); }

void TSerialTransport::Open() {
  Close();
  const qint64 wait = ReopenNotBefore().value(name_, 0) - NowMs();
  if (wait > 0) {
    pendingOpen_.start(static_cast<int>(wait));
    return;
  }
  StartOpen();
}

void TSerialTransport::StartOpen() {
  auto* port = new QSerialPort(this);
  port->setPortName(name_);
  if (name_.isEmpty()) {
    // Nothing was chosen yet: the empty port list of the set-up window says it all.
    delete port;
    Status("COM Error: Unable to open  Port.");
    return;
  }
  if (!port->open(QIODevice::ReadWrite)) {
    const bool lockRefused = port->error() == QSerialPort::PermissionError;
    const QString portText = port->errorString();
    delete port;
    // The reason first, so that whoever ends on the status text can tell it as well.
    OpenFailed(SerialOpenAdvice(ProbeSerialOpen(name_, lockRefused, portText)));
    Status("COM Error: Unable to open " + Std(name_) + " Port.");
    return;
  }
  port->setBaudRate(QSerialPort::Baud57600);
  port->setParity(QSerialPort::NoParity);
  port->setDataBits(QSerialPort::Data8);
  port->setStopBits(QSerialPort::OneStop);
  port->setFlowControl(QSerialPort::NoFlowControl);
  port_ = port;
  connect(port, &QSerialPort::readyRead, this, &TSerialTransport::Read);
  connect(port, &QSerialPort::errorOccurred, this, [this, port](QSerialPort::SerialPortError error) {
    if (error == QSerialPort::NoError || error == QSerialPort::TimeoutError) return;
    // Closed from the event loop, not from inside the port's own signal.
    QTimer::singleShot(0, this, [this, port] {
      if (port_ == port) Failed();
    });
  });
  Status("COM: Connected to " + Std(name_));
}

void TSerialTransport::Read() {
  if (!port_) return;
  QSerialPort* port = port_;
  const QByteArray block = port->read(kMaxReadBlock);
  Received(std::string_view(block.constData(), static_cast<size_t>(block.size())));
  // What is left is read at the next turn of the event loop.
  if (port_ == port && port->bytesAvailable() > 0)
    QTimer::singleShot(0, this, [this, port] {
      if (port_ == port) Read();
    });
}

void TSerialTransport::Failed() {
  Close();
  Status("COM Error: Connection to " + Std(name_) + " lost.");
  Lost(false);
}

void TSerialTransport::Close() {
  pendingOpen_.stop();
  if (!port_) return;
  QSerialPort* port = port_;
  port_ = nullptr;
  port->disconnect(this);
  if (port->isOpen()) {
    port->clear();
    port->close();
    ReopenNotBefore().insert(name_, NowMs() + closePauseMs_);
  }
  port->deleteLater();
}

bool TSerialTransport::IsOpen() const { return port_ && port_->isOpen(); }

void TSerialTransport::Write(std::string_view frame) {
  // QSerialPort queues what it cannot write at once; frames leave whole and in order.
  if (IsOpen()) port_->write(frame.data(), static_cast<qint64>(frame.size()));
}

std::string TSerialTransport::Description() const { return "serial " + Std(name_) + " 57600 8N1"; }

}  // namespace probar
