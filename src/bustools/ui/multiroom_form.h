#pragma once

#include "bustools/multiroom_emulator.h"
#include "shell/ui/qprobar_form.h"

class QListWidget;
class QListWidgetItem;
class QPushButton;
class QTimer;

namespace probar {

// "Multiroom Emulator": answers for the rooms checked in its room list.
class TMultiroomForm : public TQProbarForm {
  Q_OBJECT
 public:
  TMultiroomForm(QWidget* parent, SendCallback send);

  void ReceivePacket(uint8_t* bytes, int count, double time) override;

  void TimerRoomTaskTimer();
  void ButtonAllClick();
  void ButtonNoneClick();
  // The user ticked or unticked an item.
  void RoomCheckListBoxClickCheck(QListWidgetItem* item);

  const TMultiroomEmulator& Emulator() const { return emulator_; }
  QListWidget* RoomCheckListBox() const { return list_; }
  QTimer* TimerRoomTask() const { return timer_; }

 private:
  // Shows the emulator's room list: items, enabled state and check marks.
  void ShowRoomList();
  void ShowChecks();

  TMultiroomEmulator emulator_;
  QListWidget* list_ = nullptr;
  QPushButton* buttonAll_ = nullptr;
  QPushButton* buttonNone_ = nullptr;
  QTimer* timer_ = nullptr;
};

}  // namespace probar
