/*
 * Computes the table-driven CRC-16/XMODEM that closes a flash area, and writes and checks that sum
 * in the area's last two bytes. It also finds version texts inside an image, either by a five-byte
 * identifier or by their fixed layout.
 */
#include "qlink/firmware_image.h"

#include <array>
#include <cstring>

namespace probar {
namespace {

constexpr std::array<uint16_t, 256> MakeCrcTable() {
  std::array<uint16_t, 256> table{};
  for (int i = 0; i < 256; ++i) {
    // Each entry is the CRC of one byte value placed in the high byte and shifted through eight
    // steps; for i = 1 the eighth shift carries 0x8000 out and leaves 0x1021.
    uint16_t crc = static_cast<uint16_t>(i << 8);
    for (int bit = 0; bit < 8; ++bit)
      crc = static_cast<uint16_t>((crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1);
    table[i] = crc;
  }
  return table;
}

constexpr std::array<uint16_t, 256> kCrcTable = MakeCrcTable();

}  // namespace

uint16_t Crc16Xmodem(const uint8_t* bytes, int count) {
  uint16_t crc = 0;
  for (int i = 0; i < count; ++i)
    crc = static_cast<uint16_t>((crc << 8) ^ kCrcTable[((crc >> 8) ^ bytes[i]) & 0xFF]);
  return crc;
}

void SetImageCrc(uint8_t* image, int areaSize) {
  if (areaSize < 3) return;  // no room for the sum behind at least one byte
  const uint16_t crc = Crc16Xmodem(image, areaSize - 2);
  // Low byte first: a sum of 0x1021 is stored as 21 10.
  image[areaSize - 2] = static_cast<uint8_t>(crc & 0xFF);
  image[areaSize - 1] = static_cast<uint8_t>(crc >> 8);
}

bool ImageCrcRight(const uint8_t* image, int areaSize) {
  if (areaSize < 3) return false;
  const uint16_t crc = Crc16Xmodem(image, areaSize - 2);
  return image[areaSize - 2] == (crc & 0xFF) && image[areaSize - 1] == (crc >> 8);
}

bool IsVersionTextAt(const uint8_t* image, int size, int position) {
  if (position < 0 || position + 7 >= size) return false;
  const uint8_t kind = image[position + 3];
  return image[position + 5] == ' ' && image[position + 7] == '.' &&
         (kind == '*' || kind == '+' || kind == '-');
}

std::string VersionTextAt(const uint8_t* image, int size, int position) {
  if (position < 0 || position >= size) return {};
  const uint8_t* start = image + position;
  // memchr is bounded by the bytes left in the image, so an unterminated text ends at size.
  const void* nul = std::memchr(start, 0, static_cast<size_t>(size - position));
  const size_t length = nul ? static_cast<size_t>(static_cast<const uint8_t*>(nul) - start)
                            : static_cast<size_t>(size - position);
  return std::string(reinterpret_cast<const char*>(start), length);
}

std::optional<std::string> FindVersionText(const uint8_t* image, int size, std::string_view identifier) {
  if (identifier.size() < 5) return std::nullopt;
  // The last match counts, so search from the top down.
  for (int p = size - 5; p >= 0; --p) {
    if (std::memcmp(image + p, identifier.data(), 5) == 0) return VersionTextAt(image, size, p);
  }
  return std::nullopt;
}

}  // namespace probar
