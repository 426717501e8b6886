/*
 * Builds the scene manager's recall, request and store packets, and keeps each room's scene word
 * from the packets it receives. A received packet is tried first as a scene word and only after
 * that as a scene name. The ticks shown for a room are read from that room's stored word for the
 * selected scene.
 */
#include "emulators/scene_model.h"

#include "qlink/room_address.h"
#include "qlink/room_packets.h"

namespace probar {

std::vector<uint8_t> TSceneModel::RecallPacket(int scene) { return qlink::BuildSceneRecall(scene); }

std::vector<uint8_t> TSceneModel::RequestPacket(int which) {
  return qlink::BuildSceneRequest(static_cast<uint8_t>(which));
}

std::vector<uint8_t> TSceneModel::StorePacket(const std::vector<TEntry>& entries) const {
  if (selected_ < 0) return {};
  std::array<bool, kRoomCount> ticked{};
  for (const TEntry& e : entries) {
    // Room numbers outside the array are dropped without notice.
    if (e.room >= 0 && e.room < kRoomCount) ticked[e.room] = e.ticked;
  }
  return qlink::BuildSceneStore(selected_, qlink::SceneMasks(ticked));
}

std::optional<TSceneModel::TSceneName> TSceneModel::Receive(const uint8_t* bytes, int count) {
  if (const auto word = qlink::ParseSceneWord(bytes, count)) {
    const int room = RoomNumberOfAddress(word->roomAddress);
    // A word whose address maps above the last room is ignored, but the packet still counts as a
    // scene word and is not read as a name.
    if (room <= kMaxRoom) words_[room] = word->word;
    return std::nullopt;
  }
  const auto scene = qlink::ParseSceneName(bytes, count);
  if (!scene || scene->scene >= kSceneCount) return std::nullopt;
  // Blanks and control characters around the name are no part of it.
  const std::string& name = scene->name;
  size_t begin = 0;
  size_t end = name.size();
  while (begin < end && static_cast<uint8_t>(name[begin]) <= 0x20) ++begin;
  while (end > begin && static_cast<uint8_t>(name[end - 1]) <= 0x20) --end;
  return TSceneName{scene->scene, name.substr(begin, end - begin)};
}
std::optional<bool> TSceneModel::TickFor(int room) const {
  if (selected_ < 0 || room < 0 || room >= kRoomCount) return std::nullopt;
  // With scene 3 selected, this reads bit 7 of the room's word.
  return ((words_[room] >> (2 * selected_ + 1)) & 1u) != 0;
}

}  // namespace probar
