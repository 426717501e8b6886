/*
 * Turns a terminal data string into bytes in one left-to-right pass. Blanks are skipped, quoted
 * text gives its bytes unchanged, (n) gives one decimal byte, and a run of hex digits gives one
 * byte. append enforces the 256-byte limit, and any other character, a value above 255 or a
 * missing ")" fails the whole string.
 */
#include "bustools/data_string.h"

namespace probar {
namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool IsDecimal(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::optional<std::vector<uint8_t>> ParseDataString(std::string_view text) {
  std::vector<uint8_t> bytes;
  auto append = [&bytes](int value) {
    if (static_cast<int>(bytes.size()) >= kMaxDataStringBytes) return false;
    bytes.push_back(static_cast<uint8_t>(value));
    return true;
  };

  size_t i = 0;
  const size_t n = text.size();
  while (i < n) {
    const char c = text[i];
    if (c == ' ') {
      ++i;
    } else if (c == '"') {
      ++i;
      while (i < n && text[i] != '"') {
        if (!append(static_cast<uint8_t>(text[i]))) return std::nullopt;
        ++i;
      }
      if (i < n) ++i;  // the closing quote; an open string runs to the end
    } else if (c == '(') {
      ++i;
      // "(" must be followed at once by a digit, so "()" and "( 5)" fail.
      if (i >= n || !IsDecimal(text[i])) return std::nullopt;
      // The value only has to be compared with 255, so it stops growing once above it.
      int value = 0;
      while (i < n && IsDecimal(text[i])) {
        if (value <= 255) value = value * 10 + (text[i] - '0');
        ++i;
      }
      if (value > 255 || i >= n || text[i] != ')') return std::nullopt;
      ++i;
      if (!append(value)) return std::nullopt;
    } else if (HexValue(c) >= 0) {
      int value = 0;
      while (i < n && HexValue(text[i]) >= 0) {
        // A whole hex run is one byte: "1F" gives 31, "100" gives 256 and fails, and two bytes
        // need a blank between them, as in "12 34".
        if (value <= 255) value = value * 16 + HexValue(text[i]);
        ++i;
      }
      if (value > 255 || !append(value)) return std::nullopt;
    } else {
      return std::nullopt;
    }
  }
  return bytes;
}

}  // namespace probar
