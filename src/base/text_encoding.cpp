/*
 * Converts between Latin-1 and UTF-8 and decides how a user's text is stored. NextCodePoint
 * decodes one strict UTF-8 sequence. Utf8ToLatin1 uses it to narrow a text, and StoredText keeps
 * the UTF-8 when narrowing fails. TextFromStored reverses this: it reads a stored text as UTF-8
 * only when the text decodes cleanly and holds a character above 0xFF.
 */
#include "base/text_encoding.h"

#include <cstdint>

namespace probar {

namespace {

// Reads one UTF-8 sequence at text[i]; returns its code point and advances i, or returns -1
// for a malformed or overlong sequence.
long NextCodePoint(std::string_view text, size_t& i) {
  const auto byte = [&](size_t k) { return static_cast<uint8_t>(text[k]); };
  const uint8_t lead = byte(i);
  int length = 0;
  long point = 0;
  if (lead < 0x80) {
    ++i;
    return lead;
  } else if ((lead & 0xE0) == 0xC0) {
    length = 2, point = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, point = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, point = lead & 0x07;
  } else {
    return -1;
  }
  // A sequence cut off by the end of the text is malformed, for example a lone 0xC3 as the last
  // byte.
  if (i + length > text.size()) return -1;
  for (int k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return -1;
    point = (point << 6) | (byte(i + k) & 0x3F);
  }
  static constexpr long kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  // Rejects overlong forms (0xC0 0x80 decodes to 0, below the two-byte minimum 0x80), points past
  // 0x10FFFF, and surrogates.
  if (point < kSmallest[length] || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) return -1;
  i += length;
  return point;
}

bool AllAscii(std::string_view text) {
  for (char c : text)
    if (static_cast<uint8_t>(c) >= 0x80) return false;
  return true;
}

}  // namespace

std::string Latin1ToUtf8(std::string_view latin1) {
  std::string utf8;
  utf8.reserve(latin1.size());
  for (char c : latin1) {
    const auto b = static_cast<uint8_t>(c);
    if (b < 0x80) {
      utf8 += c;
    } else {
      // Each byte 0x80..0xFF becomes two bytes: 0xE9 gives 0xC3 0xA9.
      utf8 += static_cast<char>(0xC0 | (b >> 6));
      utf8 += static_cast<char>(0x80 | (b & 0x3F));
    }
  }
  return utf8;
}

std::optional<std::string> Utf8ToLatin1(std::string_view utf8) {
  std::string latin1;
  latin1.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) {
    const long point = NextCodePoint(utf8, i);
    if (point < 0 || point > 0xFF) return std::nullopt;
    latin1 += static_cast<char>(point);
  }
  return latin1;
}

std::string StoredText(std::string_view utf8) {
  if (std::optional<std::string> latin1 = Utf8ToLatin1(utf8)) return *latin1;
  return std::string(utf8);
}

std::string TextFromStored(std::string_view stored) {
  if (AllAscii(stored)) return std::string(stored);
  bool beyondLatin1 = false;
  for (size_t i = 0; i < stored.size();) {
    const long point = NextCodePoint(stored, i);
    // Bytes that are not valid UTF-8 can only be Latin-1.
    if (point < 0) return Latin1ToUtf8(stored);
    beyondLatin1 = beyondLatin1 || point > 0xFF;
  }
  // StoredText would have narrowed valid UTF-8 whose characters all fit Latin-1, so such bytes are
  // read as Latin-1.
  return beyondLatin1 ? std::string(stored) : Latin1ToUtf8(stored);
}

}  // namespace probar
