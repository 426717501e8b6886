/*
 * Shows a room emulator as a checklist of rooms with All and None buttons. The emulator gets the
 * form's send function, handles incoming packets and is stepped every 50 ms by a timer. The list
 * is rebuilt when a packet reports a change, and its check marks are re-synced after each change
 * made from the UI. List signals are blocked while the code sets items, so those changes do not
 * come back as clicks.
 */
#include "bustools/ui/multiroom_form.h"

#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>

namespace probar {

TMultiroomForm::TMultiroomForm(QWidget* parent, SendCallback send)
    : TQProbarForm(parent, send), emulator_(SendFunction()) {
  setWindowTitle(QStringLiteral("Multiroom Emulator"));
  SetFixedBorder(true);
  setFixedSize(330, 200);
  SetBackgroundColor(QColor(0, 128, 0));

  list_ = new QListWidget(this);
  list_->setObjectName(QStringLiteral("RoomCheckListBox"));
  list_->setGeometry(146, 8, 176, 152);
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  connect(list_, &QListWidget::itemChanged, this, &TMultiroomForm::RoomCheckListBoxClickCheck);

  buttonAll_ = new QPushButton(QStringLiteral("All"), this);
  buttonAll_->setObjectName(QStringLiteral("ButtonAll"));
  buttonAll_->setGeometry(146, 167, 86, 25);
  buttonNone_ = new QPushButton(QStringLiteral("None"), this);
  buttonNone_->setObjectName(QStringLiteral("ButtonNone"));
  buttonNone_->setGeometry(236, 167, 86, 25);
  connect(buttonAll_, &QPushButton::clicked, this, &TMultiroomForm::ButtonAllClick);
  connect(buttonNone_, &QPushButton::clicked, this, &TMultiroomForm::ButtonNoneClick);

  timer_ = new QTimer(this);
  timer_->setObjectName(QStringLiteral("TimerRoomTask"));
  timer_->setInterval(50);
  connect(timer_, &QTimer::timeout, this, &TMultiroomForm::TimerRoomTaskTimer);
  // Starts at construction, so the room task runs whether or not the window is shown.
  timer_->start();
}

void TMultiroomForm::ReceivePacket(uint8_t* bytes, int count, double) {
  // A true result means the emulator's items changed, and the whole list is rebuilt.
  if (emulator_.ReceivePacket(bytes, count)) ShowRoomList();
}

void TMultiroomForm::TimerRoomTaskTimer() { emulator_.RoomTask(); }

void TMultiroomForm::ButtonAllClick() {
  emulator_.CheckAll();
  ShowChecks();
}

void TMultiroomForm::ButtonNoneClick() {
  emulator_.CheckNone();
  ShowChecks();
}

void TMultiroomForm::RoomCheckListBoxClickCheck(QListWidgetItem* item) {
  const int room = list_->row(item);
  const bool checked = item->checkState() == Qt::Checked;
  const auto& items = emulator_.Items();
  // Rows outside the emulator's items are ignored, as are itemChanged signals whose check state
  // already matches the stored one.
  if (room < 0 || room >= static_cast<int>(items.size()) || items[room].checked == checked) return;
  emulator_.SetChecked(room, checked);
  ShowChecks();
}

void TMultiroomForm::ShowRoomList() {
  // The blocker keeps clear() and setCheckState from firing itemChanged back into
  // RoomCheckListBoxClickCheck.
  const QSignalBlocker block(list_);
  list_->clear();
  for (const auto& entry : emulator_.Items()) {
    auto* item = new QListWidgetItem(QString::fromLatin1(entry.name), list_);
    Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsUserCheckable;
    // Disabled entries are still listed and show their check state, but they cannot be toggled.
    if (entry.enabled) flags |= Qt::ItemIsEnabled;
    item->setFlags(flags);
    item->setCheckState(entry.checked ? Qt::Checked : Qt::Unchecked);
  }
}

void TMultiroomForm::ShowChecks() {
  const QSignalBlocker block(list_);
  const auto& items = emulator_.Items();
  // Only rows present in both the list and the items are synced.
  for (int row = 0; row < list_->count() && row < static_cast<int>(items.size()); ++row)
    list_->item(row)->setCheckState(items[row].checked ? Qt::Checked : Qt::Unchecked);
}

}  // namespace probar
