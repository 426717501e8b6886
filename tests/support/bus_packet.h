#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "qlink/packet.h"
#include "qlink/send_callback.h"

namespace probar::test {

// A received packet as the link delivers it: the bytes followed by their XOR check byte.
inline std::vector<uint8_t> WithCheck(std::vector<uint8_t> bytes) {
  bytes.push_back(qlink::CheckByte(bytes.data(), static_cast<int>(bytes.size())));
  return bytes;
}

inline std::vector<uint8_t> WithCheck(std::initializer_list<int> bytes) {
  std::vector<uint8_t> v;
  for (int b : bytes) v.push_back(static_cast<uint8_t>(b));
  return WithCheck(std::move(v));
}

using Bytes = std::vector<uint8_t>;

// True when a packet as the link delivers it ends in its right check byte.
inline bool CheckRight(const std::vector<uint8_t>& packet) {
  return qlink::HasRightCheck(packet.data(), static_cast<int>(packet.size()));
}

// Collects what a panel or core object sends.
struct TSent {
  std::vector<Bytes> packets;
  SendCallback Callback() {
    return [this](const uint8_t* bytes, int count) { packets.emplace_back(bytes, bytes + count); };
  }
};

}  // namespace probar::test
