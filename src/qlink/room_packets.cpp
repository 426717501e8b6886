/*
 * Builds and parses the packets of the room bus dialogues: room table, link error counters, room
 * unit commands and status, scenes, the Q310 screen and remote keys. Each parser first passes
 * IsRoomCommand, which checks the command byte and that enough readable bytes exist, then copies
 * fields out at fixed offsets. Builders return header and payload bytes, with text cut and closed
 * by AppendText.
 */
#include "qlink/room_packets.h"

#include <algorithm>

#include "qlink/room_address.h"

namespace probar::qlink {

namespace {

// Upper bound on the characters of any name or text a builder writes (room entry, room name, scene
// name); longer text is cut, not refused.
constexpr size_t kMaxName = 200;

// The header of a packet with this command and at least `length` bytes before its check byte.
bool IsRoomCommand(const uint8_t* bytes, int count, uint8_t command, int length) {
  // The floor of 3 keeps bytes[2] readable even when a caller asks for less; a null pointer or a
  // short packet gives false before any byte is read.
  return bytes && DataLength(count) >= std::max(length, 3) && bytes[2] == command;
}

// The N bytes from `from` on.
template <size_t N>
std::array<uint8_t, N> BytesAt(const uint8_t* from) {
  // Reads exactly N bytes; each caller passes the length check for them first.
  std::array<uint8_t, N> out;
  std::copy(from, from + N, out.begin());
  return out;
}

// head followed by the n bytes from tail on.
TPacketBytes Joined(TPacketBytes head, const uint8_t* tail, int n) {
  // Reads n bytes from tail; BuildCounterBlock and BuildScreenData pass 16, so their arrays must
  // hold at least that many.
  head.insert(head.end(), tail, tail + n);
  return head;
}

void AppendText(TPacketBytes& packet, std::string_view text, size_t limit) {
  const size_t length = std::min(text.size(), limit);
  packet.insert(packet.end(), text.begin(), text.begin() + static_cast<std::ptrdiff_t>(length));
  // An empty text still gets its zero byte, so the field is then one byte long.
  packet.push_back(0);
}

}  // namespace

std::optional<TRoomHeader> ParseRoomHeader(const uint8_t* bytes, int count) {
  if (!bytes || DataLength(count) < 3) return std::nullopt;
  return TRoomHeader{bytes[0], bytes[1], bytes[2]};
}

std::optional<uint8_t> ParseSubCommand(const uint8_t* bytes, int count) {
  if (!bytes || DataLength(count) < 4) return std::nullopt;
  return bytes[3];
}

TPacketBytes BuildRoomCommand(uint8_t destination, uint8_t source, uint8_t command) {
  return {destination, source, command};
}

TPacketBytes BuildRoomTableRequest(uint8_t destination) {
  return BuildRoomCommand(destination, kWorkbench, kCmdRoomTableRequest);
}

TPacketBytes BuildRoomListSource(uint8_t source) { return BuildRoomCommand(kAllUnits, source, kCmdRoomListSource); }

std::optional<uint8_t> ParseRoomListSource(const uint8_t* bytes, int count) {
  if (!IsRoomCommand(bytes, count, kCmdRoomListSource, 3)) return std::nullopt;
  return bytes[1];
}

TPacketBytes BuildRoomEntry(uint8_t source, uint8_t room, uint8_t type, std::string_view name) {
  TPacketBytes packet = {kAllUnits, source, kCmdRoomEntry, room, type};
  AppendText(packet, name, kMaxName);
  return packet;
}

std::optional<TRoomEntry> ParseRoomEntry(const uint8_t* bytes, int count) {
  if (!IsRoomCommand(bytes, count, kCmdRoomEntry, 5)) return std::nullopt;
  // The name runs from byte 5 to the first zero or to the readable end; room and type are taken as
  // sent, without range checks.
  return TRoomEntry{bytes[1], bytes[3], bytes[4], TextUntilZero(bytes, 5, DataLength(count))};
}

TPacketBytes BuildCounterRequest() { return {kAllRooms, kWorkbench, kCmdUnitService, kServiceCounterRequest}; }

TPacketBytes BuildCounterClear() { return {kAllRooms, kWorkbench, kCmdUnitService, kServiceCounterClear}; }

TPacketBytes BuildCounterBlock(uint8_t source, uint8_t block, uint8_t kind, const uint8_t* counters) {
  return Joined({kAllUnits, source, kCmdUnitService, kServiceCounterBlock, block, kind}, counters, kCountersPerBlock);
}

std::optional<TCounterBlock> ParseCounterBlock(const uint8_t* bytes, int count) {
  // The length check covers bytes 0 to 21 and fails first on a short packet, so byte 3 is only
  // compared once it is known to be there.
  if (!IsRoomCommand(bytes, count, kCmdUnitService, 6 + kCountersPerBlock) || bytes[3] != kServiceCounterBlock)
    return std::nullopt;
  return TCounterBlock{bytes[4], bytes[5], BytesAt<kCountersPerBlock>(bytes + 6)};
}

TPacketBytes BuildCommandMessage(uint8_t destination, uint8_t source, const std::array<uint8_t, 5>& d) {
  return {destination, source, kCmdMessage, d[0], d[1], d[2], d[3], d[4]};
}

std::optional<TCommandMessage> ParseCommandMessage(const uint8_t* bytes, int count) {
  if (!IsRoomCommand(bytes, count, kCmdMessage, 8)) return std::nullopt;
  return TCommandMessage{bytes[0], bytes[1], BytesAt<5>(bytes + 3)};
}

std::optional<TPacketBytes> BuildCommandReply(const TCommandMessage& message, uint8_t roomAddress,
                                              bool powerOn, uint8_t forwardAddress) {
  const auto& d = message.d;
  uint8_t destination;
  uint8_t command = kCmdForwarded;
  if (d[2] == kSelectorNameQuery) {
    // The name query is tested first, so it is answered whether or not the room is on, going back
    // to the message's own destination.
    destination = message.destination;
  } else if (d[3] == kActionPowerOn && d[1] != 0) {
    destination = kMainRoomAddress;
    command = kCmdMessage;
  } else if (powerOn) {
    destination = forwardAddress;
  } else {
    return std::nullopt;
  }
  // Every reply keeps d0 to d4 unchanged and names this room as its source.
  return TPacketBytes{destination, roomAddress, command, d[0], d[1], d[2], d[3], d[4]};
}

bool ApplyCommandMessage(const TCommandMessage& message, int& power, int& volume) {
  const auto& d = message.d;
  switch (d[3]) {
    case kKeyOff:
      power = 0;
      return d[1] != 0;
    case kKeyVolumeUp:
      // Volume stays within 0 and kMaxVolume: a step beyond either end is dropped, and volume
      // changes never ask for a report.
      if (volume < kMaxVolume) ++volume;
      return false;
    case kKeyVolumeDown:
      if (volume > 0) --volume;
      return false;
    case kActionPowerOn:
      power = 1;
      return d[1] != 0;
    default:
      return false;
  }
}

// Power and volume keep only their low byte, so a power of 300 is sent as 0x2C.
TPacketBytes BuildStatus(uint8_t roomAddress, int power, int volume, const std::array<uint8_t, 3>& state) {
  return {kAllUnits,       roomAddress,
          kCmdStatus,      roomAddress,
          static_cast<uint8_t>(power & 0xFF), 0x00,
          static_cast<uint8_t>(volume & 0xFF), state[0],
          state[1],        state[2],
          0x00,            0x00};
}

std::optional<TStatus> ParseStatus(const uint8_t* bytes, int count) {
  // Length 7 covers byte 6, the volume; byte 5 and the state bytes are not read.
  if (!IsRoomCommand(bytes, count, kCmdStatus, 7)) return std::nullopt;
  return TStatus{bytes[3], bytes[4], bytes[6]};
}

TPacketBytes BuildReport(uint8_t destination, uint8_t roomAddress, int power) {
  return {destination, roomAddress, kCmdReport, roomAddress, static_cast<uint8_t>(power & 0xFF), 0xFF};
}

std::optional<TReport> ParseReport(const uint8_t* bytes, int count) {
  if (!IsRoomCommand(bytes, count, kCmdReport, 5)) return std::nullopt;
  return TReport{bytes[3], bytes[4]};
}

TPacketBytes BuildStatusRequest(uint8_t roomAddress) {
  return BuildRoomCommand(roomAddress, kWorkbench, kCmdStatusRequest);
}

TPacketBytes BuildSelectionChanged(uint8_t master) {
  return BuildRoomCommand(master, kWorkbench, kCmdSelectionChanged);
}

TPacketBytes BuildRoomName(uint8_t destination, uint8_t roomAddress, std::string_view text) {
  TPacketBytes packet = {destination, roomAddress, kCmdRoomName};
  AppendText(packet, text, kMaxName);
  return packet;
}

bool TForward::Includes(int room) const {
  // The group is the high digit of the room's address: room 9 gives 0x20, group 2, so bit 2 of
  // groups decides.
  const int group = RoomGroup(RoomAddress(room));
  // A room outside 0 to 32 maps to address 0xFF, group 15, and is refused by the group < 8 test
  // before any shift.
  return group < 8 && ((groups >> group) & 1) != 0;
}

std::optional<TForward> ParseForward(const uint8_t* bytes, int count) {
  if (!IsRoomCommand(bytes, count, kCmdForward, 5)) return std::nullopt;
  // Only the high digit of d1 is kept: 0x35 gives 3.
  return TForward{bytes[3], bytes[4] >> 4};
}

TPacketBytes BuildSceneRecall(int scene) {
  return {kAllRooms, kWorkbench, kCmdScene, kSceneRecall, static_cast<uint8_t>(scene)};
}

TPacketBytes BuildSceneRequest(uint8_t which) { return {kAllRooms, kWorkbench, kCmdScene, which}; }

TSceneMasks SceneMasks(const std::array<bool, 33>& ticked) {
  TSceneMasks masks{};
  // Room 0 sets two bits, 0x03, rather than one.
  masks[0] = ticked[0] ? 0x03 : 0x00;
  for (int room = 1; room <= kMaxRoom; ++room)
    if (ticked[room]) masks[1 + (room - 1) / 8] |= static_cast<uint8_t>(1u << ((room - 1) % 8));
  return masks;
}

bool SceneMasksInclude(const TSceneMasks& masks, int room) {
  if (room < 0 || room > kMaxRoom) return false;
  // Any nonzero m0 counts as room 0 ticked, not only 0x03.
  if (room == 0) return masks[0] != 0;
  return ((masks[1 + (room - 1) / 8] >> ((room - 1) % 8)) & 1) != 0;
}

TPacketBytes BuildSceneStore(int scene, const TSceneMasks& masks) {
  return {kAllRooms, kWorkbench, kCmdScene, kSceneStore, static_cast<uint8_t>(scene),
          masks[0],  masks[1],   masks[2],  masks[3],    masks[4]};
}

std::optional<TSceneRecall> ParseSceneRecall(const uint8_t* bytes, int count) {
  if (!IsRoomCommand(bytes, count, kCmdScene, 5) || bytes[3] != kSceneRecall) return std::nullopt;
  return TSceneRecall{bytes[4]};
}

std::optional<TSceneStore> ParseSceneStore(const uint8_t* bytes, int count) {
  if (!IsRoomCommand(bytes, count, kCmdScene, 10) || bytes[3] != kSceneStore) return std::nullopt;
  return TSceneStore{bytes[4], BytesAt<5>(bytes + 5)};
}

TPacketBytes BuildSceneName(uint8_t source, int scene, std::string_view name) {
  TPacketBytes packet = {kAllUnits, source, kCmdSceneName, static_cast<uint8_t>(scene)};
  AppendText(packet, name, kMaxName);
  return packet;
}

std::optional<TSceneName> ParseSceneName(const uint8_t* bytes, int count) {
  if (!IsRoomCommand(bytes, count, kCmdSceneName, 4)) return std::nullopt;
  return TSceneName{bytes[3], TextUntilZero(bytes, 4, DataLength(count))};
}

TPacketBytes BuildSceneWord(uint8_t source, uint8_t roomAddress, uint32_t word) {
  return {kAllUnits, source, kCmdSceneWord, roomAddress, static_cast<uint8_t>(word),
          static_cast<uint8_t>(word >> 8), static_cast<uint8_t>(word >> 16), static_cast<uint8_t>(word >> 24)};
}

std::optional<TSceneWord> ParseSceneWord(const uint8_t* bytes, int count) {
  if (!IsRoomCommand(bytes, count, kCmdSceneWord, 8)) return std::nullopt;
  // Least significant byte first: bytes 78 56 34 12 in positions 4 to 7 give 0x12345678, the
  // inverse of BuildSceneWord.
  const uint32_t word = static_cast<uint32_t>(bytes[4]) | static_cast<uint32_t>(bytes[5]) << 8 |
                        static_cast<uint32_t>(bytes[6]) << 16 | static_cast<uint32_t>(bytes[7]) << 24;
  return TSceneWord{bytes[3], word};
}

TPacketBytes BuildScreenRequest() {
  // The last payload byte names the address the screen data is to be sent to; ParseScreenData
  // accepts only packets with that destination.
  return {kQ310Address, kWorkbench, kCmdScreen, kScreenRequestCode, kScreenReplyAddress};
}

std::optional<TScreenRequest> ParseScreenRequest(const uint8_t* bytes, int count) {
  if (!IsRoomCommand(bytes, count, kCmdScreen, 4) || bytes[3] != kScreenRequestCode) return std::nullopt;
  return TScreenRequest{bytes[0]};
}

TPacketBytes BuildScreenData(uint8_t source, int x, int page, const uint8_t* columns) {
  return Joined({kScreenReplyAddress, source, kCmdScreen, static_cast<uint8_t>(x), static_cast<uint8_t>(page)},
                columns, kScreenColumnsPerPacket);
}

std::optional<TScreenData> ParseScreenData(const uint8_t* bytes, int count) {
  // Besides the command, the destination must be kScreenReplyAddress, so screen packets addressed
  // elsewhere give nullopt; 21 bytes are needed.
  if (!IsRoomCommand(bytes, count, kCmdScreen, 5 + kScreenColumnsPerPacket) || bytes[0] != kScreenReplyAddress)
    return std::nullopt;
  return TScreenData{bytes[3], bytes[4], BytesAt<kScreenColumnsPerPacket>(bytes + 5)};
}

TPacketBytes BuildRemoteKey(uint8_t code, bool source) {
  if (source) return {kTypeRemoteKey, 0x50, 0x00, 0x04, 0x00, 0x01, code, kActionPowerOn};
  return {kTypeRemoteKey, 0x50, 0x00, 0x04, 0x00, 0x01, kSelectorPlainKey, code};
}

std::optional<TRemoteKeyPacket> ParseRemoteKey(const uint8_t* bytes, int count) {
  // This header is not a room header: byte 0 is the packet type, and bytes 3 to 5 are not checked.
  if (!bytes || DataLength(count) < 8 || bytes[0] != kTypeRemoteKey || bytes[1] != 0x50 || bytes[2] != 0x00)
    return std::nullopt;
  return TRemoteKeyPacket{bytes[6], bytes[7]};
}

}  // namespace probar::qlink
