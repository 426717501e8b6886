#pragma once

#include <memory>
#include <vector>

#include "emulators/qlib_api.h"
#include "emulators/ui/qlib_panel_library.h"
#include "emulators/remote_keys.h"
#include "shell/ui/qprobar_form.h"

class QComboBox;
class QLabel;
class QPushButton;
class QTimer;

namespace probar {

// "Remote Control": the keys of a handset, each sending its key packet when pressed, with a
// protocol library instance running beside them.
class TRemoteForm : public TQProbarForm {
  Q_OBJECT
 public:
  // library: nullptr for the protocol library itself.
  TRemoteForm(QWidget* parent, SendCallback send, TQLibApi* library = nullptr);
  ~TRemoteForm() override;

  void ReceivePacket(uint8_t* bytes, int count, double time) override;
  void LoadFromIni(TIniFile& ini, int index) override;
  void SaveToIni(TIniFile& ini, int index) override;

  void QLibTimerTimer();
  QTimer* QLibTimer() const { return library_->Timer(); }
  // The key buttons in the order of RemoteKeys().
  const std::vector<QPushButton*>& KeyButtons() const { return keyButtons_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void LibraryEvent(uint32_t event, const uint8_t* data, int32_t value);
  void KeyPressed(int index);

  std::unique_ptr<TQLibPanelLibrary> library_;
  std::vector<QPushButton*> keyButtons_;
  QComboBox* unitBox_ = nullptr;
  QLabel* labelCenterTreble_ = nullptr;
  QLabel* labelSubBass_ = nullptr;
  QLabel* labelRearBal_ = nullptr;
  QString restoredUnit_;
  bool shownOnce_ = false;
};

}  // namespace probar
