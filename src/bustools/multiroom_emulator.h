#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "qlink/packet.h"
#include "qlink/protocol.h"
#include "qlink/room_address.h"
#include "qlink/send_callback.h"

namespace probar {

namespace qlink {
struct TCommandMessage;
}

// What the emulator knows of one room.
struct TRoomStatus {
  bool nameRequest = false;
  int nameReplyAddress = 0;
  bool statusRequest = false;
  bool reportRequest = false;
  // 255: emulated by default; 0: free to emulate; anything else: cannot be emulated.
  int roomType = 0;
  std::string name;
  int power = 0;  // 0 standby, 1 on
  int forwardAddress = 0;
  uint8_t volume = 20;
  std::array<uint8_t, 3> state{};  // sent in the status packet, never changed here
};

// Stands in for the room units of a multiroom installation: learns the room table from the
// bus, keeps power and volume of every room and answers, for the rooms checked in the room
// list, the requests and command messages addressed to them. The multiroom panel is a view
// over it; the panel's 50 ms timer calls RoomTask.
class TMultiroomEmulator {
 public:
  static constexpr int kMaxVolume = qlink::kMaxVolume;

  // One entry of the room list, by room index.
  struct TListItem {
    std::string name;
    bool enabled = false;  // the user may check it
    bool checked = false;  // the room is emulated
  };

  explicit TMultiroomEmulator(SendCallback send);

  // Handles a received packet (check byte included in count). Returns true when the room list
  // was rebuilt (room table entry 32).
  bool ReceivePacket(const uint8_t* bytes, int count);

  // One tick of the room task: serves at most one request flag of the first emulated room
  // that has one (name, else status, else report) and sends at most one packet.
  void RoomTask();

  // The user checks or unchecks an item: sends the selection changed packet. Returns false
  // (and sends nothing) for an item that does not exist or is disabled.
  bool SetChecked(int room, bool checked);
  // All / None: every item of a room of type 0 or 255, then one selection changed packet.
  void CheckAll();
  void CheckNone();

  const std::vector<TListItem>& Items() const { return items_; }
  bool IsEmulated(int room) const;
  const TRoomStatus& Room(int room) const { return rooms_[room]; }
  int MasterAddress() const { return masterAddress_; }

 private:
  void RebuildList();
  void SetAll(bool checked);
  void CommandMessage(const qlink::TCommandMessage& message);
  // True when the address is that of a room this emulator answers for: packets from it are
  // this panel's own (their echoes).
  bool IsEmulatedAddress(uint8_t address) const;
  void SendStatus(int room);
  void SendReport(int room);
  void SendName(int room);
  void Send(const qlink::TPacketBytes& packet);

  SendCallback send_;
  std::array<TRoomStatus, kRoomCount> rooms_{};
  std::vector<TListItem> items_;
  int masterAddress_ = 5;
};

}  // namespace probar
