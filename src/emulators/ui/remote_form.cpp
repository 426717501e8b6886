/*
 * Builds the handset panel: a unit box, three level captions, and one button per RemoteKeys()
 * entry. Each button is watched by eventFilter, so a press sends that key's packet through Send. A
 * protocol library instance runs alongside it: received packets go to it, its evSend events are
 * sent out, and its evLocalMode events relabel the three captions. The chosen unit is saved to and
 * restored from the workspace ini, and the first show applies it or falls back to the first unit.
 */
#include "emulators/ui/remote_form.h"

#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QPushButton>

namespace probar {

TRemoteForm::TRemoteForm(QWidget* parent, SendCallback send, TQLibApi* library)
    : TQProbarForm(parent, std::move(send)) {
  setWindowTitle(QStringLiteral("Remote Control"));
  SetFixedBorder(true);
  setFixedSize(202, 440);
  SetBackgroundColor(QColor(128, 128, 128));

  unitBox_ = new QComboBox(this);
  unitBox_->setObjectName(QStringLiteral("UnitBox"));
  unitBox_->addItems({QStringLiteral("Tavo CD Player"), QStringLiteral("None")});
  unitBox_->setGeometry(6, 6, 130, 22);

  auto* volume = new QLabel(QStringLiteral("Volume"), this);
  volume->setGeometry(142, 34, 54, 14);
  volume->setAlignment(Qt::AlignCenter);

  auto* levelFrame = new QFrame(this);
  levelFrame->setFrameShape(QFrame::Box);
  levelFrame->setGeometry(2, 286, 198, 70);
  // The labels share the row at y 290 and are 46 wide; x 6, 54 and 102 step by 48.
  auto makeLabel = [this](const char* name, const char* caption, int x) {
    auto* label = new QLabel(QString::fromLatin1(caption), this);
    label->setObjectName(QString::fromLatin1(name));
    label->setGeometry(x, 290, 46, 14);
    label->setAlignment(Qt::AlignCenter);
    return label;
  };
  labelCenterTreble_ = makeLabel("LabelCenterTreble", "Center", 6);
  labelSubBass_ = makeLabel("LabelSubBass", "Sub", 54);
  labelRearBal_ = makeLabel("LabelRearBal", "Rear", 102);

  const std::vector<TRemoteKey>& keys = RemoteKeys();
  for (size_t i = 0; i < keys.size(); ++i) {
    const TRemoteKey& key = keys[i];
    auto* button = new QPushButton(QString::fromLatin1(key.caption), this);
    button->setGeometry(key.x, key.y, key.width, key.height);
    button->setProperty("Tag", key.code);
    button->installEventFilter(this);
    // The index in keyButtons_ matches the index in RemoteKeys(), which KeyPressed and showEvent
    // rely on.
    keyButtons_.push_back(button);
  }

  // Created after the labels exist, since LibraryEvent writes to them.
  library_ = std::make_unique<TQLibPanelLibrary>(
      this, library, [this](uint32_t event, const uint8_t* data, int32_t value) { LibraryEvent(event, data, value); });
}

// The library is reset first so no event reaches LibraryEvent while the widgets are destroyed.
TRemoteForm::~TRemoteForm() { library_.reset(); }

void TRemoteForm::ReceivePacket(uint8_t* bytes, int count, double) {
  if (library_) library_->Packet(bytes, count);
}

void TRemoteForm::QLibTimerTimer() {
  if (library_) library_->Tick();
}

void TRemoteForm::LibraryEvent(uint32_t event, const uint8_t* data, int32_t value) {
  if (event == qlib::evSend) {
    if (data && value > 0) Send(data, value);
  } else if (event == qlib::evLocalMode) {
    // A value of 1 selects the tone captions Treble, Bass and Bal; any other value restores
    // Center, Sub and Rear.
    const bool tone = value == 1;
    labelCenterTreble_->setText(tone ? QStringLiteral("Treble") : QStringLiteral("Center"));
    labelSubBass_->setText(tone ? QStringLiteral("Bass") : QStringLiteral("Sub"));
    labelRearBal_->setText(tone ? QStringLiteral("Bal") : QStringLiteral("Rear"));
  }
}

void TRemoteForm::KeyPressed(int index) {
  const TRemoteKey& key = RemoteKeys()[index];
  const std::vector<uint8_t> packet = RemoteKeyPacket(key.code, key.kind);
  Send(packet.data(), static_cast<int>(packet.size()));
}

bool TRemoteForm::eventFilter(QObject* watched, QEvent* event) {
  // Both a press and a double click count, so a fast second click sends the key again. The event
  // is then passed on, so the button still behaves normally.
  if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) {
    for (size_t i = 0; i < keyButtons_.size(); ++i) {
      if (watched == keyButtons_[i]) KeyPressed(static_cast<int>(i));
    }
  }
  return TQProbarForm::eventFilter(watched, event);
}

void TRemoteForm::showEvent(QShowEvent* event) {
  const std::vector<TRemoteKey>& keys = RemoteKeys();
  for (size_t i = 0; i < keys.size(); ++i) {
    keyButtons_[i]->setToolTip(QString::fromLatin1(RemoteKeyHint(keys[i].code, keys[i].kind)));
  }
  // The unit restored from a workspace stands; otherwise the first unit.
  if (!shownOnce_) {
    // findText gives -1 when the saved name is not in the box, and the box then falls back to
    // index 0.
    const int restored = restoredUnit_.isEmpty() ? -1 : unitBox_->findText(restoredUnit_, Qt::MatchExactly);
    unitBox_->setCurrentIndex(restored >= 0 ? restored : 0);
    shownOnce_ = true;
  }
  TQProbarForm::showEvent(event);
}

void TRemoteForm::LoadFromIni(TIniFile& ini, int index) {
  LoadBounds(ini, index);
  const std::string section = std::to_string(index);
  const std::string room = ini.ReadString(section, "ROOM", "");
  // The pointer to room's text is valid only during this call, because room is a local string.
  if (library_) library_->Exec(qlib::cmdSelectRoom, reinterpret_cast<intptr_t>(room.c_str()));
  restoredUnit_ = QString::fromLatin1(ini.ReadString(section, "Unit", ""));
  // The unit is applied now if the box knows it. It is also kept in restoredUnit_, so the first
  // showEvent applies it again.
  const int unit = restoredUnit_.isEmpty() ? -1 : unitBox_->findText(restoredUnit_, Qt::MatchExactly);
  if (unit >= 0) unitBox_->setCurrentIndex(unit);
}

void TRemoteForm::SaveToIni(TIniFile& ini, int index) {
  SaveBounds(ini, index);
  // Writes the unit name under the same numbered section that LoadFromIni reads.
  ini.WriteString(std::to_string(index), "Unit", unitBox_->currentText().toLatin1().toStdString());
}

}  // namespace probar
