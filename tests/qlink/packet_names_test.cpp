#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string_view>
#include <vector>

#include "qlink/packet_names.h"
#include "support/bus_packet.h"

namespace probar {
namespace {

using Bytes = std::vector<uint8_t>;

std::string_view NameOf(const Bytes& withoutCheck) {
  const Bytes packet = test::WithCheck(withoutCheck);
  return PacketName(packet.data(), static_cast<int>(packet.size()));
}

// Packets that the program reads but does not build, and packets whose bytes could be taken
// for another kind.
TEST(PacketNames, ReceivedAndLookAlikePackets) {
  const struct {
    Bytes bytes;
    std::string_view name;
  } cases[] = {
      {{0x56, 0x05, 0x10, 0x06, 'K', '1', '2', '+', '4', 0x00}, "version reply"},
      {{0xFF, 0x05, 0x09, 0x0A, 0x00, 0x02}, "counter block"},
      {{0x09, 0xFF, 0x09, 0x10, 0x00, 0x00, 0x01}, "speaker band"},
      {{0x09, 0xFF, 0x09, 0x14, 0x0A}, "speaker output"},
      {{0x00, 0x10, 0x1A, 0x00, 0x01, 0x14, 0x3F, 0x00}, "forwarded command"},
      {{0x7F, 0x05, 0x06}, "report request"},
      {{0xFF, 0x05, 0x14, 0x02, 0x37}, "forward address"},
      {{0x7F, 0x07, 0x1E}, "room name"},
      {{0x43, 0x20, 0x00}, "drive command"},
      {{0x53, 0xAC, 0x00, 0x01, 0x02, 0x03}, "drive event"},
      // A room bus packet for room 28 (address 43) is named by its command.
      {{0x43, 0xFF, 0x50, 0x00, 0x01, 0x14, 0x3F, 0x00}, "command message"},
      {{0x43, 0xFF, 0x23}, "status request"},
      // The screen data of column 0x49 is still screen data.
      {{0x60, 0x0E, 0x49, 0x49, 0x00}, "screen data"},
      {{0x12, 0x34, 0x56}, ""},
      {{0x56}, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(NameOf(c.bytes), c.name) << c.name;
}

TEST(PacketNames, NoPacketNoName) {
  EXPECT_EQ(PacketName(nullptr, 0), "");
  const uint8_t one = 0x43;
  EXPECT_EQ(PacketName(&one, 0), "");
}

// For every kind, the shortest packet of that kind is named by it (no kind before it in the
// table takes its packets), and one byte less is not that kind, read from a buffer of exactly
// that size.
TEST(PacketNames, EveryKindIsReachableAndNeedsItsBytes) {
  for (const TPacketKind& kind : PacketKinds()) {
    ASSERT_FALSE(kind.name.empty());
    const int length = std::max(kind.codeIndex, kind.subIndex) + 1;
    Bytes bytes(static_cast<size_t>(length), 0x00);
    if (kind.type >= 0) bytes[0] = static_cast<uint8_t>(kind.type);
    bytes[kind.codeIndex] = static_cast<uint8_t>(kind.code);
    if (kind.subIndex != 0) bytes[kind.subIndex] = static_cast<uint8_t>(kind.sub);
    EXPECT_EQ(PacketName(bytes.data(), length), kind.name);
    std::unique_ptr<uint8_t[]> shorter(new uint8_t[length - 1 > 0 ? length - 1 : 1]);
    std::copy(bytes.begin(), bytes.end() - 1, shorter.get());
    EXPECT_NE(PacketName(shorter.get(), length - 1), kind.name);
  }
}

TEST(PacketNames, NamesAreUnique) {
  std::vector<std::string_view> names;
  for (const TPacketKind& kind : PacketKinds()) names.push_back(kind.name);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(std::adjacent_find(names.begin(), names.end()), names.end());
}

}  // namespace
}  // namespace probar
