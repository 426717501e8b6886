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
  TSceneModel model;
  EXPECT_TRUE(model.StorePacket({{1, true}}).empty());  // no scene selected
  model.SelectScene(2);
  const std::vector<TSceneModel::TEntry> entries = {
      {0, false}, {1, true}, {2, false}, {8, true}, {9, true}, {32, true}, {40, true}, {5, true}, {5, false},
  };
  EXPECT_EQ(model.StorePacket(entries), (Bytes{0x7F, 0xFF, 0x0C, 0x01, 0x02, 0x00, 0x81, 0x01, 0x00, 0x80}));
  model.SelectScene(15);
  EXPECT_EQ(model.StorePacket({{0, true}, {17, true}, {24, true}}),
            (Bytes{0x7F, 0xFF, 0x0C, 0x01, 0x0F, 0x03, 0x00, 0x00, 0x81, 0x00}));
}

TEST(SceneModel, SceneWordsByRoomAddress) {
  TSceneModel model;
  struct TCase {
    uint8_t address;
    int room;  // -1: ignored
  };
  const TCase cases[] = {{0x47, 32}, {0x50, -1}, {0x05, 5}, {0x10, 1}, {0x1F, 8}, {0x20, 9}, {0x00, 0}};
  uint8_t low = 1;
  for (const TCase& c : cases) {
    TSceneModel m;
    EXPECT_FALSE(Feed(m, WithCheck({0xFF, 0x10, 0x9B, c.address, low, 0x02, 0x03, 0x84})));
    for (int r = 0; r <= 32; ++r) {
      EXPECT_EQ(m.Word(r), r == c.room ? 0x84030200u + low : 0u) << int(c.address) << " room " << r;
    }
    ++low;
  }
  // A word cut short is not stored.
  Feed(model, WithCheck({0xFF, 0x10, 0x9B, 0x10, 1, 2, 3}));
  EXPECT_EQ(model.Word(1), 0u);
}

TEST(SceneModel, SceneNames) {
  TSceneModel model;
  auto name = Feed(model, WithCheck({0x7F, 0x10, 0x9A, 15, ' ', 'E', 'v', 'e', '\t', 0, 'x'}));
  ASSERT_TRUE(name);
  EXPECT_EQ(name->scene, 15);
  EXPECT_EQ(name->name, "Eve");
  EXPECT_FALSE(Feed(model, WithCheck({0x7F, 0x10, 0x9A, 16, 'A', 0})));
  // Without a zero byte the name ends at the packet's end (the check byte is not part of it).
  name = Feed(model, WithCheck({0x7F, 0x10, 0x9A, 0, 'P', 'a', 'r', 't', 'y'}));
  ASSERT_TRUE(name);
  EXPECT_EQ(name->name, "Party");
  name = Feed(model, WithCheck({0x7F, 0x10, 0x9A, 3}));
  ASSERT_TRUE(name);
  EXPECT_EQ(name->name, "");
  EXPECT_FALSE(Feed(model, WithCheck({0x7F, 0x10, 0x9A})));
}

TEST(SceneModel, TicksFollowTheSelectedScene) {
  TSceneModel model;
  Feed(model, WithCheck({0xFF, 0x10, 0x9B, 0x12, 0x80, 0, 0, 0}));  // room 3, bit 7: scene 3
  EXPECT_FALSE(model.TickFor(3));
  for (int s = 0; s < 16; ++s) {
    model.SelectScene(s);
    EXPECT_EQ(model.TickFor(3), s == 3) << s;
  }
  EXPECT_FALSE(model.TickFor(33));
  EXPECT_FALSE(model.TickFor(-1));
}

}  // namespace
