#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/bus_packet.h"
#include "bustools/multiroom_emulator.h"
#include "bustools/q310_screen.h"
#include "qlink/room_address.h"
#include "bustools/statistics_table.h"

namespace probar {
namespace {

using test::Bytes;
using test::WithCheck;

using test::TSent;

Bytes Text(std::initializer_list<int> head, const std::string& text, bool zero = true) {
  Bytes bytes;
  for (int b : head) bytes.push_back(static_cast<uint8_t>(b));
  bytes.insert(bytes.end(), text.begin(), text.end());
  if (zero) bytes.push_back(0);
  return WithCheck(std::move(bytes));
}

// ---- room addresses -------------------------------------------------------------------------

TEST(RoomAddressTest, RoomsMapToTheirSlotsAndBack) {
  const struct {
    int room;
    uint8_t address;
  } cases[] = {{0, 0x00}, {1, 0x10}, {8, 0x17}, {9, 0x20}, {16, 0x27}, {17, 0x30}, {24, 0x37}, {25, 0x40}, {32, 0x47}};
  for (const auto& c : cases) {
    EXPECT_EQ(RoomAddress(c.room), c.address) << c.room;
    EXPECT_EQ(FindRoomIndex(c.address), c.room) << c.room;
    EXPECT_EQ(RoomNumberOfAddress(c.address), c.room) << c.room;
  }
  EXPECT_EQ(RoomAddress(33), 0xFF);
  EXPECT_EQ(RoomAddress(-1), 0xFF);
}

TEST(RoomAddressTest, AddressesOutsideTheTable) {
  for (uint8_t address : {0x05, 0x18, 0x1F, 0x48, 0x50, 0x7F, 0xFF}) {
    EXPECT_FALSE(FindRoomIndex(address).has_value()) << int(address);
    EXPECT_EQ(RoomIndexOrMain(address), 0) << int(address);
  }
  // The digit rule ignores bit 3 and may go beyond room 32.
  EXPECT_EQ(RoomNumberOfAddress(0x05), 5);
  EXPECT_EQ(RoomNumberOfAddress(0x18), 1);
  EXPECT_EQ(RoomNumberOfAddress(0x50), 33);
  EXPECT_EQ(RoomGroup(0x35), 3);
}

// ---- link error statistics ----------------------------------------------------------------

class StatisticsTableTest : public ::testing::Test {
 protected:
  int Receive(const Bytes& packet) { return table.ReceivePacket(packet.data(), static_cast<int>(packet.size())); }
  static Bytes Counters(int block, int kind, std::vector<int> values) {
    Bytes bytes = {0x7F, 0xFF, 0x09, 0x0A, static_cast<uint8_t>(block), static_cast<uint8_t>(kind)};
    for (int v : values) bytes.push_back(static_cast<uint8_t>(v));
    return WithCheck(std::move(bytes));
  }
  static std::vector<int> Range(int first) {
    std::vector<int> v;
    for (int i = 0; i < 16; ++i) v.push_back(first + i);
    return v;
  }

  TSent sent;
  TStatisticsTable table{sent.Callback()};
};

TEST_F(StatisticsTableTest, GridHasSlotAddressesAndHeadings) {
  EXPECT_EQ(table.CellText(0, 0), "0x00");
  EXPECT_EQ(table.CellText(0x4F, 0), "0x4F");
  EXPECT_EQ(table.CellText(0x20, 3), "");
  EXPECT_EQ(TStatisticsTable::HeaderText(4), "CRC Errors");
  EXPECT_EQ(TStatisticsTable::ColumnWidth(424), 80);
  EXPECT_EQ(TStatisticsTable::ColumnWidth(360), 67);
}

TEST_F(StatisticsTableTest, RoomEntriesNameTheirSlots) {
  // In turn on one table: a room of any type other than 0 is marked.
  const struct {
    const char* what;
    int room, type;
    const char* name;
    bool zero;
    int slot;
    const char* cell;
  } entries[] = {
      {"type 255", 9, 255, "Living", true, 0x20, "Living *"},
      {"type 0 again", 9, 0, "Living", true, 0x20, "Living"},
      {"the main room", 0, 0, "Main", true, 0x00, "Main"},
      {"the last room, type 3", 32, 3, "Attic", true, 0x47, "Attic *"},
      // The name ends with the packet (the check byte is not part of it).
      {"no zero byte", 1, 0, "Hall", false, 0x10, "Hall"},
      {"room 17", 17, 1, "Study", true, 0x30, "Study *"},
  };
  for (const auto& e : entries) {
    Receive(Text({0x05, 0x10, 0x83, e.room, e.type}, e.name, e.zero));
    EXPECT_EQ(table.CellText(e.slot, TStatisticsTable::colRoom), e.cell) << e.what;
  }
  // Room 33 is no room.
  Receive(Text({0x05, 0x10, 0x83, 33, 0}, "Nowhere"));
  for (int slot = 0; slot < TStatisticsTable::kSlotCount; ++slot) EXPECT_NE(table.CellText(slot, 1), "Nowhere");
}

TEST_F(StatisticsTableTest, CounterPacketFillsOneColumnOfOneBlock) {
  const int change = Receive(Counters(2, 1, Range(0)));
  EXPECT_TRUE(change & TStatisticsTable::chCounters);
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(table.CellText(0x20 + i, TStatisticsTable::colOverflows), std::to_string(i));
    EXPECT_EQ(table.CellText(0x20 + i, TStatisticsTable::colOverruns), "");
  }
  EXPECT_EQ(table.CellText(0x1F, TStatisticsTable::colOverflows), "");
  EXPECT_EQ(table.CellText(0x30, TStatisticsTable::colOverflows), "");
}

TEST(StatisticsTableStyle, CountersOtherThanZeroAreRedAndIndented) {
  const TColor white{255, 255, 255}, red{255, 0, 0}, black{0, 0, 0};
  const struct {
    int column;
    const char* text;
    TColor colour;
    int textOffset;
  } cases[] = {
      {TStatisticsTable::colSlot, "0x20", white, 0},     {TStatisticsTable::colRoom, "12", white, 0},
      {TStatisticsTable::colOverruns, "0", white, 20},   {TStatisticsTable::colOverruns, "1", red, 20},
      {TStatisticsTable::colOverflows, "255", red, 20},  {TStatisticsTable::colCrcErrors, "0", white, 20},
      {TStatisticsTable::colCrcErrors, "7", red, 20},
  };
  for (const auto& c : cases) {
    const TStatisticsTable::TCellStyle style = TStatisticsTable::CellStyle(c.column, c.text);
    EXPECT_EQ(style.background, black) << c.column << " " << c.text;
    EXPECT_EQ(style.text, c.colour) << c.column << " " << c.text;
    EXPECT_EQ(style.textOffset, c.textOffset) << c.column << " " << c.text;
  }
  EXPECT_EQ(TStatisticsTable::HeaderStyle().background, (TColor{128, 128, 128}));
}

TEST_F(StatisticsTableTest, MalformedCounterPacketsChangeNothing) {
  std::vector<int> fifteen = Range(1);
  fifteen.pop_back();
  const struct {
    const char* what;
    Bytes packet;
  } cases[] = {
      {"block 5", Counters(5, 0, Range(1))},
      {"kind 3", Counters(0, 3, Range(1))},
      {"fifteen counters", Counters(0, 0, fifteen)},
      {"the clear command", WithCheck({0x7F, 0xFF, 0x09, 0x0B, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16})},
      {"another command", WithCheck({0x7F, 0xFF, 0x08, 0x0A, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16})},
  };
  for (const auto& c : cases) EXPECT_EQ(Receive(c.packet), TStatisticsTable::chNone) << c.what;
  for (int slot = 0; slot < TStatisticsTable::kSlotCount; ++slot)
    for (int column = 2; column < 5; ++column) EXPECT_EQ(table.CellText(slot, column), "");
}

TEST_F(StatisticsTableTest, RoomListRequestsNeedASourceAndStopAtTheFirstEntry) {
  table.RoomListTimerTick();
  EXPECT_TRUE(sent.packets.empty());
  Receive(WithCheck({0x00, 0x12, 0xF6}));
  table.RoomListTimerTick();
  table.RoomListTimerTick();
  EXPECT_EQ(sent.packets, (std::vector<Bytes>{{0x12, 0xFF, 0x34}, {0x12, 0xFF, 0x34}}));
  // FF is no source.
  Receive(WithCheck({0x00, 0xFF, 0xF6}));
  table.RoomListTimerTick();
  EXPECT_EQ(sent.packets.size(), 2u);
  Receive(WithCheck({0x00, 0x13, 0xF6}));
  // An entry too short for its room number and type is no entry: the requests go on.
  for (const Bytes& shortEntry : {WithCheck({0x05, 0x10, 0x83}), WithCheck({0x05, 0x10, 0x83, 9})}) {
    EXPECT_EQ(Receive(shortEntry), TStatisticsTable::chNone);
    EXPECT_TRUE(table.RoomListTimerActive());
  }
  // Even an entry for no room stops the requests for good.
  EXPECT_TRUE(Receive(Text({0x05, 0x10, 0x83, 40, 0}, "X")) & TStatisticsTable::chTimerStopped);
  EXPECT_FALSE(table.RoomListTimerActive());
  Receive(WithCheck({0x00, 0x14, 0xF6}));
  table.RoomListTimerTick();
  EXPECT_EQ(sent.packets.size(), 2u);
}

TEST_F(StatisticsTableTest, ClearAsksTheInstallationThenRequestsCounters) {
  table.ClearCounters(false);
  EXPECT_EQ(sent.packets, (std::vector<Bytes>{{0x7F, 0xFF, 0x09, 0x09}}));
  sent.packets.clear();
  table.ClearCounters(true);
  EXPECT_EQ(sent.packets, (std::vector<Bytes>{{0x7F, 0xFF, 0x09, 0x0B}, {0x7F, 0xFF, 0x09, 0x09}}));
  sent.packets.clear();
  table.RequestCounters();
  EXPECT_EQ(sent.packets, (std::vector<Bytes>{{0x7F, 0xFF, 0x09, 0x09}}));
}

TEST_F(StatisticsTableTest, HeadingClicksSortByCounter) {
  // Overruns of block 1: slot 0x13 has 9, 0x11 has 5, 0x15 has 5, the rest 0; blocks 0, 2-4 unknown.
  std::vector<int> values(16, 0);
  values[3] = 9;
  values[1] = 5;
  values[5] = 5;
  Receive(Counters(1, 0, values));
  EXPECT_EQ(table.SlotAtRow(0), 0x00);

  EXPECT_TRUE(table.HeaderClicked(TStatisticsTable::colOverruns));
  EXPECT_EQ(table.SlotAtRow(0), 0x13);
  EXPECT_EQ(table.SlotAtRow(1), 0x11);  // equal counters keep slot order
  EXPECT_EQ(table.SlotAtRow(2), 0x15);
  EXPECT_EQ(table.SlotAtRow(3), 0x10);
  EXPECT_EQ(table.SlotAtRow(16), 0x00);  // unknown counters come last
  EXPECT_EQ(table.RowOfSlot(0x13), 0);

  EXPECT_TRUE(table.HeaderClicked(TStatisticsTable::colOverruns));
  EXPECT_FALSE(table.SortDescending());
  EXPECT_EQ(table.SlotAtRow(0), 0x10);
  EXPECT_EQ(table.SlotAtRow(15), 0x13);
  EXPECT_EQ(table.SlotAtRow(16), 0x00);

  // New counters re-sort: slot 0x42 gets the smallest value.
  std::vector<int> block4(16, 3);
  block4[2] = 0;
  EXPECT_TRUE(Receive(Counters(4, 0, block4)) & TStatisticsTable::chOrder);
  EXPECT_EQ(table.SlotAtRow(0), 0x10);
  EXPECT_EQ(table.RowOfSlot(0x42), 13);  // after the 13 zeros of block 1: 0x10..0x1F less 0x11, 0x13, 0x15

  // The Room heading changes nothing; the Slot heading restores slot order.
  EXPECT_FALSE(table.HeaderClicked(TStatisticsTable::colRoom));
  EXPECT_TRUE(table.HeaderClicked(TStatisticsTable::colSlot));
  for (int row = 0; row < TStatisticsTable::kSlotCount; ++row) EXPECT_EQ(table.SlotAtRow(row), row);
  // No CRC counters known yet: sorted by them, the rows stay in slot order.
  EXPECT_FALSE(table.HeaderClicked(TStatisticsTable::colCrcErrors));
  EXPECT_EQ(table.SortColumn(), TStatisticsTable::colCrcErrors);
  EXPECT_TRUE(table.SortDescending());
}

// ---- Q310 screen --------------------------------------------------------------------------

Bytes ScreenData(int b0, int b2, int x, int page, std::vector<int> columns) {
  Bytes bytes = {static_cast<uint8_t>(b0), 0x00, static_cast<uint8_t>(b2), static_cast<uint8_t>(x),
                 static_cast<uint8_t>(page)};
  for (int c : columns) bytes.push_back(static_cast<uint8_t>(c));
  return WithCheck(std::move(bytes));
}

int BlackCount(const TQ310Screen& screen) {
  int n = 0;
  for (int y = 0; y < TQ310Screen::kHeight; ++y)
    for (int x = 0; x < TQ310Screen::kWidth; ++x) n += screen.Pixel(x, y);
  return n;
}

TEST(Q310ScreenTest, ScreenDataPaintsSixteenColumnsOfOnePage) {
  TQ310Screen screen;
  EXPECT_EQ(BlackCount(screen), 0);
  EXPECT_EQ(TQ310Screen::ScreenRequest(), (Bytes{0x0E, 0xFF, 0x49, 0x49, 0x60}));

  std::vector<int> columns(16, 0xFF);
  Bytes fill = ScreenData(0x60, 0x49, 8, 2, columns);
  ASSERT_TRUE(screen.ReceivePacket(fill.data(), static_cast<int>(fill.size())));
  EXPECT_EQ(BlackCount(screen), 128);

  columns.assign(16, 0);
  columns[0] = 0x81;
  Bytes packet = ScreenData(0x60, 0x49, 8, 2, columns);
  ASSERT_TRUE(screen.ReceivePacket(packet.data(), static_cast<int>(packet.size())));
  for (int y = 16; y <= 23; ++y)
    for (int x = 8; x <= 23; ++x)
      EXPECT_EQ(screen.Pixel(x, y), (x == 8 && (y == 16 || y == 23))) << x << "," << y;
  EXPECT_EQ(BlackCount(screen), 2);
}

TEST(Q310ScreenTest, OtherPacketsAndPixelsOutsideThePictureChangeNothing) {
  TQ310Screen screen;
  const std::vector<int> black(16, 0xFF);
  for (const Bytes& packet : {ScreenData(0x60, 0x48, 0, 0, black), ScreenData(0x61, 0x49, 0, 0, black),
                              ScreenData(0x60, 0x49, 0, 10, black), ScreenData(0x60, 0x49, 0, 255, black),
                              ScreenData(0x60, 0x49, 120, 0, black)}) {
    screen.ReceivePacket(packet.data(), static_cast<int>(packet.size()));
    EXPECT_EQ(BlackCount(screen), 0);
  }
  // A packet one column byte short is not screen data.
  Bytes shortPacket = ScreenData(0x60, 0x49, 0, 0, std::vector<int>(15, 0xFF));
  EXPECT_FALSE(screen.ReceivePacket(shortPacket.data(), static_cast<int>(shortPacket.size())));
  EXPECT_EQ(BlackCount(screen), 0);
  // At the right edge only the columns inside the picture are painted; page 9 is the last band.
  Bytes edge = ScreenData(0x60, 0x49, 112, 9, black);
  screen.ReceivePacket(edge.data(), static_cast<int>(edge.size()));
  EXPECT_EQ(BlackCount(screen), 8 * 8);
  EXPECT_TRUE(screen.Pixel(119, 79));
  EXPECT_TRUE(screen.Pixel(112, 72));
}

// ---- multiroom emulator -------------------------------------------------------------------

// The room table used below: room 1 "Kitchen" type 255, room 2 "Bath" type 0, room 3 "Cellar"
// type 7, room 28 (address 43) "Garden" type 255, the others type 0 named "R<n>".
class MultiroomTest : public ::testing::Test {
 protected:
  void Receive(const Bytes& packet) { emulator.ReceivePacket(packet.data(), static_cast<int>(packet.size())); }
  void Entry(int room, int type, const std::string& name) { Receive(Text({0x7F, 0x05, 0x83, room, type}, name)); }
  void SendTable() {
    for (int room = 0; room <= 32; ++room) {
      if (room == 1) Entry(room, 255, "Kitchen");
      else if (room == 2) Entry(room, 0, "Bath");
      else if (room == 3) Entry(room, 7, "Cellar");
      else if (room == 28) Entry(room, 255, "Garden");
      else Entry(room, 0, "R" + std::to_string(room));
    }
  }
  // A command message 50 to a room address.
  void Command(int address, int d0, int d1, int d2, int d3, int d4) {
    Receive(WithCheck({address, 0x05, 0x50, d0, d1, d2, d3, d4}));
  }
  std::vector<Bytes> Take() {
    std::vector<Bytes> packets;
    packets.swap(sent.packets);
    return packets;
  }
  static Bytes Status(int address, int power, int volume) {
    return {0xFF, uint8_t(address), 0xA3, uint8_t(address), uint8_t(power), 0, uint8_t(volume), 0, 0, 0, 0, 0};
  }
  static Bytes Report(int master, int address, int power) {
    return {uint8_t(master), uint8_t(address), 0x2F, uint8_t(address), uint8_t(power), 0xFF};
  }

  TSent sent;
  TMultiroomEmulator emulator{sent.Callback()};
};

TEST_F(MultiroomTest, NothingIsEmulatedBeforeTheTableIsComplete) {
  for (int room = 0; room < 32; ++room) Entry(room, 255, "R");
  Receive(WithCheck({0x10, 0x07, 0x06}));
  Receive(WithCheck({0x7F, 0x07, 0x23}));
  Receive(WithCheck({0xFF, 0x07, 0x14, 0x02, 0x90}));
  Command(0x10, 0, 1, 0, 0x3F, 0);
  for (int tick = 0; tick < 100; ++tick) emulator.RoomTask();
  EXPECT_TRUE(sent.packets.empty());
  EXPECT_TRUE(emulator.Items().empty());
  EXPECT_TRUE(emulator.Room(1).reportRequest);
  EXPECT_TRUE(emulator.Room(32).statusRequest);
  EXPECT_EQ(emulator.Room(1).forwardAddress, 0x09);
  EXPECT_EQ(emulator.Room(9).forwardAddress, 0);
  EXPECT_EQ(emulator.Room(1).power, 0);
  EXPECT_EQ(emulator.MasterAddress(), 7);

  // Once the table is complete the waiting flags are served, one packet a tick.
  Entry(32, 0, "Last");
  ASSERT_TRUE(emulator.IsEmulated(1));
  emulator.RoomTask();
  emulator.RoomTask();
  EXPECT_EQ(Take(), (std::vector<Bytes>{Status(0x10, 0, 20), Report(7, 0x10, 0)}));
}

TEST_F(MultiroomTest, RoomListFollowsTheRoomTypes) {
  SendTable();
  const auto& items = emulator.Items();
  ASSERT_EQ(items.size(), 33u);
  EXPECT_EQ(items[0].name, "Main Room");
  EXPECT_FALSE(items[0].enabled);
  EXPECT_FALSE(items[0].checked);
  EXPECT_EQ(emulator.Room(0).roomType, 2);
  EXPECT_EQ(items[1].name, "Kitchen");
  EXPECT_TRUE(items[1].enabled && items[1].checked);
  EXPECT_TRUE(items[2].enabled && !items[2].checked);
  EXPECT_TRUE(!items[3].enabled && !items[3].checked);
  EXPECT_EQ(items[32].name, "R32");
  EXPECT_TRUE(sent.packets.empty());  // rebuilding sends nothing

  // A name without its zero byte ends with the packet.
  Receive(Text({0x7F, 0x05, 0x83, 2, 0}, "Bathroom", false));
  EXPECT_EQ(emulator.Room(2).name, "Bathroom");
  // An entry too short for its room type is ignored; index 33 too.
  Receive(WithCheck({0x7F, 0x05, 0x83, 2}));
  Receive(Text({0x7F, 0x05, 0x83, 33, 255}, "X"));
  EXPECT_EQ(emulator.Room(2).name, "Bathroom");

  // The user's choices; disabled items cannot be checked.
  EXPECT_FALSE(emulator.SetChecked(3, true));
  EXPECT_FALSE(emulator.SetChecked(0, true));
  EXPECT_TRUE(sent.packets.empty());
  EXPECT_TRUE(emulator.SetChecked(1, false));
  EXPECT_TRUE(emulator.SetChecked(2, true));
  EXPECT_EQ(Take(), (std::vector<Bytes>{{0x05, 0xFF, 0x33}, {0x05, 0xFF, 0x33}}));
  EXPECT_FALSE(emulator.IsEmulated(1));
  EXPECT_TRUE(emulator.IsEmulated(2));

  // A second entry 32 rebuilds the list from the stored entries and resets the checks.
  Entry(32, 0, "R32");
  EXPECT_TRUE(emulator.IsEmulated(1));
  EXPECT_FALSE(emulator.IsEmulated(2));
  EXPECT_EQ(emulator.Items()[2].name, "Bathroom");
  EXPECT_TRUE(sent.packets.empty());
}

TEST_F(MultiroomTest, AllAndNoneTouchOnlyRoomsFreeToEmulate) {
  SendTable();
  Receive(WithCheck({0x10, 0x09, 0x06}));  // master becomes 09
  Take();
  emulator.CheckAll();
  EXPECT_EQ(Take(), (std::vector<Bytes>{{0x09, 0xFF, 0x33}}));
  for (int room = 0; room <= 32; ++room) EXPECT_EQ(emulator.IsEmulated(room), room != 0 && room != 3) << room;
  emulator.CheckNone();
  EXPECT_EQ(Take(), (std::vector<Bytes>{{0x09, 0xFF, 0x33}}));
  for (int room = 0; room <= 32; ++room) EXPECT_FALSE(emulator.IsEmulated(room)) << room;
}

TEST_F(MultiroomTest, AllAndNoneGoByTheRoomTypesReceivedSinceTheListWasBuilt) {
  SendTable();
  Entry(3, 0, "Cellar");  // was 7: its item stays disabled, but the room is now free to emulate
  Entry(2, 7, "Bath");    // was 0: no longer to be emulated
  emulator.CheckAll();
  EXPECT_TRUE(emulator.IsEmulated(3));
  EXPECT_FALSE(emulator.IsEmulated(2));
  EXPECT_FALSE(emulator.Items()[3].enabled);
  emulator.CheckNone();
  EXPECT_FALSE(emulator.IsEmulated(3));
  EXPECT_EQ(Take(), (std::vector<Bytes>{{0x05, 0xFF, 0x33}, {0x05, 0xFF, 0x33}}));
}

TEST_F(MultiroomTest, StatusRequestIsAnsweredOnTwoTicks) {
  SendTable();
  Receive(WithCheck({0x10, 0x05, 0x23}));
  EXPECT_TRUE(sent.packets.empty());
  emulator.RoomTask();
  EXPECT_EQ(Take(), (std::vector<Bytes>{Status(0x10, 0, 20)}));
  emulator.RoomTask();
  EXPECT_EQ(Take(), (std::vector<Bytes>{Report(5, 0x10, 0)}));
  emulator.RoomTask();
  EXPECT_TRUE(sent.packets.empty());

  // To all rooms: one emulated room a tick, lowest first; flags of other rooms wait.
  Receive(WithCheck({0x7F, 0x05, 0x23}));
  for (int tick = 0; tick < 4; ++tick) emulator.RoomTask();
  EXPECT_EQ(Take(), (std::vector<Bytes>{Status(0x10, 0, 20), Report(5, 0x10, 0), Status(0x43, 0, 20),
                                        Report(5, 0x43, 0)}));
  emulator.RoomTask();
  EXPECT_TRUE(sent.packets.empty());
  EXPECT_TRUE(emulator.Room(2).statusRequest);
  emulator.SetChecked(2, true);
  Take();
  emulator.RoomTask();
  EXPECT_EQ(Take(), (std::vector<Bytes>{Status(0x11, 0, 20)}));
}

TEST_F(MultiroomTest, VolumeStopsAtItsLimits) {
  SendTable();
  // In standby and without 1E in d2 there is no reply, only the status.
  for (int i = 1; i <= 22; ++i) {
    Command(0x10, 0, 0, 0, 0x10, 0);
    EXPECT_EQ(Take(), (std::vector<Bytes>{Status(0x10, 0, std::min(20 + i, 40))})) << i;
  }
  for (int i = 1; i <= 42; ++i) {
    Command(0x10, 0, 0, 0, 0x11, 0);
    EXPECT_EQ(Take(), (std::vector<Bytes>{Status(0x10, 0, std::max(40 - i, 0))})) << i;
  }
  // Other codes change nothing but still bring the status.
  Command(0x10, 0, 0, 0, 0x22, 0);
  EXPECT_EQ(Take(), (std::vector<Bytes>{Status(0x10, 0, 0)}));
}

TEST_F(MultiroomTest, CommandMessageRepliesThenApplies) {
  SendTable();
  // Power on with d1: reply 50 to the main unit, report, status.
  Command(0x10, 0xA1, 0x01, 0x02, 0x3F, 0xA4);
  EXPECT_EQ(Take(), (std::vector<Bytes>{{0x00, 0x10, 0x50, 0xA1, 0x01, 0x02, 0x3F, 0xA4},
                                        Report(5, 0x10, 1),
                                        Status(0x10, 1, 20)}));
  // Now on: the reply goes to the forward address that command 14 set for group 1.
  Receive(WithCheck({0xFF, 0x05, 0x14, 0x02, 0x37}));
  EXPECT_EQ(emulator.Room(1).forwardAddress, 3);
  EXPECT_EQ(emulator.Room(0).forwardAddress, 0);
  Command(0x10, 1, 0, 2, 0x10, 4);
  EXPECT_EQ(Take(), (std::vector<Bytes>{{0x03, 0x10, 0x1A, 1, 0, 2, 0x10, 4}, Status(0x10, 1, 21)}));
  // d2 = 1E: reply to the room's own address, whatever the power.
  Command(0x10, 1, 1, 0x1E, 0x0C, 4);
  EXPECT_EQ(Take(), (std::vector<Bytes>{{0x10, 0x10, 0x1A, 1, 1, 0x1E, 0x0C, 4}, Report(5, 0x10, 0),
                                        Status(0x10, 0, 21)}));
  // Standby without d1: no reply, no report.
  Command(0x10, 1, 0, 0, 0x0C, 4);
  EXPECT_EQ(Take(), (std::vector<Bytes>{Status(0x10, 0, 21)}));
  // Rooms not emulated, the main room and unknown addresses get nothing; nor does a short message.
  Command(0x11, 0, 1, 0, 0x3F, 0);
  Command(0x00, 0, 1, 0, 0x3F, 0);
  Command(0x18, 0, 1, 0, 0x3F, 0);
  Receive(WithCheck({0x10, 0x05, 0x50, 0, 1, 0, 0x3F}));
  EXPECT_TRUE(sent.packets.empty());
  EXPECT_EQ(emulator.Room(1).power, 0);
}

TEST_F(MultiroomTest, EchoesOfOwnRepliesAreIgnored) {
  SendTable();
  // The link echoes every packet back before the send returns; a log window ahead of this
  // panel may turn the destination 00 of the reply into 43, the address of emulated room 28.
  for (const uint8_t echoedDestination : {0x00, 0x43}) {
    int depth = 0;
    TSent echoed;
    TMultiroomEmulator* self = nullptr;
    TMultiroomEmulator loop([&](const uint8_t* bytes, int count) {
      echoed.packets.emplace_back(bytes, bytes + count);
      if (depth > 5) return;
      Bytes echo(bytes, bytes + count);
      if (echo[0] == 0x00) echo[0] = echoedDestination;
      echo = WithCheck(echo);
      ++depth;
      self->ReceivePacket(echo.data(), static_cast<int>(echo.size()));
      --depth;
    });
    self = &loop;
    for (int room = 0; room <= 32; ++room) {
      const Bytes entry = Text({0x7F, 0x05, 0x83, room, room == 1 || room == 28 ? 255 : 0}, "R");
      loop.ReceivePacket(entry.data(), static_cast<int>(entry.size()));
    }
    ASSERT_TRUE(loop.IsEmulated(28));
    const Bytes message = WithCheck({0x10, 0x05, 0x50, 1, 1, 2, 0x3F, 4});
    loop.ReceivePacket(message.data(), static_cast<int>(message.size()));
    EXPECT_EQ(echoed.packets.size(), 3u) << int(echoedDestination);
    EXPECT_EQ(loop.Room(28).power, 0);
  }
}

TEST_F(MultiroomTest, NameRequestIsAnsweredWithTheNamePacket) {
  SendTable();
  Receive(WithCheck({0x10, 0x07, 0x1E}));
  Receive(WithCheck({0x10, 0x05, 0x23}));
  emulator.RoomTask();
  Bytes name = {0x07, 0x10, 0x1E};
  for (char c : std::string("XXX-0 0.00")) name.push_back(static_cast<uint8_t>(c));
  name.push_back(0);
  ASSERT_EQ(name.size(), 14u);
  EXPECT_EQ(Take(), (std::vector<Bytes>{name}));
  emulator.RoomTask();
  EXPECT_EQ(Take(), (std::vector<Bytes>{Status(0x10, 0, 20)}));
  // The echo of that name packet, or a name from another emulated room, is no request.
  Receive(WithCheck(name));
  Receive(WithCheck({0x10, 0x43, 0x1E}));
  emulator.RoomTask();
  emulator.RoomTask();
  EXPECT_EQ(Take(), (std::vector<Bytes>{Report(5, 0x10, 0)}));
  EXPECT_FALSE(emulator.Room(1).nameRequest);
  EXPECT_FALSE(emulator.Room(7).nameRequest);
}

TEST_F(MultiroomTest, ShortPacketsAreIgnored) {
  SendTable();
  Receive(WithCheck({0xFF, 0x05, 0x14, 0x02}));
  EXPECT_EQ(emulator.Room(1).forwardAddress, 0);
  Receive(WithCheck({0x10, 0x05}));
  Receive({});
  emulator.RoomTask();
  EXPECT_TRUE(sent.packets.empty());
}

}  // namespace
}  // namespace probar
