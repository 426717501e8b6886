// The protocol core's readers of received packets: the packet names and the room address rules
// over any packet.
#include <cstdint>

#include "fuzz_input.h"
#include "qlink/packet_names.h"
#include "qlink/room_address.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace probar;
  fuzz::TFuzzInput input(data, size);
  fuzz::TFuzzInput::TRecord record;
  while (input.Next(record)) {
    if (record.action) continue;
    (void)PacketName(record.Bytes(), record.Count());
    for (int i = 0; i < record.Count() && i < 4; ++i) {
      const uint8_t address = record.Bytes()[i];
      (void)RoomIndexOrMain(address);
      (void)RoomAddress(RoomNumberOfAddress(address));
      (void)RoomGroup(address);
    }
  }
  (void)PacketName(nullptr, 0);
  return 0;
}
