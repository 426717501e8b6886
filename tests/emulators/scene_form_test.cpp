/*
 * Exercises the scene panel through the shared panel fixture. Rooms arrive as library event 6, bus
 * packets come in through Receive, and outgoing packets are captured. With no mode, a scene click
 * only selects. Recall sends a recall packet per scene click. Store sends one packet of room masks
 * for the selected scene, then blocks the controls for a second until a timer sends the scene
 * requests again. Colours are checked by sampling fixed pixels of a grab of the form, and room
 * ticks are checked against scene words and library selection events.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "emulators/ui/scene_form.h"
#include "panel_fixture.h"
#include "support/test_support.h"

using probar::TSceneForm;
using probar::test::TFakeQLib;
using Bytes = std::vector<uint8_t>;

namespace {

// Both requests go out in this order whenever a mode is entered, and again when the store wait
// ends.
const Bytes kRequest3 = {0x7F, 0xFF, 0x0C, 0x03};
const Bytes kRequest4 = {0x7F, 0xFF, 0x0C, 0x04};

struct SceneForm : probar::test::TPanelFixture<TSceneForm> {
  QPushButton* Button(const char* name) { return Child<QPushButton>(name); }
  // Each pair fires event 6 with the room's name and number, and each such event adds a row, so
  // rows follow the order given.
  void AddRooms(const std::vector<std::pair<std::string, int>>& rooms) {
    for (const auto& [name, number] : rooms) lib.Fire(6, name, number);
  }
  QListWidgetItem* Item(int row) { return form->RoomList()->item(row); }
  bool Ticked(int row) { return Item(row)->checkState() == Qt::Checked; }
};

// Colours as the panel paints them: the mode frames, the frame around the scene buttons, and
// the window between the grid and the room list.
struct TPainted {
  QColor recall, store, scene, window;
  bool operator==(const TPainted& o) const {
    return recall == o.recall && store == o.store && scene == o.scene && window == o.window;
  }
};
std::ostream& operator<<(std::ostream& os, const TPainted& p) {
  return os << p.recall.name().toStdString() << " " << p.store.name().toStdString() << " "
            << p.scene.name().toStdString() << " " << p.window.name().toStdString();
}
// The points sample the Recall frame, the Store frame, the scene button frame and the window, in
// that order. They are fixed pixel positions, so a change to the panel's layout must move them
// too.
TPainted Painted(QWidget& form) {
  const QImage image = form.grab().toImage();
  return {image.pixelColor(6, 6), image.pixelColor(106, 6), image.pixelColor(7, 41), image.pixelColor(199, 100)};
}

const QColor kGreen(0, 128, 0), kRed(255, 0, 0), kNavy(0, 0, 128);

TEST_F(SceneForm, AtCreation) {
  EXPECT_EQ(lib.openA, 0);
  EXPECT_EQ(lib.openB, 0);
  EXPECT_FALSE(Button("SpeedButtonRecall")->isChecked());
  EXPECT_FALSE(Button("SpeedButtonStore")->isChecked());
  EXPECT_FALSE(Button("ButtonStore")->isEnabled());
  EXPECT_FALSE(form->RoomList()->isEnabled());
  EXPECT_FALSE(Button("ButtonAll")->isEnabled());
  EXPECT_FALSE(Button("ButtonNone")->isEnabled());
  // With no mode the scene frame is navy like the window, and no scene is selected, shown as -1.
  EXPECT_EQ(Painted(*form), (TPainted{kGreen, kRed, kNavy, kNavy}));
  EXPECT_EQ(form->Model().SelectedScene(), -1);
  // The first tick asks the library for action 20 with no arguments.
  form->QLibTimerTimer();
  EXPECT_EQ(lib.Actions(), (std::vector<TFakeQLib::TCall>{{20, 0, 0, {}}}));
  EXPECT_EQ(form->QLibTimer()->interval(), 100);
}

TEST_F(SceneForm, NothingIsSentWithoutAMode) {
  AddRooms({{"Living", 1}});
  // Without a mode a click still selects the scene but sends no packet.
  QTest::mouseClick(form->SceneButton(4), Qt::LeftButton);
  EXPECT_EQ(form->Model().SelectedScene(), 4);
  form->ButtonStoreClick();  // disabled anyway: not in store mode
  EXPECT_TRUE(sent.packets.empty());
}

TEST_F(SceneForm, RecallMode) {
  QTest::mouseClick(Button("SpeedButtonRecall"), Qt::LeftButton);
  // Entering Recall sends the two requests and paints the scene frame green, while the room list
  // and Store stay disabled.
  EXPECT_EQ(sent.packets, (std::vector<Bytes>{kRequest3, kRequest4}));
  EXPECT_EQ(Painted(*form), (TPainted{kGreen, kRed, kGreen, kNavy}));
  EXPECT_FALSE(form->RoomList()->isEnabled());
  EXPECT_FALSE(Button("ButtonStore")->isEnabled());
  sent.packets.clear();
  QTest::mouseClick(form->SceneButton(4), Qt::LeftButton);
  QTest::mouseClick(form->SceneButton(15), Qt::LeftButton);
  // Each click in Recall sends 7F FF 0C 02 followed by the scene index: 0x04 for button 4 and 0x0F
  // for button 15. Only the last clicked scene button stays checked.
  EXPECT_EQ(sent.packets, (std::vector<Bytes>{{0x7F, 0xFF, 0x0C, 0x02, 0x04}, {0x7F, 0xFF, 0x0C, 0x02, 0x0F}}));
  EXPECT_FALSE(form->SceneButton(4)->isChecked());
  EXPECT_TRUE(form->SceneButton(15)->isChecked());

  // Switching to store mode releases Recall.
  QTest::mouseClick(Button("SpeedButtonStore"), Qt::LeftButton);
  EXPECT_FALSE(Button("SpeedButtonRecall")->isChecked());
  EXPECT_TRUE(Button("SpeedButtonStore")->isChecked());
  // The scene frame takes the colour of the active mode, here red for Store.
  EXPECT_EQ(Painted(*form), (TPainted{kGreen, kRed, kRed, kNavy}));
}

TEST_F(SceneForm, StoreSendsMasksThenWaitsASecondBeforeTheRequests) {
  // Rows 0 to 6 hold rooms 0, 1, 2, 8, 9, 32 and 40.
  AddRooms({{"Main Room", 0}, {"One", 1}, {"Two", 2}, {"Eight", 8}, {"Nine", 9}, {"Last", 32}, {"Odd", 40}});
  QTest::mouseClick(Button("SpeedButtonStore"), Qt::LeftButton);
  EXPECT_EQ(sent.packets, (std::vector<Bytes>{kRequest3, kRequest4}));
  EXPECT_TRUE(form->RoomList()->isEnabled());
  EXPECT_TRUE(Button("ButtonStore")->isEnabled());

  // Store without a scene does nothing.
  sent.packets.clear();
  QTest::mouseClick(Button("ButtonStore"), Qt::LeftButton);
  EXPECT_TRUE(sent.packets.empty());

  QTest::mouseClick(form->SceneButton(2), Qt::LeftButton);
  EXPECT_TRUE(sent.packets.empty());  // no recall in store mode
  // This ticks rooms 1, 8, 9, 32 and 40. In the expected packet after scene 0x02: the main room
  // byte is 00, rooms 1 and 8 give 0x81, room 9 gives 0x01, no room from 17 to 24 gives 00, and
  // room 32 gives 0x80. Room 40, beyond 32, adds nothing.
  for (int row : {1, 3, 4, 5, 6}) Item(row)->setCheckState(Qt::Checked);
  QTest::mouseClick(Button("ButtonStore"), Qt::LeftButton);
  ASSERT_EQ(sent.packets.size(), 1u);
  EXPECT_EQ(sent.packets[0], (Bytes{0x7F, 0xFF, 0x0C, 0x01, 0x02, 0x00, 0x81, 0x01, 0x00, 0x80}));

  // The second: Store and the panel's controls wait, the window itself does not.
  EXPECT_TRUE(form->StoreWaiting());
  EXPECT_TRUE(form->StoreTimer()->isActive());
  EXPECT_EQ(form->StoreTimer()->interval(), 1000);
  EXPECT_FALSE(Button("ButtonStore")->isEnabled());
  EXPECT_FALSE(form->SceneButton(0)->isEnabled());
  EXPECT_FALSE(Button("SpeedButtonRecall")->isEnabled());
  EXPECT_FALSE(form->RoomList()->isEnabled());
  // During the wait, calling the handlers directly is ignored just like the disabled buttons. No
  // packet goes out, and neither the scene nor the mode changes.
  form->ButtonStoreClick();
  form->SceneButtonClick(5);
  form->SpeedButtonRecallClick();
  EXPECT_EQ(sent.packets.size(), 1u);
  EXPECT_EQ(form->Model().SelectedScene(), 2);
  EXPECT_EQ(form->Mode(), TSceneForm::TMode::Store);
  // Painting and receiving go on.
  EXPECT_EQ(Painted(*form), (TPainted{kGreen, kRed, kRed, kNavy}));
  // A 0x9A packet names scene 2, and it is handled even during the wait.
  Receive({0x7F, 0x10, 0x9A, 2, 'E', 'v', 'e', 0});
  EXPECT_EQ(form->SceneButton(2)->toolTip(), QStringLiteral("Eve"));

  // Firing the timer by hand ends the wait. The two requests follow the store packet and the
  // controls are enabled again.
  form->StoreTimerTimer();
  const Bytes store = {0x7F, 0xFF, 0x0C, 0x01, 0x02, 0x00, 0x81, 0x01, 0x00, 0x80};
  EXPECT_EQ(sent.packets, (std::vector<Bytes>{store, kRequest3, kRequest4}));
  EXPECT_FALSE(form->StoreWaiting());
  EXPECT_TRUE(Button("ButtonStore")->isEnabled());
  EXPECT_TRUE(form->SceneButton(0)->isEnabled());
  EXPECT_TRUE(form->RoomList()->isEnabled());
}

TEST_F(SceneForm, StoreTimerRunsByItself) {
  AddRooms({{"One", 1}});
  form->SpeedButtonStoreClick();
  form->SceneButtonClick(0);
  // The interval is shortened so the real timer fires quickly and WaitUntil sees the wait end
  // without a manual call.
  form->StoreTimer()->setInterval(10);
  form->ButtonStoreClick();
  sent.packets.clear();
  EXPECT_TRUE(probar::test::WaitUntil([&] { return !form->StoreWaiting(); }));
  EXPECT_EQ(sent.packets, (std::vector<Bytes>{kRequest3, kRequest4}));
}

TEST_F(SceneForm, AllAndNone) {
  AddRooms({{"One", 1}, {"Two", 2}});
  form->SpeedButtonStoreClick();
  // All ticks every row and None clears every row. Both are disabled without a mode, so Store is
  // entered first.
  QTest::mouseClick(Button("ButtonAll"), Qt::LeftButton);
  EXPECT_TRUE(Ticked(0) && Ticked(1));
  QTest::mouseClick(Button("ButtonNone"), Qt::LeftButton);
  EXPECT_FALSE(Ticked(0) || Ticked(1));
}

TEST_F(SceneForm, SceneNamesBecomeHints) {
  // Blanks around the name are trimmed for the hint. The caption stays the 1-based number, 16 for
  // index 15.
  Receive({0x7F, 0x10, 0x9A, 15, ' ', 'N', 'i', 'g', 'h', 't', ' ', 0});
  EXPECT_EQ(form->SceneButton(15)->toolTip(), QStringLiteral("Night"));
  EXPECT_EQ(form->SceneButton(15)->text(), QStringLiteral("16"));
  // Index 16 is past the last scene button, so it must leave every hint unchanged.
  Receive({0x7F, 0x10, 0x9A, 16, 'X', 0});
  for (int i = 0; i < 15; ++i) EXPECT_TRUE(form->SceneButton(i)->toolTip().isEmpty()) << i;
  // A name without its zero byte stops at the packet's end.
  Receive({0x7F, 0x10, 0x9A, 0, 'D', 'a', 'y'});
  EXPECT_EQ(form->SceneButton(0)->toolTip(), QStringLiteral("Day"));
  EXPECT_EQ(lib.packets.size(), 3u);  // every packet goes on to the library
}

TEST_F(SceneForm, TicksFromSceneWords) {
  AddRooms({{"Three", 3}, {"Four", 4}});
  Receive({0xFF, 0x12, 0x9B, 0x12, 0x80, 0x00, 0x00, 0x00});  // room 3: bit 7, scene index 3
  EXPECT_FALSE(Ticked(0));  // not before a scene button is pressed
  for (int scene = 0; scene < 16; ++scene) {
    form->SceneButtonClick(scene);
    // Only scene 3 ticks row 0. Row 1, room 4, never ticks because it received no scene word.
    EXPECT_EQ(Ticked(0), scene == 3) << scene;
    EXPECT_FALSE(Ticked(1)) << scene;
  }
  form->SceneButtonClick(3);
  // A room added later takes its tick at once; a room number above 32 gets none.
  lib.Fire(6, "Three again", 3);
  EXPECT_TRUE(Ticked(2));
  lib.Fire(6, "Nowhere", 40);
  EXPECT_FALSE(Ticked(3));
  // Selecting another scene clears the ticks from scene 3, including the tick of the room added
  // later.
  form->SceneButtonClick(4);
  EXPECT_FALSE(Ticked(2));
  EXPECT_FALSE(Ticked(3));
}

TEST_F(SceneForm, SelectionEventsHighlightWithoutTicking) {
  AddRooms({{"One", 1}, {"Two", 2}});
  // Event 8 makes the named room the current row without ticking it.
  lib.Fire(8, "Two");
  EXPECT_EQ(form->RoomList()->currentRow(), 1);
  EXPECT_FALSE(Ticked(1));
  // Event 11 naming a room that is not listed leaves no current row.
  lib.Fire(11, "Nowhere");
  EXPECT_EQ(form->RoomList()->currentRow(), -1);
  // Event 7 empties the room list.
  lib.Fire(7);
  EXPECT_EQ(form->RoomList()->count(), 0);
}

}  // namespace
