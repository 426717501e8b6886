#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The image CRC (Crc16Xmodem, SetImageCrc) as the boot loader checks it.
#include "qlink/firmware_image.h"

namespace probar::sim {

// Intel HEX text of a memory image: 16-byte data records, rows that are all 0xFF left out
// (erased flash) except the last row, extended segment address records above 64 KiB, and
// the end-of-file record.
std::string IntelHexText(const std::vector<uint8_t>& image);

// The last position of a version text that begins with the five identifier bytes, and its
// text (up to its NUL or the end of the image); empty when there is none.
std::string FindImageVersionText(const std::vector<uint8_t>& image, std::string_view identifier);

// A firmware image file made for the simulated devices.
struct TSampleFirmware {
  std::string fileName;                   // "K10-A.a90"
  std::vector<std::string> versionTexts;  // the application's text first
};

// The files the build puts into the firmware folder, matched to DefaultSimConfig(): two newer
// than their devices, one equal, one of the second kind and one for the device in its boot
// loader.
std::vector<TSampleFirmware> SampleFirmwareList();

// The memory image of a sample: areaSize bytes (at least 4 KiB), program-like bytes in the
// first blocks, erased blocks between, a table block in the middle, the version texts, and the
// image CRC in the last two bytes. Equal inputs give equal images.
std::vector<uint8_t> BuildSampleImage(const TSampleFirmware& firmware, int areaSize = 32768);

// An image of areaSize bytes without erased blocks (every chunk is sent in a download),
// holding the version text at 0x20 and its CRC at the end.
std::vector<uint8_t> BuildFullImage(std::string_view versionText, int areaSize, uint32_t seed);

// Writes every sample file into folder (created when missing). Throws std::runtime_error when
// a file cannot be written.
void WriteSampleFirmware(const std::string& folder);

}  // namespace probar::sim
