#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "qlink/send_callback.h"

namespace probar::qlink {

// The bytes of one packet as a sender hands them to the link: type byte, header bytes and
// payload, without the check byte.
using TPacketBytes = std::vector<uint8_t>;

// The check byte that follows the bytes: the XOR of them all, so that the XOR of the whole
// packet is 0.
uint8_t CheckByte(const uint8_t* bytes, int count);

// True when a received packet (check byte included) carries the right check byte. An empty
// packet has none.
bool HasRightCheck(const uint8_t* bytes, int count);

// Bytes of a received packet before its check byte.
inline int DataLength(int count) { return count > 0 ? count - 1 : 0; }

// The text that starts at byte `from` and ends at its zero byte, or at `end` when no zero
// byte comes first; never reads at or past `end`.
std::string TextUntilZero(const uint8_t* bytes, int from, int end);

// Hands a built packet to a send callback (nothing when there is no callback).
inline void SendPacket(const SendCallback& send, const TPacketBytes& packet) {
  if (send) send(packet.data(), static_cast<int>(packet.size()));
}

}  // namespace probar::qlink
