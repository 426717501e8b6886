#pragma once

#include <cstdint>
#include <optional>

namespace probar {

// Rooms 0 to 32 of a multiroom installation and their bus addresses: room 0 (the main room)
// is 00, rooms 1 to 8 are 10 to 17, 9 to 16 are 20 to 27, 17 to 24 are 30 to 37 and
// 25 to 32 are 40 to 47 (hexadecimal).
constexpr int kRoomCount = 33;
constexpr int kMaxRoom = 32;

// Bus address (slot) of room 0 to 32; rooms outside that range give 0xFF.
uint8_t RoomAddress(int room);

// The room whose address this is, by searching the address table; nullopt when the address
// belongs to no room (0x7F, 0xFF, 0x18, 0x05, ...).
std::optional<int> FindRoomIndex(uint8_t address);

// Room index by table search as the multiroom emulator uses it: an address that is not in
// the table gives 0, the main room.
int RoomIndexOrMain(uint8_t address);

// Room number decoded from the address digits: high digit h and low three bits l (bit 3 is
// ignored); with h = 0 the room is l, else (h - 1) * 8 + l + 1. May be above 32 (address
// 50 gives 33): callers ignore such rooms.
int RoomNumberOfAddress(uint8_t address);

// The group of a room address: its high digit (0 for the main room, 1 to 4 for the others).
inline int RoomGroup(uint8_t address) { return address >> 4; }

}  // namespace probar
