/*
 * Carries each sent packet back as its echo. Send encodes the bytes as a frame, takes that frame's
 * echo and decodes it with the link's own decoder, whose handler passes only packets with end flag
 * 0 on to Deliver. Receive hands bus packets to Deliver directly. Deliver gives the receiver a
 * private copy and counts how deeply deliveries are nested.
 */
#include "loopback_link.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace probar::fuzz {

TLoopbackLink::TLoopbackLink(Receiver receiver) : receiver_(std::move(receiver)) {
  echoDecoder_.SetPacketHandler([this](const uint8_t* bytes, int count, int endFlag) {
    // Only deliveries with end flag 0 reach the receiver; others from the echo decoder are
    // dropped.
    if (endFlag == 0) Deliver(bytes, count);
  });
}

void TLoopbackLink::Receive(const uint8_t* bytes, int count) { Deliver(bytes, count); }

void TLoopbackLink::Send(const uint8_t* bytes, int count) {
  ++sent_;
  // An empty echo delivers nothing, but the send is still counted.
  const std::string echo = EchoFrame(EncodeFrame(bytes, count));
  if (!echo.empty()) echoDecoder_.Decode(echo);
}

void TLoopbackLink::Deliver(const uint8_t* bytes, int count) {
  // Each send made from inside a receiver nests one more Deliver, so a handler that keeps
  // answering its own echo reaches 64 here and stops the run.
  if (depth_ >= kMaxDepth) {
    std::fprintf(stderr, "A packet handler keeps answering its own echo (%d deliveries deep).\n", depth_);
    std::abort();
  }
  // A negative count gives an empty buffer; the copy lets the receiver change the bytes without
  // touching the caller's.
  std::vector<uint8_t> copy(bytes, bytes + (count > 0 ? count : 0));
  ++depth_;
  if (receiver_) receiver_(copy.data(), static_cast<int>(copy.size()));
  --depth_;
}

}  // namespace probar::fuzz
