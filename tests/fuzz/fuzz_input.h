#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace probar::fuzz {

// Reads a fuzz input as a stream of records for the packet handlers:
//   n (1..255), then n bytes   a received packet as the link delivers it (check byte included,
//                              right or wrong); cut short at the end of the input
//   0, then a code byte         an action of the target (a timer tick, a click, ...); the target
//                              may take further bytes as the action's arguments
class TFuzzInput {
 public:
  TFuzzInput(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  struct TRecord {
    bool action = false;
    uint8_t code = 0;
    // The packet in a buffer of exactly its size, so that a read past its end is caught.
    std::vector<uint8_t> packet;
    uint8_t* Bytes() { return packet.data(); }
    int Count() const { return static_cast<int>(packet.size()); }
  };

  bool Next(TRecord& record) {
    if (pos_ >= size_) return false;
    const size_t n = data_[pos_++];
    if (n == 0) {
      if (pos_ >= size_) return false;
      record.action = true;
      record.code = data_[pos_++];
      record.packet.clear();
      return true;
    }
    const size_t take = n < size_ - pos_ ? n : size_ - pos_;
    record.action = false;
    record.code = 0;
    record.packet.assign(data_ + pos_, data_ + pos_ + take);
    pos_ += take;
    return true;
  }

  // An action's argument; 0 once the input is used up.
  uint8_t Byte() { return pos_ < size_ ? data_[pos_++] : 0; }
  int Int16() { return static_cast<int16_t>(Byte() | Byte() << 8); }
  double Double() {
    uint8_t raw[sizeof(double)] = {};
    for (auto& b : raw) b = Byte();
    double value;
    std::memcpy(&value, raw, sizeof value);
    return value;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

}  // namespace probar::fuzz
