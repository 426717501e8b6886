/*
 * Shows the display panel as a fixed-size Qt form whose screen is painted by one library instance.
 * The softkeys, buttons, room box, typed keys and mouse clicks become Exec commands. The library
 * answers through LibraryEvent, which sends bus packets and updates the button captions and the
 * room list. Received bus packets go straight to the library. One repeat timer runs for the form's
 * whole life: it repeats held softkeys and jog buttons and gives the library its ticks. The room
 * box's selection is saved to the ini file by name and restored from it.
 */
#include "emulators/ui/display_form.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPushButton>
#include <QTimer>

#include "shell/ui/painter_canvas.h"

namespace probar {

namespace {
// The index is the creation order and the value is the softkey number. Even numbers go in the left
// column, odd numbers in the right, and number / 2 gives the row.
constexpr int kSoftkeyNumbers[8] = {0, 2, 4, 6, 1, 3, 5, 7};  // left column, then right
// Object names follow the creation order, so the second button made (softkey 2) is named Button2
// and the fifth (softkey 1) is named Button5.
const char* const kSoftkeyNames[8] = {"Softkey", "Button2", "Button3", "Button4",
                                      "Button5", "Button6", "Button7", "Button8"};
// Milliseconds: the interval from start, the wait after a press before the first repeat, and the
// interval once the timer has fired.
constexpr int kFirstInterval = 200;
constexpr int kPressInterval = 300;
constexpr int kRepeatInterval = 110;
}  // namespace

TDisplayForm::TDisplayForm(QWidget* parent, SendCallback send, TQLibApi* library)
    : TQProbarForm(parent, std::move(send)) {
  setWindowTitle(QStringLiteral("Display Panel"));
  SetFixedBorder(true);
  setFixedSize(330, 200);
  SetBackgroundColor(QColor(128, 0, 0));
  setFocusPolicy(Qt::StrongFocus);

  for (int i = 0; i < 8; ++i) {
    const int number = kSoftkeyNumbers[i];
    const int x = number % 2 == 0 ? 4 : 302;
    // Softkey 5, for example, goes to x 302, y 8 + 28 * 2 = 64.
    QPushButton* key = MakeButton(kSoftkeyNames[i], QString(), x, 8 + 28 * (number / 2), 24, 24);
    key->setProperty("Tag", number);
    softkeys_[number] = key;
  }

  roomBox_ = new QComboBox(this);
  roomBox_->setObjectName(QStringLiteral("RoomBox"));
  roomBox_->setGeometry(4, 136, 120, 24);
  roomBox_->setFocusPolicy(Qt::NoFocus);
  roomBox_->installEventFilter(this);
  // Qt emits activated only when the user makes a choice, so the library's own selection changes,
  // made with setCurrentIndex, do not come back as commands.
  connect(roomBox_, &QComboBox::activated, this, &TDisplayForm::RoomBoxChange);

  btnTimer_ = MakeButton("BtnTimer", QStringLiteral("Timer"), 128, 136, 60, 24);
  btnAmp_ = MakeButton("BtnAmp", QStringLiteral("Amp"), 192, 136, 60, 24);
  btnSource_ = MakeButton("BtnSource", QString(), 256, 136, 70, 24);
  btnPower_ = MakeButton("BtnPower", QStringLiteral("Power"), 4, 168, 60, 24);
  btnLocal_ = MakeButton("BtnLocal", QStringLiteral("Local"), 68, 168, 60, 24);
  btnJogLeft_ = MakeButton("BtnJogLeft", QString(), 132, 168, 64, 24);
  btnJogRight_ = MakeButton("BtnJogRight", QString(), 200, 168, 64, 24);
  btnMenu_ = MakeButton("BtnMenu", QStringLiteral("Source"), 268, 168, 58, 24);

  connect(btnTimer_, &QPushButton::clicked, this, [this] { Exec(qlib::cmdTimer); });
  connect(btnAmp_, &QPushButton::clicked, this, [this] { Exec(qlib::cmdAmp); });
  connect(btnSource_, &QPushButton::clicked, this, [this] { Exec(qlib::cmdSource); });
  connect(btnMenu_, &QPushButton::clicked, this, [this] { Exec(qlib::cmdSourceMenu); });
  connect(btnPower_, &QPushButton::clicked, this, &TDisplayForm::BtnPowerClick);
  connect(btnLocal_, &QPushButton::clicked, this, &TDisplayForm::BtnLocalClick);

  repeatTimer_ = new QTimer(this);
  repeatTimer_->setObjectName(QStringLiteral("RepeatTimer"));
  repeatTimer_->setInterval(kFirstInterval);
  connect(repeatTimer_, &QTimer::timeout, this, &TDisplayForm::RepeatTimerTimer);
  // Nothing in this form stops the timer, because every timeout also ticks the library.
  repeatTimer_->start();

  // The repeat timer sends the ticks: the library gets no timer of its own.
  library_ = std::make_unique<TQLibPanelLibrary>(
      this, library, [this](uint32_t event, const uint8_t* data, int32_t value) { LibraryEvent(event, data, value); },
      0, reinterpret_cast<intptr_t>(static_cast<TQLibWindow*>(this)), 46, 8);
  // Sent only after library_ exists; before that, Exec returns 0 and does nothing.
  Exec(qlib::cmdStart);
}

// The library is closed in the body, before the base class deletes the child widgets that
// LibraryEvent updates.
TDisplayForm::~TDisplayForm() { library_.reset(); }

QPushButton* TDisplayForm::MakeButton(const char* name, const QString& caption, int x, int y, int w, int h) {
  auto* button = new QPushButton(caption, this);
  button->setObjectName(QString::fromLatin1(name));
  button->setGeometry(x, y, w, h);
  // Buttons never take focus, so typed keys stay with the form, and the filter lets eventFilter
  // see their presses, releases and keys.
  button->setFocusPolicy(Qt::NoFocus);
  button->installEventFilter(this);
  return button;
}

int32_t TDisplayForm::Exec(int32_t command, intptr_t p1, intptr_t p2) {
  // While library_ is null (before the constructor creates it or after the destructor's reset),
  // every command does nothing and returns 0.
  return library_ ? library_->Exec(command, p1, p2) : 0;
}

void TDisplayForm::ReceivePacket(uint8_t* bytes, int count, double) {
  if (library_) library_->Packet(bytes, count);
}

void TDisplayForm::LoadFromIni(TIniFile& ini, int index) {
  LoadBounds(ini, index);
  // The library picks the room in its list itself once it knows it.
  const std::string room = ini.ReadString(std::to_string(index), "ROOM", "");
  // The pointer is valid only for this call, because room is destroyed when the method returns.
  Exec(qlib::cmdSelectRoom, reinterpret_cast<intptr_t>(room.c_str()));
}

void TDisplayForm::SaveToIni(TIniFile& ini, int index) {
  SaveBounds(ini, index);
  const QString room = roomBox_->currentIndex() >= 0 ? roomBox_->currentText() : QString();
  ini.WriteString(std::to_string(index), "ROOM", room.toLatin1().toStdString());
}

void TDisplayForm::LibraryEvent(uint32_t event, const uint8_t* data, int32_t value) {
  // Event data is read as a zero-terminated Latin-1 string; null data gives an empty text.
  const auto text = [data] {
    return data ? QString::fromLatin1(reinterpret_cast<const char*>(data)) : QString();
  };
  switch (event) {
    case qlib::evSend:
      // value is the packet's length, and an event without bytes sends nothing.
      if (data && value > 0) Send(data, value);
      break;
    case qlib::evSourceCaption:
      btnSource_->setText(text());
      break;
    case qlib::evJogMode:
      btnJogLeft_->setText(value != 0 ? QStringLiteral("- Jog") : QStringLiteral("- Volume"));
      btnJogRight_->setText(value != 0 ? QStringLiteral("Jog +") : QStringLiteral("Volume +"));
      break;
    case qlib::evAddRoom: {
      // Adding must not select anything by itself.
      const int current = roomBox_->currentIndex();
      roomBox_->addItem(text());
      roomBox_->setCurrentIndex(current);
      break;
    }
    case qlib::evClearRooms:
      roomBox_->clear();
      break;
    case qlib::evSelectRoom:
    case qlib::evSelectRoomBus:
      // For a name that is not in the box, findText returns -1, which leaves the box with no
      // selection.
      roomBox_->setCurrentIndex(roomBox_->findText(text(), Qt::MatchExactly | Qt::MatchCaseSensitive));
      break;
    case qlib::evLocalMode:
      // Only a value of 1 shows Local. BtnLocalClick reads this caption back to choose between
      // cmdLocal and cmdSetup.
      btnLocal_->setText(value == 1 ? QStringLiteral("Local") : QStringLiteral("Setup"));
      break;
    case qlib::evCall:
      // The value goes straight back to the library as cmdCall's first parameter.
      Exec(qlib::cmdCall, value);
      break;
    default:
      break;
  }
}

void TDisplayForm::Invalidate() { update(); }

void TDisplayForm::SelectRoom(const QString& name) {
  const QByteArray bytes = name.toLatin1();
  // bytes keeps the Latin-1 copy alive until Exec returns.
  Exec(qlib::cmdSelectRoom, reinterpret_cast<intptr_t>(bytes.constData()));
}

void TDisplayForm::RoomBoxChange(int index) {
  if (index >= 0) SelectRoom(roomBox_->itemText(index));
}

void TDisplayForm::SelectRoomByPosition(int index) {
  if (index < 0 || roomBox_->count() <= index) return;
  roomBox_->setCurrentIndex(index);
  // setCurrentIndex emits no activated signal, so the library is told directly.
  RoomBoxChange(index);
}

void TDisplayForm::RefreshDisplay() {
  Exec(qlib::cmdRefreshBegin);
  Exec(qlib::cmdRefreshEnd);
}

void TDisplayForm::BtnPowerClick() {
  const int32_t on = Exec(qlib::cmdPowerQuery);
  // A query result of 0 switches the room on; any other result asks for 0.
  Exec(qlib::cmdSetPower, on == 0 ? 1 : 0);
}

void TDisplayForm::BtnLocalClick() {
  Exec(btnLocal_->text() == QLatin1String("Setup") ? qlib::cmdSetup : qlib::cmdLocal);
}

void TDisplayForm::SoftkeyDown(int number) {
  heldSoftkey_ = number;
  // The last parameter is 0 for the press itself and 1 for the repeats that RepeatTimerTimer
  // sends.
  Exec(qlib::cmdSoftkey, number, 0);
  // Restarting the timer puts the first repeat 300 ms after the press; the timeout then sets the
  // interval to 110 ms.
  repeatTimer_->start(kPressInterval);
}

void TDisplayForm::JogDown(bool right) {
  // One step is sent at once: -1 for left, +1 for right.
  Exec(qlib::cmdJog, right ? 1 : -1);
  (right ? jogRightHeld_ : jogLeftHeld_) = true;
  repeatTimer_->start(kPressInterval);
}

void TDisplayForm::RepeatTimerTimer() {
  // Both jog buttons can be held at the same time, and then each sends its step on every timeout.
  if (jogLeftHeld_) Exec(qlib::cmdJog, -1);
  if (jogRightHeld_) Exec(qlib::cmdJog, 1);
  if (heldSoftkey_ >= 0) Exec(qlib::cmdSoftkey, heldSoftkey_, 1);
  if (library_) library_->Tick();
  // After the first timeout, whether it came 200 ms after start or 300 ms after a press, the timer
  // runs at 110 ms.
  repeatTimer_->setInterval(kRepeatInterval);
}

bool TDisplayForm::KeyTyped(QKeyEvent* event) {
  int code = -1;
  const int key = event->key();
  // Alt combinations belong to the menus; Delete types no character.
  if ((event->modifiers() & Qt::AltModifier) || key == Qt::Key_Delete) return false;
  if ((event->modifiers() & Qt::ControlModifier) && key >= Qt::Key_A && key <= Qt::Key_Z) {
    // Ctrl with a letter gives that letter's control code: Ctrl+A is 1 and Ctrl+C is 3.
    code = key - Qt::Key_A + 1;
  } else if (!event->text().isEmpty()) {
    const QByteArray latin = event->text().left(1).toLatin1();
    // Only the first character counts, and a character that Latin-1 cannot hold becomes '?'.
    code = static_cast<uint8_t>(latin.isEmpty() ? '?' : latin.at(0));
  } else {
    switch (key) {
      case Qt::Key_Return:
      case Qt::Key_Enter: code = 13; break;
      case Qt::Key_Backspace: code = 8; break;
      case Qt::Key_Escape: code = 27; break;
      case Qt::Key_Tab: code = 9; break;
      // Other keys without text are left unhandled and go on to the base class.
      default: return false;
    }
  }
  // Focus is pulled back from any child so that the following keys also arrive here.
  if (focusWidget() && focusWidget() != this) setFocus();
  // Code 3 (Ctrl+C) runs the info command instead of sending a key.
  if (code == 3) {
    Exec(qlib::cmdInfo);
  } else {
    // The code is sent as a signed byte: 0xE9 arrives as -23, and ASCII codes are unchanged.
    Exec(qlib::cmdKey, static_cast<int8_t>(static_cast<uint8_t>(code)));
  }
  return true;
}

bool TDisplayForm::event(QEvent* event) {
  // Key presses are handled before the base class's event(), which would otherwise use Tab to move
  // focus; unhandled keys still reach it.
  if (event->type() == QEvent::KeyPress && KeyTyped(static_cast<QKeyEvent*>(event))) return true;
  return TQProbarForm::event(event);
}

bool TDisplayForm::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  // Keys on the room box and the buttons are handled as typed keys, except on the object that
  // Host() returns.
  if (type == QEvent::KeyPress && watched != Host()) {
    if (KeyTyped(static_cast<QKeyEvent*>(event))) return true;
  }
  if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick) {
    // Any mouse button, and a double click, starts a softkey or jog hold; the matching release
    // ends it.
    for (int n = 0; n < 8; ++n) {
      if (watched == softkeys_[n]) SoftkeyDown(n);
    }
    if (watched == btnJogLeft_) JogDown(false);
    if (watched == btnJogRight_) JogDown(true);
    // A control ignores the other mouse buttons; they must not reach the display area below.
    if (watched != Host() && static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton) return true;
  } else if (type == QEvent::MouseButtonRelease) {
    for (int n = 0; n < 8; ++n) {
      if (watched == softkeys_[n]) heldSoftkey_ = -1;
    }
    if (watched == btnJogLeft_) jogLeftHeld_ = false;
    if (watched == btnJogRight_) jogRightHeld_ = false;
  }
  // Left-button events go on to the base, so the buttons still emit clicked.
  return TQProbarForm::eventFilter(watched, event);
}

void TDisplayForm::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  TPainterCanvas canvas(painter);
  const QRect r = event->rect();
  // QRect's right and bottom are inclusive, so one is added: a 20-wide area starting at x 10 is
  // passed as left 10, right 30.
  const int32_t rect[4] = {r.left(), r.top(), r.right() + 1, r.bottom() + 1};
  // The canvas and the rect array live on this stack frame and are valid only during the call.
  Exec(qlib::cmdPaint, reinterpret_cast<intptr_t>(static_cast<TCanvas*>(&canvas)),
       reinterpret_cast<intptr_t>(rect));
}

void TDisplayForm::mousePressEvent(QMouseEvent* event) {
  // Focus is taken so that later key presses reach KeyTyped.
  setFocus();
  const QPoint p = event->position().toPoint();
  Exec(qlib::cmdTouch, p.x(), p.y());
}

void TDisplayForm::mouseDoubleClickEvent(QMouseEvent* event) {
  // Qt delivers a double click in place of the second press, so it is replayed as a press after
  // the info command.
  Exec(qlib::cmdInfo);
  mousePressEvent(event);
}

}  // namespace probar
