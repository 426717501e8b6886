#pragma once

#include <QDialog>
#include <QString>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "qlink/frame_codec.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QSerialPort;
class QSpinBox;
class QTcpSocket;

namespace probar {

class TSettingsStore;
class TSimulatorLink;

// The connection manager and its "Connection Setup" window: owns the link (a serial port, a
// TCP client, or the in-process bus simulator), sends the panels' frames and decodes what
// arrives. Everything runs on the GUI thread.
class TQComForm : public QDialog {
  Q_OBJECT
 public:
  using StatusCallback = std::function<void(const QString& text)>;

  // The port list's entry that connects to the built-in bus simulator.
  static const QString kSimulatorPort;

  explicit TQComForm(QWidget* parent = nullptr);
  ~TQComForm() override;

  void SetStatusCallback(StatusCallback callback);
  void SetReceiveCallback(FrameDecoder::PacketHandler callback);

  // The send callback every panel gets: encodes the frame, writes it to the open link and, on
  // an echoing link (serial port, simulator), delivers its echo before returning.
  void SendFrame(const uint8_t* bytes, int count);

  void SaveSettings(TSettingsStore& store);
  void LoadSettings(TSettingsStore& store);
  // Closes the link and opens the kind the settings choose (serial port or TCP/IP).
  void OpenConnection();
  void CloseConnection();

  // A serial device by name ("ttyUSB0", "/dev/ttyUSB0", a pseudo-terminal path) or, for
  // kSimulatorPort, the simulator.
  void OpenSerial(const QString& name);
  void ConnectTcp(const QString& host, int port);
  void OpenSimulator();

  // True while the link echoes what is sent (serial port and simulator).
  bool IsEchoing() const;
  bool IsSerialMode() const;

  // Fills the port list anew, keeping the selection.
  void RefreshPortList();

  // Controls, for tests and the main window.
  QComboBox* ComboBoxCOMPort() const { return comboBoxCOMPort_; }
  QRadioButton* RadioBtnCOMMode() const { return radioBtnCOMMode_; }
  QRadioButton* RadioBtnTCPMode() const { return radioBtnTCPMode_; }
  QLineEdit* EditTCPHost() const { return editTCPHost_; }
  QSpinBox* EditTCPPort() const { return editTCPPort_; }
  QTimer& TimerKeepAlife() { return timerKeepAlife_; }
  // The keep-alive timer's handler: a complete new TCP connection.
  void TimerKeepAlifeTimer();
  // The pause between closing a serial port and opening one again (1000 ms; tests shorten it).
  void SetClosePause(int ms) { closePauseMs_ = ms; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void Status(const QString& text);
  void DecodeBlock(const QByteArray& block);
  void SerialRead();
  void SerialFailed();
  void StartSerialOpen(const QString& name);
  void CloseSerial();
  void CloseTcp();
  void TcpConnectFailed();
  void UpdateModeControls();

  QComboBox* comboBoxCOMPort_;
  QRadioButton* radioBtnCOMMode_;
  QRadioButton* radioBtnTCPMode_;
  QLineEdit* editTCPHost_;
  QSpinBox* editTCPPort_;
  QLabel* label1_;

  StatusCallback status_;
  FrameDecoder decoder_;      // received text
  FrameDecoder echoDecoder_;  // the local echo of sent frames

  QSerialPort* serial_ = nullptr;
  QString serialName_;
  QTimer pendingOpen_;       // the open that waits for the pause after a close
  QString pendingOpenName_;
  qint64 reopenNotBefore_ = 0;
  int closePauseMs_ = 1000;

  QTcpSocket* socket_ = nullptr;
  QString tcpHost_;
  int tcpPort_ = 0;
  QTimer timerKeepAlife_;
  QTimer connectTimeout_;

  std::unique_ptr<TSimulatorLink> simulator_;
};

}  // namespace probar
