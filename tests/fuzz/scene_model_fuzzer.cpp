// The scene manager's data: scene words and scene names from the bus, the selected scene and
// the store packet made from the ticked rooms.
#include <cstdint>
#include <vector>

#include "emulators/scene_model.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace probar;
  TSceneModel model;
  fuzz::TFuzzInput input(data, size);
  fuzz::TFuzzInput::TRecord record;
  std::vector<TSceneModel::TEntry> entries;
  while (input.Next(record)) {
    if (!record.action) {
      if (const auto name = model.Receive(record.Bytes(), record.Count())) (void)name->name.size();
      continue;
    }
    switch (record.code % 3) {
      case 0: model.SelectScene(input.Byte() % (TSceneModel::kSceneCount + 1) - 1); break;
      case 1: entries.push_back({input.Byte() % 36 - 1, (input.Byte() & 1) != 0}); break;
      default: (void)model.StorePacket(entries); break;
    }
  }
  for (int room = -1; room <= TSceneModel::kRoomCount; ++room) {
    (void)model.TickFor(room);
    (void)model.Word(room);
  }
  return 0;
}
