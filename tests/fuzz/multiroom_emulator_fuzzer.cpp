// The multiroom emulator: room table entries, requests and command messages from the bus, the
// 50 ms room task and the room list's check boxes. Its answers go out on a serial link whose
// echo comes straight back into it.
#include <cstdint>

#include "bustools/multiroom_emulator.h"
#include "fuzz_input.h"
#include "loopback_link.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace probar;
  TMultiroomEmulator* emulator = nullptr;
  fuzz::TLoopbackLink link([&emulator](uint8_t* bytes, int count) {
    if (emulator) emulator->ReceivePacket(bytes, count);
  });
  TMultiroomEmulator rooms(link.Sender());
  emulator = &rooms;

  fuzz::TFuzzInput input(data, size);
  fuzz::RunRecords(input, link, [&](uint8_t code) {
    switch (code % 4) {
      case 0: rooms.RoomTask(); break;
      case 1: rooms.SetChecked(input.Byte() % 36 - 1, input.Byte() & 1); break;
      case 2: rooms.CheckAll(); break;
      default: rooms.CheckNone(); break;
    }
  });
  for (int room = -1; room <= kRoomCount; ++room) (void)rooms.IsEmulated(room);
  return 0;
}
