// The protocol library stand-in and the scene model against the simulated installation.
#include <gtest/gtest.h>

#include "emulators/qlib/qlib.h"
#include "emulators/qlib/qlib_engine.h"
#include "emulators/scene_model.h"
#include "sim_test_util.h"

namespace probar::sim::test {
namespace {

// A library instance whose packets go to the simulator and that sees everything it answers.
class TLibraryRig {
 public:
  // Events other than evSend are ignored. For evSend, data holds the bytes and value their count.
  TLibraryRig()
      : engine(nullptr,
               [this](uint32_t event, const uint8_t* data, int32_t value) {
                 if (event == qlib::evSend) h.sim.Write(EncodeFrame(data, value));
               },
               true) {
    h.decoder.SetPacketHandler([this](const uint8_t* b, int n, int endFlag) {
      // Decoded packets with end flag 0 go back into the engine, so it sees its own sends echoed
      // together with the answers.
      if (endFlag == 0) engine.Packet(b, n);
    });
  }
  // h is declared before engine, so it exists before the engine's callback can write to h.sim.
  TSimHarness h;
  TQLibEngine engine;
};

TEST(SimEmulators, DisplayLibraryLearnsTheRoomsAndSwitchesARoom) {
  TLibraryRig rig;
  rig.engine.Exec(qlib::cmdRefreshBegin, 0, 0);  // asks for the room table
  ASSERT_TRUE(rig.engine.TableComplete());
  EXPECT_EQ(rig.engine.Room(1).name, "Kitchen");

  const char* kitchen = "Kitchen";
  // The room name goes in as a pointer in the integer argument. A result of 1 means the room was
  // selected.
  ASSERT_EQ(rig.engine.Exec(qlib::cmdSelectRoom, reinterpret_cast<intptr_t>(kitchen), 0), 1);
  rig.engine.Exec(qlib::cmdSetPower, 1, 0);
  EXPECT_EQ(rig.h.sim.RoomPower(1), 1);
  EXPECT_EQ(rig.engine.Exec(qlib::cmdPowerQuery, 0, 0), 1);  // from the room's status packet

  ASSERT_FALSE(rig.engine.JogMode());  // the jog turns the volume
  // One jog step takes room 1's volume to 21, in the simulator and in the engine's table alike.
  rig.engine.Exec(qlib::cmdJog, 1, 0);
  EXPECT_EQ(rig.h.sim.RoomVolume(1), 21);
  EXPECT_EQ(rig.engine.Room(1).volume, 21);

  rig.engine.Exec(qlib::cmdSetPower, 0, 0);
  EXPECT_EQ(rig.h.sim.RoomPower(1), 0);
  EXPECT_EQ(rig.engine.Exec(qlib::cmdPowerQuery, 0, 0), 0);
}

TEST(SimEmulators, SceneModelGetsNamesAndWordsAndStoresAScene) {
  TSimHarness h;
  TSceneModel model;
  // Scene names are stored by scene number, 0 to 15.
  std::vector<std::string> names(16);
  h.decoder.SetPacketHandler([&](const uint8_t* b, int n, int endFlag) {
    if (endFlag != 0) return;
    // Only packets that yield a name fill a slot.
    if (auto name = model.Receive(b, n)) names[name->scene] = name->name;
  });
  auto send = [&](const std::vector<uint8_t>& p) { h.sim.Write(EncodeFrame(p.data(), static_cast<int>(p.size()))); };
  // Requests 3 and 4 together give every name the checks below read and the rooms of each scene.
  send(TSceneModel::RequestPacket(3));
  send(TSceneModel::RequestPacket(4));
  EXPECT_EQ(names[0], "Morning");
  EXPECT_EQ(names[15], "All Off");
  model.SelectScene(1);  // "Dinner": rooms 1, 2 and 9
  EXPECT_EQ(model.TickFor(9), true);
  EXPECT_EQ(model.TickFor(3), false);

  // After the store and a read-back, room 3 is set in the selected scene and rooms 9 and 1 are
  // not.
  send(model.StorePacket({{3, true}, {9, false}}));
  send(TSceneModel::RequestPacket(3));
  send(TSceneModel::RequestPacket(4));
  EXPECT_EQ(model.TickFor(3), true);
  EXPECT_EQ(model.TickFor(9), false);
  EXPECT_EQ(model.TickFor(1), false);

  // Recalling scene 1 powers room 3 and leaves room 1 off, matching the stored rooms.
  send(TSceneModel::RecallPacket(1));
  EXPECT_EQ(h.sim.RoomPower(3), 1);
  EXPECT_EQ(h.sim.RoomPower(1), 0);
}

}  // namespace
}  // namespace probar::sim::test
