/*
 * Produces deterministic firmware images and their Intel HEX text for the simulated devices.
 * BuildSampleImage and BuildFullImage fill a buffer from an xorshift generator seeded from the
 * file name or a given seed, place version texts and finish with SetImageCrc. IntelHexText
 * serialises an image, and WriteSampleFirmware writes each entry of SampleFirmwareList to a
 * temporary file, then renames it over the target.
 */
#include "sim/sample_firmware.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "qlink/firmware_image.h"

namespace probar::sim {
namespace {

uint32_t NextRandom(uint32_t& state) {
  // xorshift32; state never 0.
  state ^= state << 13;
  state ^= state >> 17;
  state ^= state << 5;
  return state;
}

uint32_t SeedOf(std::string_view text) {
  // 32-bit FNV-1a over the text; a zero hash becomes 1 because xorshift stays at 0 forever once it
  // is 0.
  uint32_t h = 2166136261u;
  for (const char c : text) h = (h ^ static_cast<uint8_t>(c)) * 16777619u;
  return h ? h : 1;
}

void AppendRecord(std::string& out, int count, int address, int type, const uint8_t* data) {
  char buf[16];
  // The check byte is the negated low byte of the sum of all record bytes; the end record sums to
  // 1 and so becomes :00000001FF.
  int sum = count + (address >> 8) + (address & 0xFF) + type;
  std::snprintf(buf, sizeof buf, ":%02X%04X%02X", count, address & 0xFFFF, type);
  out += buf;
  for (int i = 0; i < count; ++i) {
    std::snprintf(buf, sizeof buf, "%02X", data[i]);
    out += buf;
    sum += data[i];
  }
  std::snprintf(buf, sizeof buf, "%02X\n", (-sum) & 0xFF);
  out += buf;
}

void PutText(std::vector<uint8_t>& image, int position, std::string_view text) {
  for (size_t i = 0; i < text.size() && position + static_cast<int>(i) < static_cast<int>(image.size()); ++i)
    image[position + i] = static_cast<uint8_t>(text[i]);
  // The terminating NUL is written only when there is room after the text; text running past the
  // image end is cut off.
  if (position + static_cast<int>(text.size()) < static_cast<int>(image.size()))
    image[position + text.size()] = 0;
}

void StoreCrc(std::vector<uint8_t>& image) { SetImageCrc(image.data(), static_cast<int>(image.size())); }

}  // namespace

std::string IntelHexText(const std::vector<uint8_t>& image) {
  std::string out;
  const int size = static_cast<int>(image.size());
  int segmentBase = 0;
  for (int row = 0; row < size; row += 16) {
    const int count = std::min(16, size - row);
    bool erased = true;
    for (int i = 0; i < count; ++i) erased = erased && image[row + i] == 0xFF;
    // The last row is always written, so that the file's image size is the whole image.
    if (erased && row + count < size) continue;
    // Switches segment once a 16-byte row would pass offset 0xFFFF: row 0x10000 gives base
    // 0x10000, segment value 0x1000 and offset 0.
    if (row - segmentBase > 0xFFFF - 15) {
      segmentBase = row & ~0xFFFF;
      const uint8_t segment[2] = {static_cast<uint8_t>((segmentBase >> 4) >> 8),
                                  static_cast<uint8_t>((segmentBase >> 4) & 0xFF)};
      AppendRecord(out, 2, 0, 2, segment);
    }
    AppendRecord(out, count, row - segmentBase, 0, image.data() + row);
  }
  AppendRecord(out, 0, 0, 1, nullptr);
  return out;
}

std::string FindImageVersionText(const std::vector<uint8_t>& image, std::string_view identifier) {
  return FindVersionText(image.data(), static_cast<int>(image.size()), identifier).value_or(std::string());
}

std::vector<TSampleFirmware> SampleFirmwareList() {
  return {
      {"K31-A.a90", {"K31+A 1.20 streamer", "K31*A 0.90 boot loader"}},
      {"K10-A.a90", {"K10+A 1.10 CD drive"}},
      {"K11-B.a90", {"K11+B 2.10 amplifier"}},
      {"K12-C.a90", {"K12+C 1.40 display"}},
      {"K40-D.a90", {"K40-D 0.80 Q310 unit"}},
  };
}

std::vector<uint8_t> BuildSampleImage(const TSampleFirmware& firmware, int areaSize) {
  // Version texts start at 0x100 and every 0x200 after, inside the random code bytes.
  if (areaSize < 4096) areaSize = 4096;
  std::vector<uint8_t> image(static_cast<size_t>(areaSize), 0xFF);
  uint32_t state = SeedOf(firmware.fileName);
  // Program code in the first 3 KiB, a table in the middle; the rest stays erased.
  for (int i = 0; i < 3072; ++i) image[i] = static_cast<uint8_t>(NextRandom(state));
  const int table = areaSize / 2;
  // The table sits at the midpoint, 16384 for the default 32768 bytes.
  for (int i = 0; i < 256; ++i) image[table + i] = static_cast<uint8_t>(i);
  int position = 0x100;
  for (const auto& text : firmware.versionTexts) {
    PutText(image, position, text);
    position += 0x200;
  }
  StoreCrc(image);
  return image;
}

std::vector<uint8_t> BuildFullImage(std::string_view versionText, int areaSize, uint32_t seed) {
  std::vector<uint8_t> image(static_cast<size_t>(areaSize));
  uint32_t state = seed ? seed : 1;
  // No block may start with 16 bytes of 0xFF followed by an erased rest: keep 0xFF out.
  for (auto& b : image) {
    b = static_cast<uint8_t>(NextRandom(state));
    // Until the CRC is stored no byte is 0xFF, so IntelHexText skips none of the rows.
    if (b == 0xFF) b = 0x7E;
  }
  PutText(image, 0x20, versionText);
  StoreCrc(image);
  return image;
}

void WriteSampleFirmware(const std::string& folder) {
  std::error_code ec;
  // Errors here are kept in ec and not thrown; a missing folder shows up when the file cannot be
  // written.
  std::filesystem::create_directories(folder, ec);
  for (const auto& firmware : SampleFirmwareList()) {
    const std::filesystem::path path = std::filesystem::path(folder) / firmware.fileName;
    const std::filesystem::path temp = path.string() + ".tmp";
    {
      std::ofstream out(temp, std::ios::binary | std::ios::trunc);
      out << IntelHexText(BuildSampleImage(firmware));
      if (!out.good()) throw std::runtime_error("cannot write " + temp.string());
    }
    // The complete text goes to the .tmp file first and only then is renamed to the target name.
    std::filesystem::rename(temp, path, ec);
    if (ec) throw std::runtime_error("cannot write " + path.string());
  }
}

}  // namespace probar::sim
