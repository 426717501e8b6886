#include "bustools/statistics_table.h"

#include <algorithm>
#include <cstdio>

#include "qlink/room_address.h"

namespace probar {

namespace {

// Bytes of a received packet before its check byte.
int DataLength(int count) { return count > 0 ? count - 1 : 0; }

}  // namespace

TStatisticsTable::TStatisticsTable(SendCallback send) : send_(std::move(send)) {
  for (int i = 0; i < kSlotCount; ++i) order_[i] = rowOf_[i] = i;
}

void TStatisticsTable::Send(std::initializer_list<uint8_t> bytes) {
  if (send_) send_(bytes.begin(), static_cast<int>(bytes.size()));
}

int TStatisticsTable::ReceivePacket(const uint8_t* bytes, int count) {
  const int length = DataLength(count);
  if (length < 3) return chNone;
  switch (bytes[2]) {
    case 0xF6:
      roomListSource_ = bytes[1];
      return chSource;
    case 0x83: {
      // An entry too short for its room number and type is no room entry.
      if (length < 5) return chNone;
      const int change = roomListTimerActive_ ? chTimerStopped : chNone;
      roomListTimerActive_ = false;
      const int room = bytes[3];
      if (room > kMaxRoom) return change;
      const uint8_t type = bytes[4];
      // The name ends at its zero byte, or at the packet's end when it has none.
      std::string name;
      for (int i = 5; i < length && bytes[i] != 0; ++i) name.push_back(static_cast<char>(bytes[i]));
      if (type != 0) name += " *";
      names_[RoomAddress(room)] = std::move(name);
      return change | chNames;
    }
    case 0x09: {
      if (length < 22 || bytes[3] != 0x0A) return chNone;
      const int block = bytes[4];
      const int kind = bytes[5];
      if (block > 4 || kind > 2) return chNone;
      for (int i = 0; i < 16; ++i) counters_[16 * block + i][kind] = bytes[6 + i];
      return Resort() ? chCounters | chOrder : chCounters;
    }
    default:
      return chNone;
  }
}

void TStatisticsTable::RoomListTimerTick() {
  if (!roomListTimerActive_ || roomListSource_ == kNoSource) return;
  Send({roomListSource_, 0xFF, 0x34});
}

void TStatisticsTable::RequestCounters() { Send({0x7F, 0xFF, 0x09, 0x09}); }

void TStatisticsTable::ClearCounters(bool confirmed) {
  if (confirmed) Send({0x7F, 0xFF, 0x09, 0x0B});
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
      std::snprintf(text, sizeof text, "0x%02X", slot);
      return text;
    }
    case colRoom:
      return names_[slot];
    case colOverruns:
    case colOverflows:
    case colCrcErrors: {
      const auto& value = counters_[slot][column - colOverruns];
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
  return {kBlack, text == "0" ? kWhite : kRed, 20};
}

int TStatisticsTable::ColumnWidth(int outerWidth) {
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
  if (sortColumn_ >= colOverruns) {
    const int kind = sortColumn_ - colOverruns;
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
      const auto& va = counters_[a][kind];
      const auto& vb = counters_[b][kind];
      if (!va || !vb) return va.has_value() && !vb.has_value();
      return descending_ ? *va > *vb : *va < *vb;
    });
  }
  if (order == order_) return false;
  order_ = order;
  for (int row = 0; row < kSlotCount; ++row) rowOf_[order_[row]] = row;
  return true;
}

}  // namespace probar
