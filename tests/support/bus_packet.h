#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "qlink/send_callback.h"

namespace probar::test {

// A received packet as the link delivers it: the bytes followed by their XOR check byte.
inline std::vector<uint8_t> WithCheck(std::vector<uint8_t> bytes) {
  uint8_t check = 0;
  for (uint8_t b : bytes) check ^= b;
  bytes.push_back(check);
  return bytes;
}

inline std::vector<uint8_t> WithCheck(std::initializer_list<int> bytes) {
  std::vector<uint8_t> v;
  for (int b : bytes) v.push_back(static_cast<uint8_t>(b));
  return WithCheck(std::move(v));
}

using Bytes = std::vector<uint8_t>;

// Collects what a panel or core object sends.
struct TSent {
  std::vector<Bytes> packets;
  SendCallback Callback() {
    return [this](const uint8_t* bytes, int count) { packets.emplace_back(bytes, bytes + count); };
  }
};

}  // namespace probar::test
