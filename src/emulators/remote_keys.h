#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace probar {

enum class TRemoteKeyKind { Plain, Source };

// One key of the handset: caption, key code, kind and place in the panel's client area.
struct TRemoteKey {
  const char* caption;
  uint8_t code;
  TRemoteKeyKind kind;
  int x, y, width, height;
};

// Every key, top to bottom.
const std::vector<TRemoteKey>& RemoteKeys();

// The key packet: 52 50 00 04 00 01 14 code (plain) or 52 50 00 04 00 01 code 3F (source).
std::vector<uint8_t> RemoteKeyPacket(uint8_t code, TRemoteKeyKind kind);
// "Code: $XX2C" (plain) or "Code: $3F14" (source).
std::string RemoteKeyHint(uint8_t code, TRemoteKeyKind kind);

}  // namespace probar
