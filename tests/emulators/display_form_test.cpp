/*
 * Tests the display panel form on TFakeQLib from the panel fixture: each test drives the form with
 * Qt mouse, key and timer events and compares the library calls recorded since a mark, or raises
 * library events with Fire and checks the widgets. Actions drops paint calls (command 26), so
 * redraws never enter the expected lists. RepeatTimerTimer is called directly, so no test waits on
 * real time. The last test builds the form without the fake, with a send callback that echoes
 * every packet back into the form and plays one room.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "emulators/qlib/qlib_engine.h"
#include "emulators/ui/display_form.h"
#include "panel_fixture.h"
#include "base/canvas.h"
#include "base/ini_file.h"

#include "support/bus_packet.h"

using probar::test::WithCheck;
using probar::TDisplayForm;
using probar::test::TFakeQLib;
using Call = TFakeQLib::TCall;
using Calls = std::vector<Call>;
using Bytes = std::vector<uint8_t>;

namespace {

struct DisplayForm : probar::test::TPanelFixture<TDisplayForm> {
  // The fixture's SetUp must run first, because it is what creates form.
  void SetUp() override {
    TPanelFixture::SetUp();
    form->show();
  }
  // Children are found by object name, so a renamed widget makes these helpers return null.
  QPushButton* Button(const char* name) { return Child<QPushButton>(name); }
  QComboBox* RoomBox() { return Child<QComboBox>("RoomBox"); }
  // Calls after the ones made so far.
  size_t Mark() const { return lib.calls.size(); }
};

TEST_F(DisplayForm, OpensTheLibraryForADisplayAndStarts) {
  EXPECT_EQ(lib.opens, 1);
  EXPECT_EQ(lib.openA, 46);
  EXPECT_EQ(lib.openB, 8);
  EXPECT_NE(lib.window, 0);
  ASSERT_FALSE(lib.calls.empty());
  // The first call after opening must be command 27 with no arguments; its position, not just its
  // presence, is checked.
  EXPECT_EQ(lib.calls[0], (Call{27, 0, 0, {}}));
  EXPECT_EQ(form->RepeatTimer()->interval(), 200);
  EXPECT_TRUE(form->RepeatTimer()->isActive());
  EXPECT_EQ(form->windowTitle(), QStringLiteral("Display Panel"));
  EXPECT_EQ(form->size(), QSize(330, 200));
  // The library is opened in the constructor and closed in the destructor, so resetting form is
  // enough to make closes reach 1.
  form.reset();
  EXPECT_EQ(lib.closes, 1);
}

TEST_F(DisplayForm, SoftkeysAreNumberedRowByRow) {
  // Names are listed in tag order, so names[n] must carry tag n.
  const char* names[] = {"Softkey", "Button5", "Button2", "Button6", "Button3", "Button7", "Button4", "Button8"};
  for (int number = 0; number < 8; ++number) {
    QPushButton* key = Button(names[number]);
    ASSERT_NE(key, nullptr) << names[number];
    EXPECT_EQ(key->property("Tag").toInt(), number);
    // number & ~1 clears the low bit, so keys 2k and 2k+1 are checked to share a row.
    EXPECT_EQ(key->y(), Button(names[number & ~1])->y());
    if (number >= 2) {
      // Consecutive rows are 28 pixels apart.
      EXPECT_EQ(key->y() - Button(names[number - 2])->y(), 28);
    }
    // Even tags sit left of x 165, half the 330-pixel width, and odd tags right of it.
    EXPECT_EQ(key->x() < 165, number % 2 == 0);
  }
}

// Button3 has tag 4: the press sends 3,4,0 and sets 300 ms; each of the four ticks while held
// sends 3,4,1 then 20 and sets 110 ms; the tick after release sends only 20, giving ten calls in
// all.
TEST_F(DisplayForm, HeldSoftkeyRepeatsWithEveryTick) {
  size_t mark = Mark();
  QTest::mousePress(Button("Button3"), Qt::LeftButton);
  EXPECT_EQ(form->HeldSoftkey(), 4);
  EXPECT_EQ(form->RepeatTimer()->interval(), 300);
  for (int i = 0; i < 4; ++i) {
    form->RepeatTimerTimer();
    EXPECT_EQ(form->RepeatTimer()->interval(), 110);
  }
  QTest::mouseRelease(Button("Button3"), Qt::LeftButton);
  EXPECT_EQ(form->HeldSoftkey(), -1);
  form->RepeatTimerTimer();
  const Calls expected = {{3, 4, 0, {}}, {3, 4, 1, {}}, {20, 0, 0, {}}, {3, 4, 1, {}}, {20, 0, 0, {}},
                          {3, 4, 1, {}}, {20, 0, 0, {}}, {3, 4, 1, {}}, {20, 0, 0, {}}, {20, 0, 0, {}}};
  EXPECT_EQ(lib.Actions(mark), expected);

  // Any mouse button presses a softkey.
  mark = Mark();
  // A right-button press and release sends one 3,1,0 for Button5's tag 1 and starts no repeat.
  QTest::mousePress(Button("Button5"), Qt::RightButton);
  QTest::mouseRelease(Button("Button5"), Qt::RightButton);
  EXPECT_EQ(form->HeldSoftkey(), -1);
  EXPECT_EQ(lib.Actions(mark), (Calls{{3, 1, 0, {}}}));  // and no touch on the display area
}

// Both jog buttons may be held at once: each tick repeats 2,-1 for the left and 2,1 for the right
// while held, and every tick ends with one 20, even with nothing held.
TEST_F(DisplayForm, HeldJogButtonsRepeat) {
  const size_t mark = Mark();
  QTest::mousePress(Button("BtnJogLeft"), Qt::LeftButton);
  QTest::mousePress(Button("BtnJogRight"), Qt::LeftButton);
  form->RepeatTimerTimer();
  QTest::mouseRelease(Button("BtnJogLeft"), Qt::LeftButton);
  form->RepeatTimerTimer();
  QTest::mouseRelease(Button("BtnJogRight"), Qt::LeftButton);
  form->RepeatTimerTimer();
  const Calls expected = {{2, -1, 0, {}}, {2, 1, 0, {}},  {2, -1, 0, {}}, {2, 1, 0, {}},
                          {20, 0, 0, {}}, {2, 1, 0, {}}, {20, 0, 0, {}}, {20, 0, 0, {}}};
  EXPECT_EQ(lib.Actions(mark), expected);
}

// Typed text goes as command 15 with its character code: a 97, Return 13, Backspace 8, Escape 27;
// Ctrl+C becomes command 29 instead, while Delete and Alt+P send nothing.
TEST_F(DisplayForm, TypedCharactersGoToTheLibrary) {
  const size_t mark = Mark();
  QTest::keyClick(form.get(), Qt::Key_A);
  QTest::keyClick(form.get(), Qt::Key_Return);
  QTest::keyClick(form.get(), Qt::Key_Backspace);
  QTest::keyClick(form.get(), Qt::Key_Escape);
  QTest::keyClick(form.get(), Qt::Key_C, Qt::ControlModifier);
  QTest::keyClick(form.get(), Qt::Key_F9);  // no character: left to the main window
  QTest::keyClick(form.get(), Qt::Key_Delete);
  QTest::keyClick(form.get(), Qt::Key_P, Qt::AltModifier);
  const Calls expected = {{15, 97, 0, {}}, {15, 13, 0, {}}, {15, 8, 0, {}}, {15, 27, 0, {}}, {29, 0, 0, {}}};
  EXPECT_EQ(lib.Actions(mark), expected);

  // A Latin-1 character above 127 travels as a negative 8-bit number.
  const size_t mark2 = Mark();
  // QChar 0xE4 is code 228; as int8_t it becomes -28, the value command 15 must carry.
  QKeyEvent umlaut(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(QChar(0xE4)));
  QApplication::sendEvent(form.get(), &umlaut);
  EXPECT_EQ(lib.Actions(mark2), (Calls{{15, static_cast<int8_t>(0xE4), 0, {}}}));
}

// Each click first queries with 16, then sends 12 with the opposite: answer 1 sends 0 and answer 0
// sends 1.
TEST_F(DisplayForm, PowerSendsTheOppositeOfTheLibrarysAnswer) {
  for (int32_t state : {1, 0}) {
    lib.answer = [state](int32_t command, intptr_t, intptr_t) { return command == 16 ? state : 0; };
    const size_t mark = Mark();
    QTest::mouseClick(Button("BtnPower"), Qt::LeftButton);
    EXPECT_EQ(lib.Actions(mark), (Calls{{16, 0, 0, {}}, {12, state == 0 ? 1 : 0, 0, {}}})) << state;
  }
}

TEST_F(DisplayForm, ButtonsAndCaptionEvents) {
  struct TCase {
    const char* button;
    int command;
  };
  // Each button sends one argument-free command: Timer 5, Amp 7, Source 8, Menu 9, Local 28.
  for (const TCase& c : {TCase{"BtnTimer", 5}, TCase{"BtnAmp", 7}, TCase{"BtnSource", 8}, TCase{"BtnMenu", 9},
                         TCase{"BtnLocal", 28}}) {
    const size_t mark = Mark();
    QTest::mouseClick(Button(c.button), Qt::LeftButton);
    EXPECT_EQ(lib.Actions(mark), (Calls{{c.command, 0, 0, {}}})) << c.button;
  }
  EXPECT_EQ(Button("BtnMenu")->text(), QStringLiteral("Source"));

  // Event 1 sets the Source button's caption to the event text.
  lib.Fire(1, "Tuner");
  EXPECT_EQ(Button("BtnSource")->text(), QStringLiteral("Tuner"));
  // Event 3 sets the jog captions: value 1 gives Jog, value 0 gives Volume.
  lib.Fire(3, {}, 1);
  EXPECT_EQ(Button("BtnJogLeft")->text(), QStringLiteral("- Jog"));
  EXPECT_EQ(Button("BtnJogRight")->text(), QStringLiteral("Jog +"));
  lib.Fire(3, {}, 0);
  EXPECT_EQ(Button("BtnJogLeft")->text(), QStringLiteral("- Volume"));
  EXPECT_EQ(Button("BtnJogRight")->text(), QStringLiteral("Volume +"));

  // After event 13 with value 2 the Local button reads Setup and sends 6 instead of 28; value 1
  // brings back Local.
  lib.Fire(13, {}, 2);
  EXPECT_EQ(Button("BtnLocal")->text(), QStringLiteral("Setup"));
  size_t mark = Mark();
  QTest::mouseClick(Button("BtnLocal"), Qt::LeftButton);
  EXPECT_EQ(lib.Actions(mark), (Calls{{6, 0, 0, {}}}));
  lib.Fire(13, {}, 1);
  EXPECT_EQ(Button("BtnLocal")->text(), QStringLiteral("Local"));

  mark = Mark();
  // Event 22 is answered at once with command 34 carrying the same value, 77.
  lib.Fire(22, {}, 77);
  EXPECT_EQ(lib.Actions(mark), (Calls{{34, 77, 0, {}}}));

  // Event 0 from FirePacket hands its bytes to the send callback unchanged, with no check byte
  // added.
  lib.FirePacket({0x10, 0xFF, 0x50, 0x00, 0x01, 0x14, 0x10, 0x00});
  EXPECT_EQ(sent.packets, (std::vector<Bytes>{{0x10, 0xFF, 0x50, 0x00, 0x01, 0x14, 0x10, 0x00}}));

  // Every received packet reaches the library unchanged.
  Receive({0xFF, 0x10, 0xA3, 0x10});
  // Receive appended the check byte, so the library's copy includes it.
  EXPECT_EQ(lib.packets, (std::vector<Bytes>{WithCheck({0xFF, 0x10, 0xA3, 0x10})}));
}

TEST_F(DisplayForm, RoomListFromTheLibrary) {
  // Event 7 clears the box and each event 6 adds the text as an item; adding selects nothing.
  lib.Fire(7);
  lib.Fire(6, "Living", 1);
  lib.Fire(6, "Study", 9);
  EXPECT_EQ(RoomBox()->count(), 2);
  EXPECT_EQ(RoomBox()->currentIndex(), -1);

  size_t mark = Mark();
  // Events 8 and 11 select by name without any call back to the library.
  lib.Fire(8, "Study");
  EXPECT_EQ(RoomBox()->currentIndex(), 1);
  lib.Fire(11, "Living");
  EXPECT_EQ(RoomBox()->currentIndex(), 0);
  EXPECT_TRUE(lib.Actions(mark).empty());  // not a user choice

  probar::TIniFile ini;
  // SaveToIni writes the selected name under section "3", key ROOM.
  form->SaveToIni(ini, 3);
  EXPECT_EQ(ini.ReadString("3", "ROOM", "?"), "Living");

  // An unknown name clears the selection, and the saved name then becomes empty.
  lib.Fire(8, "Garage");
  EXPECT_EQ(RoomBox()->currentIndex(), -1);
  form->SaveToIni(ini, 3);
  EXPECT_EQ(ini.ReadString("3", "ROOM", "?"), "");

  // User choice, select by position (also as the main window calls it), refresh.
  mark = Mark();
  // A user choice sends command 19, recorded with the name as text and p1 zeroed; positions 2 and
  // -1 lie outside the two items, and the box ends on index 0, Living, the last valid choice.
  emit RoomBox()->activated(1);
  EXPECT_TRUE(QMetaObject::invokeMethod(form.get(), "SelectRoomByPosition", Q_ARG(int, 0)));
  form->SelectRoomByPosition(2);
  form->SelectRoomByPosition(-1);
  EXPECT_TRUE(QMetaObject::invokeMethod(form.get(), "RefreshDisplay"));
  EXPECT_EQ(RoomBox()->currentIndex(), 0);
  const Calls expected = {{19, 0, 0, "Study"}, {19, 0, 0, "Living"}, {10, 0, 0, {}}, {11, 0, 0, {}}};
  EXPECT_EQ(lib.Actions(mark), expected);

  // Event 7 alone empties the box.
  lib.Fire(7);
  EXPECT_EQ(RoomBox()->count(), 0);

  // The load hands the saved room to the library and leaves the list to it.
  ini.WriteString("4", "ROOM", "Study");
  mark = Mark();
  // The box is empty here, so the saved name goes to the library as command 19 without being
  // looked up in the list.
  form->LoadFromIni(ini, 4);
  EXPECT_EQ(lib.Actions(mark), (Calls{{19, 0, 0, "Study"}}));
}

TEST_F(DisplayForm, MouseOnTheDisplayArea) {
  size_t mark = Mark();
  // A click on the form's own area sends command 14 with the click's x and y.
  QTest::mouseClick(form.get(), Qt::LeftButton, {}, QPoint(100, 50));
  EXPECT_EQ(lib.Actions(mark), (Calls{{14, 100, 50, {}}}));

  mark = Mark();
  // The double click is searched rather than compared whole, since other calls may come first:
  // exactly one 29, followed at once by 14 at the point.
  QTest::mouseDClick(form.get(), Qt::LeftButton, {}, QPoint(120, 60));
  const Calls calls = lib.Actions(mark);
  const auto info = std::find(calls.begin(), calls.end(), Call{29, 0, 0, {}});
  ASSERT_NE(info, calls.end());
  EXPECT_EQ(std::count(calls.begin(), calls.end(), Call{29, 0, 0, {}}), 1);
  ASSERT_NE(info + 1, calls.end());
  EXPECT_EQ(*(info + 1), (Call{14, 120, 60, {}}));
}

TEST_F(DisplayForm, TheLibraryPaintsTheDisplayArea) {
  std::vector<probar::TCanvasRect> rects;
  // The hook acts as the library painting: on command 26 p1 is the canvas and p2 four ints of a
  // rectangle, which it fills green.
  lib.answer = [&rects](int32_t command, intptr_t p1, intptr_t p2) {
    if (command == 26) {
      auto* canvas = reinterpret_cast<probar::TCanvas*>(p1);
      const auto* r = reinterpret_cast<const int32_t*>(p2);
      rects.push_back({r[0], r[1], r[2], r[3]});
      canvas->SetBrush({0, 200, 0});
      canvas->FillRect(rects.back());
    }
    return 0;
  };
  // grab forces a paint, so the last rectangle is the whole 330 by 200 form and a pixel inside it
  // is green.
  const QImage image = form->grab().toImage();
  ASSERT_FALSE(rects.empty());
  EXPECT_EQ(rects.back(), (probar::TCanvasRect{0, 0, 330, 200}));
  EXPECT_EQ(image.pixelColor(160, 60), QColor(0, 200, 0));
}

// The display panel with the protocol library itself, on a link that echoes every packet at
// once, and a room that answers its command messages with its status.
TEST(DisplayFormWithLibrary, SwitchesARoomOnAndOff) {
  std::vector<Bytes> sent;
  // formPtr stays null while the form is constructed, so packets sent from the constructor are
  // recorded but not echoed.
  TDisplayForm* formPtr = nullptr;
  int power = 0;
  auto deliver = [&formPtr](Bytes packet) {
    Bytes withCheck = WithCheck(std::move(packet));
    formPtr->ReceivePacket(withCheck.data(), static_cast<int>(withCheck.size()), 0.5);
  };
  // The send callback records each packet, echoes it, and for an 8-byte packet to 0x11 with byte 2
  // 0x50 plays the room: byte 6 0x3F turns it on, 0x0C off, and a status with the new power and
  // volume 20 follows.
  TDisplayForm form(nullptr, [&](const uint8_t* b, int n) {
    Bytes packet(b, b + n);
    sent.push_back(packet);
    if (!formPtr) return;
    deliver(packet);  // the echo
    if (packet.size() == 8 && packet[0] == 0x11 && packet[2] == 0x50) {
      if (packet[6] == 0x3F) power = 1;
      if (packet[6] == 0x0C) power = 0;
      deliver({0xFF, 0x11, 0xA3, 0x11, static_cast<uint8_t>(power), 0, 20, 0, 0, 0, 0, 0});
    }
  });
  formPtr = &form;
  form.show();
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(sent[0], (Bytes{0x7F, 0xFF, 0x34}));  // room table request at start

  // Entries 0 to 32 make a complete table with only room 2 named, yet the box gets two items:
  // unnamed room 0 is listed first and Den second.
  for (int r = 0; r <= 32; ++r) {
    Bytes entry = {0xFF, 0x05, 0x83, static_cast<uint8_t>(r), 0};
    if (r == 2) entry.insert(entry.end(), {'D', 'e', 'n'});
    entry.push_back(0);
    deliver(entry);
  }
  auto* box = form.findChild<QComboBox*>(QStringLiteral("RoomBox"));
  ASSERT_EQ(box->count(), 2);
  EXPECT_EQ(box->itemText(1), QStringLiteral("Den"));
  form.SelectRoomByPosition(1);
  // Selecting Den sends a three-byte request to 0x11, the address the room callback answers on.
  EXPECT_EQ(sent.back(), (Bytes{0x11, 0xFF, 0x23}));

  auto* btnPower = form.findChild<QPushButton*>(QStringLiteral("BtnPower"));
  // Each click sends the opposite of the last reported power; the simulated room answers inside
  // the send, so power has changed when the click returns.
  QTest::mouseClick(btnPower, Qt::LeftButton);
  EXPECT_EQ(power, 1);
  QTest::mouseClick(btnPower, Qt::LeftButton);
  EXPECT_EQ(power, 0);
  EXPECT_EQ(form.findChild<QPushButton*>(QStringLiteral("BtnSource"))->text(), QStringLiteral("Tuner"));
  EXPECT_EQ(form.findChild<QPushButton*>(QStringLiteral("BtnJogLeft"))->text(), QStringLiteral("- Volume"));

  // The library's screen fills the middle of the panel; the panel's surface stays maroon.
  const QImage image = form.grab().toImage();
  const probar::TCanvasRect screen = probar::TQLibEngine::ScreenRect();
  // The pixels are 2 in from the screen's corner and from the panel's corner, so they land on the
  // screen fill and on the panel surface.
  EXPECT_EQ(image.pixelColor(screen.left + 2, screen.top + 2), QColor(16, 40, 24));
  EXPECT_EQ(image.pixelColor(2, 2), QColor(128, 0, 0));
  // Cleared before the form is destroyed, so packets sent during teardown are only recorded.
  formPtr = nullptr;
}

}  // namespace
