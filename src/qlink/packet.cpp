/*
 * Computes the XOR check byte of a packet and reads zero-terminated text out of a received
 * packet's bytes.
 */
#include "qlink/packet.h"

namespace probar::qlink {

uint8_t CheckByte(const uint8_t* bytes, int count) {
  uint8_t check = 0;
  for (int i = 0; i < count; ++i) check ^= bytes[i];
  return check;
}

bool HasRightCheck(const uint8_t* bytes, int count) {
  // Example: 56 01 with check byte 57 XORs to 0.
  return bytes && count > 0 && CheckByte(bytes, count) == 0;
}

std::string TextUntilZero(const uint8_t* bytes, int from, int end) {
  std::string text;
  for (int i = from; i < end && bytes[i] != 0; ++i) text.push_back(static_cast<char>(bytes[i]));
  return text;
}

}  // namespace probar::qlink
