/*
 * Turns packets into the log window's text lines and keeps them in a 200-line ring.
 * TLogCore::Receive picks the direction by whether byte 0 is an echo code, drops lines that its Tx
 * or Rx filter blocks, restores the type byte in place, and has FormatLogLine rewrite the next
 * ring line. The markers set there choose colours in LogTextColor, and markValue is matched
 * against kMarkTable by LogCellHighlighted. EOT error counts add up separately in
 * TLinkErrorCounters, and RowText and AllLinesText give the lines without markers.
 */
#include "bustools/log_model.h"

#include <cmath>

#include "qlink/packet.h"
#include "qlink/protocol.h"

namespace probar {

const TMarkEntry kMarkTable[] = {
    {0xFF, "No Marking"},
    {0x00, "Get_ProtocolVersion"},
    {0x01, "Get_Version"},
    {0x11, "AC_Play"},
    {0x12, "AC_Play_Track_X"},
    {0x13, "AC_Pause"},
    {0x14, "AC_Stop"},
    {0x15, "AC_Next_Track"},
    {0x16, "AC_Previous_Track"},
    {0x19, "AC_Search_Forward"},
    {0x1A, "AC_Search_Backward"},
    {0x1B, "AC_Set_Track_XY"},
    {0x1F, "AC_Goto_Time"},
    {0x20, "AC_Get_State"},
    {0x21, "AC_Get_Disc_Cont"},
    {0x22, "AC_Get_Play_Mode"},
    {0x23, "AC_Get_Track_Name_xy"},
    {0x25, "AC_Get_Track_Length_XY"},
    {0x26, "AC_Get_Tag_XY"},
    {0x27, "AC_Get_Current_Track_Num"},
    {0x28, "AC_Get_Current_Time"},
    {0x2C, "AC_Get_BLER"},
    {0x2D, "AC_Get_FW_Version"},
    {0x2E, "AC_Get_Program_Details"},
    {0x31, "AC_Tray_Open"},
    {0x32, "AC_Tray_Close"},
    {0x41, "AC_Set_Audio_Output"},
    {0x43, "AC_Audio_Mute"},
    {0x61, "AC_Prep_Power_Down"},
    {0x65, "AC_Set_Loader_Type"},
    {0xA0, "EV_Display_Info_Changed"},
    {0xA1, "EV_State"},
    {0xA2, "EV_Playmode"},
    {0xA3, "EV_FW_Version"},
    {0xA4, "EV_Tag_XY"},
    {0xA5, "EV_Track_Length_XY"},
    {0xA6, "EV_Track_Num_XY"},
    {0xAB, "EV_Current_Track_Num"},
    {0xAC, "EV_Current_Time"},
    {0xAD, "EV_Disc_TOC_Ready"},
    {0xAE, "EV_Disc_Stopped"},
    {0xAF, "EV_Absolute_Time"},
    {0xB1, "EV_Tray_Opened"},
    {0xB2, "EV_Tray_Closed"},
    {0xB3, "EV_BLER"},
    {0xB4, "EV_Invalid_Data_Rec"},
    {0xB5, "EV_Module_Off"},
    {0xB6, "EV_Disc_Error"},
    {0xB7, "EV_Tray_Error"},
    {0xB8, "EV_Send_Buffer_Full"},
    {0xBA, "EV_Program_Details"},
    {0xBB, "EV_Tray_Opening"},
    {0xBC, "EV_Tray_Closing"},
    {0xBD, "EV_Loader_Type_Ok"},
    {0, ""},
};

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

void AppendHex(std::string& s, uint8_t v) {
  s.push_back(kHexDigits[v >> 4]);
  s.push_back(kHexDigits[v & 0x0F]);
}

// Only for 0..99, which the clamped time fields never leave.
void AppendTwoDigits(std::string& s, int v) {
  s.push_back(static_cast<char>('0' + v / 10));
  s.push_back(static_cast<char>('0' + v % 10));
}

}  // namespace

int EchoRestoredType(uint8_t code) {
  // Codes below qlink::kEchoCodeCount index qlink::kEchoedTypes; any other byte is no echo code.
  return code < qlink::kEchoCodeCount ? qlink::kEchoedTypes[code] : -1;
}

std::string_view TLogLine::Text(int column) const {
  const std::string& cell = cells[column];
  // A written cell starts with its marker, so its text is everything after the first character.
  return cell.empty() ? std::string_view() : std::string_view(cell).substr(1);
}

char TLogLine::Marker(int column) const {
  const std::string& cell = cells[column];
  return cell.empty() ? '\0' : cell[0];
}

void TLogLine::Clear() {
  for (auto& cell : cells) cell.clear();
  // 255 highlights nothing: the only table entry with code 0xFF is entry 0, which
  // LogCellHighlighted rejects.
  markValue = 255;
  serial = 0;
}

void FormatLogLine(TLogLine& line, TLogDirection direction, const uint8_t* bytes, int count,
                   double time) {
  if (!bytes || count < 0) count = 0;
  // A nonzero result from qlink::CheckByte gives every byte cell kBadCheckMarker in either
  // direction; an empty packet is never marked.
  const uint8_t check = count > 0 ? qlink::CheckByte(bytes, count) : 0;
  const bool tx = direction == TLogDirection::Tx;
  const char marker = check != 0 ? kBadCheckMarker : (tx ? kSentMarker : kReceivedMarker);

  // Time of day, rounded to the millisecond and kept inside the day.
  long long ms = 0;
  // time is a fraction of the day: 0.5 gives 43200000 ms, shown as 12:00:00.00. NaN or infinity
  // show as midnight, and the clamp stops at 23:59:59.99.
  if (std::isfinite(time)) ms = std::llround(time * 86400000.0);
  if (ms < 0) ms = 0;
  if (ms > 86399999) ms = 86399999;
  const int hours = static_cast<int>(ms / 3600000);
  const int minutes = static_cast<int>(ms / 60000 % 60);
  const int seconds = static_cast<int>(ms / 1000 % 60);
  // Hundredths are cut, not rounded: 999 ms shows as .99.
  const int hundredths = static_cast<int>(ms % 1000 / 10);

  std::string& c0 = line.cells[0];
  c0.clear();
  c0.push_back(kTimeMarker);
  AppendTwoDigits(c0, hours);
  c0.push_back(':');
  AppendTwoDigits(c0, minutes);
  c0.push_back(':');
  AppendTwoDigits(c0, seconds);
  c0.push_back('.');
  AppendTwoDigits(c0, hundredths);
  c0.append(tx ? " Tx: " : " Rx: ");

  // Columns 1 to 3 hold bytes 0 to 2. A missing byte leaves only the marker, so no cell of a
  // written line is empty.
  for (int i = 0; i < 3; ++i) {
    std::string& cell = line.cells[1 + i];
    cell.clear();
    cell.push_back(marker);
    if (i < count) AppendHex(cell, bytes[i]);
  }
  line.markValue = count >= 2 ? bytes[1] : 255;

  std::string& hex = line.cells[4];
  std::string& chars = line.cells[5];
  hex.clear();
  chars.clear();
  hex.push_back(marker);
  chars.push_back(marker);
  chars.push_back(' ');
  // Bytes from 3 on go to columns 4 and 5. Each byte is written as hex with a trailing blank, and
  // bytes 32..122 appear as characters, anything else as a blank. For example, 0x41 0x0A gives "41
  // 0A " and " A ".
  for (int i = 3; i < count; ++i) {
    const uint8_t b = bytes[i];
    AppendHex(hex, b);
    hex.push_back(' ');
    chars.push_back(b >= 32 && b <= 122 ? static_cast<char>(b) : ' ');
  }
}

TColor LogTextColor(char marker, int column) {
  // Column 5, the character column, takes the darker shade. Time cells are gray in any column.
  const bool dark = column == 5;
  switch (marker) {
    case kSentMarker: return dark ? TColor{128, 128, 0} : TColor{255, 255, 0};
    case kReceivedMarker: return dark ? TColor{0, 128, 0} : TColor{0, 255, 0};
    case kBadCheckMarker: return dark ? TColor{128, 0, 0} : TColor{255, 0, 0};
    case kTimeMarker: return TColor{128, 128, 128};
    default: return TColor{128, 128, 128};
  }
}

bool LogCellHighlighted(const TLogLine& line, int column, int markEntry, bool markDown) {
  // The time column is never highlighted, and nothing is highlighted while Mark is up.
  if (column < 1 || column > 5 || !markDown) return false;
  // Entry 0 ("No Marking") and indexes outside the table highlight nothing.
  if (markEntry <= 0 || markEntry >= kMarkEntryCount) return false;
  return line.markValue == kMarkTable[markEntry].code;
}

void TLinkErrorCounters::Add(const uint8_t* bytes, int count) {
  if (!bytes) return;
  auto add = [](int32_t& counter, uint8_t value) {
    // Adds in unsigned arithmetic and converts back, so a count past INT32_MAX wraps to a negative
    // value instead of overflowing.
    counter = static_cast<int32_t>(static_cast<uint32_t>(counter) + value);
  };
  if (count > 0) add(overrun, bytes[0]);
  if (count > 1) add(overflow, bytes[1]);
  if (count > 2) add(crcError, bytes[2]);
}

std::string TLinkErrorCounters::PanelText(int panel) const {
  switch (panel) {
    case 0: return "Overflow: " + std::to_string(overflow);
    case 1: return "Overrun: " + std::to_string(overrun);
    case 2: return "CRC-Error: " + std::to_string(crcError);
    default: return {};
  }
}

// top_ is the slot of row 0. The new line takes that slot, and advancing top_ makes it row 199:
// with top_ at 0, slot 0 is rewritten and Slot(199) is (1 + 199) % 200 = 0.
TLogLine& TLogRing::PushLine() {
  TLogLine& line = lines_[top_];
  top_ = (top_ + 1) % kLogRows;
  // Clear leaves serial_ alone, so a rewritten line never gets a serial that a view cached before.
  line.serial = ++serial_;
  return line;
}

void TLogRing::Clear() {
  for (auto& line : lines_) line.Clear();
  // The next PushLine fills slot 0, shown as row 199.
  top_ = 0;
}

bool TLogCore::Receive(uint8_t* bytes, int count, double time) {
  if (!bytes) count = 0;
  // Null bytes or an empty packet count as received, so only the Rx filter applies.
  const int restored = count > 0 ? EchoRestoredType(bytes[0]) : -1;
  TLogDirection direction;
  if (restored >= 0) {
    // A blocked echo is not restored: byte 0 keeps its echo code for whoever gets the packet next.
    if (!txEnabled) return false;
    bytes[0] = static_cast<uint8_t>(restored);
    direction = TLogDirection::Tx;
  } else {
    if (!rxEnabled) return false;
    direction = TLogDirection::Rx;
  }
  FormatLogLine(ring_.PushLine(), direction, bytes, count, time);
  return true;
}

void TLogCore::Clear() {
  // Only the counters and lines are reset; the Tx and Rx filters keep their settings.
  counters_ = {};
  ring_.Clear();
}

std::string TLogCore::RowText(int row) const {
  const TLogLine& line = ring_.Row(row);
  // Empty tests cells[0], which FormatLogLine always fills, so this skips only rows never written
  // since Clear.
  if (line.Empty()) return {};
  std::string text;
  for (int c = 0; c < kLogColumns; ++c) {
    if (c > 0) text.push_back('\t');
    text.append(line.Text(c));
  }
  return text;
}

std::string TLogCore::AllLinesText() const {
  std::string text;
  for (int row = 0; row < kLogRows; ++row) {
    // A partly filled ring gives only its written lines, oldest first.
    if (ring_.Row(row).Empty()) continue;
    text.append(RowText(row));
    text.push_back('\n');
  }
  return text;
}

}  // namespace probar
