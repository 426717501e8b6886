/*
 * Runs the scene manager panel. Two toggle buttons choose Recall or Store mode, and a scene button
 * then picks a scene. In Recall mode a scene click sends its recall packet at once; in Store mode
 * the Store button sends the checked rooms as a store packet. After a store, a one-second
 * single-shot timer keeps every control disabled, then sends requests 3 and 4 and enables the
 * controls again. TSceneModel reads received packets for scene names and room ticks, and the
 * protocol library's events fill the room list and select entries in it.
 */
#include "emulators/ui/scene_form.h"

#include <QButtonGroup>
#include <QFrame>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

namespace probar {

namespace {
const QColor kNavy(0, 0, 128);
const QColor kGreen(0, 128, 0);
const QColor kRed(255, 0, 0);
// Item data role that holds each room list entry's room number, used to match entries with the
// model.
constexpr int kRoomRole = Qt::UserRole;
// How long the panel waits after a store before it asks for fresh data and enables its controls
// again.
constexpr int kStoreWaitMs = 1000;
}  // namespace

TSceneForm::TSceneForm(QWidget* parent, SendCallback send, TQLibApi* library)
    : TQProbarForm(parent, std::move(send)) {
  setWindowTitle(QStringLiteral("Scene Manager"));
  SetFixedBorder(true);
  setFixedSize(330, 200);
  SetBackgroundColor(kNavy);

  auto makeFrame = [this](const char* name, const QColor& colour, int x, int y, int w, int h) {
    auto* frame = new QFrame(this);
    frame->setObjectName(QString::fromLatin1(name));
    frame->setGeometry(x, y, w, h);
    frame->setAutoFillBackground(true);
    // With autoFillBackground on, the palette's Window colour shows as the frame's fill.
    SetFrameColour(frame, colour);
    return frame;
  };
  auto makeButton = [this](const char* name, const QString& caption, int x, int y, int w, int h) {
    auto* button = new QPushButton(caption, this);
    if (name) button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(x, y, w, h);
    return button;
  };

  shapeRecall_ = makeFrame("ShapeRecall", kGreen, 5, 5, 96, 28);
  shapeStore_ = makeFrame("ShapeStore", kRed, 105, 5, 96, 28);
  shapeScene_ = makeFrame("ShapeScene", kNavy, 5, 39, 190, 118);
  speedButtonRecall_ = makeButton("SpeedButtonRecall", QStringLiteral("Recall Scenes"), 8, 8, 90, 22);
  speedButtonStore_ = makeButton("SpeedButtonStore", QStringLiteral("Store Scenes"), 108, 8, 90, 22);
  // A button group is exclusive by default, so only one of Recall and Store stays checked.
  auto* modeGroup = new QButtonGroup(this);
  for (QPushButton* b : {speedButtonRecall_, speedButtonStore_}) {
    b->setCheckable(true);
    modeGroup->addButton(b);
  }
  connect(speedButtonRecall_, &QPushButton::clicked, this, &TSceneForm::SpeedButtonRecallClick);
  connect(speedButtonStore_, &QPushButton::clicked, this, &TSceneForm::SpeedButtonStoreClick);

  auto* sceneGroup = new QButtonGroup(this);
  for (int i = 0; i < TSceneModel::kSceneCount; ++i) {
    // Four columns 46 px apart and rows 28 px apart: scene i = 5 goes to column 1, row 1, at x 56
    // and y 72.
    QPushButton* b = makeButton(nullptr, QString::number(i + 1), 10 + 46 * (i % 4), 44 + 28 * (i / 4), 42, 24);
    b->setCheckable(true);
    sceneGroup->addButton(b);
    sceneButtons_[i] = b;
    // i is captured by value, so each button reports its own index.
    connect(b, &QPushButton::clicked, this, [this, i] { SceneButtonClick(i); });
  }

  buttonStore_ = makeButton("ButtonStore", QStringLiteral("Store"), 6, 166, 80, 26);
  roomList_ = new QListWidget(this);
  roomList_->setObjectName(QStringLiteral("RoomCheckListBox"));
  roomList_->setGeometry(204, 6, 120, 156);
  buttonAll_ = makeButton("ButtonAll", QStringLiteral("All"), 204, 166, 58, 26);
  buttonNone_ = makeButton("ButtonNone", QStringLiteral("None"), 266, 166, 58, 26);
  connect(buttonStore_, &QPushButton::clicked, this, &TSceneForm::ButtonStoreClick);
  connect(buttonAll_, &QPushButton::clicked, this, &TSceneForm::ButtonAllClick);
  connect(buttonNone_, &QPushButton::clicked, this, &TSceneForm::ButtonNoneClick);

  storeTimer_ = new QTimer(this);
  storeTimer_->setObjectName(QStringLiteral("StoreTimer"));
  storeTimer_->setSingleShot(true);
  storeTimer_->setInterval(kStoreWaitMs);
  connect(storeTimer_, &QTimer::timeout, this, &TSceneForm::StoreTimerTimer);

  // At this point mode_ is None, so the room list and store buttons start disabled while the mode
  // and scene buttons are enabled.
  UpdateEnabled();

  // The library is created last, because its events fill roomList_, which must already exist.
  library_ = std::make_unique<TQLibPanelLibrary>(
      this, library, [this](uint32_t event, const uint8_t* data, int32_t value) { LibraryEvent(event, data, value); });
}

TSceneForm::~TSceneForm() { library_.reset(); }

void TSceneForm::SetFrameColour(QFrame* frame, const QColor& colour) {
  QPalette pal = frame->palette();
  pal.setColor(QPalette::Window, colour);
  frame->setPalette(pal);
}

void TSceneForm::ReceivePacket(uint8_t* bytes, int count, double) {
  // When the model finds a scene name in the packet, that name becomes the tooltip of the scene's
  // button. Every packet is then passed on to the library as well.
  if (const auto name = model_.Receive(bytes, count)) {
    sceneButtons_[name->scene]->setToolTip(QString::fromLatin1(name->name));
  }
  if (library_) library_->Packet(bytes, count);
}

void TSceneForm::QLibTimerTimer() {
  if (library_) library_->Tick();
}

void TSceneForm::LibraryEvent(uint32_t event, const uint8_t* data, int32_t value) {
  const auto text = [data] {
    // data is read as a null-terminated Latin-1 string; a null pointer gives an empty name.
    return data ? QString::fromLatin1(reinterpret_cast<const char*>(data)) : QString();
  };
  switch (event) {
    case qlib::evSend:
      if (data && value > 0) Send(data, value);
      break;
    case qlib::evAddRoom: {
      auto* item = new QListWidgetItem(text());
      item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
      item->setCheckState(Qt::Unchecked);
      // The event's value is the room number. It is stored in the item, and the item's tick is set
      // from the model right away.
      item->setData(kRoomRole, value);
      roomList_->addItem(item);
      UpdateTicks(value);
      break;
    }
    case qlib::evClearRooms:
      roomList_->clear();
      break;
    case qlib::evSelectRoom:
    case qlib::evSelectRoomBus: {
      const QString name = text();
      QListWidgetItem* found = nullptr;
      // Takes the first entry whose text equals the name; when none matches, found stays null and
      // the current item is cleared.
      for (int i = 0; i < roomList_->count() && !found; ++i) {
        if (roomList_->item(i)->text() == name) found = roomList_->item(i);
      }
      roomList_->clearSelection();
      roomList_->setCurrentItem(found);
      break;
    }
    default:
      break;
  }
}

void TSceneForm::UpdateTicks(int room) {
  const std::optional<bool> tick = model_.TickFor(room);
  // When the model has no tick for this room, its entries are left as they are.
  if (!tick) return;
  for (int i = 0; i < roomList_->count(); ++i) {
    QListWidgetItem* item = roomList_->item(i);
    // Every entry carrying this room number is set, so duplicate entries stay in step.
    if (item->data(kRoomRole).toInt() == room) item->setCheckState(*tick ? Qt::Checked : Qt::Unchecked);
  }
}

void TSceneForm::UpdateAllTicks() {
  // Tries rooms 0 to kRoomCount - 1 in turn; each one updates only the entries that carry its
  // number.
  for (int room = 0; room < TSceneModel::kRoomCount; ++room) UpdateTicks(room);
}

void TSceneForm::SendRequests() {
  // Requests 3 and 4 go out in that order whenever a mode is entered or a store wait ends.
  for (int which : {3, 4}) {
    const std::vector<uint8_t> packet = TSceneModel::RequestPacket(which);
    Send(packet.data(), static_cast<int>(packet.size()));
  }
}

void TSceneForm::UpdateEnabled() {
  // During a store wait every control is disabled. Otherwise the mode and scene buttons are
  // enabled, and the room list and its three buttons are enabled only in Store mode.
  const bool idle = !storeWaiting_;
  const bool store = mode_ == TMode::Store && idle;
  roomList_->setEnabled(store);
  buttonStore_->setEnabled(store);
  buttonAll_->setEnabled(store);
  buttonNone_->setEnabled(store);
  speedButtonRecall_->setEnabled(idle);
  speedButtonStore_->setEnabled(idle);
  for (QPushButton* b : sceneButtons_) b->setEnabled(idle);
}

void TSceneForm::EnterMode(TMode mode) {
  // Mode changes are ignored while a store wait runs.
  if (storeWaiting_) return;
  mode_ = mode;
  (mode == TMode::Recall ? speedButtonRecall_ : speedButtonStore_)->setChecked(true);
  // The scene area turns green for Recall and red for Store, the colours of the two mode frames.
  SetFrameColour(shapeScene_, mode == TMode::Recall ? kGreen : kRed);
  UpdateEnabled();
  SendRequests();
}

void TSceneForm::SpeedButtonRecallClick() { EnterMode(TMode::Recall); }
void TSceneForm::SpeedButtonStoreClick() { EnterMode(TMode::Store); }

void TSceneForm::SceneButtonClick(int index) {
  if (storeWaiting_ || index < 0 || index >= TSceneModel::kSceneCount) return;
  sceneButtons_[index]->setChecked(true);
  // The scene comes from the caption minus 1: caption "3" gives scene 2, the same as the button's
  // index.
  model_.SelectScene(sceneButtons_[index]->text().toInt() - 1);
  // Every room tick is refreshed for the new scene before any recall is sent.
  UpdateAllTicks();
  if (mode_ == TMode::Recall) {
    const std::vector<uint8_t> packet = TSceneModel::RecallPacket(model_.SelectedScene());
    Send(packet.data(), static_cast<int>(packet.size()));
  }
}

void TSceneForm::ButtonStoreClick() {
  // Needs Store mode, no store wait running, and a selected scene (SelectedScene() at 0 or above).
  if (storeWaiting_ || mode_ != TMode::Store || model_.SelectedScene() < 0) return;
  std::vector<TSceneModel::TEntry> entries;
  for (int i = 0; i < roomList_->count(); ++i) {
    const QListWidgetItem* item = roomList_->item(i);
    // One entry per list item, in list order: its room number and whether it is checked.
    entries.push_back({item->data(kRoomRole).toInt(), item->checkState() == Qt::Checked});
  }
  const std::vector<uint8_t> packet = model_.StorePacket(entries);
  Send(packet.data(), static_cast<int>(packet.size()));
  // The installation takes a second to store the scene; the panel's controls wait meanwhile
  // while the window goes on painting and receiving.
  storeWaiting_ = true;
  UpdateEnabled();
  // The single-shot timer ends the wait through StoreTimerTimer after kStoreWaitMs.
  storeTimer_->start();
}

void TSceneForm::StoreTimerTimer() {
  // A timeout with no wait pending does nothing. stop() also covers a direct call made before the
  // timer fires.
  if (!storeWaiting_) return;
  storeTimer_->stop();
  SendRequests();
  storeWaiting_ = false;
  UpdateEnabled();
}

void TSceneForm::ButtonAllClick() {
  // Only the check marks change here; nothing is sent until the Store button is clicked.
  for (int i = 0; i < roomList_->count(); ++i) roomList_->item(i)->setCheckState(Qt::Checked);
}

void TSceneForm::ButtonNoneClick() {
  for (int i = 0; i < roomList_->count(); ++i) roomList_->item(i)->setCheckState(Qt::Unchecked);
}

}  // namespace probar
