/*
 * Tests TQLibEngine directly and through the QLIB_ C functions. The fixture's callback splits
 * evSend packets into sent and all other events into events, and its window counts invalidations;
 * Feed hands whole packets, check byte included, to Packet. Tests feed room tables and status
 * packets, call Exec with commands, and compare the packets and events that result. Two tests
 * route the engine's sends back into its own input: once with nested calls from inside the
 * callback, and once together with TMultiroomEmulator.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bustools/multiroom_emulator.h"
#include "emulators/qlib/qlib.h"
#include "emulators/qlib/qlib_engine.h"
#include "support/recording_canvas.h"

#include "support/bus_packet.h"

using probar::test::WithCheck;
using probar::TQLibEngine;
using Bytes = std::vector<uint8_t>;

namespace {

// The name goes in without its terminator; the zero byte and the check byte are appended after it.
Bytes RoomEntry(int index, int type, const std::string& name) {
  Bytes b = {0xFF, 0x05, 0x83, static_cast<uint8_t>(index), static_cast<uint8_t>(type)};
  b.insert(b.end(), name.begin(), name.end());
  b.push_back(0);
  return WithCheck(b);
}

// Status from the room at address to 0xFF, with power in byte 4 and volume in byte 6.
Bytes Status(uint8_t address, int power, int volume) {
  return WithCheck({0xFF, address, 0xA3, address, static_cast<uint8_t>(power), 0, static_cast<uint8_t>(volume), 0, 0, 0, 0, 0});
}

struct TEvent {
  uint32_t event;
  std::string text;
  int32_t value;
  bool operator==(const TEvent&) const = default;
};

struct TEngineFixture : ::testing::Test {
  std::vector<TEvent> events;
  std::vector<Bytes> sent;
  int invalidated = 0;

  // Invalidate counts through a pointer that SetUp points at invalidated.
  struct TWindow : probar::TQLibWindow {
    int* count;
    void Invalidate() override { ++*count; }
  } window;

  std::unique_ptr<TQLibEngine> engine;

  void SetUp() override {
    window.count = &invalidated;
    // The last argument is true here; constructed with false, as in
    // WithoutDisplayNothingIsPainted, painting leaves the canvas untouched.
    engine = std::make_unique<TQLibEngine>(
        &window,
        [this](uint32_t event, const uint8_t* data, int32_t value) {
          if (event == probar::qlib::evSend) {
            sent.emplace_back(data, data + value);
          } else {
            // Null data becomes empty text, so text-free events compare equal to "".
            events.push_back({event, data ? reinterpret_cast<const char*>(data) : "", value});
          }
        },
        true);
  }

  void Feed(const Bytes& packet) { engine->Packet(packet.data(), static_cast<int>(packet.size())); }

  // Rooms 0..32; named rooms as given, the rest without a name.
  void FeedTable(const std::vector<std::pair<int, std::string>>& named) {
    // All 33 entries are always fed, so the table completes; a room given twice keeps the later
    // name.
    for (int r = 0; r <= 32; ++r) {
      std::string name;
      for (const auto& [room, text] : named) {
        if (room == r) name = text;
      }
      Feed(RoomEntry(r, 0, name));
    }
  }

  void Select(const std::string& name) {
    // The engine gets a pointer to the name's characters, valid only during the call.
    engine->Exec(probar::qlib::cmdSelectRoom, reinterpret_cast<intptr_t>(name.c_str()), 0);
  }
};

TEST_F(TEngineFixture, RoomListIsReportedOnceTheTableIsComplete) {
  // Entries 0 to 31 raise nothing; the list comes only when entry 32 arrives.
  for (int r = 0; r < 32; ++r) Feed(RoomEntry(r, r == 3 ? 255 : 0, r == 3 ? "Kitchen" : r == 9 ? "Hall" : ""));
  EXPECT_TRUE(events.empty());
  // Entry above 32 is ignored; an entry without a zero byte ends at the packet's end.
  Feed(WithCheck({0xFF, 0x05, 0x83, 40, 0, 'X', 0}));
  Feed(WithCheck({0xFF, 0x05, 0x83, 32, 0, 'L', 'o', 'f', 't'}));

  // Unnamed room 0 is listed as "Main Room" while other unnamed rooms are left out; each room's
  // value is its index.
  const std::vector<TEvent> expected = {
      {probar::qlib::evClearRooms, "", 0},
      {probar::qlib::evAddRoom, "Main Room", 0},
      {probar::qlib::evAddRoom, "Kitchen", 3},
      {probar::qlib::evAddRoom, "Hall", 9},
      {probar::qlib::evAddRoom, "Loft", 32},
  };
  EXPECT_EQ(events, expected);
  EXPECT_EQ(engine->ListedRooms(), (std::vector<int>{0, 3, 9, 32}));

  // A second table rebuilds the list.
  events.clear();
  FeedTable({{5, "Bath"}});
  // The rebuilt list is a clear, Main Room and Bath, so three events.
  EXPECT_EQ(events.size(), 3u);
  EXPECT_EQ(events[2], (TEvent{probar::qlib::evAddRoom, "Bath", 5}));
}

TEST_F(TEngineFixture, ShortPacketsAreIgnored) {
  // Packets too short for the fields read are dropped whole; room 1's power stays -1, unknown, and
  // the table stays incomplete.
  Feed(WithCheck({0xFF, 0x05, 0x83, 32}));  // no room type
  Feed(WithCheck({0xFF, 0x10, 0xA3, 0x10, 1, 0}));  // no volume
  Feed({0xFF});
  engine->Packet(nullptr, 0);
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(engine->Room(1).power, -1);
  EXPECT_FALSE(engine->TableComplete());
}

TEST_F(TEngineFixture, PowerIsSwitchedThroughCommandMessages) {
  FeedTable({{1, "Living"}, {9, "Study"}});
  events.clear();
  Select("Study");
  EXPECT_EQ(events.back(), (TEvent{probar::qlib::evSelectRoom, "Study", 0}));
  ASSERT_EQ(sent.size(), 1u);
  // Room 9 is addressed as 0x20, and room 4 below as 0x13.
  EXPECT_EQ(sent[0], (Bytes{0x20, 0xFF, 0x23}));  // status request to room 9

  // Without any status received, the query answers 0.
  EXPECT_EQ(engine->Exec(probar::qlib::cmdPowerQuery, 0, 0), 0);
  engine->Exec(probar::qlib::cmdSetPower, 1, 0);
  // Switch on with the current source (Tuner, 11).
  EXPECT_EQ(sent.back(), (Bytes{0x20, 0xFF, 0x50, 0x00, 0x01, 0x11, 0x3F, 0x00}));

  // A status reply sets power 1 and volume 23, which the query then returns.
  Feed(Status(0x20, 1, 23));
  EXPECT_EQ(engine->Exec(probar::qlib::cmdPowerQuery, 0, 0), 1);
  EXPECT_EQ(engine->Room(9).volume, 23);
  engine->Exec(probar::qlib::cmdSetPower, 0, 0);
  EXPECT_EQ(sent.back(), (Bytes{0x20, 0xFF, 0x50, 0x00, 0x01, 0x14, 0x0C, 0x00}));

  // A report from the room changes the power too.
  Feed(WithCheck({0x05, 0x20, 0x2F, 0x20, 0x00, 0xFF}));
  // A packet from the room itself updates the power without a status request.
  EXPECT_EQ(engine->Exec(probar::qlib::cmdPowerQuery, 0, 0), 0);
}

TEST_F(TEngineFixture, KeysBecomeCommandMessagesForTheSelectedRoom) {
  FeedTable({{1, "Living"}});
  // Without a selected room nothing is sent.
  engine->Exec(probar::qlib::cmdJog, 1, 0);
  EXPECT_TRUE(sent.empty());
  Select("Living");
  sent.clear();

  struct TCase {
    int command;
    intptr_t p1, p2;
    Bytes tail;  // d2 d3
  };
  // Each command becomes one 8-byte packet to 0x10, room 1, that differs only in bytes 5 and 6.
  const TCase cases[] = {
      {probar::qlib::cmdJog, 1, 0, {0x14, 0x10}},       // volume up
      {probar::qlib::cmdJog, -1, 0, {0x14, 0x11}},      // volume down
      {probar::qlib::cmdKey, '7', 0, {0x14, 0x07}},
      {probar::qlib::cmdKey, '+', 0, {0x14, 0x10}},
      {probar::qlib::cmdKey, 13, 0, {0x14, 0x2C}},
      {probar::qlib::cmdSoftkey, 3, 0, {0x12, 0x3F}},   // Tape
      {probar::qlib::cmdTouch, 40, 40, {0x00, 0x3F}},   // label of softkey 2 (TV)
      {probar::qlib::cmdSource, 0, 0, {0x00, 0x3F}},    // the current source again
  };
  for (const TCase& c : cases) {
    sent.clear();
    engine->Exec(c.command, c.p1, c.p2);
    ASSERT_EQ(sent.size(), 1u) << c.command;
    EXPECT_EQ(sent[0], (Bytes{0x10, 0xFF, 0x50, 0x00, 0x01, c.tail[0], c.tail[1], 0x00})) << c.command;
  }

  // A softkey's repeat, an unknown character and a touch outside the labels send nothing.
  sent.clear();
  // p2 1 marks a softkey repeat; 'a' has no mapping; 160,60 lies outside every label.
  engine->Exec(probar::qlib::cmdSoftkey, 3, 1);
  engine->Exec(probar::qlib::cmdKey, 'a', 0);
  engine->Exec(probar::qlib::cmdTouch, 160, 60);
  EXPECT_TRUE(sent.empty());

  // Amp switches the jog to track steps.
  events.clear();
  // Amp raises evJogMode 1, after which a jog step sends 0x14, 0x20 instead of 0x14, 0x10.
  engine->Exec(probar::qlib::cmdAmp, 0, 0);
  EXPECT_EQ(events.back(), (TEvent{probar::qlib::evJogMode, "", 1}));
  engine->Exec(probar::qlib::cmdJog, 1, 0);
  EXPECT_EQ(sent.back(), (Bytes{0x10, 0xFF, 0x50, 0x00, 0x01, 0x14, 0x20, 0x00}));
}

TEST_F(TEngineFixture, StartSetsCaptionsAndRoomTableIsRequestedUntilComplete) {
  // Start names the source, sets jog and local modes, and sends the first table request at once.
  engine->Exec(probar::qlib::cmdStart, 0, 0);
  const std::vector<TEvent> expected = {
      {probar::qlib::evSourceCaption, "Tuner", 0},
      {probar::qlib::evJogMode, "", 0},
      {probar::qlib::evLocalMode, "", 1},
  };
  EXPECT_EQ(events, expected);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0], (Bytes{0x7F, 0xFF, 0x34}));

  // The request repeats every kRequestTicks ticks: after kRequestTicks - 1 ticks only the first is
  // out, and the next tick sends a second.
  for (int i = 0; i < TQLibEngine::kRequestTicks - 1; ++i) engine->Exec(probar::qlib::cmdTick, 0, 0);
  EXPECT_EQ(sent.size(), 1u);
  engine->Exec(probar::qlib::cmdTick, 0, 0);
  EXPECT_EQ(sent.size(), 2u);

  // Once the source is named the request goes to it, at the next tick.
  Feed(WithCheck({0xFF, 0x05, 0xF6}));
  // After a packet from 0x05 the request goes to 0x05 instead of 0x7F.
  engine->Exec(probar::qlib::cmdTick, 0, 0);
  EXPECT_EQ(sent.back(), (Bytes{0x05, 0xFF, 0x34}));

  FeedTable({{1, "Living"}});
  sent.clear();
  // Once the table is complete, three whole intervals of ticks send nothing.
  for (int i = 0; i < 3 * TQLibEngine::kRequestTicks; ++i) engine->Exec(probar::qlib::cmdTick, 0, 0);
  EXPECT_TRUE(sent.empty());
}

TEST_F(TEngineFixture, RoomChosenBeforeTheTableIsSelectedWhenItArrives) {
  Select("Study");
  // A name chosen before any table leaves no room selected but is kept; the table then selects
  // room 9, raises evSelectRoomBus rather than evSelectRoom, and requests its status.
  EXPECT_EQ(engine->SelectedRoom(), -1);
  events.clear();
  sent.clear();
  FeedTable({{1, "Living"}, {9, "Study"}});
  EXPECT_EQ(engine->SelectedRoom(), 9);
  EXPECT_EQ(events.back(), (TEvent{probar::qlib::evSelectRoomBus, "Study", 0}));
  EXPECT_EQ(sent.back(), (Bytes{0x20, 0xFF, 0x23}));
}

// The panel hands every sent packet to the link, whose echo comes back into the library before
// the send returns; the rooms may even answer at once.
TEST(QLibInterface, NestedPacketsFromTheCallbackAreSafe) {
  struct TContext {
    intptr_t handle = 0;
    std::vector<Bytes> sent;
    std::vector<std::string> rooms;
  } context;
  // No captures, so the lambda converts to the C function pointer; all state travels through ctx.
  auto callback = [](intptr_t ctx, uint32_t event, const uint8_t* data, int32_t value) {
    auto* c = reinterpret_cast<TContext*>(ctx);
    if (event == probar::qlib::evAddRoom) c->rooms.emplace_back(reinterpret_cast<const char*>(data));
    if (event != probar::qlib::evSend) return;
    Bytes packet(data, data + value);
    c->sent.push_back(packet);
    // Re-enters the library while it is still sending; value + 1 bytes because WithCheck appends
    // one.
    QLIB_Packet(c->handle, WithCheck(packet).data(), value + 1);  // the echo
    if (packet.size() == 8 && packet[2] == 0x50) {
      // The room answers with its status: on after 3F, standby after 0C.
      const Bytes status = Status(packet[0], packet[6] == 0x3F ? 1 : 0, 20);
      QLIB_Packet(c->handle, status.data(), static_cast<int32_t>(status.size()));
    }
    // The whole table arrives nested inside the request's send.
    if (packet.size() == 3 && packet[2] == 0x34) {
      // The table comes while the request is still being sent.
      for (int r = 0; r <= 32; ++r) {
        const Bytes entry = RoomEntry(r, 0, r == 2 ? "Den" : "");
        QLIB_Packet(c->handle, entry.data(), static_cast<int32_t>(entry.size()));
      }
    }
  };
  context.handle = QLIB_Open(0, callback, reinterpret_cast<intptr_t>(&context), 0, 0);
  ASSERT_NE(context.handle, 0);
  // A tick alone, without cmdStart, sends the table request, and the nested table is handled
  // before Exec returns.
  QLIB_Exec(context.handle, probar::qlib::cmdTick, 0, 0);
  EXPECT_EQ(context.rooms, (std::vector<std::string>{"Main Room", "Den"}));

  const std::string den = "Den";
  QLIB_Exec(context.handle, probar::qlib::cmdSelectRoom, reinterpret_cast<intptr_t>(den.c_str()), 0);
  // Each round sends the opposite of the queried power, and the nested status reply settles it
  // before the next query: 1, 0, 1.
  for (int expected : {1, 0, 1}) {
    const int32_t on = QLIB_Exec(context.handle, probar::qlib::cmdPowerQuery, 0, 0);
    QLIB_Exec(context.handle, probar::qlib::cmdSetPower, on == 0 ? 1 : 0, 0);
    EXPECT_EQ(QLIB_Exec(context.handle, probar::qlib::cmdPowerQuery, 0, 0), expected);
  }
  QLIB_Close(context.handle);
  // Calls with no instance do nothing.
  EXPECT_EQ(QLIB_Exec(0, probar::qlib::cmdPowerQuery, 0, 0), 0);
  QLIB_Packet(0, nullptr, 0);
}

TEST_F(TEngineFixture, PaintsTheSelectedRoomOntoTheCanvas) {
  FeedTable({{4, "Kitchen"}});
  Select("Kitchen");
  // Kitchen is room 4 at 0x13; the status gives power 1 and volume 20, and the key afterwards
  // invalidates the window.
  Feed(Status(0x13, 1, 20));
  engine->Exec(probar::qlib::cmdKey, '-', 0);
  EXPECT_GT(invalidated, 0);

  probar::test::TRecordingCanvas canvas;
  const int32_t rect[4] = {0, 0, 330, 200};
  // Paint takes the canvas as p1 and four ints of the target rectangle as p2.
  engine->Exec(probar::qlib::cmdPaint, reinterpret_cast<intptr_t>(static_cast<probar::TCanvas*>(&canvas)),
               reinterpret_cast<intptr_t>(rect));

  std::vector<std::string> texts;
  for (const auto& t : canvas.texts) texts.push_back(t.text);
  for (const char* expected : {"Kitchen", "ON", "Volume 20", "Source Tuner", "- Volume", "DVD", "Local"}) {
    EXPECT_NE(std::find(texts.begin(), texts.end(), expected), texts.end()) << expected;
  }
  ASSERT_GE(canvas.fills.size(), 3u);
  // The first fill covers the whole rectangle and the second the screen.
  EXPECT_EQ(canvas.fills[0].rect, (probar::TCanvasRect{0, 0, 330, 200}));
  EXPECT_EQ(canvas.fills[1].rect, TQLibEngine::ScreenRect());
  // Volume bar: half full at 20 of 40.
  const probar::TCanvasRect bar = canvas.fills.back().rect;
  // 266 - 128 - 8 - 2 is 128, so at volume 20 of 40 the bar is about 64 pixels wide, within 2
  // either way after doubling.
  EXPECT_NEAR(bar.Width() * 2, 266 - 2 * 64 - 8 - 2, 2);
  ASSERT_FALSE(canvas.clips.empty());
  EXPECT_EQ(canvas.clips.front(), (probar::TCanvasRect{0, 0, 330, 200}));
  // Clipping starts at the paint rectangle and ends with an empty rectangle.
  EXPECT_EQ(canvas.clips.back(), probar::TCanvasRect{});

  // Labels stand beside their softkeys: the left ones left of the right ones, row by row.
  auto labelOf = [&](const std::string& text) {
    for (const auto& t : canvas.texts) {
      if (t.text == text) return t;
    }
    return probar::test::TRecordingCanvas::TextCall{};
  };
  // Labels follow the softkey layout: DVD and Tuner share a row, DVD on the left, and TV sits one
  // 28-pixel row below DVD.
  EXPECT_LT(labelOf("DVD").x, labelOf("Tuner").x);
  EXPECT_EQ(labelOf("DVD").y, labelOf("Tuner").y);
  EXPECT_EQ(labelOf("TV").y - labelOf("DVD").y, 28);
}

TEST(QLibEngine, WithoutDisplayNothingIsPainted) {
  TQLibEngine engine(nullptr, {}, false);
  probar::test::TRecordingCanvas canvas;
  const int32_t rect[4] = {0, 0, 10, 10};
  engine.Exec(probar::qlib::cmdPaint, reinterpret_cast<intptr_t>(static_cast<probar::TCanvas*>(&canvas)),
              reinterpret_cast<intptr_t>(rect));
  EXPECT_TRUE(canvas.fills.empty());
}

TEST(QLibEngine, HandsetSetupKeySwitchesTheLevelLabels) {
  std::vector<int32_t> modes;
  TQLibEngine engine(nullptr, [&](uint32_t event, const uint8_t*, int32_t value) {
    if (event == probar::qlib::evLocalMode) modes.push_back(value);
  }, false);
  const Bytes setup = WithCheck({0x52, 0x50, 0x00, 0x04, 0x00, 0x01, 0x14, 0x35});
  const Bytes other = WithCheck({0x52, 0x50, 0x00, 0x04, 0x00, 0x01, 0x14, 0x22});
  // Nine bytes each, eight plus the check; the three packets raise only two evLocalMode events, 1
  // then 0.
  engine.Packet(setup.data(), 9);
  engine.Packet(other.data(), 9);
  engine.Packet(setup.data(), 9);
  EXPECT_EQ(modes, (std::vector<int32_t>{1, 0}));
}

}  // namespace

// The library beside the multiroom emulator on one link: every packet reaches both, the sender
// included (the echo), as on the serial link.
TEST(QLibWithMultiroom, SwitchesAnEmulatedRoomOnAndChangesItsVolume) {
  // Both pointers exist before either object so deliver can name them; each object's sends go back
  // through deliver to both.
  std::unique_ptr<TQLibEngine> engine;
  std::unique_ptr<probar::TMultiroomEmulator> rooms;
  std::vector<Bytes> wire;
  // deliver adds the check byte, logs the packet without it, and hands it to the engine and then
  // the emulator.
  auto deliver = [&](const uint8_t* bytes, int count) {
    Bytes packet = WithCheck(Bytes(bytes, bytes + count));
    wire.push_back(Bytes(bytes, bytes + count));
    engine->Packet(packet.data(), static_cast<int>(packet.size()));
    rooms->ReceivePacket(packet.data(), static_cast<int>(packet.size()));
  };
  engine = std::make_unique<TQLibEngine>(
      nullptr, [&](uint32_t event, const uint8_t* data, int32_t value) {
        if (event == probar::qlib::evSend) deliver(data, value);
      }, true);
  rooms = std::make_unique<probar::TMultiroomEmulator>(deliver);

  for (int r = 0; r <= 32; ++r) {
    const Bytes entry = RoomEntry(r, r == 2 ? 255 : 0, r == 2 ? "Den" : "");
    // deliver appends its own check byte, so the entry's is cut off with size - 1; only room 2
    // gets type 255.
    deliver(entry.data(), static_cast<int>(entry.size()) - 1);
  }
  ASSERT_TRUE(rooms->IsEmulated(2));
  const std::string den = "Den";
  engine->Exec(probar::qlib::cmdSelectRoom, reinterpret_cast<intptr_t>(den.c_str()), 0);
  // Four room tasks answer the status request, giving power 0 and volume 20.
  for (int i = 0; i < 4; ++i) rooms->RoomTask();  // the status request is answered
  EXPECT_EQ(engine->Room(2).power, 0);
  EXPECT_EQ(engine->Room(2).volume, 20);

  const int32_t on = engine->Exec(probar::qlib::cmdPowerQuery, 0, 0);
  // The emulated room takes the command, and its status reply brings the engine's power to 1 too.
  engine->Exec(probar::qlib::cmdSetPower, on == 0 ? 1 : 0, 0);
  EXPECT_EQ(rooms->Room(2).power, 1);
  EXPECT_EQ(engine->Exec(probar::qlib::cmdPowerQuery, 0, 0), 1);

  engine->Exec(probar::qlib::cmdJog, 1, 0);
  engine->Exec(probar::qlib::cmdJog, 1, 0);
  // Two jog steps raise the volume from 20 to 22 in both.
  EXPECT_EQ(rooms->Room(2).volume, 22);
  EXPECT_EQ(engine->Room(2).volume, 22);

  engine->Exec(probar::qlib::cmdSetPower, 0, 0);
  EXPECT_EQ(engine->Exec(probar::qlib::cmdPowerQuery, 0, 0), 0);
}
