/*
 * Paints screen data packets into a pixel buffer: byte i of a packet is column x + i, and its bit
 * j is the pixel in row 8 × page + j.
 */
#include "bustools/q310_screen.h"

namespace probar {

bool TQ310Screen::ReceivePacket(const uint8_t* bytes, int count) {
  const auto data = qlink::ParseScreenData(bytes, count);
  if (!data) return false;
  const int row0 = 8 * data->page;
  for (int i = 0; i < qlink::kScreenColumnsPerPacket; ++i) {
    const int x = data->x + i;
    // Columns past the right edge and rows past the bottom are clipped.
    if (x >= kWidth) break;
    const uint8_t column = data->columns[i];
    for (int j = 0; j < 8; ++j) {
      const int y = row0 + j;
      if (y >= kHeight) break;
      pixels_[y * kWidth + x] = (column >> j) & 1;
    }
  }
  return true;
}

}  // namespace probar
