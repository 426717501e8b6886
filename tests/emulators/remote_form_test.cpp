/*
 * Drives the handset panel through the shared panel fixture. The fixture supplies the form, a fake
 * library that records actions and fires events, a sink that captures outgoing packets, and
 * Receive for bus input. Each test follows one path. A key press becomes one bus packet, library
 * event 13 relabels the level captions, and the library timer ticks the library. Packets pass both
 * ways between bus and library, and the chosen unit and room go through the ini file. A last test
 * builds the three emulator panels through the panel factory without a fake library and checks the
 * room table request each one sends.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "emulators/ui/remote_form.h"
#include "emulators/ui/scene_form.h"
#include "shell/ui/panel_factory.h"
#include "panel_fixture.h"
#include "base/ini_file.h"

using probar::TRemoteForm;
using probar::test::TFakeQLib;
using Call = TFakeQLib::TCall;
using Calls = std::vector<Call>;
using Bytes = std::vector<uint8_t>;

namespace {

struct RemoteForm : probar::test::TPanelFixture<TRemoteForm> {
  QString Label(const char* name) { return Child<QLabel>(name)->text(); }
  QComboBox* UnitBox() { return Child<QComboBox>("UnitBox"); }
};

// The handset's keys top to bottom: caption, key code (the button's Tag), hint, and the last two
// bytes of the key packet (14 code for a plain key, code 3F for a source key).
struct TKey {
  const char* caption;
  int code;
  const char* hint;
  uint8_t tail[2];
};
// The table is matched to KeyButtons by position, not by caption, because captions such as "+",
// "-", "<" and ">" repeat and OK and Green share code 0x2C. Its 53 entries must equal the button
// count asserted below.
const TKey kKeys[] = {
    {"Off", 0x0C, "Code: $XX0C", {0x14, 0x0C}},
    {"1", 0x01, "Code: $XX01", {0x14, 0x01}},
    {"2", 0x02, "Code: $XX02", {0x14, 0x02}},
    {"3", 0x03, "Code: $XX03", {0x14, 0x03}},
    {"4", 0x04, "Code: $XX04", {0x14, 0x04}},
    {"5", 0x05, "Code: $XX05", {0x14, 0x05}},
    {"6", 0x06, "Code: $XX06", {0x14, 0x06}},
    {"7", 0x07, "Code: $XX07", {0x14, 0x07}},
    {"8", 0x08, "Code: $XX08", {0x14, 0x08}},
    {"9", 0x09, "Code: $XX09", {0x14, 0x09}},
    {"0", 0x00, "Code: $XX00", {0x14, 0x00}},
    {"+", 0x10, "Code: $XX10", {0x14, 0x10}},
    {"-", 0x11, "Code: $XX11", {0x14, 0x11}},
    {"Menu", 0x22, "Code: $XX22", {0x14, 0x22}},
    {"/\\", 0x23, "Code: $XX23", {0x14, 0x23}},
    {"Setup", 0x35, "Code: $XX35", {0x14, 0x35}},
    {"<", 0x25, "Code: $XX25", {0x14, 0x25}},
    {">", 0x26, "Code: $XX26", {0x14, 0x26}},
    {"TV On", 0x0A, "Code: $XX0A", {0x14, 0x0A}},
    {"\\/", 0x24, "Code: $XX24", {0x14, 0x24}},
    {"TV Off", 0x0B, "Code: $XX0B", {0x14, 0x0B}},
    {"<", 0x21, "Code: $XX21", {0x14, 0x21}},
    {">", 0x20, "Code: $XX20", {0x14, 0x20}},
    {"<<", 0x32, "Code: $XX32", {0x14, 0x32}},
    {">>", 0x34, "Code: $XX34", {0x14, 0x34}},
    {"OK", 0x2C, "Code: $XX2C", {0x14, 0x2C}},
    {"Play", 0x28, "Code: $XX28", {0x14, 0x28}},
    {"Pause", 0x30, "Code: $XX30", {0x14, 0x30}},
    {"Stop", 0x36, "Code: $XX36", {0x14, 0x36}},
    {"Green", 0x2C, "Code: $XX2C", {0x14, 0x2C}},
    {"Red", 0x2B, "Code: $XX2B", {0x14, 0x2B}},
    {"Blue", 0x2E, "Code: $XX2E", {0x14, 0x2E}},
    {"Yellow", 0x2D, "Code: $XX2D", {0x14, 0x2D}},
    {"+", 0x18, "Code: $XX18", {0x14, 0x18}},
    {"+", 0x16, "Code: $XX16", {0x14, 0x16}},
    {"+", 0x1A, "Code: $XX1A", {0x14, 0x1A}},
    {"-", 0x19, "Code: $XX19", {0x14, 0x19}},
    {"-", 0x17, "Code: $XX17", {0x14, 0x17}},
    {"-", 0x1B, "Code: $XX1B", {0x14, 0x1B}},
    {"Mute", 0x0D, "Code: $XX0D", {0x14, 0x0D}},
    {"DSP", 0x1D, "Code: $XX1D", {0x14, 0x1D}},
    {"DVD", 0x14, "Code: $3F14", {0x14, 0x3F}},
    {"Tuner", 0x11, "Code: $3F11", {0x11, 0x3F}},
    {"TV", 0x00, "Code: $3F00", {0x00, 0x3F}},
    {"Tape", 0x12, "Code: $3F12", {0x12, 0x3F}},
    {"Light", 0x1E, "Code: $3F1E", {0x1E, 0x3F}},
    {"Server", 0x07, "Code: $3F07", {0x07, 0x3F}},
    {"Aux-2", 0x15, "Code: $3F15", {0x15, 0x3F}},
    {"Aux-3", 0x16, "Code: $3F16", {0x16, 0x3F}},
    {"Local", 0x13, "Code: $3F13", {0x13, 0x3F}},
    {"Local-1", 0x1A, "Code: $3F1A", {0x1A, 0x3F}},
    {"Local-2", 0x1B, "Code: $3F1B", {0x1B, 0x3F}},
    {"Local-3", 0x1C, "Code: $3F1C", {0x1C, 0x3F}},
};

// Every key packet starts with these six bytes, and the test appends the key's two tail bytes. For
// example, Tuner gives 52 50 00 04 00 01 11 3F.
const Bytes kKeyPacketHead = {0x52, 0x50, 0x00, 0x04, 0x00, 0x01};

TEST_F(RemoteForm, EveryKeySendsItsPacketOnceAtThePressAndShowsItsCode) {
  form->show();
  const auto& buttons = form->KeyButtons();
  ASSERT_EQ(buttons.size(), std::size(kKeys));
  for (size_t i = 0; i < buttons.size(); ++i) {
    const TKey& key = kKeys[i];
    QPushButton* button = buttons[i];
    // The hint names the failing key in the output; the index still decides which entry is meant.
    SCOPED_TRACE(key.hint);
    EXPECT_EQ(button->text(), QString::fromLatin1(key.caption));
    EXPECT_EQ(button->property("Tag").toInt(), key.code);
    EXPECT_EQ(button->toolTip(), QString::fromLatin1(key.hint));
    // The sink is cleared per key, so each press is checked alone and not against packets from
    // earlier keys.
    sent.packets.clear();
    // The packet must already be out at the press, before any release.
    QTest::mousePress(button, Qt::LeftButton);
    Bytes expected = kKeyPacketHead;
    expected.insert(expected.end(), std::begin(key.tail), std::end(key.tail));
    EXPECT_EQ(sent.packets, std::vector<Bytes>{expected});
    // Releasing sends nothing more: the count stays at the single press packet.
    QTest::mouseRelease(button, Qt::LeftButton);
    EXPECT_EQ(sent.packets.size(), 1u);
  }
}

TEST_F(RemoteForm, AnyMouseButtonPressesAKeyAndHoldingDoesNotRepeat) {
  // Index 42 in kKeys is Tuner, a source key. Here it is pressed with the right button instead of
  // the left.
  QPushButton* tuner = form->KeyButtons()[42];
  ASSERT_EQ(tuner->text(), QStringLiteral("Tuner"));
  QTest::mousePress(tuner, Qt::RightButton);
  // A library tick while the key is still held must not resend it; a repeat would show up as a
  // second packet below.
  form->QLibTimerTimer();
  EXPECT_EQ(sent.packets, (std::vector<Bytes>{{0x52, 0x50, 0x00, 0x04, 0x00, 0x01, 0x11, 0x3F}}));
}

TEST_F(RemoteForm, UnitSelectorShowsTheFirstUnitWhenShown) {
  // A selection made on the box before showing is dropped, because showing returns the box to its
  // first unit.
  UnitBox()->setCurrentIndex(1);
  form->show();
  EXPECT_EQ(UnitBox()->currentText(), QStringLiteral("Tavo CD Player"));
  EXPECT_EQ(UnitBox()->count(), 2);
  EXPECT_EQ(UnitBox()->itemText(1), QStringLiteral("None"));
}

TEST_F(RemoteForm, LevelLabelsFollowEvent13) {
  EXPECT_EQ(Label("LabelCenterTreble"), QStringLiteral("Center"));
  // Event 13 picks the captions by its number: 1 gives Treble, Bass and Bal, and 0 gives Center,
  // Sub and Rear. Center is also the caption before any event arrives.
  lib.Fire(13, {}, 1);
  EXPECT_EQ(Label("LabelCenterTreble"), QStringLiteral("Treble"));
  EXPECT_EQ(Label("LabelSubBass"), QStringLiteral("Bass"));
  EXPECT_EQ(Label("LabelRearBal"), QStringLiteral("Bal"));
  lib.Fire(13, {}, 0);
  EXPECT_EQ(Label("LabelCenterTreble"), QStringLiteral("Center"));
  EXPECT_EQ(Label("LabelSubBass"), QStringLiteral("Sub"));
  EXPECT_EQ(Label("LabelRearBal"), QStringLiteral("Rear"));
}

TEST_F(RemoteForm, LibraryInstance) {
  // The form opens its library exactly once at construction, and openA and openB stay at zero.
  EXPECT_EQ(lib.opens, 1);
  EXPECT_EQ(lib.openA, 0);
  EXPECT_EQ(lib.openB, 0);
  // The library timer runs from construction at 100 ms. Its first tick asks the library for action
  // 20 with no arguments.
  EXPECT_EQ(form->QLibTimer()->interval(), 100);
  EXPECT_TRUE(form->QLibTimer()->isActive());
  form->QLibTimerTimer();
  EXPECT_EQ(lib.Actions(), (Calls{{20, 0, 0, {}}}));

  // A packet the library sends goes out through the panel's callback byte for byte.
  lib.FirePacket({0x7F, 0xFF, 0x34});
  EXPECT_EQ(sent.packets, (std::vector<Bytes>{{0x7F, 0xFF, 0x34}}));
  // A packet received from the bus reaches the library in the form WithCheck builds from the same
  // bytes.
  Receive({0xFF, 0x10, 0x83, 0x01, 0x00, 0x00});
  EXPECT_EQ(lib.packets, (std::vector<Bytes>{probar::test::WithCheck({0xFF, 0x10, 0x83, 0x01, 0x00, 0x00})}));
  // Destroying the form closes its library once.
  form.reset();
  EXPECT_EQ(lib.closes, 1);
}

TEST_F(RemoteForm, WorkspaceKeepsTheUnitAndHandsTheRoomToTheLibrary) {
  probar::TIniFile ini;
  UnitBox()->setCurrentIndex(1);
  // SaveToIni writes the unit's caption under the section named by the number given, here "2".
  // ROOM is then set by hand so that loading can be checked.
  form->SaveToIni(ini, 2);
  EXPECT_EQ(ini.ReadString("2", "Unit", ""), "None");
  ini.WriteString("2", "ROOM", "Den");

  // lib2 is declared before the form so it outlives it, since destroying the form closes its
  // library.
  TFakeQLib lib2;
  TRemoteForm loaded(nullptr, {}, &lib2);
  loaded.LoadFromIni(ini, 2);
  // Loading hands the room name to the library as action 19 at once, before the form is shown.
  EXPECT_EQ(lib2.Actions(), (Calls{{19, 0, 0, "Den"}}));
  // Unlike a selection made directly on the box, a loaded unit survives show.
  loaded.show();
  EXPECT_EQ(loaded.findChild<QComboBox*>(QStringLiteral("UnitBox"))->currentText(), QStringLiteral("None"));

  // An unknown unit and no room: the first unit, an empty room name.
  probar::TIniFile other;
  other.WriteString("1", "Unit", "Toaster");
  TFakeQLib lib3;
  TRemoteForm third(nullptr, {}, &lib3);
  third.LoadFromIni(other, 1);
  third.show();
  // A missing ROOM still reaches the library as action 19, with an empty name.
  EXPECT_EQ(lib3.Actions(), (Calls{{19, 0, 0, ""}}));
  EXPECT_EQ(third.findChild<QComboBox*>(QStringLiteral("UnitBox"))->currentText(), QStringLiteral("Tavo CD Player"));
}

}  // namespace

namespace {

TEST(EmulatorPanels, CreatedByTypeNameWithTheLibraryItself) {
  for (const char* type : {"TDisplayForm", "TRemoteForm", "TSceneForm"}) {
    // The sink and the panel are made fresh for each type, so each type's packets are checked
    // alone.
    probar::test::TSent sent;
    std::unique_ptr<probar::TQProbarForm> panel(
        probar::PanelFactory().Create(QString::fromLatin1(type), nullptr, sent.Callback()));
    ASSERT_NE(panel, nullptr) << type;
    // Each panel reports the type name it was created under, and a fixed border.
    EXPECT_EQ(panel->TypeName(), QString::fromLatin1(type));
    EXPECT_TRUE(panel->HasFixedBorder()) << type;
    // Each library instance asks for the room table: the display panel at once, the others at
    // their first tick.
    if (auto* remote = qobject_cast<TRemoteForm*>(panel.get())) remote->QLibTimerTimer();
    // qobject_cast gives null for other types, so only the matching panel is ticked.
    if (auto* scene = qobject_cast<probar::TSceneForm*>(panel.get())) scene->QLibTimerTimer();
    // Exactly one packet, the room table request, is expected from each type.
    EXPECT_EQ(sent.packets, (std::vector<Bytes>{{0x7F, 0xFF, 0x34}})) << type;
  }
}

}  // namespace
