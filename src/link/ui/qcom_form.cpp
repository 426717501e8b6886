#include "link/ui/qcom_form.h"

#include <QComboBox>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSerialPort>
#include <QSerialPortInfo>
#include <QSpinBox>
#include <QTcpSocket>
#include <QVBoxLayout>
#include <algorithm>

#include "sim/io/simulator_link.h"
#include "platform/settings_store.h"

namespace probar {

const QString TQComForm::kSimulatorPort = QStringLiteral("Simulator");

namespace {
constexpr int kKeepAliveMs = 3000;
constexpr int kConnectTimeoutMs = 1000;
constexpr int kDefaultTcpPort = 10001;

qint64 NowMs() { return QDateTime::currentMSecsSinceEpoch(); }

// Received text is decoded up to the first zero byte of its block.
QByteArray UpToZero(const QByteArray& block) {
  const int zero = block.indexOf('\0');
  return zero < 0 ? block : block.left(zero);
}
}  // namespace

TQComForm::TQComForm(QWidget* parent)
    : QDialog(parent),
      comboBoxCOMPort_(new QComboBox),
      radioBtnCOMMode_(new QRadioButton(QStringLiteral("Serial"))),
      radioBtnTCPMode_(new QRadioButton(QStringLiteral("TCP/IP"))),
      editTCPHost_(new QLineEdit(QStringLiteral("127.0.0.1"))),
      editTCPPort_(new QSpinBox),
      label1_(new QLabel(QStringLiteral("Select COM Port"))) {
  setWindowTitle(QStringLiteral("Connection Setup"));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint);

  comboBoxCOMPort_->setObjectName(QStringLiteral("ComboBoxCOMPort"));
  // Ports come from the system's list; a device path (a pseudo-terminal) may be typed in.
  comboBoxCOMPort_->setEditable(true);
  comboBoxCOMPort_->setInsertPolicy(QComboBox::NoInsert);
  radioBtnCOMMode_->setObjectName(QStringLiteral("RadioBtnCOMMode"));
  radioBtnTCPMode_->setObjectName(QStringLiteral("RadioBtnTCPMode"));
  radioBtnCOMMode_->setChecked(true);
  editTCPPort_->setRange(1, 65535);
  editTCPPort_->setValue(kDefaultTcpPort);

  auto* panel1 = new QGroupBox;
  panel1->setObjectName(QStringLiteral("Panel1"));
  auto* serialLayout = new QVBoxLayout(panel1);
  serialLayout->addWidget(radioBtnCOMMode_);
  serialLayout->addWidget(label1_);
  serialLayout->addWidget(comboBoxCOMPort_);
  serialLayout->addWidget(radioBtnTCPMode_);
  auto* tcpForm = new QFormLayout;
  tcpForm->addRow(QStringLiteral("Host"), editTCPHost_);
  tcpForm->addRow(QStringLiteral("Port"), editTCPPort_);
  serialLayout->addLayout(tcpForm);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  buttons->button(QDialogButtonBox::Ok)->setDefault(true);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(panel1);
  layout->addWidget(buttons);
  layout->setSizeConstraint(QLayout::SetFixedSize);

  connect(radioBtnCOMMode_, &QRadioButton::toggled, this, &TQComForm::UpdateModeControls);
  UpdateModeControls();

  decoder_.SetKeepAliveHandler([this] {
    if (timerKeepAlife_.isActive()) timerKeepAlife_.start();
  });

  timerKeepAlife_.setInterval(kKeepAliveMs);
  connect(&timerKeepAlife_, &QTimer::timeout, this, &TQComForm::TimerKeepAlifeTimer);
  connectTimeout_.setSingleShot(true);
  connectTimeout_.setInterval(kConnectTimeoutMs);
  connect(&connectTimeout_, &QTimer::timeout, this, &TQComForm::TcpConnectFailed);
  pendingOpen_.setSingleShot(true);
  connect(&pendingOpen_, &QTimer::timeout, this, [this] { StartSerialOpen(pendingOpenName_); });
}

TQComForm::~TQComForm() {
  status_ = nullptr;
  CloseConnection();
}

void TQComForm::SetStatusCallback(StatusCallback callback) { status_ = std::move(callback); }

void TQComForm::SetReceiveCallback(FrameDecoder::PacketHandler callback) {
  decoder_.SetPacketHandler(callback);
  echoDecoder_.SetPacketHandler(std::move(callback));
}

void TQComForm::Status(const QString& text) {
  if (status_) status_(text);
}

void TQComForm::UpdateModeControls() {
  const bool serial = radioBtnCOMMode_->isChecked();
  comboBoxCOMPort_->setEnabled(serial);
  label1_->setEnabled(serial);
  editTCPHost_->setEnabled(!serial);
  editTCPPort_->setEnabled(!serial);
}

bool TQComForm::IsSerialMode() const { return radioBtnCOMMode_->isChecked(); }

bool TQComForm::IsEchoing() const { return (serial_ && serial_->isOpen()) || simulator_; }

void TQComForm::showEvent(QShowEvent* event) {
  RefreshPortList();
  QDialog::showEvent(event);
}

void TQComForm::RefreshPortList() {
  const QString current = comboBoxCOMPort_->currentText();
  QStringList names;
  for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) names << info.portName();
  std::sort(names.begin(), names.end());
  names.removeDuplicates();
  names << kSimulatorPort;
  comboBoxCOMPort_->clear();
  comboBoxCOMPort_->addItems(names);
  const int index = comboBoxCOMPort_->findText(current);
  comboBoxCOMPort_->setCurrentIndex(index);
  if (index < 0) comboBoxCOMPort_->setEditText(current);
}

// ---- sending and receiving --------------------------------------------------------------

void TQComForm::SendFrame(const uint8_t* bytes, int count) {
  const std::string frame = EncodeFrame(bytes, count);
  bool echoing = false;
  if (socket_ && socket_->state() == QAbstractSocket::ConnectedState) {
    socket_->write(frame.data(), static_cast<qint64>(frame.size()));
  }
  if (serial_ && serial_->isOpen()) {
    // QSerialPort queues what it cannot write at once; frames leave whole and in order.
    serial_->write(frame.data(), static_cast<qint64>(frame.size()));
    echoing = true;
  }
  if (simulator_) {
    simulator_->Write(frame);
    echoing = true;
  }
  if (!echoing) return;
  const std::string echo = EchoFrame(frame);
  // The echo has a decoder of its own, so a frame that is half received meanwhile stays whole.
  if (!echo.empty()) echoDecoder_.Decode(echo);
}

void TQComForm::DecodeBlock(const QByteArray& block) {
  const QByteArray text = UpToZero(block);
  if (!text.isEmpty()) decoder_.Decode(std::string_view(text.constData(), static_cast<size_t>(text.size())));
}

// ---- settings -----------------------------------------------------------------------------

void TQComForm::SaveSettings(TSettingsStore& store) {
  const QString port = comboBoxCOMPort_->currentText();
  store.WriteInteger(QStringLiteral("COM"), radioBtnCOMMode_->isChecked() ? 1 : 0);
  store.WriteInteger(QStringLiteral("COMPort"), comboBoxCOMPort_->findText(port));
  store.WriteString(QStringLiteral("COMPortName"), port);
  store.WriteString(QStringLiteral("TCPHost"), editTCPHost_->text());
  store.WriteInteger(QStringLiteral("TCPPort"), editTCPPort_->value());
  store.Flush();
}

void TQComForm::LoadSettings(TSettingsStore& store) {
  comboBoxCOMPort_->clear();
  RefreshPortList();
  const bool serial = store.ReadInteger(QStringLiteral("COM"), 1) != 0;
  (serial ? radioBtnCOMMode_ : radioBtnTCPMode_)->setChecked(true);
  if (store.Contains(QStringLiteral("COMPortName"))) {
    // The name wins over the index: USB adapters come and go, and an index alone drifts.
    const QString name = store.ReadString(QStringLiteral("COMPortName"));
    const int index = comboBoxCOMPort_->findText(name);
    comboBoxCOMPort_->setCurrentIndex(index);
    if (index < 0) comboBoxCOMPort_->setEditText(name);
  } else {
    const int index = store.ReadInteger(QStringLiteral("COMPort"), -1);
    comboBoxCOMPort_->setCurrentIndex(index >= 0 && index < comboBoxCOMPort_->count() ? index : -1);
  }
  editTCPHost_->setText(store.ReadString(QStringLiteral("TCPHost"), QStringLiteral("127.0.0.1")));
  editTCPPort_->setValue(store.ReadInteger(QStringLiteral("TCPPort"), kDefaultTcpPort));
}

// ---- connection ---------------------------------------------------------------------------

void TQComForm::OpenConnection() {
  Status(QStringLiteral("No connection established."));
  CloseConnection();
  if (radioBtnCOMMode_->isChecked())
    OpenSerial(comboBoxCOMPort_->currentText());
  else
    ConnectTcp(editTCPHost_->text(), editTCPPort_->value());
}

void TQComForm::CloseConnection() {
  CloseSerial();
  CloseTcp();
  simulator_.reset();
  timerKeepAlife_.stop();
}

void TQComForm::OpenSerial(const QString& name) {
  CloseConnection();
  if (name == kSimulatorPort) {
    OpenSimulator();
    return;
  }
  // A port that was just closed gets its pause before it is opened again; the window keeps
  // painting meanwhile.
  const qint64 wait = reopenNotBefore_ - NowMs();
  if (wait > 0) {
    pendingOpenName_ = name;
    pendingOpen_.start(static_cast<int>(wait));
    return;
  }
  StartSerialOpen(name);
}

void TQComForm::StartSerialOpen(const QString& name) {
  auto* port = new QSerialPort(this);
  port->setPortName(name);
  if (name.isEmpty() || !port->open(QIODevice::ReadWrite)) {
    delete port;
    Status(QStringLiteral("COM Error: Unable to open ") + name + QStringLiteral(" Port."));
    return;
  }
  port->setBaudRate(QSerialPort::Baud57600);
  port->setParity(QSerialPort::NoParity);
  port->setDataBits(QSerialPort::Data8);
  port->setStopBits(QSerialPort::OneStop);
  port->setFlowControl(QSerialPort::NoFlowControl);
  serial_ = port;
  serialName_ = name;
  connect(port, &QSerialPort::readyRead, this, &TQComForm::SerialRead);
  connect(port, &QSerialPort::errorOccurred, this, [this, port](QSerialPort::SerialPortError error) {
    if (error == QSerialPort::NoError || error == QSerialPort::TimeoutError) return;
    // Closed from the event loop, not from inside the port's own signal.
    QTimer::singleShot(0, this, [this, port] {
      if (serial_ == port) SerialFailed();
    });
  });
  Status(QStringLiteral("COM: Connected to ") + name);
}

void TQComForm::SerialRead() {
  if (serial_) DecodeBlock(serial_->readAll());
}

void TQComForm::SerialFailed() {
  const QString name = serialName_;
  CloseSerial();
  Status(QStringLiteral("COM Error: Connection to ") + name + QStringLiteral(" lost."));
}

void TQComForm::CloseSerial() {
  pendingOpen_.stop();
  if (!serial_) return;
  QSerialPort* port = serial_;
  serial_ = nullptr;
  port->disconnect(this);
  if (port->isOpen()) {
    port->clear();
    port->close();
    reopenNotBefore_ = NowMs() + closePauseMs_;
  }
  port->deleteLater();
}

void TQComForm::OpenSimulator() {
  CloseConnection();
  simulator_ = std::make_unique<TSimulatorLink>([this](std::string_view text) {
    const QByteArray block(text.data(), static_cast<qsizetype>(text.size()));
    DecodeBlock(block);
  });
  Status(QStringLiteral("SIM: Connected to Simulator"));
}

void TQComForm::ConnectTcp(const QString& host, int port) {
  tcpHost_ = host;
  tcpPort_ = port;
  CloseConnection();
  timerKeepAlife_.start();
  auto* socket = new QTcpSocket(this);
  socket_ = socket;
  connect(socket, &QTcpSocket::connected, this, [this, socket] {
    if (socket != socket_) return;
    connectTimeout_.stop();
    Status(QStringLiteral("TCP/IP: Connected to %1:%2").arg(tcpHost_).arg(tcpPort_));
  });
  connect(socket, &QTcpSocket::errorOccurred, this, [this, socket](QAbstractSocket::SocketError) {
    // A refused or failed connect is a failure; errors on an open connection are left to the
    // keep-alive timer, which connects anew when no "!" arrives.
    if (socket == socket_ && connectTimeout_.isActive()) TcpConnectFailed();
  });
  connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
    if (socket == socket_) DecodeBlock(socket->readAll());
  });
  Status(QStringLiteral("TCP/IP: Connecting to %1:%2").arg(host).arg(port));
  connectTimeout_.start();
  socket->connectToHost(host, static_cast<quint16>(port));
}

void TQComForm::TcpConnectFailed() {
  connectTimeout_.stop();
  if (socket_) {
    QTcpSocket* socket = socket_;
    socket_ = nullptr;
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
  }
  Status(QStringLiteral("TCP/IP Error: Could not connect to %1:%2").arg(tcpHost_).arg(tcpPort_));
}

void TQComForm::CloseTcp() {
  connectTimeout_.stop();
  if (!socket_) return;
  QTcpSocket* socket = socket_;
  socket_ = nullptr;
  socket->disconnect(this);
  socket->abort();
  socket->deleteLater();
}

void TQComForm::TimerKeepAlifeTimer() { ConnectTcp(tcpHost_, tcpPort_); }

}  // namespace probar
