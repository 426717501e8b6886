#include "bustools/q310_screen.h"

namespace probar {

bool TQ310Screen::ReceivePacket(const uint8_t* bytes, int count) {
  // 21 bytes before the check byte: header, x, page and 16 column bytes.
  if (count - 1 < 21 || bytes[0] != 0x60 || bytes[2] != 0x49) return false;
  const int x0 = bytes[3];
  const int row0 = 8 * bytes[4];
  for (int i = 0; i < 16; ++i) {
    const int x = x0 + i;
    if (x >= kWidth) break;
    const uint8_t column = bytes[5 + i];
    for (int j = 0; j < 8; ++j) {
      const int y = row0 + j;
      if (y >= kHeight) break;
      pixels_[y * kWidth + x] = (column >> j) & 1;
    }
  }
  return true;
}

}  // namespace probar
