/*
 * Writes a small Intel HEX file into the scratch folder, once per name per process, and returns
 * its path. It holds three 16-byte records at 0, 16 and 32, whose bytes are the low bytes of their
 * own addresses, kSampleVersion with its terminator at 0x100, eight fixed bytes at 0x1FC, and the
 * end record.
 */
#include "sample_image.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <vector>

#include "scratch_folder.h"

namespace probar::fuzz {

namespace {

void AppendRecord(std::string& text, int address, const std::vector<uint8_t>& bytes) {
  char field[8];
  // The sum covers the length, both address bytes and the data. For 16 bytes at 0x0010, it starts
  // at 16 + 0 + 16 = 32.
  unsigned sum = static_cast<unsigned>(bytes.size()) + (address >> 8) + (address & 0xFF);
  std::snprintf(field, sizeof field, ":%02X%04X00", static_cast<unsigned>(bytes.size()), address);
  text += field;
  for (uint8_t b : bytes) {
    std::snprintf(field, sizeof field, "%02X", b);
    text += field;
    sum += b;
  }
  // The check byte is the two's complement of the sum's low byte, so all the bytes of the record
  // add to 0 modulo 256.
  std::snprintf(field, sizeof field, "%02X\n", (0x100 - (sum & 0xFF)) & 0xFF);
  text += field;
}

}  // namespace

const std::string& SampleImageFile(const std::string& name) {
  // Later calls with the same name return the path written the first time without writing again.
  static std::map<std::string, std::string> written;
  auto it = written.find(name);
  if (it != written.end()) return it->second;
  std::string text;
  for (int address = 0; address < 48; address += 16) {
    std::vector<uint8_t> bytes(16);
    for (int i = 0; i < 16; ++i) bytes[i] = static_cast<uint8_t>(address + i);
    AppendRecord(text, address, bytes);
  }
  std::vector<uint8_t> version(kSampleVersion, kSampleVersion + std::strlen(kSampleVersion) + 1);
  AppendRecord(text, 0x0100, version);
  AppendRecord(text, 0x01FC, {0xA5, 0x5A, 0xC3, 0x3C, 0x01, 0x02, 0x03, 0x04});
  text += ":00000001FF\n";
  const std::string path =
      WriteScratchFile(name, reinterpret_cast<const uint8_t*>(text.data()), text.size());
  // The reference points into the static map, whose entries stay in place as others are added.
  return written.emplace(name, path).first->second;
}

}  // namespace probar::fuzz
