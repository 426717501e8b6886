#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "emulators/ui/remote_form.h"
#include "emulators/ui/scene_form.h"
#include "shell/ui/panel_factory.h"
#include "fake_qlib.h"
#include "base/ini_file.h"

using probar::TRemoteForm;
using probar::test::TFakeQLib;
using Call = TFakeQLib::TCall;
using Calls = std::vector<Call>;
using Bytes = std::vector<uint8_t>;

namespace {

struct RemoteForm : ::testing::Test {
  TFakeQLib lib;
  std::vector<Bytes> sent;
  std::unique_ptr<TRemoteForm> form;

  void SetUp() override {
    form = std::make_unique<TRemoteForm>(
        nullptr, [this](const uint8_t* b, int n) { sent.emplace_back(b, b + n); }, &lib);
  }
  QString Label(const char* name) { return form->findChild<QLabel*>(QString::fromLatin1(name))->text(); }
  QComboBox* UnitBox() { return form->findChild<QComboBox*>(QStringLiteral("UnitBox")); }
};

// The handset's keys top to bottom: caption, code, source key.
struct TKey {
  const char* caption;
  uint8_t code;
  bool source;
};
const TKey kKeys[] = {
    {"Off", 0x0C, false},   {"1", 0x01, false},     {"2", 0x02, false},     {"3", 0x03, false},
    {"4", 0x04, false},     {"5", 0x05, false},     {"6", 0x06, false},     {"7", 0x07, false},
    {"8", 0x08, false},     {"9", 0x09, false},     {"0", 0x00, false},     {"+", 0x10, false},
    {"-", 0x11, false},     {"Menu", 0x22, false},  {"/\\", 0x23, false},   {"Setup", 0x35, false},
    {"<", 0x25, false},     {">", 0x26, false},     {"TV On", 0x0A, false}, {"\\/", 0x24, false},
    {"TV Off", 0x0B, false}, {"<", 0x21, false},    {">", 0x20, false},     {"<<", 0x32, false},
    {">>", 0x34, false},    {"OK", 0x2C, false},    {"Play", 0x28, false},  {"Pause", 0x30, false},
    {"Stop", 0x36, false},  {"Green", 0x2C, false}, {"Red", 0x2B, false},   {"Blue", 0x2E, false},
    {"Yellow", 0x2D, false}, {"+", 0x18, false},    {"+", 0x16, false},     {"+", 0x1A, false},
    {"-", 0x19, false},     {"-", 0x17, false},     {"-", 0x1B, false},     {"Mute", 0x0D, false},
    {"DSP", 0x1D, false},   {"DVD", 0x14, true},    {"Tuner", 0x11, true},  {"TV", 0x00, true},
    {"Tape", 0x12, true},   {"Light", 0x1E, true},  {"Server", 0x07, true}, {"Aux-2", 0x15, true},
    {"Aux-3", 0x16, true},  {"Local", 0x13, true},  {"Local-1", 0x1A, true}, {"Local-2", 0x1B, true},
    {"Local-3", 0x1C, true},
};

TEST_F(RemoteForm, EveryKeySendsItsPacketOnceAtThePress) {
  const auto& buttons = form->KeyButtons();
  ASSERT_EQ(buttons.size(), std::size(kKeys));
  for (size_t i = 0; i < buttons.size(); ++i) {
    const TKey& key = kKeys[i];
    QPushButton* button = buttons[i];
    EXPECT_EQ(button->text(), QString::fromLatin1(key.caption)) << i;
    EXPECT_EQ(button->property("Tag").toInt(), key.code) << key.caption;
    sent.clear();
    QTest::mousePress(button, Qt::LeftButton);
    ASSERT_EQ(sent.size(), 1u) << key.caption;
    const Bytes expected = key.source ? Bytes{0x52, 0x50, 0x00, 0x04, 0x00, 0x01, key.code, 0x3F}
                                      : Bytes{0x52, 0x50, 0x00, 0x04, 0x00, 0x01, 0x14, key.code};
    EXPECT_EQ(sent[0], expected) << key.caption;
    QTest::mouseRelease(button, Qt::LeftButton);
    EXPECT_EQ(sent.size(), 1u) << key.caption;
  }
  // Any mouse button.
  sent.clear();
  QTest::mousePress(buttons[1], Qt::RightButton);
  EXPECT_EQ(sent.size(), 1u);
  // Holding does not repeat.
  form->QLibTimerTimer();
  EXPECT_EQ(sent.size(), 1u);
}

TEST_F(RemoteForm, HintsAndUnitWhenShown) {
  form->show();
  const auto& buttons = form->KeyButtons();
  for (size_t i = 0; i < buttons.size(); ++i) {
    const QString hint = QString::asprintf(kKeys[i].source ? "Code: $3F%02X" : "Code: $XX%02X", kKeys[i].code);
    EXPECT_EQ(buttons[i]->toolTip(), hint) << kKeys[i].caption;
  }
  EXPECT_EQ(buttons[25]->toolTip(), QStringLiteral("Code: $XX2C"));  // OK
  EXPECT_EQ(buttons[41]->toolTip(), QStringLiteral("Code: $3F14"));  // DVD
  EXPECT_EQ(UnitBox()->currentText(), QStringLiteral("Tavo CD Player"));
  EXPECT_EQ(UnitBox()->count(), 2);
}

TEST_F(RemoteForm, LevelLabelsFollowEvent13) {
  EXPECT_EQ(Label("LabelCenterTreble"), QStringLiteral("Center"));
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
  EXPECT_EQ(lib.opens, 1);
  EXPECT_EQ(lib.openA, 0);
  EXPECT_EQ(lib.openB, 0);
  EXPECT_EQ(form->QLibTimer()->interval(), 100);
  EXPECT_TRUE(form->QLibTimer()->isActive());
  form->QLibTimerTimer();
  EXPECT_EQ(lib.Actions(), (Calls{{20, 0, 0, {}}}));

  lib.FirePacket({0x7F, 0xFF, 0x34});
  EXPECT_EQ(sent, (std::vector<Bytes>{{0x7F, 0xFF, 0x34}}));
  Bytes packet = {0xFF, 0x10, 0x83, 0x01, 0x00, 0x00, 0x6C};
  form->ReceivePacket(packet.data(), static_cast<int>(packet.size()), 0.1);
  EXPECT_EQ(lib.packets, (std::vector<Bytes>{packet}));
  form.reset();
  EXPECT_EQ(lib.closes, 1);
}

TEST_F(RemoteForm, WorkspaceKeepsTheUnitAndHandsTheRoomToTheLibrary) {
  probar::TIniFile ini;
  UnitBox()->setCurrentIndex(1);
  form->SaveToIni(ini, 2);
  EXPECT_EQ(ini.ReadString("2", "Unit", ""), "None");
  ini.WriteString("2", "ROOM", "Den");

  TFakeQLib lib2;
  TRemoteForm loaded(nullptr, {}, &lib2);
  loaded.LoadFromIni(ini, 2);
  EXPECT_EQ(lib2.Actions(), (Calls{{19, 0, 0, "Den"}}));
  loaded.show();
  EXPECT_EQ(loaded.findChild<QComboBox*>(QStringLiteral("UnitBox"))->currentText(), QStringLiteral("None"));

  // An unknown unit and no room: the first unit, an empty room name.
  probar::TIniFile other;
  other.WriteString("1", "Unit", "Toaster");
  TFakeQLib lib3;
  TRemoteForm third(nullptr, {}, &lib3);
  third.LoadFromIni(other, 1);
  third.show();
  EXPECT_EQ(lib3.Actions(), (Calls{{19, 0, 0, ""}}));
  EXPECT_EQ(third.findChild<QComboBox*>(QStringLiteral("UnitBox"))->currentText(), QStringLiteral("Tavo CD Player"));
}

}  // namespace

namespace {

TEST(EmulatorPanels, CreatedByTypeNameWithTheLibraryItself) {
  for (const char* type : {"TDisplayForm", "TRemoteForm", "TSceneForm"}) {
    std::vector<Bytes> sent;
    std::unique_ptr<probar::TQProbarForm> panel(probar::PanelFactory().Create(
        QString::fromLatin1(type), nullptr, [&sent](const uint8_t* b, int n) { sent.emplace_back(b, b + n); }));
    ASSERT_NE(panel, nullptr) << type;
    EXPECT_EQ(panel->TypeName(), QString::fromLatin1(type));
    EXPECT_TRUE(panel->HasFixedBorder()) << type;
    // Each library instance asks for the room table: the display panel at once, the others at
    // their first tick.
    if (auto* remote = qobject_cast<TRemoteForm*>(panel.get())) remote->QLibTimerTimer();
    if (auto* scene = qobject_cast<probar::TSceneForm*>(panel.get())) scene->QLibTimerTimer();
    EXPECT_EQ(sent, (std::vector<Bytes>{{0x7F, 0xFF, 0x34}})) << type;
  }
}

}  // namespace
