#pragma once

#include <cstdint>
#include <functional>

#include "fuzz_input.h"
#include "qlink/frame_codec.h"
#include "qlink/send_callback.h"

namespace probar::fuzz {

// The link as the panels meet it on a serial port, without a port: a sent packet is encoded as a
// frame with its check byte, and its local echo is decoded and delivered to the receiver before
// the send returns, so a handler that sends is entered again from inside itself.
class TLoopbackLink {
 public:
  using Receiver = std::function<void(uint8_t* bytes, int count)>;

  // A panel that answers its own echo without end would overflow the program's stack; such a
  // chain is reported well before that.
  static constexpr int kMaxDepth = 64;

  explicit TLoopbackLink(Receiver receiver);

  // A packet from the bus, delivered in a buffer of exactly its size (the receiver may change it).
  void Receive(const uint8_t* bytes, int count);
  void Send(const uint8_t* bytes, int count);
  SendCallback Sender() {
    return [this](const uint8_t* bytes, int count) { Send(bytes, count); };
  }
  int SentCount() const { return sent_; }

 private:
  void Deliver(const uint8_t* bytes, int count);

  Receiver receiver_;
  FrameDecoder echoDecoder_;
  int depth_ = 0;
  int sent_ = 0;
};

// Plays the input's records: packets arrive from the bus through the link, actions go to `act`
// with their code.
template <typename Act>
void RunRecords(TFuzzInput& input, TLoopbackLink& link, Act act) {
  TFuzzInput::TRecord record;
  while (input.Next(record)) {
    if (record.action)
      act(record.code);
    else
      link.Receive(record.Bytes(), record.Count());
  }
}

}  // namespace probar::fuzz
