#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// What a device's boot loader and the firmware image files agree on: the CRC that closes a
// flash area, and the version texts inside an image.
namespace probar {

// CRC-16/XMODEM (polynomial 0x1021, initial value 0, no reflection, no final XOR).
uint16_t Crc16Xmodem(const uint8_t* bytes, int count);

// CRC-16/XMODEM over bytes 0..areaSize-3, stored low byte at areaSize-2, high at areaSize-1.
void SetImageCrc(uint8_t* image, int areaSize);

// True when the last two bytes of the area hold the CRC of the bytes before them, as
// SetImageCrc stores it.
bool ImageCrcRight(const uint8_t* image, int areaSize);

// A version text at position: byte p+5 a blank, p+7 a point, p+3 the kind character ('*', '+'
// or '-'), and p+7 inside the image.
bool IsVersionTextAt(const uint8_t* image, int size, int position);

// The version text at the last position where the five identifier bytes match; nullopt if none.
std::optional<std::string> FindVersionText(const uint8_t* image, int size, std::string_view identifier);

// The NUL-terminated text from position on, ending at the image size when no NUL comes first.
std::string VersionTextAt(const uint8_t* image, int size, int position);

}  // namespace probar
