/*
 * Converts packets to frame text and back. EncodeFrame writes each byte as two upper-case hex
 * digits and a blank, then closes with the XOR check. EchoFrame rewrites a frame's type digits
 * into the local echo code. FrameDecoder assembles digits into bytes between STX and ETX or EOT
 * and hands each packet to its handler, decoding text that arrives during a delivery on separate
 * state.
 */
#include "qlink/frame_codec.h"

#include <array>

#include "qlink/protocol.h"

namespace probar {
namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

// Nibble value of a frame digit; -1 for every other character. Lower-case digits are not
// frame digits.
constexpr std::array<int8_t, 256> MakeNibbleTable() {
  std::array<int8_t, 256> table{};
  for (auto& v : table) v = -1;
  for (int c = '0'; c <= '9'; ++c) table[c] = static_cast<int8_t>(c - '0');
  for (int c = 'A'; c <= 'F'; ++c) table[c] = static_cast<int8_t>(c - 'A' + 10);
  return table;
}
constexpr auto kNibble = MakeNibbleTable();

void AppendHex(std::string& out, uint8_t value) {
  out.push_back(kHexDigits[value >> 4]);
  out.push_back(kHexDigits[value & 0x0F]);
}

int EchoCode(int type) {
  for (int code = 0; code < qlink::kEchoCodeCount; ++code)
    if (qlink::kEchoedTypes[code] == type) return code;
  // Types outside the table keep their own value, so their digits come out unchanged.
  return type;
}

}  // namespace

std::string EncodeFrame(const uint8_t* bytes, int count) {
  std::string frame;
  frame.reserve(static_cast<size_t>(count > 0 ? count : 0) * 3 + 4);
  frame.push_back(kStx);
  uint8_t check = 0;
  for (int i = 0; i < count; ++i) {
    AppendHex(frame, bytes[i]);
    frame.push_back(' ');
    // Example: bytes 56 01 give STX "56 01 57" ETX, since 0x56 ^ 0x01 = 0x57.
    check ^= bytes[i];
  }
  AppendHex(frame, check);
  frame.push_back(kEtx);
  return frame;
}

std::string EchoFrame(const std::string& frame) {
  if (frame.size() < 3 || frame[0] != kStx) return {};
  const int high = kNibble[static_cast<uint8_t>(frame[1])];
  const int low = kNibble[static_cast<uint8_t>(frame[2])];
  if (high < 0 || low < 0) return {};
  const int type = high * 16 + low;
  if (type == qlink::kTypeBoot) return {};
  std::string echo = frame;
  const int code = EchoCode(type);
  // Example: type 56 is index 2 in the echo table, so its digits become "02".
  echo[1] = kHexDigits[code >> 4];
  echo[2] = kHexDigits[code & 0x0F];
  return echo;
}

void FrameDecoder::SetPacketHandler(PacketHandler handler) { packetHandler_ = std::move(handler); }

void FrameDecoder::SetKeepAliveHandler(std::function<void()> handler) {
  keepAliveHandler_ = std::move(handler);
}

void FrameDecoder::Decode(std::string_view text) {
  if (depth_ == 0) {
    Run(state_, text);
  } else {
    // Text decoded from inside a delivery (the echo of a frame a panel sends) gets a state
    // of its own, so that it neither overwrites the packet being delivered nor joins the
    // half-received frame of the outer text.
    State nested;
    Run(nested, text);
  }
}

void FrameDecoder::Run(State& s, std::string_view text) {
  for (const char ch : text) {
    const int v = kNibble[static_cast<uint8_t>(ch)];
    if (v >= 0) {
      if (s.count < kMaxPacket) {
        // Example: "4" adds 4 and shifts to 0x40; "3" then adds 3 to make 0x43, steps count to 1
        // and zeroes the next slot, which at count 256 is the spare byte of the buffer.
        s.buffer[s.count] = static_cast<uint8_t>(s.buffer[s.count] + v);
        if (s.lowNibble) {
          ++s.count;
          s.buffer[s.count] = 0;
        } else {
          s.buffer[s.count] = static_cast<uint8_t>(s.buffer[s.count] << 4);
        }
      }
      // Digits past kMaxPacket are dropped but still flip the nibble phase.
      s.lowNibble = !s.lowNibble;
      continue;
    }
    switch (ch) {
      case kStx:
        s.count = 0;
        s.buffer[0] = 0;
        s.lowNibble = false;
        break;
      case kEtx:
        Deliver(s, 0);
        break;
      case kEot:
        Deliver(s, 1);
        break;
      case '!':
        if (keepAliveHandler_) keepAliveHandler_();
        break;
      // Blanks between bytes and any other character are skipped.
      default:
        break;
    }
  }
}

void FrameDecoder::Deliver(State& s, int endFlag) {
  if (!packetHandler_) return;
  struct DepthGuard {
    int& depth;
    explicit DepthGuard(int& d) : depth(d) { ++depth; }
    ~DepthGuard() { --depth; }
  } guard(depth_);
  packetHandler_(s.buffer, s.count, endFlag);
}

}  // namespace probar
