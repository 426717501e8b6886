/*
 * Keeps the room name and three error counters of each bus slot as received packets report them,
 * together with the row order the panel shows. ReceivePacket tries the room list source, room
 * entry and counter block parsers in turn and returns what changed as bits. The first room entry
 * stops the room list timer for good. order_ maps display row to slot and rowOf_ is its inverse;
 * Resort rebuilds both after new counters or a heading click.
 */
#include "bustools/statistics_table.h"

#include <algorithm>
#include <cstdio>

#include "qlink/room_address.h"
#include "qlink/room_packets.h"

namespace probar {

TStatisticsTable::TStatisticsTable(SendCallback send) : send_(std::move(send)) {
  // Slot order until the first sort.
  for (int i = 0; i < kSlotCount; ++i) order_[i] = rowOf_[i] = i;
}

int TStatisticsTable::ReceivePacket(const uint8_t* bytes, int count) {
  if (const auto source = qlink::ParseRoomListSource(bytes, count)) {
    roomListSource_ = *source;
    return chSource;
  }
  // An entry too short for its room number and type is no room entry.
  if (const auto entry = qlink::ParseRoomEntry(bytes, count)) {
    // The timer-stopped bit is reported only with the first entry; later entries only update
    // names.
    const int change = roomListTimerActive_ ? chTimerStopped : chNone;
    roomListTimerActive_ = false;
    if (entry->room > kMaxRoom) return change;
    // Names are kept by the room's bus address, which is the slot, not by room number; a non-zero
    // type is marked with a trailing " *".
    names_[RoomAddress(entry->room)] = entry->type != 0 ? entry->name + " *" : entry->name;
    return change | chNames;
  }
  if (const auto block = qlink::ParseCounterBlock(bytes, count)) {
    // Only blocks 0 to 4 and kinds 0 to 2 fit counters_, kind k feeding column colOverruns + k;
    // other blocks change nothing.
    if (block->block > 4 || block->kind > 2) return chNone;
    for (int i = 0; i < qlink::kCountersPerBlock; ++i)
      counters_[qlink::kCountersPerBlock * block->block + i][block->kind] = block->counters[i];
    return Resort() ? chCounters | chOrder : chCounters;
  }
  return chNone;
}

void TStatisticsTable::RoomListTimerTick() {
  // Nothing is requested until a room list source has been seen.
  if (!roomListTimerActive_ || roomListSource_ == kNoSource) return;
  qlink::SendPacket(send_, qlink::BuildRoomTableRequest(roomListSource_));
}

void TStatisticsTable::RequestCounters() { qlink::SendPacket(send_, qlink::BuildCounterRequest()); }

void TStatisticsTable::ClearCounters(bool confirmed) {
  if (confirmed) qlink::SendPacket(send_, qlink::BuildCounterClear());
  RequestCounters();
}

std::string TStatisticsTable::HeaderText(int column) {
  static const char* const kHeaders[kColumnCount] = {"Slot", "Room", "Overruns", "Overflows",
                                                     "CRC Errors"};
  return column >= 0 && column < kColumnCount ? kHeaders[column] : std::string();
}

std::string TStatisticsTable::CellText(int slot, int column) const {
  if (slot < 0 || slot >= kSlotCount) return {};
  switch (column) {
    case colSlot: {
      char text[8];
      // The slot in hex: slot 79 shows as 0x4F.
      std::snprintf(text, sizeof text, "0x%02X", slot);
      return text;
    }
    case colRoom:
      return names_[slot];
    case colOverruns:
    case colOverflows:
    case colCrcErrors: {
      const auto& value = counters_[slot][column - colOverruns];
      // A counter not yet received shows as empty, unlike a received 0.
      return value ? std::to_string(*value) : std::string();
    }
    default:
      return {};
  }
}

TStatisticsTable::TCellStyle TStatisticsTable::HeaderStyle() {
  return {TColor{128, 128, 128}, TColor{255, 255, 255}, 0};
}

TStatisticsTable::TCellStyle TStatisticsTable::CellStyle(int column, const std::string& text) {
  constexpr TColor kBlack{0, 0, 0}, kWhite{255, 255, 255}, kRed{255, 0, 0};
  if (column < colOverruns) return {kBlack, kWhite, 0};
  // Counter cells are red unless their text is exactly "0", so empty cells are red too; text sits
  // 20 from the left edge.
  return {kBlack, text == "0" ? kWhite : kRed, 20};
}

int TStatisticsTable::ColumnWidth(int outerWidth) {
  // 24 is taken off before dividing evenly: an outer width of 524 gives 100 per column, and 24 or
  // less gives 0.
  const int width = outerWidth - 24;
  return width > 0 ? width / kColumnCount : 0;
}

bool TStatisticsTable::HeaderClicked(int column) {
  if (column == colSlot) {
    sortColumn_ = -1;
  } else if (column >= colOverruns && column <= colCrcErrors) {
    if (sortColumn_ == column) {
      descending_ = !descending_;
    } else {
      sortColumn_ = column;
      descending_ = true;
    }
  } else {
    return false;
  }
  return Resort();
}

bool TStatisticsTable::Resort() {
  std::array<int, kSlotCount> order;
  for (int i = 0; i < kSlotCount; ++i) order[i] = i;
  // Slot order (-1) and any other column leave the identity order.
  if (sortColumn_ >= colOverruns) {
    const int kind = sortColumn_ - colOverruns;
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
      const auto& va = counters_[a][kind];
      const auto& vb = counters_[b][kind];
      // A present counter sorts before an absent one and two absent ones compare equal, so missing
      // counters come last in both directions.
      if (!va || !vb) return va.has_value() && !vb.has_value();
      return descending_ ? *va > *vb : *va < *vb;
    });
  }
  // False when the order is unchanged; otherwise both maps are replaced.
  if (order == order_) return false;
  order_ = order;
  for (int row = 0; row < kSlotCount; ++row) rowOf_[order_[row]] = row;
  return true;
}

}  // namespace probar
