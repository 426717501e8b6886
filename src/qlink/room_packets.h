#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "qlink/packet.h"
#include "qlink/protocol.h"

// The room bus dialogues: byte 0 the destination, byte 1 the source, byte 2 the command, the
// payload (d0, d1, ...) from byte 3 on. Builders give the bytes a sender hands to the link (no
// check byte); parsers take a received packet with its check byte (count includes it), look
// only at the bytes before it, and give nullopt for another packet or one too short for a
// byte they read.
namespace probar::qlink {

// ---- Any room bus packet ----------------------------------------------------------------------

struct TRoomHeader {
  uint8_t destination;
  uint8_t source;
  uint8_t command;
};
// The three header bytes of any packet that has them.
std::optional<TRoomHeader> ParseRoomHeader(const uint8_t* bytes, int count);
// Byte 3 (the sub-command of kCmdUnitService and kCmdScene), when the packet has it.
std::optional<uint8_t> ParseSubCommand(const uint8_t* bytes, int count);

// destination, source, command: the packets without payload (room table request, status
// request, report request, selection changed, room list source).
TPacketBytes BuildRoomCommand(uint8_t destination, uint8_t source, uint8_t command);

// ---- Room table -------------------------------------------------------------------------------

// S FF 34: asks the room list source S for the room table.
TPacketBytes BuildRoomTableRequest(uint8_t destination);
// FF S F6: S announces itself as the room list source.
TPacketBytes BuildRoomListSource(uint8_t source);
// The source named by an F6 packet.
std::optional<uint8_t> ParseRoomListSource(const uint8_t* bytes, int count);

// FF, source, 83, room, room type, the name (single-byte characters) and its zero byte.
// Names longer than 200 characters are cut.
TPacketBytes BuildRoomEntry(uint8_t source, uint8_t room, uint8_t type, std::string_view name);
struct TRoomEntry {
  uint8_t source;
  int room;  // as sent: may be above 32
  uint8_t type;
  std::string name;  // up to its zero byte, or to the end of the packet without one
};
std::optional<TRoomEntry> ParseRoomEntry(const uint8_t* bytes, int count);

// ---- Link error counters ----------------------------------------------------------------------

// 7F FF 09 09: every unit reports its counters.
TPacketBytes BuildCounterRequest();
// 7F FF 09 0B: every unit clears its counters.
TPacketBytes BuildCounterClear();
constexpr int kCountersPerBlock = 16;
// FF, source, 09, 0A, block (slots 16b to 16b + 15), kind (0 overruns, 1 overflows, 2 CRC
// errors), then 16 counters.
TPacketBytes BuildCounterBlock(uint8_t source, uint8_t block, uint8_t kind, const uint8_t* counters);
struct TCounterBlock {
  int block;  // as sent: may be above 4
  int kind;   // as sent: may be above 2
  std::array<uint8_t, kCountersPerBlock> counters;
};
std::optional<TCounterBlock> ParseCounterBlock(const uint8_t* bytes, int count);

// ---- Room units -------------------------------------------------------------------------------

// destination, source, 50, d0 .. d4.
TPacketBytes BuildCommandMessage(uint8_t destination, uint8_t source, const std::array<uint8_t, 5>& d);
struct TCommandMessage {
  uint8_t destination;
  uint8_t source;
  std::array<uint8_t, 5> d;
};
std::optional<TCommandMessage> ParseCommandMessage(const uint8_t* bytes, int count);

// The reply of a room unit (address roomAddress) to a command message, by the first rule
// that applies: a name query (d2 1E) goes back to the message's destination as 1A; a power-on
// that asks for a report (d3 3F, d1 not 0) goes to the main room as 50; a room that is on
// passes the message on to its forward address as 1A; otherwise there is no reply.
std::optional<TPacketBytes> BuildCommandReply(const TCommandMessage& message, uint8_t roomAddress,
                                              bool powerOn, uint8_t forwardAddress);

// What d3 of a command message does to a room unit: 0C standby, 10 and 11 volume up and down
// (within 0 to 40), 3F on. Returns true when the unit then sends its report at once (power
// changed by a message whose d1 is not 0).
bool ApplyCommandMessage(const TCommandMessage& message, int& power, int& volume);

// FF, room, A3, room, power, 00, volume, the three state bytes, 00, 00 (12 bytes).
TPacketBytes BuildStatus(uint8_t roomAddress, int power, int volume,
                         const std::array<uint8_t, 3>& state = {});
struct TStatus {
  uint8_t roomAddress;  // byte 3
  uint8_t power;
  uint8_t volume;
};
std::optional<TStatus> ParseStatus(const uint8_t* bytes, int count);

// destination, room, 2F, room, power, FF.
TPacketBytes BuildReport(uint8_t destination, uint8_t roomAddress, int power);
struct TReport {
  uint8_t roomAddress;  // byte 3
  uint8_t power;
};
std::optional<TReport> ParseReport(const uint8_t* bytes, int count);

// room, FF, 23.
TPacketBytes BuildStatusRequest(uint8_t roomAddress);
// master, FF, 33: the choice of emulated rooms changed.
TPacketBytes BuildSelectionChanged(uint8_t master);
// destination, room, 1E, the text and its zero byte: a room's name.
TPacketBytes BuildRoomName(uint8_t destination, uint8_t roomAddress, std::string_view text);

// FF, source, 14, d0 groups, d1 address: rooms of the groups whose bit is set in d0 (bit 0 the
// main room, bits 1 to 4 the four groups of eight rooms) forward to the high digit of d1.
struct TForward {
  uint8_t groups;
  int forwardAddress;  // the high digit of d1
  bool Includes(int room) const;
};
std::optional<TForward> ParseForward(const uint8_t* bytes, int count);

// ---- Scenes -----------------------------------------------------------------------------------

// 7F FF 0C 02 s.
TPacketBytes BuildSceneRecall(int scene);
// 7F FF 0C 03 or 7F FF 0C 04: the scene names or the scene words, please.
TPacketBytes BuildSceneRequest(uint8_t which);
// The room masks of a store packet: m0 03 when room 0 is ticked, m1 to m4 one bit per room
// (bit i of m_k is room 8(k - 1) + i + 1).
using TSceneMasks = std::array<uint8_t, 5>;
TSceneMasks SceneMasks(const std::array<bool, 33>& ticked);
bool SceneMasksInclude(const TSceneMasks& masks, int room);
// 7F FF 0C 01 s m0 .. m4.
TPacketBytes BuildSceneStore(int scene, const TSceneMasks& masks);

struct TSceneRecall {
  int scene;  // as sent: may be above 15
};
std::optional<TSceneRecall> ParseSceneRecall(const uint8_t* bytes, int count);
struct TSceneStore {
  int scene;  // as sent: may be above 15
  TSceneMasks masks;
};
std::optional<TSceneStore> ParseSceneStore(const uint8_t* bytes, int count);

// FF, source, 9A, s, the name and its zero byte.
TPacketBytes BuildSceneName(uint8_t source, int scene, std::string_view name);
struct TSceneName {
  int scene;         // as sent: may be above 15
  std::string name;  // up to its zero byte, or to the end of the packet; not trimmed
};
std::optional<TSceneName> ParseSceneName(const uint8_t* bytes, int count);

// FF, source, 9B, room address, the room's scene word, least significant byte first.
TPacketBytes BuildSceneWord(uint8_t source, uint8_t roomAddress, uint32_t word);
struct TSceneWord {
  uint8_t roomAddress;
  uint32_t word;
};
std::optional<TSceneWord> ParseSceneWord(const uint8_t* bytes, int count);

// ---- Q310 screen ------------------------------------------------------------------------------

// 0E FF 49 49 60: the Q310 sends its screen to address 60.
TPacketBytes BuildScreenRequest();
struct TScreenRequest {
  uint8_t unit;  // byte 0
};
std::optional<TScreenRequest> ParseScreenRequest(const uint8_t* bytes, int count);

constexpr int kScreenColumnsPerPacket = 16;
// 60, source, 49, x, page, then 16 column bytes (bit j of column byte i: pixel x + i, row
// 8 page + j; set is black).
TPacketBytes BuildScreenData(uint8_t source, int x, int page, const uint8_t* columns);
struct TScreenData {
  int x;
  int page;
  std::array<uint8_t, kScreenColumnsPerPacket> columns;
};
std::optional<TScreenData> ParseScreenData(const uint8_t* bytes, int count);

// ---- Remote control ---------------------------------------------------------------------------

// 52 50 00 04 00 01, then 14 and the key code for a plain key, or the source code and 3F for
// a source key.
TPacketBytes BuildRemoteKey(uint8_t code, bool source);
struct TRemoteKeyPacket {
  uint8_t selector;  // byte 6: 14 for a plain key, else the source code
  uint8_t code;      // byte 7: the key code, 3F for a source key
  bool PlainKey(uint8_t key) const { return selector == kSelectorPlainKey && code == key; }
};
std::optional<TRemoteKeyPacket> ParseRemoteKey(const uint8_t* bytes, int count);

}  // namespace probar::qlink
