/*
 * Parses a command row's wait text into milliseconds.
 */
#include "bustools/sequencer.h"

#include <cstdint>

namespace probar {

int ParseWait(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  if (i >= text.size()) return 0;
  int64_t value = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c < '0' || c > '9') return 0;
    value = value * 10 + (c - '0');
    // Stops as soon as the digits exceed 2^31, so a long digit string cannot overflow int64; 2^31
    // itself passes so that "-2147483648" still fits once the sign is applied.
    if (value > INT32_MAX + int64_t{1}) return 0;
  }
  if (negative) value = -value;
  if (value > INT32_MAX || value < INT32_MIN) return 0;
  return static_cast<int>(value);
}

}  // namespace probar
