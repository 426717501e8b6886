/*
 * Builds the "Connection Setup" dialog and drives one TLink from it. The constructor lays out the
 * serial and TCP controls, wires the link's status and open-failure events to the window's
 * callbacks, and loads the stored choice. OpenConnection closes the present link and opens a new
 * transport from what the controls hold: a registered one by name, a serial port, or a TCP client.
 * SaveSettings and LoadSettings move the same controls to and from a settings store.
 */
#include "link/ui/qcom_form.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSerialPortInfo>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>

#include "link/io/serial_transport.h"
#include "link/io/tcp_transport.h"
#include "link/transport_registry.h"
#include "platform/settings_store.h"

namespace probar {

namespace {
constexpr int kDefaultTcpPort = 10001;
}  // namespace

TQComForm::TQComForm(QWidget* parent)
    : QDialog(parent),
      comboBoxCOMPort_(new QComboBox),
      radioBtnCOMMode_(new QRadioButton(QStringLiteral("Serial"))),
      radioBtnTCPMode_(new QRadioButton(QStringLiteral("TCP/IP"))),
      editTCPHost_(new QLineEdit(QStringLiteral("127.0.0.1"))),
      editTCPPort_(new QSpinBox),
      label1_(new QLabel(QStringLiteral("Select COM Port"))),
      labelOpenFailure_(new QLabel),
      keepAliveMs_(TTcpTransport::kKeepAliveMs),
      link_([this](std::function<void()> job) { QTimer::singleShot(0, this, std::move(job)); }) {
  setWindowTitle(QStringLiteral("Connection Setup"));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint);

  comboBoxCOMPort_->setObjectName(QStringLiteral("ComboBoxCOMPort"));
  // Ports come from the system's list; a device path (a pseudo-terminal) may be typed in.
  comboBoxCOMPort_->setEditable(true);
  // Typed text is never added as an item, so the list holds only the system's ports and the
  // registered names; a typed path stays as the edit text.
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

  labelOpenFailure_->setObjectName(QStringLiteral("LabelOpenFailure"));
  labelOpenFailure_->setWordWrap(true);
  labelOpenFailure_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  labelOpenFailure_->setMinimumWidth(320);
  labelOpenFailure_->setStyleSheet(QStringLiteral("color: #a00000"));
  // Shown only by OpenFailed with a non-empty text.
  labelOpenFailure_->hide();

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  buttons->button(QDialogButtonBox::Ok)->setDefault(true);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(panel1);
  layout->addWidget(labelOpenFailure_);
  layout->addWidget(buttons);
  // The dialog takes its layout's size, so it grows when the failure label appears and shrinks
  // when it hides.
  layout->setSizeConstraint(QLayout::SetFixedSize);

  // Both radio buttons sit in panel1 and are exclusive there, so the serial button's toggled
  // signal fires on either change and one connection covers both.
  connect(radioBtnCOMMode_, &QRadioButton::toggled, this, &TQComForm::UpdateModeControls);
  // Sets the enabled states once for the default serial mode, since the setChecked above ran
  // before this connection existed.
  UpdateModeControls();

  link_.SetStatusCallback([this](const std::string& text) { Status(QString::fromStdString(text)); });
  link_.SetOpenFailedCallback([this](const std::string& advice) { OpenFailed(QString::fromStdString(advice)); });

  // The stored choice is held from the start: a workspace saved before any workspace load (Save
  // As, or quitting without a default workspace) writes back what the user chose, not the
  // window's defaults.
  TSettingsStore store;
  LoadSettings(store);
}

TQComForm::~TQComForm() {
  // The callbacks are dropped before closing, so nothing said while the link shuts down reaches
  // the owner during destruction.
  status_ = nullptr;
  openFailed_ = nullptr;
  CloseConnection();
}

void TQComForm::SetStatusCallback(StatusCallback callback) { status_ = std::move(callback); }

void TQComForm::SetReceiveCallback(FrameDecoder::PacketHandler callback) {
  link_.SetReceiveCallback(std::move(callback));
}

void TQComForm::Status(const QString& text) {
  if (status_) status_(text);
}

void TQComForm::OpenFailed(const QString& advice) {
  labelOpenFailure_->setText(advice);
  // TLink reports an empty text when a new Open() begins, which hides the label again.
  labelOpenFailure_->setVisible(!advice.isEmpty());
  if (openFailed_) openFailed_(advice);
}

void TQComForm::UpdateModeControls() {
  const bool serial = radioBtnCOMMode_->isChecked();
  comboBoxCOMPort_->setEnabled(serial);
  label1_->setEnabled(serial);
  editTCPHost_->setEnabled(!serial);
  editTCPPort_->setEnabled(!serial);
}

bool TQComForm::IsSerialMode() const { return radioBtnCOMMode_->isChecked(); }

bool TQComForm::IsEchoing() const { return link_.IsEchoing(); }

void TQComForm::showEvent(QShowEvent* event) {
  // Refilled on each show, so adapters plugged in since the last time appear.
  RefreshPortList();
  QDialog::showEvent(event);
}

void TQComForm::RefreshPortList() {
  const QString current = comboBoxCOMPort_->currentText();
  QStringList names;
  for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) names << info.portName();
  std::sort(names.begin(), names.end());
  names.removeDuplicates();
  // System ports come sorted and without duplicates; registered names follow in registration
  // order, unsorted.
  for (const std::string& name : NamedTransports()) names << QString::fromStdString(name);
  comboBoxCOMPort_->clear();
  comboBoxCOMPort_->addItems(names);
  const int index = comboBoxCOMPort_->findText(current);
  comboBoxCOMPort_->setCurrentIndex(index);
  // When the old text is not in the new list, no item is selected and the text is put back as
  // typed, e.g. a pseudo-terminal path such as "/dev/pts/3".
  if (index < 0) comboBoxCOMPort_->setEditText(current);
}

// ---- sending and receiving --------------------------------------------------------------

void TQComForm::SendFrame(const uint8_t* bytes, int count) { link_.SendFrame(bytes, count); }

// ---- settings -----------------------------------------------------------------------------

void TQComForm::SaveSettings(TSettingsStore& store) {
  const QString port = comboBoxCOMPort_->currentText();
  store.WriteInteger(QStringLiteral("COM"), radioBtnCOMMode_->isChecked() ? 1 : 0);
  // COMPort holds the index of the shown text, -1 for a typed path; COMPortName holds the text
  // itself.
  store.WriteInteger(QStringLiteral("COMPort"), comboBoxCOMPort_->findText(port));
  store.WriteString(QStringLiteral("COMPortName"), port);
  store.WriteString(QStringLiteral("TCPHost"), editTCPHost_->text());
  store.WriteInteger(QStringLiteral("TCPPort"), editTCPPort_->value());
  store.Flush();
}

void TQComForm::LoadSettings(TSettingsStore& store) {
  comboBoxCOMPort_->clear();
  RefreshPortList();
  // Without a stored "COM" value, serial mode is chosen.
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
    // An index from an older store that lies outside the present list selects nothing.
    comboBoxCOMPort_->setCurrentIndex(index >= 0 && index < comboBoxCOMPort_->count() ? index : -1);
  }
  editTCPHost_->setText(store.ReadString(QStringLiteral("TCPHost"), QStringLiteral("127.0.0.1")));
  editTCPPort_->setValue(store.ReadInteger(QStringLiteral("TCPPort"), kDefaultTcpPort));
}

// ---- connection ---------------------------------------------------------------------------

void TQComForm::OpenConnection() {
  // The status is reset before the old link closes; the new transport reports its own state once
  // it opens.
  Status(QStringLiteral("No connection established."));
  CloseConnection();
  if (radioBtnCOMMode_->isChecked())
    OpenSerial(comboBoxCOMPort_->currentText());
  else
    ConnectTcp(editTCPHost_->text(), editTCPPort_->value());
}

void TQComForm::CloseConnection() { link_.Close(); }

void TQComForm::OpenSerial(const QString& name) {
  // A registered name wins over a serial device of the same name.
  std::unique_ptr<TTransport> named = CreateNamedTransport(name.toStdString());
  if (named)
    link_.Open(std::move(named));
  else
    link_.Open(std::make_unique<TSerialTransport>(name, closePauseMs_));
}

void TQComForm::ConnectTcp(const QString& host, int port) {
  link_.Open(std::make_unique<TTcpTransport>(host, port, keepAliveMs_));
}

// Null unless the present transport is a TTcpTransport.
TTcpTransport* TQComForm::Tcp() const { return dynamic_cast<TTcpTransport*>(link_.Transport()); }

QTimer* TQComForm::TimerKeepAlife() const {
  TTcpTransport* tcp = Tcp();
  return tcp ? &tcp->TimerKeepAlife() : nullptr;
}

void TQComForm::TimerKeepAlifeTimer() {
  // Does nothing while the link is not TCP.
  if (TTcpTransport* tcp = Tcp()) tcp->TimerKeepAlifeTimer();
}

}  // namespace probar
