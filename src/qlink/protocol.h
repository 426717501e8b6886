#pragma once

#include <cstdint>

// The bytes that give the packets of the Q-Link bus their meaning. A packet is the type byte
// (byte 0), two header bytes (1 and 2) and the payload; the link appends the check byte.
//
// Three dialogues share the bus:
//  - the boot loader and version services: byte 0 names the service (55, 56), byte 1 carries
//    the boot command or the answering slot;
//  - the CD drive: byte 0 is 43 for a command, 53 for an event, byte 1 the command or event code;
//  - the room bus: byte 0 is the destination address, byte 1 the source address, byte 2 the
//    command, and the payload from byte 3 on.
namespace probar::qlink {

// ---- Services (byte 0) ------------------------------------------------------------------------
constexpr uint8_t kTypeBoot = 0x55;
constexpr uint8_t kTypeVersion = 0x56;
constexpr uint8_t kTypeDriveCommand = 0x43;
constexpr uint8_t kTypeDriveEvent = 0x53;
constexpr uint8_t kTypeRemoteKey = 0x52;

// The type bytes that the local echo replaces by a small code: the code is the index here
// (43 -> 00, 53 -> 01, ...). Code 03 stands for 55, which is never echoed.
constexpr uint8_t kEchoedTypes[] = {0x43, 0x53, 0x56, 0x55, 0xA5, 0x5A, 0xCC};
constexpr int kEchoCodeCount = 7;

// ---- Boot loader (byte 1 of a packet of type 55) ---------------------------------------------
constexpr uint8_t kBootGeometryRequest = 0xC0;
constexpr uint8_t kBootGeometryReply = 0xC1;
constexpr uint8_t kBootChunkWrite = 0xC2;
constexpr uint8_t kBootChunkAck = 0xC3;
// Image bytes in one chunk write.
constexpr int kChunkSize = 16;

// ---- Version service (type 56) ---------------------------------------------------------------
// The query goes to slot 01 (every device listens) with the request code in byte 4; a reply
// carries the answering slot in byte 1 and the same code in byte 2.
constexpr uint8_t kVersionQuerySlot = 0x01;
constexpr uint8_t kVersionCode = 0x10;
// Where the version text of a reply begins.
constexpr int kVersionTextOffset = 4;

// ---- Room bus addresses -----------------------------------------------------------------------
constexpr uint8_t kAllUnits = 0xFF;     // as destination: every unit
constexpr uint8_t kAllRooms = 0x7F;     // as destination: every room
constexpr uint8_t kWorkbench = 0xFF;    // as source: this workbench
constexpr uint8_t kMainRoomAddress = 0x00;
constexpr uint8_t kQ310Address = 0x0E;  // the Q310 display unit
constexpr uint8_t kScreenReplyAddress = 0x60;  // where the Q310 sends its screen data
constexpr uint8_t kSpeakerAddress = 0x09;

// ---- Room bus commands (byte 2) ---------------------------------------------------------------
constexpr uint8_t kCmdReportRequest = 0x06;
constexpr uint8_t kCmdUnitService = 0x09;     // sub-command in byte 3, below
constexpr uint8_t kCmdScene = 0x0C;           // sub-command in byte 3, below
constexpr uint8_t kCmdForward = 0x14;
constexpr uint8_t kCmdForwarded = 0x1A;       // a command message passed on by a room
constexpr uint8_t kCmdRoomName = 0x1E;        // name request, and a room's name in reply
constexpr uint8_t kCmdStatusRequest = 0x23;
constexpr uint8_t kCmdReport = 0x2F;
constexpr uint8_t kCmdSelectionChanged = 0x33;
constexpr uint8_t kCmdRoomTableRequest = 0x34;
constexpr uint8_t kCmdScreen = 0x49;
constexpr uint8_t kCmdMessage = 0x50;
constexpr uint8_t kCmdRoomEntry = 0x83;
constexpr uint8_t kCmdSceneName = 0x9A;
constexpr uint8_t kCmdSceneWord = 0x9B;
constexpr uint8_t kCmdStatus = 0xA3;
constexpr uint8_t kCmdRoomListSource = 0xF6;

// Sub-commands of kCmdUnitService (byte 3).
constexpr uint8_t kServiceCounterRequest = 0x09;
constexpr uint8_t kServiceCounterBlock = 0x0A;
constexpr uint8_t kServiceCounterClear = 0x0B;
constexpr uint8_t kServiceSpeakerBand = 0x10;
constexpr uint8_t kServiceSpeakerOutput = 0x14;

// Sub-commands of kCmdScene (byte 3).
constexpr uint8_t kSceneStore = 0x01;
constexpr uint8_t kSceneRecall = 0x02;
constexpr uint8_t kSceneNameRequest = 0x03;
constexpr uint8_t kSceneWordRequest = 0x04;
constexpr int kSceneCount = 16;

// Byte 3 of a screen request.
constexpr uint8_t kScreenRequestCode = 0x49;
// The Q310's screen: pixels across and down; a page is a band of 8 rows.
constexpr int kQ310ScreenWidth = 120;
constexpr int kQ310ScreenHeight = 80;

// ---- Command messages (d0 to d4 = bytes 3 to 7) -----------------------------------------------
// d2: what d3 means; d3: the key or action code.
constexpr uint8_t kSelectorPlainKey = 0x14;
constexpr uint8_t kSelectorNameQuery = 0x1E;
constexpr uint8_t kKeyOff = 0x0C;
constexpr uint8_t kKeyVolumeUp = 0x10;
constexpr uint8_t kKeyVolumeDown = 0x11;
constexpr uint8_t kKeyPrevious = 0x21;
constexpr uint8_t kKeyNext = 0x20;
constexpr uint8_t kKeySetup = 0x35;
constexpr uint8_t kActionPowerOn = 0x3F;

// A room's volume runs from 0 to this.
constexpr int kMaxVolume = 40;

}  // namespace probar::qlink
