#include <gtest/gtest.h>

#include <QFrame>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "emulators/ui/scene_form.h"
#include "fake_qlib.h"
#include "support/test_support.h"

#include "support/bus_packet.h"

using probar::test::WithCheck;
using probar::TSceneForm;
using probar::test::TFakeQLib;
using Bytes = std::vector<uint8_t>;

namespace {

const Bytes kRequest3 = {0x7F, 0xFF, 0x0C, 0x03};
const Bytes kRequest4 = {0x7F, 0xFF, 0x0C, 0x04};

struct SceneForm : ::testing::Test {
  TFakeQLib lib;
  std::vector<Bytes> sent;
  std::unique_ptr<TSceneForm> form;

  void SetUp() override {
    form = std::make_unique<TSceneForm>(
        nullptr, [this](const uint8_t* b, int n) { sent.emplace_back(b, b + n); }, &lib);
  }
  QPushButton* Button(const char* name) { return form->findChild<QPushButton*>(QString::fromLatin1(name)); }
  QColor FrameColour(const char* name) {
    return form->findChild<QFrame*>(QString::fromLatin1(name))->palette().color(QPalette::Window);
  }
  void Feed(const Bytes& bytes) {
    Bytes packet = WithCheck(bytes);
    form->ReceivePacket(packet.data(), static_cast<int>(packet.size()), 0.5);
  }
  void AddRooms(const std::vector<std::pair<std::string, int>>& rooms) {
    for (const auto& [name, number] : rooms) lib.Fire(6, name, number);
  }
  QListWidgetItem* Item(int row) { return form->RoomList()->item(row); }
  bool Ticked(int row) { return Item(row)->checkState() == Qt::Checked; }
};

TEST_F(SceneForm, AtCreation) {
  EXPECT_EQ(lib.openA, 0);
  EXPECT_EQ(lib.openB, 0);
  EXPECT_FALSE(Button("SpeedButtonRecall")->isChecked());
  EXPECT_FALSE(Button("SpeedButtonStore")->isChecked());
  EXPECT_FALSE(Button("ButtonStore")->isEnabled());
  EXPECT_FALSE(form->RoomList()->isEnabled());
  EXPECT_FALSE(Button("ButtonAll")->isEnabled());
  EXPECT_FALSE(Button("ButtonNone")->isEnabled());
  EXPECT_EQ(FrameColour("ShapeRecall"), QColor(0, 128, 0));
  EXPECT_EQ(FrameColour("ShapeStore"), QColor(255, 0, 0));
  EXPECT_EQ(FrameColour("ShapeScene"), QColor(0, 0, 128));
  EXPECT_EQ(form->Model().SelectedScene(), -1);
  form->QLibTimerTimer();
  EXPECT_EQ(lib.Actions(), (std::vector<TFakeQLib::TCall>{{20, 0, 0, {}}}));
  EXPECT_EQ(form->QLibTimer()->interval(), 100);
}

TEST_F(SceneForm, NothingIsSentWithoutAMode) {
  AddRooms({{"Living", 1}});
  QTest::mouseClick(form->SceneButton(4), Qt::LeftButton);
  EXPECT_EQ(form->Model().SelectedScene(), 4);
  form->ButtonStoreClick();  // disabled anyway: not in store mode
  EXPECT_TRUE(sent.empty());
}

TEST_F(SceneForm, RecallMode) {
  QTest::mouseClick(Button("SpeedButtonRecall"), Qt::LeftButton);
  EXPECT_EQ(sent, (std::vector<Bytes>{kRequest3, kRequest4}));
  EXPECT_EQ(FrameColour("ShapeScene"), QColor(0, 128, 0));
  EXPECT_FALSE(form->RoomList()->isEnabled());
  EXPECT_FALSE(Button("ButtonStore")->isEnabled());
  sent.clear();
  QTest::mouseClick(form->SceneButton(4), Qt::LeftButton);
  QTest::mouseClick(form->SceneButton(15), Qt::LeftButton);
  EXPECT_EQ(sent, (std::vector<Bytes>{{0x7F, 0xFF, 0x0C, 0x02, 0x04}, {0x7F, 0xFF, 0x0C, 0x02, 0x0F}}));
  EXPECT_FALSE(form->SceneButton(4)->isChecked());
  EXPECT_TRUE(form->SceneButton(15)->isChecked());

  // Switching to store mode releases Recall.
  QTest::mouseClick(Button("SpeedButtonStore"), Qt::LeftButton);
  EXPECT_FALSE(Button("SpeedButtonRecall")->isChecked());
  EXPECT_TRUE(Button("SpeedButtonStore")->isChecked());
  EXPECT_EQ(FrameColour("ShapeScene"), QColor(255, 0, 0));
}

TEST_F(SceneForm, StoreSendsMasksThenWaitsASecondBeforeTheRequests) {
  AddRooms({{"Main Room", 0}, {"One", 1}, {"Two", 2}, {"Eight", 8}, {"Nine", 9}, {"Last", 32}, {"Odd", 40}});
  QTest::mouseClick(Button("SpeedButtonStore"), Qt::LeftButton);
  EXPECT_EQ(sent, (std::vector<Bytes>{kRequest3, kRequest4}));
  EXPECT_TRUE(form->RoomList()->isEnabled());
  EXPECT_TRUE(Button("ButtonStore")->isEnabled());

  // Store without a scene does nothing.
  sent.clear();
  QTest::mouseClick(Button("ButtonStore"), Qt::LeftButton);
  EXPECT_TRUE(sent.empty());

  QTest::mouseClick(form->SceneButton(2), Qt::LeftButton);
  EXPECT_TRUE(sent.empty());  // no recall in store mode
  for (int row : {1, 3, 4, 5, 6}) Item(row)->setCheckState(Qt::Checked);
  QTest::mouseClick(Button("ButtonStore"), Qt::LeftButton);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0], (Bytes{0x7F, 0xFF, 0x0C, 0x01, 0x02, 0x00, 0x81, 0x01, 0x00, 0x80}));

  // The second: Store and the panel's controls wait, the window itself does not.
  EXPECT_TRUE(form->StoreWaiting());
  EXPECT_TRUE(form->StoreTimer()->isActive());
  EXPECT_EQ(form->StoreTimer()->interval(), 1000);
  EXPECT_FALSE(Button("ButtonStore")->isEnabled());
  EXPECT_FALSE(form->SceneButton(0)->isEnabled());
  EXPECT_FALSE(Button("SpeedButtonRecall")->isEnabled());
  EXPECT_FALSE(form->RoomList()->isEnabled());
  form->ButtonStoreClick();
  form->SceneButtonClick(5);
  form->SpeedButtonRecallClick();
  EXPECT_EQ(sent.size(), 1u);
  EXPECT_EQ(form->Model().SelectedScene(), 2);
  EXPECT_EQ(form->Mode(), TSceneForm::TMode::Store);
  (void)form->grab();  // painting goes on

  form->StoreTimerTimer();
  EXPECT_EQ(sent, (std::vector<Bytes>{sent[0], kRequest3, kRequest4}));
  EXPECT_FALSE(form->StoreWaiting());
  EXPECT_TRUE(Button("ButtonStore")->isEnabled());
  EXPECT_TRUE(form->SceneButton(0)->isEnabled());
  EXPECT_TRUE(form->RoomList()->isEnabled());
}

TEST_F(SceneForm, StoreTimerRunsByItself) {
  AddRooms({{"One", 1}});
  form->SpeedButtonStoreClick();
  form->SceneButtonClick(0);
  form->StoreTimer()->setInterval(10);
  form->ButtonStoreClick();
  sent.clear();
  EXPECT_TRUE(probar::test::WaitUntil([&] { return !form->StoreWaiting(); }));
  EXPECT_EQ(sent, (std::vector<Bytes>{kRequest3, kRequest4}));
}

TEST_F(SceneForm, AllAndNone) {
  AddRooms({{"One", 1}, {"Two", 2}});
  form->SpeedButtonStoreClick();
  QTest::mouseClick(Button("ButtonAll"), Qt::LeftButton);
  EXPECT_TRUE(Ticked(0) && Ticked(1));
  QTest::mouseClick(Button("ButtonNone"), Qt::LeftButton);
  EXPECT_FALSE(Ticked(0) || Ticked(1));
}

TEST_F(SceneForm, SceneNamesBecomeHints) {
  Feed({0x7F, 0x10, 0x9A, 15, ' ', 'N', 'i', 'g', 'h', 't', ' ', 0});
  EXPECT_EQ(form->SceneButton(15)->toolTip(), QStringLiteral("Night"));
  EXPECT_EQ(form->SceneButton(15)->text(), QStringLiteral("16"));
  Feed({0x7F, 0x10, 0x9A, 16, 'X', 0});
  for (int i = 0; i < 15; ++i) EXPECT_TRUE(form->SceneButton(i)->toolTip().isEmpty()) << i;
  // A name without its zero byte stops at the packet's end.
  Feed({0x7F, 0x10, 0x9A, 0, 'D', 'a', 'y'});
  EXPECT_EQ(form->SceneButton(0)->toolTip(), QStringLiteral("Day"));
  EXPECT_EQ(lib.packets.size(), 3u);  // every packet goes on to the library
}

TEST_F(SceneForm, TicksFromSceneWords) {
  AddRooms({{"Three", 3}, {"Four", 4}});
  Feed({0xFF, 0x12, 0x9B, 0x12, 0x80, 0x00, 0x00, 0x00});  // room 3: bit 7, scene index 3
  EXPECT_FALSE(Ticked(0));  // not before a scene button is pressed
  for (int scene = 0; scene < 16; ++scene) {
    form->SceneButtonClick(scene);
    EXPECT_EQ(Ticked(0), scene == 3) << scene;
    EXPECT_FALSE(Ticked(1)) << scene;
  }
  form->SceneButtonClick(3);
  // A room added later takes its tick at once; a room number above 32 gets none.
  lib.Fire(6, "Three again", 3);
  EXPECT_TRUE(Ticked(2));
  lib.Fire(6, "Nowhere", 40);
  EXPECT_FALSE(Ticked(3));
  form->SceneButtonClick(4);
  EXPECT_FALSE(Ticked(2));
  EXPECT_FALSE(Ticked(3));
}

TEST_F(SceneForm, SelectionEventsHighlightWithoutTicking) {
  AddRooms({{"One", 1}, {"Two", 2}});
  lib.Fire(8, "Two");
  EXPECT_EQ(form->RoomList()->currentRow(), 1);
  EXPECT_FALSE(Ticked(1));
  lib.Fire(11, "Nowhere");
  EXPECT_EQ(form->RoomList()->currentRow(), -1);
  lib.Fire(7);
  EXPECT_EQ(form->RoomList()->count(), 0);
}

}  // namespace
