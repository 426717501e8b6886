// The bus tools' tables against the simulated installation.
#include <gtest/gtest.h>

#include "bustools/multiroom_emulator.h"
#include "bustools/q310_screen.h"
#include "bustools/statistics_table.h"
#include "sim/q310_screen.h"
#include "sim_test_util.h"
#include "support/bus_packet.h"

namespace probar::sim::test {
namespace {

// Captures the harness by reference, so the harness must outlive the returned callback.
SendCallback ToSimulator(TSimHarness& h) {
  return [&h](const uint8_t* b, int n) { h.sim.Write(EncodeFrame(b, n)); };
}

TEST(SimBusTools, StatisticsLearnTheSourceNamesAndCounters) {
  TSimConfig c = TSimHarness::Quiet(DefaultSimConfig());
  // Only the room source announcement is switched back on, every 1000 ms.
  c.roomSourceIntervalMs = 1000;
  TSimHarness h(c);
  TStatisticsTable table(ToSimulator(h));
  h.decoder.SetPacketHandler([&](const uint8_t* b, int n, int end) {
    if (end == 0) table.ReceivePacket(b, n);
  });
  h.sim.Advance(0);
  table.RoomListTimerTick();  // no source yet: nothing asked
  EXPECT_EQ(h.sim.PacketsReceived(), 0);
  // Once 1000 ms have passed, the table has learned the master address as the room list source.
  h.sim.Advance(1000);
  EXPECT_EQ(table.RoomListSource(), c.masterAddress);
  // With a source known, the tick asks for the room list. The names are in the table right after
  // it, and the timer has stopped.
  table.RoomListTimerTick();
  EXPECT_FALSE(table.RoomListTimerActive());
  EXPECT_EQ(table.RoomName(0x10), "Kitchen *");  // a fixed unit
  EXPECT_EQ(table.RoomName(0x16), "Hall");        // free to emulate

  // The counters can be read as soon as the request returns.
  table.RequestCounters();
  EXPECT_EQ(table.Counter(0x11, 0), 3);
  EXPECT_EQ(table.Counter(0x4F, 2), 0);
  table.ClearCounters(true);
  EXPECT_EQ(table.Counter(0x11, 0), 0);
}

TEST(SimBusTools, Q310PanelShowsTheSimulatedScreen) {
  TSimHarness h;
  probar::TQ310Screen screen;
  h.decoder.SetPacketHandler([&](const uint8_t* b, int n, int) { screen.ReceivePacket(b, n); });
  const auto request = probar::TQ310Screen::ScreenRequest();
  // The request goes through the simulator. Every pixel the panel decodes must equal the
  // simulator's own screen at the same point.
  h.sim.Write(EncodeFrame(request.data(), static_cast<int>(request.size())));
  for (int y = 0; y < probar::TQ310Screen::kHeight; ++y)
    for (int x = 0; x < probar::TQ310Screen::kWidth; ++x)
      ASSERT_EQ(screen.Pixel(x, y), Q310Pixel(Q310Screen(), x, y)) << x << "," << y;
}

TEST(SimBusTools, MultiroomEmulatorAndSimulatorShareTheRoomsWithoutDoubleAnswers) {
  TSimHarness h;
  std::vector<TBytes> emulatorSent, simulatorSent;
  // The emulator's sends are collected apart from the simulator's decoded output, so each side's
  // answers can be told apart.
  TMultiroomEmulator emulator([&](const uint8_t* b, int n) { emulatorSent.emplace_back(b, b + n); });
  h.decoder.SetPacketHandler([&](const uint8_t* b, int n, int end) {
    simulatorSent.emplace_back(b, b + n);
    if (end == 0) emulator.ReceivePacket(b, n);
  });
  // The simulator's answer reaches the emulator through the packet handler. After that, room 1
  // counts as a fixed unit and room 5 as emulated.
  h.Send({0x05, 0xFF, 0x34});
  // The simulator's rooms are fixed units; rooms of type 255 are the emulator's by default.
  EXPECT_FALSE(emulator.IsEmulated(1));
  EXPECT_TRUE(emulator.IsEmulated(5));

  // A command message as a panel sends it reaches both: only the room's own unit answers.
  for (const TBytes message : {TBytes{0x14, 0xFF, 0x50, 0x00, 0x01, 0x14, 0x3F, 0x00},
                               TBytes{0x10, 0xFF, 0x50, 0x00, 0x01, 0x14, 0x3F, 0x00}}) {
    emulatorSent.clear();
    simulatorSent.clear();
    // The emulator gets the packet as the link delivers it, check byte included. The simulator
    // gets the plain bytes framed.
    TBytes withCheck = probar::test::WithCheck(message);
    emulator.ReceivePacket(withCheck.data(), static_cast<int>(withCheck.size()));
    h.Send(message);
    // A first byte of 0x14 addresses a room the emulator serves, and 0x10 one of the simulator's.
    // Each case expects answers from exactly one side.
    const bool emulatorsRoom = message[0] == 0x14;
    EXPECT_EQ(emulatorSent.empty(), !emulatorsRoom);
    EXPECT_EQ(simulatorSent.empty(), emulatorsRoom);
  }
}

}  // namespace
}  // namespace probar::sim::test
