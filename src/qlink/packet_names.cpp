#include "qlink/packet_names.h"

#include <array>

#include "qlink/protocol.h"

namespace probar {

namespace {

using namespace qlink;

// Service packets first (their type byte decides), then the room bus by its command (and
// sub-command), the CD drive's traffic last: a room bus packet for room 28 (address 43) has
// the drive command's type byte and is named by its room command.
constexpr std::array kKinds = {
    // Boot loader and version service.
    TPacketKind{kTypeBoot, 1, kBootGeometryRequest, 0, 0, "boot connect"},
    TPacketKind{kTypeBoot, 1, kBootGeometryReply, 0, 0, "boot geometry"},
    TPacketKind{kTypeBoot, 1, kBootChunkWrite, 0, 0, "boot chunk"},
    TPacketKind{kTypeBoot, 1, kBootChunkAck, 0, 0, "boot chunk ack"},
    TPacketKind{kTypeVersion, 2, kVersionCode, 0, 0, "version reply"},
    TPacketKind{kTypeVersion, 2, 0x00, 4, kVersionCode, "version query"},
    // Remote control handset.
    TPacketKind{kTypeRemoteKey, 1, 0x50, 2, 0x00, "remote key"},
    // Q310 screen.
    TPacketKind{kScreenReplyAddress, 2, kCmdScreen, 0, 0, "screen data"},
    TPacketKind{-1, 2, kCmdScreen, 3, kScreenRequestCode, "screen request"},
    // Room table.
    TPacketKind{-1, 2, kCmdRoomEntry, 0, 0, "room entry"},
    TPacketKind{-1, 2, kCmdRoomTableRequest, 0, 0, "room table request"},
    TPacketKind{-1, 2, kCmdRoomListSource, 0, 0, "room list source"},
    // Link error counters and the speaker.
    TPacketKind{-1, 2, kCmdUnitService, 3, kServiceCounterRequest, "counter request"},
    TPacketKind{-1, 2, kCmdUnitService, 3, kServiceCounterBlock, "counter block"},
    TPacketKind{-1, 2, kCmdUnitService, 3, kServiceCounterClear, "counter clear"},
    TPacketKind{-1, 2, kCmdUnitService, 3, kServiceSpeakerBand, "speaker band"},
    TPacketKind{-1, 2, kCmdUnitService, 3, kServiceSpeakerOutput, "speaker output"},
    // Scenes.
    TPacketKind{-1, 2, kCmdScene, 3, kSceneStore, "scene store"},
    TPacketKind{-1, 2, kCmdScene, 3, kSceneRecall, "scene recall"},
    TPacketKind{-1, 2, kCmdScene, 3, kSceneNameRequest, "scene name request"},
    TPacketKind{-1, 2, kCmdScene, 3, kSceneWordRequest, "scene word request"},
    TPacketKind{-1, 2, kCmdSceneName, 0, 0, "scene name"},
    TPacketKind{-1, 2, kCmdSceneWord, 0, 0, "scene word"},
    // Room units.
    TPacketKind{-1, 2, kCmdMessage, 0, 0, "command message"},
    TPacketKind{-1, 2, kCmdForwarded, 0, 0, "forwarded command"},
    TPacketKind{-1, 2, kCmdStatus, 0, 0, "status"},
    TPacketKind{-1, 2, kCmdReport, 0, 0, "report"},
    TPacketKind{-1, 2, kCmdStatusRequest, 0, 0, "status request"},
    TPacketKind{-1, 2, kCmdReportRequest, 0, 0, "report request"},
    TPacketKind{-1, 2, kCmdForward, 0, 0, "forward address"},
    TPacketKind{-1, 2, kCmdRoomName, 0, 0, "room name"},
    TPacketKind{-1, 2, kCmdSelectionChanged, 0, 0, "selection changed"},
    // CD drive.
    TPacketKind{kTypeDriveCommand, 0, kTypeDriveCommand, 0, 0, "drive command"},
    TPacketKind{kTypeDriveEvent, 0, kTypeDriveEvent, 0, 0, "drive event"},
};

bool Matches(const TPacketKind& kind, const uint8_t* bytes, int count) {
  if (count <= kind.codeIndex || (kind.subIndex != 0 && count <= kind.subIndex)) return false;
  if (kind.type >= 0 && bytes[0] != kind.type) return false;
  if (bytes[kind.codeIndex] != kind.code) return false;
  return kind.subIndex == 0 || bytes[kind.subIndex] == kind.sub;
}
}  // namespace

std::span<const TPacketKind> PacketKinds() { return kKinds; }

std::string_view PacketName(const uint8_t* bytes, int count) {
  if (!bytes || count <= 0) return {};
  for (const TPacketKind& kind : kKinds)
    if (Matches(kind, bytes, count)) return kind.name;
  return {};
}

}  // namespace probar
