/*
 * Builds and parses the byte sequences of the version and boot loader dialogues. Builders return
 * packets without the check byte. Parsers receive the count with the check byte and use DataLength
 * to exclude it, so a field is read only when every byte up to it lies before the check byte.
 */
#include "qlink/boot_packets.h"

#include <algorithm>

namespace probar::qlink {

namespace {

constexpr size_t kMaxVersionText = 240;

// length counts the bytes needed before the check byte, so a length of 6 lets the caller read
// bytes 4 and 5.
bool IsBoot(const uint8_t* bytes, int count, uint8_t command, int length) {
  return bytes && DataLength(count) >= length && bytes[0] == kTypeBoot && bytes[1] == command;
}

// Addresses go out in 16 bits, high byte first; bits above 16 are dropped, so 0x11230 sends 12 30.
uint8_t High(int address) { return static_cast<uint8_t>((address >> 8) & 0xFF); }
uint8_t Low(int address) { return static_cast<uint8_t>(address & 0xFF); }

}  // namespace

TPacketBytes BuildVersionQuery() {
  return {kTypeVersion, kVersionQuerySlot, 0x00, 0x01, kVersionCode};
}

std::optional<TVersionQuery> ParseVersionQuery(const uint8_t* bytes, int count) {
  if (!bytes || DataLength(count) < 5 || bytes[0] != kTypeVersion || bytes[3] != 0x01 ||
      bytes[4] != kVersionCode)
    return std::nullopt;
  return TVersionQuery{bytes[1]};
}

TPacketBytes BuildVersionReply(uint8_t slot, std::string_view text) {
  // The cap keeps the length byte, text plus NUL, at most 241 and so inside a uint8_t.
  const size_t length = std::min(text.size(), kMaxVersionText);
  TPacketBytes packet = {kTypeVersion, slot, kVersionCode, static_cast<uint8_t>(length + 1)};
  packet.insert(packet.end(), text.begin(), text.begin() + static_cast<std::ptrdiff_t>(length));
  packet.push_back(0);
  return packet;
}

std::optional<TVersionReply> ParseVersionReply(const uint8_t* bytes, int count) {
  const int length = DataLength(count);
  if (!bytes || length <= kVersionTextOffset || bytes[0] != kTypeVersion) return std::nullopt;
  // Example: 56 03 10 03 'A' 'B' 00 plus the check byte has count 8 and data length 7, and yields
  // slot 03, code 10 and text "AB".
  return TVersionReply{bytes[1], bytes[2], TextUntilZero(bytes, kVersionTextOffset, length)};
}

TPacketBytes BuildGeometryRequest() { return {kTypeBoot, kBootGeometryRequest, 0x00, 0x02, 'T', 'G'}; }

bool IsGeometryRequest(const uint8_t* bytes, int count) { return IsBoot(bytes, count, kBootGeometryRequest, 2); }

TPacketBytes BuildGeometryReply(uint8_t blockSize, uint8_t blockCount) {
  return {kTypeBoot, kBootGeometryReply, 0x00, 0x02, blockSize, blockCount};
}

std::optional<TGeometryReply> ParseGeometryReply(const uint8_t* bytes, int count) {
  if (!IsBoot(bytes, count, kBootGeometryReply, 6)) return std::nullopt;
  return TGeometryReply{bytes[4], bytes[5]};
}

TPacketBytes BuildChunkWrite(int address, const uint8_t* data) {
  TPacketBytes packet = {kTypeBoot, kBootChunkWrite, 0x00, 0x12, High(address), Low(address)};
  packet.insert(packet.end(), data, data + kChunkSize);
  return packet;
}

std::optional<TChunkWrite> ParseChunkWrite(const uint8_t* bytes, int count) {
  if (!IsBoot(bytes, count, kBootChunkWrite, 6 + kChunkSize)) return std::nullopt;
  // Example: address bytes 12 30 give 0x12 * 256 + 0x30 = 4656.
  TChunkWrite chunk{bytes[4] * 256 + bytes[5], {}};
  std::copy(bytes + 6, bytes + 6 + kChunkSize, chunk.data.begin());
  return chunk;
}

TPacketBytes BuildChunkAck(int address) {
  return {kTypeBoot, kBootChunkAck, 0x00, 0x02, High(address), Low(address)};
}

std::optional<TChunkAck> ParseChunkAck(const uint8_t* bytes, int count) {
  if (!IsBoot(bytes, count, kBootChunkAck, 6)) return std::nullopt;
  return TChunkAck{bytes[4] * 256 + bytes[5]};
}

}  // namespace probar::qlink
