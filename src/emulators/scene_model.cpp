#include "emulators/scene_model.h"

#include "qlink/room_address.h"

namespace probar {

namespace {
constexpr uint8_t kSceneHeader[] = {0x7F, 0xFF, 0x0C};
}

std::vector<uint8_t> TSceneModel::RecallPacket(int scene) {
  return {kSceneHeader[0], kSceneHeader[1], kSceneHeader[2], 0x02, static_cast<uint8_t>(scene)};
}

std::vector<uint8_t> TSceneModel::RequestPacket(int which) {
  return {kSceneHeader[0], kSceneHeader[1], kSceneHeader[2], static_cast<uint8_t>(which)};
}

std::vector<uint8_t> TSceneModel::StorePacket(const std::vector<TEntry>& entries) const {
  if (selected_ < 0) return {};
  std::array<bool, kRoomCount> ticked{};
  for (const TEntry& e : entries) {
    if (e.room >= 0 && e.room < kRoomCount) ticked[e.room] = e.ticked;
  }
  std::vector<uint8_t> packet = {kSceneHeader[0], kSceneHeader[1], kSceneHeader[2], 0x01,
                                 static_cast<uint8_t>(selected_), static_cast<uint8_t>(ticked[0] ? 0x03 : 0x00)};
  for (int k = 1; k <= 4; ++k) {
    uint8_t mask = 0;
    for (int i = 0; i < 8; ++i) {
      if (ticked[(k - 1) * 8 + i + 1]) mask |= static_cast<uint8_t>(1u << i);
    }
    packet.push_back(mask);
  }
  return packet;
}

std::optional<TSceneModel::TSceneName> TSceneModel::Receive(const uint8_t* bytes, int count) {
  // Data bytes are those before the check byte.
  const int n = count - 1;
  if (!bytes || n < 4) return std::nullopt;
  if (bytes[2] == 0x9B && n >= 8) {
    const int room = RoomNumberOfAddress(bytes[3]);
    if (room <= kMaxRoom) {
      words_[room] = static_cast<uint32_t>(bytes[4]) | static_cast<uint32_t>(bytes[5]) << 8 |
                     static_cast<uint32_t>(bytes[6]) << 16 | static_cast<uint32_t>(bytes[7]) << 24;
    }
    return std::nullopt;
  }
  if (bytes[2] == 0x9A) {
    const int scene = bytes[3];
    if (scene >= kSceneCount) return std::nullopt;
    // The name ends at its zero byte, or at the end of the packet when it has none.
    int end = 4;
    while (end < n && bytes[end] != 0) ++end;
    int begin = 4;
    while (begin < end && bytes[begin] <= 0x20) ++begin;
    while (end > begin && bytes[end - 1] <= 0x20) --end;
    return TSceneName{scene, std::string(reinterpret_cast<const char*>(bytes) + begin,
                                         reinterpret_cast<const char*>(bytes) + end)};
  }
  return std::nullopt;
}

std::optional<bool> TSceneModel::TickFor(int room) const {
  if (selected_ < 0 || room < 0 || room >= kRoomCount) return std::nullopt;
  return ((words_[room] >> (2 * selected_ + 1)) & 1u) != 0;
}

}  // namespace probar
