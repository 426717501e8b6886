#pragma once

#include <memory>

#include "emulators/qlib_api.h"
#include "emulators/ui/qlib_panel_library.h"
#include "shell/ui/qprobar_form.h"

class QComboBox;
class QPushButton;
class QTimer;

namespace probar {

// "Display Panel": the front panel of a room display unit. The protocol library holds the
// device logic and paints the display area; the panel forwards every user action to it.
class TDisplayForm : public TQProbarForm, private TQLibWindow {
  Q_OBJECT
 public:
  // library: nullptr for the protocol library itself.
  TDisplayForm(QWidget* parent, SendCallback send, TQLibApi* library = nullptr);
  ~TDisplayForm() override;

  void ReceivePacket(uint8_t* bytes, int count, double time) override;
  void LoadFromIni(TIniFile& ini, int index) override;
  void SaveToIni(TIniFile& ini, int index) override;

  // Refresh: commands 10 and 11.
  Q_INVOKABLE void RefreshDisplay();
  // Selects room list entry index as if the user had chosen it; nothing when there is none.
  Q_INVOKABLE void SelectRoomByPosition(int index);

  void RepeatTimerTimer();
  QTimer* RepeatTimer() const { return repeatTimer_; }
  int HeldSoftkey() const { return heldSoftkey_; }

 protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  void Invalidate() override;
  void LibraryEvent(uint32_t event, const uint8_t* data, int32_t value);
  int32_t Exec(int32_t command, intptr_t p1 = 0, intptr_t p2 = 0);
  void SelectRoom(const QString& name);
  bool KeyTyped(QKeyEvent* event);
  void SoftkeyDown(int number);
  void JogDown(bool right);
  void RoomBoxChange(int index);
  void BtnPowerClick();
  void BtnLocalClick();
  QPushButton* MakeButton(const char* name, const QString& caption, int x, int y, int w, int h);

  std::unique_ptr<TQLibPanelLibrary> library_;
  QPushButton* softkeys_[8] = {};
  QComboBox* roomBox_ = nullptr;
  QPushButton* btnTimer_ = nullptr;
  QPushButton* btnAmp_ = nullptr;
  QPushButton* btnSource_ = nullptr;
  QPushButton* btnPower_ = nullptr;
  QPushButton* btnLocal_ = nullptr;
  QPushButton* btnJogLeft_ = nullptr;
  QPushButton* btnJogRight_ = nullptr;
  QPushButton* btnMenu_ = nullptr;
  QTimer* repeatTimer_ = nullptr;
  bool jogLeftHeld_ = false;
  bool jogRightHeld_ = false;
  int heldSoftkey_ = -1;
};

}  // namespace probar
