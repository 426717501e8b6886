#pragma once

#include <cstdint>

// Room numbers and bus addresses as the control emulators use them. Kept here so that the
// emulators do not depend on the bus tools.
namespace probar::emu {

constexpr int kRoomCount = 33;  // rooms 0 (main room) to 32

// Bus address of room 0..32: 00, 10-17, 20-27, 30-37, 40-47. -1 for any other room number.
int RoomAddress(int room);
// Room number of an address that is exactly one of the room addresses; -1 otherwise.
int RoomOfAddress(uint8_t address);
// The scene manager's reading of an address: high nibble h, low three bits l (bit 3 ignored);
// h = 0 gives l, otherwise (h - 1) * 8 + l + 1. -1 when that is above 32.
int SceneRoomOfAddress(uint8_t address);

}  // namespace probar::emu
