#pragma once

#include <cstdint>
#include <functional>

namespace probar {

// What every panel sends through: the bytes of one packet (type byte, header bytes, payload)
// and their count. The link appends the check byte.
using SendCallback = std::function<void(const uint8_t* bytes, int count)>;

}  // namespace probar
