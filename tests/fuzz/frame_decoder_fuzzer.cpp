// The receive decoder over any received text, with a packet handler that answers from inside the
// delivery as the panels do: the local echo of its answer is decoded while the outer packet is
// still being delivered and the outer frame may be half received.
//
// Checks beyond memory safety: a delivery never holds more than kMaxPacket bytes; the echo
// arrives inside the send with the sent bytes, the echo code in place of the type byte and the
// check byte of the original; the nested echo leaves the outer packet's bytes as they were; and
// text fed in pieces gives the same packets as the whole text at once.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "qlink/frame_codec.h"

namespace probar::fuzz {
namespace {

void Fail(const char* what) {
  std::fprintf(stderr, "%s\n", what);
  std::abort();
}

struct TDelivery {
  int depth;
  int endFlag;
  std::vector<uint8_t> bytes;
  bool operator==(const TDelivery&) const = default;
};

class TAnsweringReceiver {
 public:
  TAnsweringReceiver() {
    decoder_.SetPacketHandler([this](const uint8_t* b, int n, int end) { Handle(b, n, end); });
    decoder_.SetKeepAliveHandler([this] { ++keepAlives_; });
  }

  void Feed(std::string_view text) { decoder_.Decode(text); }
  const std::vector<TDelivery>& Deliveries() const { return deliveries_; }
  int KeepAlives() const { return keepAlives_; }

 private:
  void Handle(const uint8_t* bytes, int count, int endFlag) {
    if (count < 0 || count > kMaxPacket) Fail("A delivery outside 0..kMaxPacket bytes.");
    std::vector<uint8_t> packet(bytes, bytes + count);
    deliveries_.push_back({depth_, endFlag, packet});
    if (expectEcho_) {
      expectEcho_ = false;
      if (packet != echo_) Fail("The echo is not the packet that was sent.");
    }
    // Packets with an odd type byte are answered with their own bytes (less the check byte),
    // up to three deliveries deep.
    if (endFlag != 0 || count < 2 || (bytes[0] & 1) == 0 || depth_ >= 3) return;
    const int sent = count - 1;
    const std::string frame = EncodeFrame(bytes, sent);
    const std::string echo = EchoFrame(frame);
    if (echo.empty() != (bytes[0] == 0x55)) Fail("Only type 55 goes without an echo.");
    if (!echo.empty()) {
      echo_ = ExpectedEcho(bytes, sent);
      expectEcho_ = true;
      ++depth_;
      decoder_.Decode(echo);
      --depth_;
      if (expectEcho_) Fail("The echo was not delivered inside the send.");
    }
    if (!std::equal(packet.begin(), packet.end(), bytes)) Fail("The echo changed the packet being delivered.");
  }

  static std::vector<uint8_t> ExpectedEcho(const uint8_t* bytes, int count) {
    std::vector<uint8_t> echo(bytes, bytes + count);
    uint8_t check = 0;
    for (uint8_t b : echo) check ^= b;
    echo.push_back(check);
    switch (echo[0]) {
      case 0x43: echo[0] = 0x00; break;
      case 0x53: echo[0] = 0x01; break;
      case 0x56: echo[0] = 0x02; break;
      case 0xA5: echo[0] = 0x04; break;
      case 0x5A: echo[0] = 0x05; break;
      case 0xCC: echo[0] = 0x06; break;
      default: break;
    }
    return echo;
  }

  FrameDecoder decoder_;
  std::vector<TDelivery> deliveries_;
  std::vector<uint8_t> echo_;
  bool expectEcho_ = false;
  int depth_ = 0;
  int keepAlives_ = 0;
};

}  // namespace
}  // namespace probar::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace probar::fuzz;
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  TAnsweringReceiver whole;
  whole.Feed(text);

  // The same text in pieces of 1 to 16 characters, the sizes taken from the text itself.
  TAnsweringReceiver pieces;
  size_t pos = 0;
  while (pos < text.size()) {
    const size_t piece = 1 + static_cast<uint8_t>(text[pos]) % 16;
    pieces.Feed(text.substr(pos, piece));
    pos += piece;
  }
  if (pieces.Deliveries() != whole.Deliveries() || pieces.KeepAlives() != whole.KeepAlives())
    Fail("Text fed in pieces decodes differently from the whole text.");

  // The echo of whatever a frame looks like must not read beyond it.
  const std::string frame(text);
  (void)probar::EchoFrame(frame);
  return 0;
}
