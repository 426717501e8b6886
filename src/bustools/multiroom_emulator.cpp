/*
 * Stands in for the checked rooms of a multiroom installation on the bus. ReceivePacket turns
 * requests into per-room flags in rooms_, takes the master address from report requests and
 * forward addresses from forward packets, and rebuilds the room list when the last room table
 * entry arrives. Command messages are answered at once; RoomTask drains the flags one packet per
 * call. items_ stays empty until the first rebuild, so until then IsEmulated is false for every
 * room and nothing is answered.
 */
#include "bustools/multiroom_emulator.h"

#include "qlink/room_packets.h"

namespace probar {

using qlink::kAllRooms;

TMultiroomEmulator::TMultiroomEmulator(SendCallback send) : send_(std::move(send)) {}

void TMultiroomEmulator::Send(const qlink::TPacketBytes& packet) { qlink::SendPacket(send_, packet); }

// Bounded by items_, not rooms_: before the first RebuildList no room counts as emulated.
bool TMultiroomEmulator::IsEmulated(int room) const {
  // The main room is never emulated.
  return room > 0 && room < static_cast<int>(items_.size()) && items_[room].checked;
}

bool TMultiroomEmulator::IsEmulatedAddress(uint8_t address) const {
  // An address that maps to no room index is not emulated.
  const auto room = FindRoomIndex(address);
  return room && IsEmulated(*room);
}

bool TMultiroomEmulator::ReceivePacket(const uint8_t* bytes, int count) {
  const auto header = qlink::ParseRoomHeader(bytes, count);
  if (!header) return false;
  const uint8_t target = header->destination;
  const uint8_t sender = header->source;
  switch (header->command) {
    case qlink::kCmdReportRequest:
      // A broadcast flags every room, emulated or not; RoomTask serves only the emulated ones.
      if (target == kAllRooms) {
        for (auto& room : rooms_) room.reportRequest = true;
      } else {
        rooms_[RoomIndexOrMain(target)].reportRequest = true;
      }
      // The sender of the report request becomes the address that reports and selection changed
      // packets go to.
      masterAddress_ = sender;
      return false;
    case qlink::kCmdForward: {
      const auto forward = qlink::ParseForward(bytes, count);
      if (!forward) return false;
      // Every room the forward packet includes takes its forward address, which command replies
      // carry (low byte only).
      for (int r = 0; r < kRoomCount; ++r)
        if (forward->Includes(r)) rooms_[r].forwardAddress = forward->forwardAddress;
      return false;
    }
    case qlink::kCmdRoomName:
      // A name request. A room's own name packet carries this command too: coming from an
      // emulated room's address it is this panel's echo and is not a request.
      if (IsEmulatedAddress(sender)) return false;
      if (target == kAllRooms) {
        for (auto& room : rooms_) {
          room.nameRequest = true;
          // Name replies go back to whoever asked, not to the master address.
          room.nameReplyAddress = sender;
        }
      } else {
        TRoomStatus& room = rooms_[RoomIndexOrMain(target)];
        room.nameRequest = true;
        room.nameReplyAddress = sender;
      }
      return false;
    case qlink::kCmdStatusRequest:
      if (target == kAllRooms) {
        // A status request also queues a report: RoomTask sends the status first and the report on
        // a later call.
        for (auto& room : rooms_) room.statusRequest = room.reportRequest = true;
      } else {
        TRoomStatus& room = rooms_[RoomIndexOrMain(target)];
        room.statusRequest = room.reportRequest = true;
      }
      return false;
    case qlink::kCmdMessage:
      if (const auto message = qlink::ParseCommandMessage(bytes, count)) CommandMessage(*message);
      return false;
    case qlink::kCmdRoomEntry: {
      const auto entry = qlink::ParseRoomEntry(bytes, count);
      // Entries for rooms beyond kMaxRoom are ignored.
      if (!entry || entry->room > kMaxRoom) return false;
      TRoomStatus& room = rooms_[entry->room];
      room.roomType = entry->type;
      room.name = entry->name;
      // Only the entry for kMaxRoom rebuilds the list, so items_ reflects the entries received up
      // to it; an entry arriving later updates rooms_ but not items_.
      if (entry->room != kMaxRoom) return false;
      RebuildList();
      return true;
    }
    default:
      return false;
  }
}

void TMultiroomEmulator::CommandMessage(const qlink::TCommandMessage& message) {
  const int r = RoomIndexOrMain(message.destination);
  // Messages for rooms that are not emulated, room 0 among them, are left alone.
  if (!IsEmulated(r)) return;
  // A command message from an emulated room's own address is the echo of this panel's reply
  // (a log window may have turned its destination 00 into 43, a room address); answering it
  // would answer itself without end.
  if (IsEmulatedAddress(message.source)) return;
  TRoomStatus& room = rooms_[r];
  const uint8_t address = RoomAddress(r);
  // The reply is built before the message is applied, so it carries the power state from before
  // the command.
  if (const auto reply = qlink::BuildCommandReply(message, address, room.power != 0,
                                                  static_cast<uint8_t>(room.forwardAddress & 0xFF)))
    Send(*reply);
  // ApplyCommandMessage works on an int copy of the volume, which is stored back truncated to 8
  // bits.
  int volume = room.volume;
  const bool report = qlink::ApplyCommandMessage(message, room.power, volume);
  room.volume = static_cast<uint8_t>(volume);
  if (report) SendReport(r);
  // Every answered message is followed by a status packet; the report is sent only when
  // ApplyCommandMessage returns true.
  SendStatus(r);
}

void TMultiroomEmulator::RebuildList() {
  // Room 0 is forced to type 2, so its item is neither enabled nor checked, whatever the table
  // said of it.
  rooms_[0].name = "Main Room";
  rooms_[0].roomType = 2;
  items_.clear();
  for (const TRoomStatus& room : rooms_) {
    TListItem item;
    item.name = room.name;
    // Type 0 may be checked by the user, type 255 starts checked, and any other type stays
    // disabled.
    item.enabled = room.roomType == 0 || room.roomType == 255;
    item.checked = room.roomType == 255;
    items_.push_back(std::move(item));
  }
}

bool TMultiroomEmulator::SetChecked(int room, bool checked) {
  // room indexes items_, which matches rooms_ index for index after a rebuild.
  if (room < 0 || room >= static_cast<int>(items_.size()) || !items_[room].enabled) return false;
  items_[room].checked = checked;
  // The master is told of every change, even when the checked state was already the same.
  Send(qlink::BuildSelectionChanged(static_cast<uint8_t>(masterAddress_)));
  return true;
}

void TMultiroomEmulator::SetAll(bool checked) {
  for (int r = 0; r < static_cast<int>(items_.size()); ++r) {
    const int type = rooms_[r].roomType;
    // Room 0 stays out whatever a later table entry said of its type. The room type decides,
    // also for an entry that changed it after the list was built.
    if (r > 0 && (type == 0 || type == 255)) items_[r].checked = checked;
  }
  Send(qlink::BuildSelectionChanged(static_cast<uint8_t>(masterAddress_)));
}

void TMultiroomEmulator::CheckAll() { SetAll(true); }
void TMultiroomEmulator::CheckNone() { SetAll(false); }

void TMultiroomEmulator::RoomTask() {
  for (int r = 0; r < kRoomCount; ++r) {
    TRoomStatus& room = rooms_[r];
    // One packet per call: the first emulated room with a pending flag is served and the loop
    // ends. Example: room 3 with name and status pending sends its name now and its status on the
    // next call.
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
  Send(qlink::BuildStatus(RoomAddress(r), room.power, room.volume, room.state));
}

void TMultiroomEmulator::SendReport(int r) {
  Send(qlink::BuildReport(static_cast<uint8_t>(masterAddress_), RoomAddress(r), rooms_[r].power));
}

void TMultiroomEmulator::SendName(int r) {
  // The same fixed name text is sent for every room, not the name learned from the table.
  Send(qlink::BuildRoomName(static_cast<uint8_t>(rooms_[r].nameReplyAddress & 0xFF), RoomAddress(r), "XXX-0 0.00"));
}

}  // namespace probar
