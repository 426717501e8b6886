/*
 * Converts between room numbers 0..32 and bus addresses, and gives the scene manager's looser
 * reading of an address.
 */
#include "emulators/room_mapping.h"

namespace probar::emu {

int RoomAddress(int room) {
  if (room == 0) return 0x00;
  if (room < 1 || room > 32) return -1;
  // Each high nibble holds eight rooms: room 9 gives 0x10 * 2 + 0 = 0x20, and room 32 gives 0x47.
  return 0x10 * ((room - 1) / 8 + 1) + (room - 1) % 8;
}

int RoomOfAddress(uint8_t address) {
  if (address == 0x00) return 0;
  const int high = address >> 4;
  const int low = address & 0x0F;
  if (high < 1 || high > 4 || low > 7) return -1;
  return (high - 1) * 8 + low + 1;
}

int SceneRoomOfAddress(uint8_t address) {
  const int high = address >> 4;
  const int low = address & 0x07;
  // For example, 0x18 reads as room 1 because bit 3 is dropped, and 0x58 gives 33, which is
  // rejected.
  const int room = high == 0 ? low : (high - 1) * 8 + low + 1;
  return room > 32 ? -1 : room;
}

}  // namespace probar::emu
