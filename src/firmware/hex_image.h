#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// SetImageCrc, IsVersionTextAt and FindVersionText (with Crc16Xmodem and VersionTextAt) live
// with the protocol core, which the simulated boot loader shares.
#include "qlink/firmware_image.h"

namespace probar {

// Size of a memory image: the largest flash a firmware image file may describe.
constexpr int kImageCapacity = 262144;

// Reads an Intel HEX image file into image (pre-filled with 0xFF up to the capacity passed in
// size). On return size is the image size (0 on failure); the result is the reader message.
std::string LoadHexFile(const std::string& path, uint8_t* image, int& size);

// Image file name of a firmware identifier: "K12+4" -> "K12-4.a90", "3AB+C" -> "m3AB-C.a90".
std::string ImageFileName(std::string_view identifier);

}  // namespace probar
