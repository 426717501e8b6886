#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "qlink/send_callback.h"
#include "base/canvas.h"

namespace probar {

// The link error statistics of the 80 bus slots (00 to 4F): the counters the installation
// reports, the room names it announces, the room list request and the counter requests.
// The statistics panel is a view over this table.
class TStatisticsTable {
 public:
  static constexpr int kSlotCount = 80;
  static constexpr int kColumnCount = 5;
  enum TColumn { colSlot = 0, colRoom = 1, colOverruns = 2, colOverflows = 3, colCrcErrors = 4 };
  static constexpr uint8_t kNoSource = 0xFF;

  // What a received packet changed (bits).
  enum TChange { chNone = 0, chSource = 1, chNames = 2, chCounters = 4, chTimerStopped = 8, chOrder = 16 };

  explicit TStatisticsTable(SendCallback send);

  // Handles a received packet (check byte included in count); returns TChange bits.
  int ReceivePacket(const uint8_t* bytes, int count);

  // One tick of the 3-second room list timer: sends the room list request once a source is known.
  void RoomListTimerTick();
  // False once the first room entry has arrived; the timer is not started again.
  bool RoomListTimerActive() const { return roomListTimerActive_; }
  uint8_t RoomListSource() const { return roomListSource_; }

  // Refresh: the counter request.
  void RequestCounters();
  // Clear: the clear packet when the user confirmed, then the counter request in any case.
  void ClearCounters(bool confirmed);

  static std::string HeaderText(int column);
  // Text of a cell; slot 0 to 79, column 0 to 4. Counters not yet received are empty.
  std::string CellText(int slot, int column) const;
  std::optional<int> Counter(int slot, int kind) const { return counters_[slot][kind]; }
  const std::string& RoomName(int slot) const { return names_[slot]; }

  // How a cell is drawn: background, text colour, text offset from the cell's left edge.
  struct TCellStyle {
    TColor background;
    TColor text;
    int textOffset = 0;
  };
  static TCellStyle HeaderStyle();
  static TCellStyle CellStyle(int column, const std::string& text);

  // Every column's width for the panel's outer width.
  static int ColumnWidth(int outerWidth);

  // Row order. A click on a counter column's heading sorts by that counter, largest first;
  // another click on the same heading smallest first, then largest first again. The Slot
  // heading goes back to slot order; the Room heading changes nothing. Slots without a
  // counter come last either way; equal counters keep slot order.
  // Returns true when the row order changed.
  bool HeaderClicked(int column);
  int SortColumn() const { return sortColumn_; }  // -1: slot order
  bool SortDescending() const { return descending_; }
  // The slot shown in display row (0 to 79) and the reverse.
  int SlotAtRow(int row) const { return order_[row]; }
  int RowOfSlot(int slot) const { return rowOf_[slot]; }

 private:
  // Sorts again after new counters; true when the order changed.
  bool Resort();

  SendCallback send_;
  uint8_t roomListSource_ = kNoSource;
  bool roomListTimerActive_ = true;
  std::array<std::string, kSlotCount> names_{};
  std::array<std::array<std::optional<int>, 3>, kSlotCount> counters_{};
  int sortColumn_ = -1;
  bool descending_ = true;
  std::array<int, kSlotCount> order_{};
  std::array<int, kSlotCount> rowOf_{};
};

}  // namespace probar
