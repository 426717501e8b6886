// The Q310 screenshot: screen data packets painting the 120 x 80 picture.
#include <cstdint>

#include "bustools/q310_screen.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace probar;
  TQ310Screen screen;
  fuzz::TFuzzInput input(data, size);
  fuzz::TFuzzInput::TRecord record;
  while (input.Next(record)) {
    if (!record.action) screen.ReceivePacket(record.Bytes(), record.Count());
  }
  int black = 0;
  // Every pixel is read back after all packets have been painted.
  for (int y = 0; y < TQ310Screen::kHeight; ++y)
    for (int x = 0; x < TQ310Screen::kWidth; ++x) black += screen.Pixel(x, y);
  // Nonzero only if the sum is negative, so the pixel reads are not discarded.
  return black < 0;
}
