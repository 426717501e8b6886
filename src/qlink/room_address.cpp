/*
 * Maps room numbers 0 to 32 to bus addresses and back, by formula one way and by table search the
 * other.
 */
#include "qlink/room_address.h"

namespace probar {

uint8_t RoomAddress(int room) {
  if (room < 0 || room > kMaxRoom) return 0xFF;
  if (room == 0) return 0x00;
  // Room 9: 16 * (8 / 8 + 1) + 8 % 8 = 32, address 0x20.
  return static_cast<uint8_t>(16 * ((room - 1) / 8 + 1) + (room - 1) % 8);
}

std::optional<int> FindRoomIndex(uint8_t address) {
  for (int room = 0; room < kRoomCount; ++room)
    if (RoomAddress(room) == address) return room;
  return std::nullopt;
}

int RoomIndexOrMain(uint8_t address) { return FindRoomIndex(address).value_or(0); }

int RoomNumberOfAddress(uint8_t address) {
  const int high = address >> 4;
  const int low = address & 0x07;
  return high == 0 ? low : (high - 1) * 8 + low + 1;
}

}  // namespace probar
