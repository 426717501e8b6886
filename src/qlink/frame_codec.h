#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace probar {

// Frame control characters.
constexpr char kStx = 0x02;
constexpr char kEtx = 0x03;
constexpr char kEot = 0x04;
// Longest packet the decoder holds.
constexpr int kMaxPacket = 256;

// Frame text for a packet (type byte, header bytes, payload): STX, "%02X " per byte,
// the XOR check byte as "%02X", ETX.
std::string EncodeFrame(const uint8_t* bytes, int count);

// The local echo of a frame made by EncodeFrame: the type byte's two digits replaced by its
// echo code (43->00, 53->01, 56->02, A5->04, 5A->05, CC->06, others unchanged);
// an empty string when the frame is not echoed (type byte 55).
std::string EchoFrame(const std::string& frame);

// Turns received frame text into packets. A packet holds every byte received between STX
// and ETX/EOT, the check byte included; the check byte is not verified here.
class FrameDecoder {
 public:
  // bytes: the receive buffer, valid only during the call; endFlag 0 after ETX, 1 after EOT.
  using PacketHandler = std::function<void(const uint8_t* bytes, int count, int endFlag)>;
  void SetPacketHandler(PacketHandler handler);
  // Called for every "!" (the connection manager restarts its keep-alive timer there).
  void SetKeepAliveHandler(std::function<void()> handler);
  // Feeds received text; state carries over between calls. Re-entrant: a handler may send, and
  // the local echo of that frame is decoded and delivered before the send returns. Whatever is
  // decoded from inside a handler must not change the bytes of the packet still being delivered,
  // nor the half-received frame of the outer text (the echo gets decoder state of its own).
  void Decode(std::string_view text);

 private:
  struct State {
    // One byte beyond the packet for the terminating zero the byte assembly writes.
    uint8_t buffer[kMaxPacket + 1] = {};
    int count = 0;
    bool lowNibble = false;
  };
  void Run(State& state, std::string_view text);
  void Deliver(State& state, int endFlag);

  PacketHandler packetHandler_;
  std::function<void()> keepAliveHandler_;
  State state_;
  int depth_ = 0;
};

}  // namespace probar
