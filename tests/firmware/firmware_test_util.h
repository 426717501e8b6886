#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace probar::test {

// One Intel HEX record, with its checksum made wrong by checksumDelta when asked.
inline std::string HexRecord(int type, int address, const std::vector<uint8_t>& data, int checksumDelta = 0) {
  char field[8];
  std::string text = ":";
  int sum = 0;
  auto add = [&](int byte) {
    std::snprintf(field, sizeof field, "%02X", byte & 0xFF);
    text += field;
    sum += byte;
  };
  add(static_cast<int>(data.size()));
  add(address >> 8);
  add(address & 0xFF);
  add(type);
  for (uint8_t b : data) add(b);
  add((-sum + checksumDelta) & 0xFF);
  return text + "\n";
}

// HEX text for the given bytes by address, 16 bytes a record, with segment records as needed.
inline std::string HexText(const std::map<int, uint8_t>& bytes) {
  std::string text;
  int segment = -1;
  auto it = bytes.begin();
  while (it != bytes.end()) {
    const int address = it->first;
    const int seg = (address >> 16) << 12;
    if (seg != segment) {
      text += HexRecord(2, 0, {static_cast<uint8_t>(seg >> 8), static_cast<uint8_t>(seg & 0xFF)});
      segment = seg;
    }
    std::vector<uint8_t> data;
    int next = address;
    while (it != bytes.end() && it->first == next && data.size() < 16 && (next >> 16) == (address >> 16)) {
      data.push_back(it->second);
      ++it;
      ++next;
    }
    text += HexRecord(0, address & 0xFFFF, data);
  }
  return text + ":00000001FF\n";
}

// Bytes for HexText from a run of data starting at an address.
inline void PutBytes(std::map<int, uint8_t>& bytes, int address, const std::string& data, bool withNul = false) {
  for (size_t i = 0; i < data.size(); ++i) bytes[address + static_cast<int>(i)] = static_cast<uint8_t>(data[i]);
  if (withNul) bytes[address + static_cast<int>(data.size())] = 0;
}

// A temporary folder removed with its contents at the end.
class TTempFolder {
 public:
  TTempFolder() {
    static int counter = 0;
    path_ = std::filesystem::temp_directory_path() /
            ("probar-fw-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
    std::filesystem::create_directories(path_);
  }
  ~TTempFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TTempFolder(const TTempFolder&) = delete;
  TTempFolder& operator=(const TTempFolder&) = delete;

  std::string Path() const { return path_.string(); }
  std::string File(const std::string& name) const { return (path_ / name).string(); }
  std::string Write(const std::string& name, const std::string& text) const {
    const std::string path = File(name);
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }

 private:
  std::filesystem::path path_;
};

}  // namespace probar::test
