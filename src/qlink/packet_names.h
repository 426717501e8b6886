#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace probar {

// One kind of packet as a log, an export or a dissector names it. A packet matches when its
// type byte is `type` (or `type` is -1), byte `codeIndex` is `code`, and, where `subIndex` is
// not 0, byte `subIndex` is `sub`. A rule never matches a packet too short for a byte it reads.
struct TPacketKind {
  int type;
  int codeIndex;
  int code;
  int subIndex;
  int sub;
  std::string_view name;
};

// Every named kind, most specific first: the first kind that matches names the packet.
std::span<const TPacketKind> PacketKinds();

// The short name of a packet (its bytes as decoded, check byte included; "room entry",
// "version reply", ...); empty when no kind matches.
std::string_view PacketName(const uint8_t* bytes, int count);

}  // namespace probar
