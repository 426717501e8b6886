#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace probar {

// Size of a memory image: the largest flash a firmware image file may describe.
constexpr int kImageCapacity = 262144;

// Reads an Intel HEX image file into image (pre-filled with 0xFF up to the capacity passed in
// size). On return size is the image size (0 on failure); the result is the reader message.
std::string LoadHexFile(const std::string& path, uint8_t* image, int& size);

// CRC-16/XMODEM over bytes 0..areaSize-3, stored low byte at areaSize-2, high at areaSize-1.
void SetImageCrc(uint8_t* image, int areaSize);

// CRC-16/XMODEM (polynomial 0x1021, initial value 0, no reflection, no final XOR).
uint16_t Crc16Xmodem(const uint8_t* bytes, int count);

bool IsVersionTextAt(const uint8_t* image, int size, int position);

// The version text at the last position where the five identifier bytes match; nullopt if none.
std::optional<std::string> FindVersionText(const uint8_t* image, int size, std::string_view identifier);

// The NUL-terminated text from position on, ending at the image size when no NUL comes first.
std::string VersionTextAt(const uint8_t* image, int size, int position);

// Image file name of a firmware identifier: "K12+4" -> "K12-4.a90", "3AB+C" -> "m3AB-C.a90".
std::string ImageFileName(std::string_view identifier);

}  // namespace probar
