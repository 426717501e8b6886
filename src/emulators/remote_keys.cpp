/*
 * Holds the handset's key table and turns a key into its bus packet and its hint text. Each entry
 * gives a caption, a key code, a kind and a rectangle in the panel. Plain keys and source keys
 * differ only in where the packet and the hint put the code.
 */
#include "emulators/remote_keys.h"

#include <cstdio>

#include "qlink/room_packets.h"

namespace probar {

namespace {

// These one-letter aliases keep the table rows short.
constexpr TRemoteKeyKind K = TRemoteKeyKind::Plain;
constexpr TRemoteKeyKind S = TRemoteKeyKind::Source;

// Columns: the keypad's three, the navigation's three and the four of the lower rows.
constexpr int kPad[] = {6, 46, 86};
// With the widths the table uses, the 36-wide keypad keys leave 4-pixel gaps and the 54-wide
// navigation keys leave 14-pixel gaps.
constexpr int kNav[] = {6, 74, 142};
// Four 46-wide keys placed 48 apart leave 2-pixel gaps.
constexpr int kRow[] = {6, 54, 102, 150};

}  // namespace

const std::vector<TRemoteKey>& RemoteKeys() {
  // Built once, on the first call. Several captions such as "+", "-", "<" and ">" appear more than
  // once with different codes, so only the code and the position tell these keys apart.
  static const std::vector<TRemoteKey> keys = {
      {"Off", 0x0C, K, 142, 6, 54, 22},
      {"1", 0x01, K, kPad[0], 34, 36, 22},
      {"2", 0x02, K, kPad[1], 34, 36, 22},
      {"3", 0x03, K, kPad[2], 34, 36, 22},
      {"4", 0x04, K, kPad[0], 58, 36, 22},
      {"5", 0x05, K, kPad[1], 58, 36, 22},
      {"6", 0x06, K, kPad[2], 58, 36, 22},
      {"7", 0x07, K, kPad[0], 82, 36, 22},
      {"8", 0x08, K, kPad[1], 82, 36, 22},
      {"9", 0x09, K, kPad[2], 82, 36, 22},
      {"0", 0x00, K, kPad[1], 106, 36, 22},
      {"+", 0x10, K, 142, 50, 54, 22},
      {"-", 0x11, K, 142, 74, 54, 22},
      {"Menu", 0x22, K, kNav[0], 134, 54, 22},
      {"/\\", 0x23, K, kNav[1], 134, 54, 22},
      {"Setup", 0x35, K, kNav[2], 134, 54, 22},
      {"<", 0x25, K, kNav[0], 158, 54, 22},
      {">", 0x26, K, kNav[2], 158, 54, 22},
      {"TV On", 0x0A, K, kNav[0], 182, 54, 22},
      {"\\/", 0x24, K, kNav[1], 182, 54, 22},
      {"TV Off", 0x0B, K, kNav[2], 182, 54, 22},
      {"<", 0x21, K, kRow[0], 212, 46, 22},
      {">", 0x20, K, kRow[1], 212, 46, 22},
      {"<<", 0x32, K, kRow[2], 212, 46, 22},
      {">>", 0x34, K, kRow[3], 212, 46, 22},
      {"OK", 0x2C, K, kRow[0], 236, 46, 22},
      {"Play", 0x28, K, kRow[1], 236, 46, 22},
      {"Pause", 0x30, K, kRow[2], 236, 46, 22},
      {"Stop", 0x36, K, kRow[3], 236, 46, 22},
      {"Green", 0x2C, K, kRow[0], 262, 46, 22},
      {"Red", 0x2B, K, kRow[1], 262, 46, 22},
      {"Blue", 0x2E, K, kRow[2], 262, 46, 22},
      {"Yellow", 0x2D, K, kRow[3], 262, 46, 22},
      {"+", 0x18, K, kRow[0], 306, 46, 22},
      {"+", 0x16, K, kRow[1], 306, 46, 22},
      {"+", 0x1A, K, kRow[2], 306, 46, 22},
      {"-", 0x19, K, kRow[0], 330, 46, 22},
      {"-", 0x17, K, kRow[1], 330, 46, 22},
      {"-", 0x1B, K, kRow[2], 330, 46, 22},
      {"Mute", 0x0D, K, kRow[3], 306, 46, 22},
      {"DSP", 0x1D, K, kRow[3], 330, 46, 22},
      {"DVD", 0x14, S, kRow[0], 362, 46, 22},
      {"Tuner", 0x11, S, kRow[1], 362, 46, 22},
      {"TV", 0x00, S, kRow[2], 362, 46, 22},
      {"Tape", 0x12, S, kRow[3], 362, 46, 22},
      {"Light", 0x1E, S, kRow[0], 386, 46, 22},
      {"Server", 0x07, S, kRow[1], 386, 46, 22},
      {"Aux-2", 0x15, S, kRow[2], 386, 46, 22},
      {"Aux-3", 0x16, S, kRow[3], 386, 46, 22},
      {"Local", 0x13, S, kRow[0], 410, 46, 22},
      {"Local-1", 0x1A, S, kRow[1], 410, 46, 22},
      {"Local-2", 0x1B, S, kRow[2], 410, 46, 22},
      {"Local-3", 0x1C, S, kRow[3], 410, 46, 22},
  };
  return keys;
}

std::vector<uint8_t> RemoteKeyPacket(uint8_t code, TRemoteKeyKind kind) {
  // The kind becomes the builder's one flag, and the code is passed through unchanged.
  return qlink::BuildRemoteKey(code, kind == TRemoteKeyKind::Source);
}

std::string RemoteKeyHint(uint8_t code, TRemoteKeyKind kind) {
  char text[32];
  // The code is written as two upper-case hex digits after a fixed prefix. Plain 0x0D gives "Code:
  // $XX0D" and source 0x07 gives "Code: $3F07"; 32 bytes leave ample room.
  std::snprintf(text, sizeof text, kind == TRemoteKeyKind::Source ? "Code: $3F%02X" : "Code: $XX%02X", code);
  return text;
}

}  // namespace probar
