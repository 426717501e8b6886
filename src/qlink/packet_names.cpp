#include "qlink/packet_names.h"

#include <array>

namespace probar {

namespace {
constexpr std::array kKinds = {
    TPacketKind{0x56, 2, 0x10, 0, 0, "version reply"},
    TPacketKind{-1, 2, 0x83, 0, 0, "room entry"},
};

bool Matches(const TPacketKind& kind, const uint8_t* bytes, int count) {
  if (count <= kind.codeIndex || (kind.subIndex != 0 && count <= kind.subIndex)) return false;
  if (kind.type >= 0 && bytes[0] != kind.type) return false;
  if (bytes[kind.codeIndex] != kind.code) return false;
  return kind.subIndex == 0 || bytes[kind.subIndex] == kind.sub;
}
}  // namespace

std::span<const TPacketKind> PacketKinds() { return kKinds; }

std::string_view PacketName(const uint8_t* bytes, int count) {
  if (!bytes || count <= 0) return {};
  for (const TPacketKind& kind : kKinds)
    if (Matches(kind, bytes, count)) return kind.name;
  return {};
}

}  // namespace probar
