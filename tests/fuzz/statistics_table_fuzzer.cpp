// The link error statistics: room list sources, room entries and counter blocks from the bus,
// the room list timer, the requests and the heading clicks that sort the rows; every cell read
// back.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "bustools/statistics_table.h"
#include "fuzz_input.h"
#include "loopback_link.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace probar;
  TStatisticsTable* table = nullptr;
  fuzz::TLoopbackLink link([&table](uint8_t* bytes, int count) {
    if (table) table->ReceivePacket(bytes, count);
  });
  TStatisticsTable statistics(link.Sender());
  table = &statistics;

  fuzz::TFuzzInput input(data, size);
  fuzz::RunRecords(input, link, [&](uint8_t code) {
    switch (code % 4) {
      case 0: statistics.RoomListTimerTick(); break;
      case 1: statistics.RequestCounters(); break;
      case 2: statistics.ClearCounters(input.Byte() & 1); break;
      default: statistics.HeaderClicked(input.Byte() % 7 - 1); break;
    }
  });
  bool seen[TStatisticsTable::kSlotCount] = {};
  for (int row = 0; row < TStatisticsTable::kSlotCount; ++row) {
    const int slot = statistics.SlotAtRow(row);
    if (slot < 0 || slot >= TStatisticsTable::kSlotCount || seen[slot] || statistics.RowOfSlot(slot) != row) {
      std::fprintf(stderr, "The row order is no permutation of the slots.\n");
      std::abort();
    }
    seen[slot] = true;
    for (int column = 0; column < TStatisticsTable::kColumnCount; ++column)
      (void)TStatisticsTable::CellStyle(column, statistics.CellText(slot, column));
  }
  return 0;
}
