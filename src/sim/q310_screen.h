#pragma once

#include <array>
#include <cstdint>

#include "qlink/protocol.h"

namespace probar::sim {

constexpr int kQ310Width = qlink::kQ310ScreenWidth;
constexpr int kQ310Height = qlink::kQ310ScreenHeight;
constexpr int kQ310Pages = kQ310Height / 8;

// The Q310 screen the simulator serves, as the display keeps it: for page p (a band of 8 rows)
// and column x the byte [p * kQ310Width + x], bit j the pixel in row 8p + j (set = black).
using TQ310Picture = std::array<uint8_t, kQ310Width * kQ310Pages>;
const TQ310Picture& Q310Screen();

// True when the pixel at (x, y) of the simulated screen is black.
bool Q310Pixel(const TQ310Picture& screen, int x, int y);

}  // namespace probar::sim
