/*
 * Tests the scene model without any widgets. It covers building the store packet from room
 * entries, reading scene words and scene names from bus packets, and deciding a room's tick from
 * its word and the selected scene. Feed passes a packet to Receive with its size as an int and
 * returns the name Receive reports, if any.
 */
#include <gtest/gtest.h>

#include <vector>

#include "emulators/scene_model.h"

#include "support/bus_packet.h"

using probar::test::WithCheck;
using probar::TSceneModel;
using Bytes = std::vector<uint8_t>;

namespace {

std::optional<TSceneModel::TSceneName> Feed(TSceneModel& model, const Bytes& packet) {
  return model.Receive(packet.data(), static_cast<int>(packet.size()));
}

TEST(SceneModel, StorePacketMasks) {
  struct TCase {
    const char* what;
    int scene;  // -1: none selected
    std::vector<TSceneModel::TEntry> entries;
    Bytes packet;
  };
  // In these packets, rooms 1 to 8 sit in the second mask byte, 9 to 16 in the third, 17 to 24 in
  // the fourth and 25 to 32 in the fifth, with the lowest room in bit 0. A ticked main room gives
  // 0x03 in the first mask byte. No selected scene gives an empty packet, while a scene with
  // nothing ticked still gives zero masks.
  const TCase cases[] = {
      {"no scene selected", -1, {{1, true}}, {}},
      {"rooms 1, 8, 9 and 32; beyond 32 ignored; the last entry of room 5 decides",
       2,
       {{0, false}, {1, true}, {2, false}, {8, true}, {9, true}, {32, true}, {40, true}, {5, true}, {5, false}},
       {0x7F, 0xFF, 0x0C, 0x01, 0x02, 0x00, 0x81, 0x01, 0x00, 0x80}},
      {"the main room, 17 and 24", 15, {{0, true}, {17, true}, {24, true}},
       {0x7F, 0xFF, 0x0C, 0x01, 0x0F, 0x03, 0x00, 0x00, 0x81, 0x00}},
      {"nothing ticked", 0, {{1, false}, {32, false}}, {0x7F, 0xFF, 0x0C, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
      {"room 25 opens the last mask", 7, {{25, true}, {16, true}},
       {0x7F, 0xFF, 0x0C, 0x01, 0x07, 0x00, 0x00, 0x80, 0x00, 0x01}},
  };
  for (const TCase& c : cases) {
    TSceneModel model;
    if (c.scene >= 0) model.SelectScene(c.scene);
    EXPECT_EQ(model.StorePacket(c.entries), c.packet) << c.what;
  }
}

TEST(SceneModel, SceneWordsByRoomAddress) {
  struct TCase {
    uint8_t address;
    int room;  // -1: ignored
  };
  // Address 0x50 stores nothing. Each other address here sets the word of exactly one room, and
  // every other room's word stays zero.
  const TCase cases[] = {{0x47, 32}, {0x50, -1}, {0x05, 5}, {0x10, 1}, {0x1F, 8}, {0x20, 9}, {0x00, 0}};
  for (const TCase& c : cases) {
    TSceneModel model;
    // A scene word packet yields no name. Its four bytes are read low byte first, so 01 02 03 84
    // becomes 0x84030201.
    EXPECT_FALSE(Feed(model, WithCheck({0xFF, 0x10, 0x9B, c.address, 0x01, 0x02, 0x03, 0x84})));
    for (int r = 0; r <= 32; ++r) {
      EXPECT_EQ(model.Word(r), r == c.room ? 0x84030201u : 0u) << int(c.address) << " room " << r;
    }
  }
  // A word cut short is not stored.
  TSceneModel model;
  // The check byte WithCheck appends does not count as the missing fourth byte of the word.
  Feed(model, WithCheck({0xFF, 0x10, 0x9B, 0x10, 1, 2, 3}));
  EXPECT_EQ(model.Word(1), 0u);
}

TEST(SceneModel, SceneNames) {
  struct TCase {
    const char* what;
    Bytes packet;  // without its check byte
    int scene;     // -1: no name
    std::string name;
  };
  // Only the third byte, 0x9A, marks a name packet. The scene index must be 0 to 15, and a name
  // may be empty.
  const TCase cases[] = {
      {"blanks and control characters trimmed", {0x7F, 0x10, 0x9A, 15, ' ', 'E', 'v', 'e', '\t', 0, 'x'}, 15, "Eve"},
      {"scene 16 is no scene", {0x7F, 0x10, 0x9A, 16, 'A', 0}, -1, ""},
      // Without a zero byte the name ends at the packet's end (the check byte is not part of it).
      {"no zero byte", {0x7F, 0x10, 0x9A, 0, 'P', 'a', 'r', 't', 'y'}, 0, "Party"},
      {"no name at all", {0x7F, 0x10, 0x9A, 3}, 3, ""},
      {"no scene index", {0x7F, 0x10, 0x9A}, -1, ""},
      {"any type and source", {0x00, 0x33, 0x9A, 7, 'N', 'i', 'g', 'h', 't', 0}, 7, "Night"},
      {"not a name packet", {0x7F, 0x10, 0x9B, 7, 'N', 0}, -1, ""},
  };
  for (const TCase& c : cases) {
    TSceneModel model;
    const auto name = Feed(model, WithCheck(c.packet));
    ASSERT_EQ(name.has_value(), c.scene >= 0) << c.what;
    if (!name) continue;
    EXPECT_EQ(name->scene, c.scene) << c.what;
    EXPECT_EQ(name->name, c.name) << c.what;
  }
}

TEST(SceneModel, TicksFollowTheSelectedScene) {
  TSceneModel model;
  Feed(model, WithCheck({0xFF, 0x10, 0x9B, 0x12, 0x80, 0, 0, 0}));  // room 3, bit 7: scene 3
  EXPECT_FALSE(model.TickFor(3));
  for (int s = 0; s < 16; ++s) {
    model.SelectScene(s);
    EXPECT_EQ(model.TickFor(3), s == 3) << s;
  }
  // Room 33 and room -1 never tick, even with scene 15 left selected by the loop.
  EXPECT_FALSE(model.TickFor(33));
  EXPECT_FALSE(model.TickFor(-1));
}

}  // namespace
