#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "qlink/protocol.h"
#include "qlink/room_address.h"

namespace probar {

// The scene manager's data: the selected scene, each room's scene word and the packets.
// In a room's scene word bit 2s+1 tells that the room belongs to scene s.
class TSceneModel {
 public:
  static constexpr int kSceneCount = qlink::kSceneCount;
  static constexpr int kRoomCount = probar::kRoomCount;

  struct TEntry {
    int room;
    bool ticked;
  };
  struct TSceneName {
    int scene;  // 0..15
    std::string name;
  };

  int SelectedScene() const { return selected_; }
  void SelectScene(int scene) { selected_ = scene; }
  uint32_t Word(int room) const { return room >= 0 && room < kRoomCount ? words_[room] : 0; }

  static std::vector<uint8_t> RecallPacket(int scene);
  // Request 3 or 4.
  static std::vector<uint8_t> RequestPacket(int which);
  // The store packet of the selected scene for the list's entries (room number and tick; the
  // last entry of a room decides; rooms without an entry are not ticked). Empty when no scene
  // is selected.
  std::vector<uint8_t> StorePacket(const std::vector<TEntry>& entries) const;

  // Takes a received packet (check byte included): a scene word (9B) is stored; a scene name
  // (9A) for scene 0..15 is returned, trimmed.
  std::optional<TSceneName> Receive(const uint8_t* bytes, int count);

  // Whether room's entries are ticked for the selected scene; nullopt with no scene selected
  // or for a room number outside 0..32.
  std::optional<bool> TickFor(int room) const;

 private:
  int selected_ = -1;
  std::array<uint32_t, kRoomCount> words_{};
};

}  // namespace probar
