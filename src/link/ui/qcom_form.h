#pragma once

#include <QDialog>
#include <QString>
#include <cstdint>
#include <functional>

#include "link/frame_codec.h"

namespace probar {

class TSettingsStore;

// The connection manager and its "Connection Setup" window: owns the link (serial port, TCP
// client or the in-process bus simulator), sends frames and decodes what arrives.
class TQComForm : public QDialog {
  Q_OBJECT
 public:
  using StatusCallback = std::function<void(const QString& text)>;

  explicit TQComForm(QWidget* parent = nullptr);
  ~TQComForm() override;

  void SetStatusCallback(StatusCallback callback);
  void SetReceiveCallback(FrameDecoder::PacketHandler callback);

  // The send callback every panel gets.
  void SendFrame(const uint8_t* bytes, int count);

  void SaveSettings(TSettingsStore& store);
  void LoadSettings(TSettingsStore& store);
  void OpenConnection();
  void CloseConnection();

  // True while the link echoes what is sent (serial port and simulator).
  bool IsEchoing() const;

 private:
  struct Impl;
  Impl* d_;
};

}  // namespace probar
