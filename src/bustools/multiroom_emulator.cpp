#include "bustools/multiroom_emulator.h"

namespace probar {

namespace {

// Bytes of a received packet before its check byte.
int DataLength(int count) { return count > 0 ? count - 1 : 0; }

constexpr uint8_t kAllRooms = 0x7F;

}  // namespace

TMultiroomEmulator::TMultiroomEmulator(SendCallback send) : send_(std::move(send)) {}

void TMultiroomEmulator::Send(const uint8_t* bytes, int count) {
  if (send_) send_(bytes, count);
}

bool TMultiroomEmulator::IsEmulated(int room) const {
  // The main room is never emulated.
  return room > 0 && room < static_cast<int>(items_.size()) && items_[room].checked;
}

bool TMultiroomEmulator::IsEmulatedAddress(uint8_t address) const {
  const auto room = FindRoomIndex(address);
  return room && IsEmulated(*room);
}

bool TMultiroomEmulator::ReceivePacket(const uint8_t* bytes, int count) {
  const int length = DataLength(count);
  if (length < 3) return false;
  const uint8_t target = bytes[0];
  const uint8_t sender = bytes[1];
  switch (bytes[2]) {
    case 0x06:
      if (target == kAllRooms) {
        for (auto& room : rooms_) room.reportRequest = true;
      } else {
        rooms_[RoomIndexOrMain(target)].reportRequest = true;
      }
      masterAddress_ = sender;
      return false;
    case 0x14: {
      if (length < 5) return false;
      const uint8_t groups = bytes[3];
      for (int r = 0; r < kRoomCount; ++r)
        if (groups & (1u << RoomGroup(RoomAddress(r)))) rooms_[r].forwardAddress = bytes[4] >> 4;
      return false;
    }
    case 0x1E:
      // A name request. A room's own name packet carries this command too: coming from an
      // emulated room's address it is this panel's echo and is not a request.
      if (IsEmulatedAddress(sender)) return false;
      if (target == kAllRooms) {
        for (auto& room : rooms_) {
          room.nameRequest = true;
          room.nameReplyAddress = sender;
        }
      } else {
        TRoomStatus& room = rooms_[RoomIndexOrMain(target)];
        room.nameRequest = true;
        room.nameReplyAddress = sender;
      }
      return false;
    case 0x23:
      if (target == kAllRooms) {
        for (auto& room : rooms_) room.statusRequest = room.reportRequest = true;
      } else {
        TRoomStatus& room = rooms_[RoomIndexOrMain(target)];
        room.statusRequest = room.reportRequest = true;
      }
      return false;
    case 0x50:
      if (length < 8) return false;
      CommandMessage(bytes);
      return false;
    case 0x83: {
      if (length < 5) return false;
      const int index = bytes[3];
      if (index > kMaxRoom) return false;
      TRoomStatus& room = rooms_[index];
      room.roomType = bytes[4];
      room.name.clear();
      for (int i = 5; i < length && bytes[i] != 0; ++i) room.name.push_back(static_cast<char>(bytes[i]));
      if (index != kMaxRoom) return false;
      RebuildList();
      return true;
    }
    default:
      return false;
  }
}

void TMultiroomEmulator::CommandMessage(const uint8_t* bytes) {
  const int r = RoomIndexOrMain(bytes[0]);
  if (!IsEmulated(r)) return;
  // A command message from an emulated room's own address is the echo of this panel's reply
  // (a log window may have turned its destination 00 into 43, a room address); answering it
  // would answer itself without end.
  if (IsEmulatedAddress(bytes[1])) return;
  TRoomStatus& room = rooms_[r];
  const uint8_t address = RoomAddress(r);
  uint8_t d[5];
  for (int i = 0; i < 5; ++i) d[i] = bytes[3 + i];

  int destination = -1;
  uint8_t command = 0x1A;
  if (d[2] == 0x1E) {
    destination = bytes[0];
  } else if (d[3] == 0x3F && d[1] != 0) {
    destination = 0x00;
    command = 0x50;
  } else if (room.power != 0) {
    destination = room.forwardAddress & 0xFF;
  }
  if (destination >= 0) {
    const uint8_t reply[8] = {static_cast<uint8_t>(destination), address, command, d[0], d[1], d[2], d[3], d[4]};
    Send(reply, 8);
  }

  switch (d[3]) {
    case 0x0C:
      room.power = 0;
      if (d[1] != 0) SendReport(r);
      break;
    case 0x10:
      if (room.volume < kMaxVolume) ++room.volume;
      break;
    case 0x11:
      if (room.volume > 0) --room.volume;
      break;
    case 0x3F:
      room.power = 1;
      if (d[1] != 0) SendReport(r);
      break;
    default:
      break;
  }
  SendStatus(r);
}

void TMultiroomEmulator::RebuildList() {
  rooms_[0].name = "Main Room";
  rooms_[0].roomType = 2;
  items_.clear();
  for (const TRoomStatus& room : rooms_) {
    TListItem item;
    item.name = room.name;
    item.enabled = room.roomType == 0 || room.roomType == 255;
    item.checked = room.roomType == 255;
    items_.push_back(std::move(item));
  }
}

bool TMultiroomEmulator::SetChecked(int room, bool checked) {
  if (room < 0 || room >= static_cast<int>(items_.size()) || !items_[room].enabled) return false;
  items_[room].checked = checked;
  const uint8_t packet[3] = {static_cast<uint8_t>(masterAddress_), 0xFF, 0x33};
  Send(packet, 3);
  return true;
}

void TMultiroomEmulator::SetAll(bool checked) {
  for (int r = 0; r < static_cast<int>(items_.size()); ++r) {
    const int type = rooms_[r].roomType;
    // Room 0 stays out whatever a later table entry said of its type. The room type decides,
    // also for an entry that changed it after the list was built.
    if (r > 0 && (type == 0 || type == 255)) items_[r].checked = checked;
  }
  const uint8_t packet[3] = {static_cast<uint8_t>(masterAddress_), 0xFF, 0x33};
  Send(packet, 3);
}

void TMultiroomEmulator::CheckAll() { SetAll(true); }
void TMultiroomEmulator::CheckNone() { SetAll(false); }

void TMultiroomEmulator::RoomTask() {
  for (int r = 0; r < kRoomCount; ++r) {
    TRoomStatus& room = rooms_[r];
    if (!IsEmulated(r) || !(room.nameRequest || room.statusRequest || room.reportRequest)) continue;
    if (room.nameRequest) {
      room.nameRequest = false;
      SendName(r);
    } else if (room.statusRequest) {
      room.statusRequest = false;
      SendStatus(r);
    } else {
      room.reportRequest = false;
      SendReport(r);
    }
    return;
  }
}

void TMultiroomEmulator::SendStatus(int r) {
  const TRoomStatus& room = rooms_[r];
  const uint8_t address = RoomAddress(r);
  const uint8_t packet[12] = {0xFF, address, 0xA3, address, static_cast<uint8_t>(room.power & 0xFF), 0x00,
                              room.volume, room.state[0], room.state[1], room.state[2], 0x00, 0x00};
  Send(packet, 12);
}

void TMultiroomEmulator::SendReport(int r) {
  const uint8_t address = RoomAddress(r);
  const uint8_t packet[6] = {static_cast<uint8_t>(masterAddress_), address, 0x2F, address,
                             static_cast<uint8_t>(rooms_[r].power & 0xFF), 0xFF};
  Send(packet, 6);
}

void TMultiroomEmulator::SendName(int r) {
  static const char kName[] = "XXX-0 0.00";  // sent with its zero byte
  uint8_t packet[3 + sizeof kName];
  packet[0] = static_cast<uint8_t>(rooms_[r].nameReplyAddress & 0xFF);
  packet[1] = RoomAddress(r);
  packet[2] = 0x1E;
  for (size_t i = 0; i < sizeof kName; ++i) packet[3 + i] = static_cast<uint8_t>(kName[i]);
  Send(packet, static_cast<int>(sizeof packet));
}

}  // namespace probar
