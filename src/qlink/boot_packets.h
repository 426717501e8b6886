#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "qlink/packet.h"
#include "qlink/protocol.h"

// The boot loader and version dialogues. Builders give the bytes a sender hands to the link
// (no check byte); parsers take a received packet with its check byte (count includes it),
// look only at the bytes before it, and give nullopt for another packet or one too short for
// a byte they read.
namespace probar::qlink {

// ---- Version service --------------------------------------------------------------------------

// 56 01 00 01 10: asks every device for its version text.
TPacketBytes BuildVersionQuery();
struct TVersionQuery {
  uint8_t slot;  // byte 1; 01 addresses every device
};
std::optional<TVersionQuery> ParseVersionQuery(const uint8_t* bytes, int count);

// 56, slot, 10, length of the text with its NUL, the text, NUL. Texts longer than 240
// characters are cut.
TPacketBytes BuildVersionReply(uint8_t slot, std::string_view text);
struct TVersionReply {
  uint8_t slot;      // byte 1: the answering device
  uint8_t code;      // byte 2: kVersionCode in a reply
  std::string text;  // from byte 4 up to its NUL or the end of the packet
  // The kind character (position 3 of the text: '*' boot loader, '+' application, '-' an
  // application of the second kind); 0 for a shorter text.
  char Kind() const { return text.size() > 3 ? text[3] : '\0'; }
};
// Any packet of type 56 with a byte 4 (the version text's first byte) reads as a reply; the
// caller checks the code and slot it needs.
std::optional<TVersionReply> ParseVersionReply(const uint8_t* bytes, int count);

// ---- Boot loader ------------------------------------------------------------------------------

// 55 C0 00 02 54 47 ("TG"): asks the boot loader for its flash geometry.
TPacketBytes BuildGeometryRequest();
// True for a packet of type 55 with command C0.
bool IsGeometryRequest(const uint8_t* bytes, int count);

// 55 C1 00 02 block size, block count (0 stands for 128 and 256).
TPacketBytes BuildGeometryReply(uint8_t blockSize, uint8_t blockCount);
struct TGeometryReply {
  uint8_t blockSize;   // as sent: 0 stands for 128
  uint8_t blockCount;  // as sent: 0 stands for 256
  int BlockSize() const { return blockSize ? blockSize : 128; }
  int BlockCount() const { return blockCount ? blockCount : 256; }
  int AreaSize() const { return BlockSize() * BlockCount(); }
};
std::optional<TGeometryReply> ParseGeometryReply(const uint8_t* bytes, int count);

// 55 C2 00 12, address high, address low, then the 16 bytes from data (22 bytes).
TPacketBytes BuildChunkWrite(int address, const uint8_t* data);
struct TChunkWrite {
  int address;
  std::array<uint8_t, kChunkSize> data;
};
std::optional<TChunkWrite> ParseChunkWrite(const uint8_t* bytes, int count);

// 55 C3 00 02, address high, address low.
TPacketBytes BuildChunkAck(int address);
struct TChunkAck {
  int address;
};
std::optional<TChunkAck> ParseChunkAck(const uint8_t* bytes, int count);

}  // namespace probar::qlink
