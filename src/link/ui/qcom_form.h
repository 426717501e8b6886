#pragma once

#include <QDialog>
#include <QString>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "link/link.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QSpinBox;

namespace probar {

class TSettingsStore;
class TTcpTransport;

// The connection manager and its "Connection Setup" window: holds the stored choice of link
// and owns the link itself (a serial port, a TCP client, or a transport registered by name such
// as the built-in simulator), which sends the panels' frames and decodes what arrives.
// Everything runs on the GUI thread.
class TQComForm : public QDialog {
  Q_OBJECT
 public:
  using StatusCallback = std::function<void(const QString& text)>;

  // Loads the stored settings (LoadSettings) from the program's settings store.
  explicit TQComForm(QWidget* parent = nullptr);
  ~TQComForm() override;

  void SetStatusCallback(StatusCallback callback);
  void SetReceiveCallback(FrameDecoder::PacketHandler callback);
  // Told when the link breaks by itself; willReconnect on a TCP link, which connects anew.
  void SetLinkLostCallback(TLink::LostCallback callback) { link_.SetLostCallback(std::move(callback)); }
  // Told why an attempt to connect failed (the port's permissions, another program holding
  // it, ...), once per attempt; with an empty text when the next attempt begins. The window
  // shows the same text under the port list.
  void SetOpenFailedCallback(StatusCallback callback) { openFailed_ = std::move(callback); }

  // The send callback every panel gets: encodes the frame, writes it to the open link and, on
  // an echoing link (serial port, simulator), delivers its echo before returning.
  void SendFrame(const uint8_t* bytes, int count);

  void SaveSettings(TSettingsStore& store);
  void LoadSettings(TSettingsStore& store);
  // Closes the link and opens the kind the settings choose (serial port or TCP/IP).
  void OpenConnection();
  void CloseConnection();

  // A serial device by name ("ttyUSB0", "/dev/ttyUSB0", a pseudo-terminal path) or a link
  // registered under that name (the simulator).
  void OpenSerial(const QString& name);
  void ConnectTcp(const QString& host, int port);

  // True while the link echoes what is sent (serial port and simulator).
  bool IsEchoing() const;
  bool IsSerialMode() const;

  // Fills the port list anew, keeping the selection.
  void RefreshPortList();

  // Controls, for tests and the main window.
  QComboBox* ComboBoxCOMPort() const { return comboBoxCOMPort_; }
  QRadioButton* RadioBtnCOMMode() const { return radioBtnCOMMode_; }
  QRadioButton* RadioBtnTCPMode() const { return radioBtnTCPMode_; }
  // Why the latest attempt failed; hidden while there is nothing to say.
  QLabel* LabelOpenFailure() const { return labelOpenFailure_; }
  QLineEdit* EditTCPHost() const { return editTCPHost_; }
  QSpinBox* EditTCPPort() const { return editTCPPort_; }
  // The TCP link's keep-alive timer; nullptr while the link is not TCP.
  QTimer* TimerKeepAlife() const;
  // The keep-alive timer's handler: a complete new TCP connection.
  void TimerKeepAlifeTimer();
  // The pause between closing a serial port and opening one again (1000 ms; tests shorten it).
  void SetClosePause(int ms) { closePauseMs_ = ms; }
  // The TCP keep-alive interval (3000 ms; tests shorten it).
  void SetKeepAliveInterval(int ms) { keepAliveMs_ = ms; }

  TLink& Link() { return link_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void Status(const QString& text);
  void OpenFailed(const QString& advice);
  void UpdateModeControls();
  TTcpTransport* Tcp() const;

  QComboBox* comboBoxCOMPort_;
  QRadioButton* radioBtnCOMMode_;
  QRadioButton* radioBtnTCPMode_;
  QLineEdit* editTCPHost_;
  QSpinBox* editTCPPort_;
  QLabel* label1_;
  QLabel* labelOpenFailure_;

  StatusCallback status_;
  StatusCallback openFailed_;
  int closePauseMs_ = 1000;
  int keepAliveMs_;
  TLink link_;
};

}  // namespace probar
