#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "qlink/room_packets.h"

namespace probar {

// The 120 x 80 black-and-white picture of a Q310 display unit's screen, painted by the
// screen data packets that answer the screen request.
class TQ310Screen {
 public:
  static constexpr int kWidth = qlink::kQ310ScreenWidth;
  static constexpr int kHeight = qlink::kQ310ScreenHeight;

  // The screen request (the link adds the check byte).
  static std::vector<uint8_t> ScreenRequest() { return qlink::BuildScreenRequest(); }

  // Paints a screen data packet (60 xx 49 x p, then 16 column bytes; check byte included in
  // count). Returns false for every other packet, which changes nothing.
  bool ReceivePacket(const uint8_t* bytes, int count);

  // True when the pixel is black; all pixels are white at first.
  bool Pixel(int x, int y) const { return pixels_[y * kWidth + x] != 0; }

 private:
  std::array<uint8_t, kWidth * kHeight> pixels_{};
};

}  // namespace probar
