/*
 * Checks the bytes each packet builder produces, and the name PacketName gives those bytes once
 * test::WithCheck has appended the check byte. It then checks the scene-mask helpers, the cutting
 * of long texts, and the room unit's reply and power/volume rules. Expected packets are written
 * out byte by byte, and Counting and Join supply the longer 16-byte payloads.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "qlink/boot_packets.h"
#include "qlink/packet_names.h"
#include "qlink/room_packets.h"
#include "support/bus_packet.h"

namespace probar::qlink {
namespace {

using Bytes = std::vector<uint8_t>;

// Returns count bytes rising by one from first, each cut to 8 bits, so Counting(0, 16) is 00 01 …
// 0F; the chunk and counter cases use it both as builder input and as the expected payload.
Bytes Counting(int first, int count) {
  Bytes bytes;
  for (int i = 0; i < count; ++i) bytes.push_back(static_cast<uint8_t>(first + i));
  return bytes;
}

// Takes head by value and returns it with tail appended, so a fixed header can be joined to a
// payload built elsewhere.
Bytes Join(Bytes head, const Bytes& tail) {
  head.insert(head.end(), tail.begin(), tail.end());
  return head;
}

// Every packet the program builds: its bytes, and the name a log gives it once the link has
// added the check byte.
TEST(PacketBuilders, BytesAndNames) {
  const Bytes counting = Counting(0, 16);
  // Indexed by room 0 to 32. Ticking rooms 1, 8, 9 and 32 gives the masks 00 81 01 00 80 expected
  // in the scene store case: rooms 1 and 8 are bits 0 and 7 of the second byte, room 9 is bit 0 of
  // the third, and room 32 is bit 7 of the fifth.
  std::array<bool, 33> ticked{};
  for (int room : {1, 8, 9, 32}) ticked[room] = true;
  // Sixteen screen columns with only the first set, so the screen data case expects 0x81 followed
  // by fifteen zero bytes.
  Bytes screen(16, 0x00);
  screen[0] = 0x81;
  const struct {
    const char* what;
    Bytes built;
    Bytes expected;
    std::string_view name;
  } cases[] = {
      {"version query", BuildVersionQuery(), {0x56, 0x01, 0x00, 0x01, 0x10}, "version query"},
      {"version reply", BuildVersionReply(0x05, "K12"), {0x56, 0x05, 0x10, 0x04, 'K', '1', '2', 0x00}, "version reply"},
      {"geometry request", BuildGeometryRequest(), {0x55, 0xC0, 0x00, 0x02, 0x54, 0x47}, "boot connect"},
      {"geometry reply", BuildGeometryReply(0x80, 0x00), {0x55, 0xC1, 0x00, 0x02, 0x80, 0x00}, "boot geometry"},
      {"chunk write", BuildChunkWrite(0x1234, counting.data()),
       Join({0x55, 0xC2, 0x00, 0x12, 0x12, 0x34}, Counting(0, 16)), "boot chunk"},
      {"chunk ack", BuildChunkAck(0xABCD), {0x55, 0xC3, 0x00, 0x02, 0xAB, 0xCD}, "boot chunk ack"},
      {"room table request", BuildRoomTableRequest(0x05), {0x05, 0xFF, 0x34}, "room table request"},
      {"room list source", BuildRoomListSource(0x05), {0xFF, 0x05, 0xF6}, "room list source"},
      {"room entry", BuildRoomEntry(0x05, 9, 0xFF, "Hall"), {0xFF, 0x05, 0x83, 0x09, 0xFF, 'H', 'a', 'l', 'l', 0x00},
       "room entry"},
      {"counter request", BuildCounterRequest(), {0x7F, 0xFF, 0x09, 0x09}, "counter request"},
      {"counter clear", BuildCounterClear(), {0x7F, 0xFF, 0x09, 0x0B}, "counter clear"},
      {"counter block", BuildCounterBlock(0x05, 2, 1, counting.data()),
       Join({0xFF, 0x05, 0x09, 0x0A, 0x02, 0x01}, Counting(0, 16)), "counter block"},
      {"command message", BuildCommandMessage(0x10, 0xFF, {0x00, 0x01, 0x14, 0x3F, 0x00}),
       {0x10, 0xFF, 0x50, 0x00, 0x01, 0x14, 0x3F, 0x00}, "command message"},
      {"status", BuildStatus(0x12, 1, 20, {7, 8, 9}),
       {0xFF, 0x12, 0xA3, 0x12, 0x01, 0x00, 0x14, 0x07, 0x08, 0x09, 0x00, 0x00}, "status"},
      {"report", BuildReport(0x05, 0x12, 1), {0x05, 0x12, 0x2F, 0x12, 0x01, 0xFF}, "report"},
      {"status request", BuildStatusRequest(0x12), {0x12, 0xFF, 0x23}, "status request"},
      {"selection changed", BuildSelectionChanged(0x05), {0x05, 0xFF, 0x33}, "selection changed"},
      {"room name", BuildRoomName(0x07, 0x10, "XXX-0 0.00"),
       {0x07, 0x10, 0x1E, 'X', 'X', 'X', '-', '0', ' ', '0', '.', '0', '0', 0x00}, "room name"},
      {"scene recall", BuildSceneRecall(15), {0x7F, 0xFF, 0x0C, 0x02, 0x0F}, "scene recall"},
      {"scene names request", BuildSceneRequest(3), {0x7F, 0xFF, 0x0C, 0x03}, "scene name request"},
      {"scene words request", BuildSceneRequest(4), {0x7F, 0xFF, 0x0C, 0x04}, "scene word request"},
      {"scene store", BuildSceneStore(2, SceneMasks(ticked)),
       {0x7F, 0xFF, 0x0C, 0x01, 0x02, 0x00, 0x81, 0x01, 0x00, 0x80}, "scene store"},
      {"scene name", BuildSceneName(0x05, 3, "Night"), {0xFF, 0x05, 0x9A, 0x03, 'N', 'i', 'g', 'h', 't', 0x00},
       "scene name"},
      {"scene word", BuildSceneWord(0x05, 0x47, 0x84030201u), {0xFF, 0x05, 0x9B, 0x47, 0x01, 0x02, 0x03, 0x84},
       "scene word"},
      {"screen request", BuildScreenRequest(), {0x0E, 0xFF, 0x49, 0x49, 0x60}, "screen request"},
      {"screen data", BuildScreenData(0x0E, 8, 2, screen.data()),
       Join({0x60, 0x0E, 0x49, 0x08, 0x02, 0x81}, Bytes(15, 0x00)), "screen data"},
      {"plain key", BuildRemoteKey(0x10, false), {0x52, 0x50, 0x00, 0x04, 0x00, 0x01, 0x14, 0x10}, "remote key"},
      {"source key", BuildRemoteKey(0x11, true), {0x52, 0x50, 0x00, 0x04, 0x00, 0x01, 0x11, 0x3F}, "remote key"},
  };
  // Built bytes are compared without the check byte, but the name is looked up on the packet as
  // sent, with it; "plain key" and "source key" share one name.
  for (const auto& c : cases) {
    EXPECT_EQ(c.built, c.expected) << c.what;
    const Bytes sent = test::WithCheck(c.built);
    EXPECT_EQ(PacketName(sent.data(), static_cast<int>(sent.size())), c.name) << c.what;
  }
}

TEST(PacketBuilders, SceneMasksOfRoomZeroAndOfEveryGroup) {
  std::array<bool, 33> ticked{};
  EXPECT_EQ(SceneMasks(ticked), (TSceneMasks{0, 0, 0, 0, 0}));
  // No room ticked gives five zero bytes. Room 0 alone turns the first byte into 0x03, rooms 17
  // and 24 fill bits 0 and 7 of the fourth byte, and room 25 fills bit 0 of the fifth.
  ticked[0] = true;
  ticked[17] = ticked[24] = ticked[25] = true;
  EXPECT_EQ(SceneMasks(ticked), (TSceneMasks{0x03, 0x00, 0x00, 0x81, 0x01}));
  for (int room : {0, 17, 24, 25}) EXPECT_TRUE(SceneMasksInclude(SceneMasks(ticked), room)) << room;
  // Rooms next to the ticked ones, and the indexes 33 and -1 outside 0 to 32, must read as not
  // included.
  for (int room : {1, 16, 26, 32, 33, -1}) EXPECT_FALSE(SceneMasksInclude(SceneMasks(ticked), room)) << room;
}

TEST(PacketBuilders, LongTextsAreCut) {
  const std::string longText(300, 'a');
  // A 300-character text is cut to 240 characters plus a closing zero behind the 4-byte header.
  // The length byte at index 3 counts text and zero, so 240 + 1 = 241, just as "K12" gave 0x04
  // above. Room entry and scene name texts are cut at 200.
  EXPECT_EQ(BuildVersionReply(0x02, longText).size(), 4u + 240u + 1u);
  EXPECT_EQ(BuildVersionReply(0x02, longText)[3], 241);
  EXPECT_EQ(BuildRoomEntry(0x05, 1, 0, longText).size(), 5u + 200u + 1u);
  EXPECT_EQ(BuildSceneName(0x05, 1, longText).size(), 4u + 200u + 1u);
}

// A room unit's answer to a command message (d0 to d4 = 01 02 d2 d3 05) at address 10.
TEST(RoomUnit, CommandReplyByTheFirstRuleThatApplies) {
  // Each case sends the message 01 d1 d2 d3 05 from source 0x05 to destination 0x10 and asks for
  // unit 0x10's reply, with 0x03 as the last argument; std::nullopt means no reply.
  const struct {
    const char* rule;
    uint8_t d1, d2, d3;
    bool powerOn;
    std::optional<Bytes> reply;
  } cases[] = {
      {"name query", 0x02, 0x1E, 0x3F, true, Bytes{0x10, 0x10, 0x1A, 0x01, 0x02, 0x1E, 0x3F, 0x05}},
      {"power on with report", 0x02, 0x14, 0x3F, true, Bytes{0x00, 0x10, 0x50, 0x01, 0x02, 0x14, 0x3F, 0x05}},
      {"power on, no report, standby", 0x00, 0x14, 0x3F, false, std::nullopt},
      {"on: passed on", 0x00, 0x14, 0x10, true, Bytes{0x03, 0x10, 0x1A, 0x01, 0x00, 0x14, 0x10, 0x05}},
      {"standby: silent", 0x02, 0x14, 0x10, false, std::nullopt},
  };
  // Every expected reply repeats the five d bytes. Its first byte is 0x10 for the name query, 0x00
  // for the reported power-on, and 0x03, the last argument, for the passed-on command.
  for (const auto& c : cases) {
    const TCommandMessage message{0x10, 0x05, {0x01, c.d1, c.d2, c.d3, 0x05}};
    EXPECT_EQ(BuildCommandReply(message, 0x10, c.powerOn, 0x03), c.reply) << c.rule;
  }
}

TEST(RoomUnit, CommandCodesChangePowerAndVolumeWithinTheirRange) {
  const struct {
    uint8_t d1, d3;
    int power, volume;
    int powerAfter, volumeAfter;
    bool report;
  } cases[] = {
      {0x01, 0x0C, 1, 20, 0, 20, true},    // standby, reported
      {0x00, 0x0C, 1, 20, 0, 20, false},   // standby, not reported
      {0x00, 0x10, 1, 39, 1, 40, false},   // volume up
      {0x00, 0x10, 1, 40, 1, 40, false},   // stops at 40
      {0x00, 0x11, 0, 1, 0, 0, false},     // volume down
      {0x00, 0x11, 0, 0, 0, 0, false},     // stops at 0
      {0x01, 0x3F, 0, 20, 1, 20, true},    // on, reported
      {0x01, 0x22, 0, 20, 0, 20, false},   // any other code
  };
  // Power and volume are in-out arguments, and the return value tells whether a report is due.
  // Volume rises from 39 to 40 and stops there, falls to 0 and stops there, and changes even while
  // power is 0. Standby and on are reported only when d1 is 0x01, and code 0x22 changes nothing.
  for (const auto& c : cases) {
    const TCommandMessage message{0x10, 0x05, {0x00, c.d1, 0x14, c.d3, 0x00}};
    int power = c.power;
    int volume = c.volume;
    EXPECT_EQ(ApplyCommandMessage(message, power, volume), c.report) << int(c.d3) << " " << c.volume;
    EXPECT_EQ(power, c.powerAfter) << int(c.d3);
    EXPECT_EQ(volume, c.volumeAfter) << int(c.d3) << " " << c.volume;
  }
}

}  // namespace
}  // namespace probar::qlink
