/*
 * Draws the simulator's fixed Q310 screen once into a page-packed bitmap and reads single pixels
 * back from it. A small painter sets bits in place, builds rectangles and outlines from filled
 * runs, and prints centred text from a 5 by 7 glyph table scaled into square blocks. MakeScreen
 * composes a border, three text lines and a level bar, and Q310Screen keeps the result in a
 * function-local static built on first use.
 */
#include "sim/q310_screen.h"

#include <cstring>
#include <string_view>

namespace probar::sim {
namespace {

// 5 by 7 glyphs, one text row per pixel row.
struct TGlyph {
  char ch;
  const char* rows[7];
};

constexpr TGlyph kGlyphs[] = {
    {' ', {".....", ".....", ".....", ".....", ".....", ".....", "....."}},
    {'-', {".....", ".....", ".....", "#####", ".....", ".....", "....."}},
    {'0', {".###.", "#...#", "#..##", "#.#.#", "##..#", "#...#", ".###."}},
    {'1', {"..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###."}},
    {'3', {"####.", "....#", "....#", ".###.", "....#", "....#", "####."}},
    {'A', {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {'E', {"#####", "#....", "#....", "####.", "#....", "#....", "#####"}},
    {'I', {".###.", "..#..", "..#..", "..#..", "..#..", "..#..", ".###."}},
    {'K', {"#...#", "#..#.", "#.#..", "##...", "#.#..", "#..#.", "#...#"}},
    {'L', {"#....", "#....", "#....", "#....", "#....", "#....", "#####"}},
    {'M', {"#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#"}},
    {'N', {"#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#", "#...#"}},
    {'O', {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {'Q', {".###.", "#...#", "#...#", "#...#", "#.#.#", "#..#.", ".##.#"}},
    {'R', {"####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"}},
    {'S', {".####", "#....", "#....", ".###.", "....#", "....#", "####."}},
    {'T', {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."}},
    {'U', {"#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {'V', {"#...#", "#...#", "#...#", "#...#", "#...#", ".#.#.", "..#.."}},
};

class TPainter {
 public:
  explicit TPainter(TQ310Picture& screen) : screen_(screen) {}

  void Set(int x, int y) {
    if (x < 0 || y < 0 || x >= kQ310Width || y >= kQ310Height) return;
    // The byte is the pixel's 8-row page in column x, and the bit is y % 8: for example (3, 10)
    // sets bit 2 of byte kQ310Width + 3. Points off the screen are ignored, so shapes may overhang
    // the edges.
    screen_[(y / 8) * kQ310Width + x] |= static_cast<uint8_t>(1u << (y % 8));
  }
  void Fill(int x0, int y0, int x1, int y1) {
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) Set(x, y);
  }
  void Frame(int x0, int y0, int x1, int y1) {
    Fill(x0, y0, x1, y0);
    Fill(x0, y1, x1, y1);
    Fill(x0, y0, x0, y1);
    Fill(x1, y0, x1, y1);
  }
  // Text centred on the screen's width, each glyph pixel a scale by scale square.
  void Text(std::string_view text, int y, int scale) {
    const int advance = 6 * scale;
    // The gap after the last glyph is left out: "Q310" at scale 2 is 4 * 12 - 2 = 46 pixels wide.
    const int width = static_cast<int>(text.size()) * advance - scale;
    int x = (kQ310Width - width) / 2;
    for (const char ch : text) {
      // Characters missing from the table draw nothing but still take their advance.
      for (const auto& glyph : kGlyphs) {
        if (glyph.ch != ch) continue;
        for (int row = 0; row < 7; ++row)
          for (int col = 0; col < 5; ++col)
            if (glyph.rows[row][col] == '#')
              Fill(x + col * scale, y + row * scale, x + col * scale + scale - 1,
                   y + row * scale + scale - 1);
      }
      x += advance;
    }
  }

 private:
  TQ310Picture& screen_;
};

TQ310Picture MakeScreen() {
  TQ310Picture screen{};
  TPainter painter(screen);
  painter.Frame(0, 0, kQ310Width - 1, kQ310Height - 1);
  painter.Text("VELTRA", 5, 2);
  painter.Text("Q-LINK SIMULATOR", 25, 1);
  painter.Text("Q310", 38, 2);
  // A level bar, three fifths full.
  painter.Frame(10, 62, 109, 70);
  // Columns 12 to 70 are 59 of the 98 columns inside the frame (11 to 108), one column in from its
  // left edge.
  painter.Fill(12, 64, 12 + 58, 68);
  return screen;
}

}  // namespace

const TQ310Picture& Q310Screen() {
  // Built on the first call; later calls return the same array.
  static const TQ310Picture screen = MakeScreen();
  return screen;
}

bool Q310Pixel(const TQ310Picture& screen, int x, int y) {
  if (x < 0 || y < 0 || x >= kQ310Width || y >= kQ310Height) return false;
  return (screen[(y / 8) * kQ310Width + x] >> (y % 8)) & 1;
}

}  // namespace probar::sim
