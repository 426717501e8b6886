#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "base/canvas.h"

namespace probar {

// One entry of the log window's mark list: a command code of the CD drive and its name.
struct TMarkEntry {
  int32_t code;
  const char* name;
};

// The mark list in the order the drop-down list shows it; entry 0 switches the highlight off.
// The list ends with a record whose name is empty (not counted in kMarkEntryCount).
extern const TMarkEntry kMarkTable[];
constexpr int kMarkEntryCount = 54;

constexpr int kLogRows = 200;
constexpr int kLogColumns = 6;

// The type byte that a local echo code stands for (0x00 -> 0x43 ... 0x06 -> 0xCC);
// -1 when the value is no echo code.
int EchoRestoredType(uint8_t code);

enum class TLogDirection { Tx, Rx };

// Line markers: the first character of every cell text, never drawn.
constexpr char kTimeMarker = '!';
constexpr char kSentMarker = '>';
constexpr char kReceivedMarker = '<';
constexpr char kBadCheckMarker = '%';

// One log line: six cell texts, each empty or beginning with its marker.
struct TLogLine {
  std::array<std::string, kLogColumns> cells;
  // Byte 1 as the highlight reads it from column 2: 255 when the line has no byte 1.
  int markValue = 255;
  // Changes whenever the line is rewritten (views cache what they made of a line by it).
  uint64_t serial = 0;

  bool Empty() const { return cells[0].empty(); }
  // A cell's text without its marker.
  std::string_view Text(int column) const;
  // The marker of a cell; 0 for an empty cell.
  char Marker(int column) const;
  void Clear();
};

// Rewrites line for a packet (bytes include the check byte). Only bytes that exist are shown:
// the header cells of a packet shorter than three bytes stay without a number.
// time: fraction of the day.
void FormatLogLine(TLogLine& line, TLogDirection direction, const uint8_t* bytes, int count,
                   double time);

// Text colour of a cell by its marker; column 5 takes the darker shade.
TColor LogTextColor(char marker, int column);
constexpr TColor kLogBackground{0, 0, 0};
constexpr TColor kLogHighlight{128, 128, 128};

// Whether a cell of line gets the gray highlight, given the selected mark entry and the
// state of the "Mark" button.
bool LogCellHighlighted(const TLogLine& line, int column, int markEntry, bool markDown);

// The link error counters reported in EOT frames. Counting wraps around like the
// interface's own 32-bit counters instead of overflowing.
struct TLinkErrorCounters {
  int32_t overflow = 0;
  int32_t overrun = 0;
  int32_t crcError = 0;

  // byte 0 adds to overrun, byte 1 to overflow, byte 2 to the CRC errors; bytes that the
  // packet does not have add nothing.
  void Add(const uint8_t* bytes, int count);
  // Status bar texts: 0 "Overflow: n", 1 "Overrun: n", 2 "CRC-Error: n", 3 empty.
  std::string PanelText(int panel) const;
};

// The fixed window of the newest 200 lines, oldest at row 0. Adding a line moves the others
// up by one row without moving their texts: the lines form a ring.
class TLogRing {
 public:
  // Makes room at the bottom (row 199) and returns that line for rewriting; the line that
  // was at row 0 is lost. The returned line keeps its string capacity, so a steady stream
  // of lines allocates nothing.
  TLogLine& PushLine();
  const TLogLine& Row(int row) const { return lines_[Slot(row)]; }
  // The storage place of the line shown in row; it stays with the line while it moves up.
  int Slot(int row) const { return (top_ + row) % kLogRows; }
  void Clear();

 private:
  std::array<TLogLine, kLogRows> lines_{};
  int top_ = 0;
  uint64_t serial_ = 0;
};

// What the log window does with packets, without the window.
class TLogCore {
 public:
  bool txEnabled = true;
  bool rxEnabled = true;

  // A received or echoed packet. An echo code in byte 0 is written back as the real type
  // byte (for the panels that get the packet later) when the Tx filter lets it through.
  // Returns true when a line was added.
  bool Receive(uint8_t* bytes, int count, double time);
  void ReceiveLinkErrors(const uint8_t* bytes, int count) { counters_.Add(bytes, count); }
  // Counters to 0, all lines emptied.
  void Clear();

  const TLogRing& Lines() const { return ring_; }
  const TLinkErrorCounters& Counters() const { return counters_; }

  // A line as text: the six columns without their markers, separated by tabs; empty for an
  // empty row.
  std::string RowText(int row) const;
  // Every line shown, one text line each (ends with a line feed).
  std::string AllLinesText() const;

 private:
  TLogRing ring_;
  TLinkErrorCounters counters_;
};

}  // namespace probar
