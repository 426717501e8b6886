#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/canvas.h"
#include "emulators/qlib/qlib.h"
#include "qlink/packet.h"
#include "qlink/protocol.h"
#include "qlink/room_address.h"

namespace probar {

namespace qlink {
struct TRoomEntry;
}

// The inner working of one library instance. It learns the installation's rooms from the room
// table entries on the bus, follows each room's power and volume from the rooms' status and
// report packets, and turns the panel's commands into command messages for the selected room.
//
// Packets it sends (hexadecimal; FF is this workbench's bus address):
//   room table request   S FF 34   (S: the room list source named by an F6 packet, else 7F)
//   status request       R FF 23   (R: the room's address)
//   command message      R FF 50 00 01 d2 d3 00   (d2 14 and d3 the key code for a plain key;
//                                                   d2 the source and d3 3F to switch on)
class TQLibEngine {
 public:
  using EventFn = std::function<void(uint32_t event, const uint8_t* data, int32_t value)>;

  struct TRoom {
    std::string name;
    int type = 0;
    bool inTable = false;
    int power = -1;   // -1 unknown, 0 standby, 1 on
    int volume = -1;  // -1 unknown
  };
  struct TSource {
    const char* name;
    uint8_t code;
  };

  static constexpr uint8_t kOwnAddress = qlink::kWorkbench;
  // Ticks between room table requests while the table is incomplete.
  static constexpr int kRequestTicks = 30;
  static constexpr int kSoftkeyCount = 8;
  static const std::array<TSource, kSoftkeyCount> kSources;

  // display: the instance paints a screen and takes the display panel's commands.
  TQLibEngine(TQLibWindow* window, EventFn events, bool display);

  int32_t Exec(int32_t command, intptr_t p1, intptr_t p2);
  // bytes: a received packet with its check byte.
  void Packet(const uint8_t* bytes, int length);

  bool HasDisplay() const { return display_; }
  const TRoom& Room(int room) const { return rooms_.at(room); }
  int SelectedRoom() const { return selected_; }
  bool TableComplete() const { return tableComplete_; }
  const std::vector<int>& ListedRooms() const { return listed_; }
  int SourceIndex() const { return sourceIndex_; }
  bool JogMode() const { return jogMode_; }
  const std::string& LastKey() const { return lastKey_; }

  void Paint(TCanvas& canvas, const TCanvasRect& rect);
  // The screen inside the display panel's client area, and the softkey whose label lies at
  // (x, y) on it (-1 for none).
  static TCanvasRect ScreenRect();
  static int SoftkeyAt(int x, int y);

 private:
  void EmitText(uint32_t event, const std::string& text, int32_t value = 0);
  void EmitValue(uint32_t event, int32_t value);
  void SendPacket(const qlink::TPacketBytes& packet);
  void SendCommandMessage(int room, uint8_t d2, uint8_t d3);
  void SendKey(uint8_t code, const std::string& label);
  void SendSource(const std::string& label);
  void RequestStatus(int room);
  void RequestRoomTable();
  void RebuildRoomList();
  void SelectByName(const std::string& name);
  void Softkey(int index);
  void TypedKey(uint8_t code);
  void Invalidate();
  void ReceiveRoomEntry(const qlink::TRoomEntry& entry);

  TQLibWindow* window_;
  EventFn events_;
  bool display_;
  std::array<TRoom, kRoomCount> rooms_{};
  std::vector<int> listed_;
  bool tableComplete_ = false;
  int selected_ = -1;
  std::string selectedName_;
  int tableSource_ = 0xFF;
  int ticksSinceRequest_ = -1;  // -1: request at the next tick
  int sourceIndex_ = 1;
  bool jogMode_ = false;
  int localMode_ = 1;
  bool levelMode_ = false;
  int timerIndex_ = 0;
  std::string lastKey_;
};

}  // namespace probar
