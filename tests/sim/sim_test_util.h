#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "qlink/frame_codec.h"
#include "sim/bus_simulator.h"
#include "support/bus_packet.h"

namespace probar::sim::test {

using TBytes = std::vector<uint8_t>;

struct TReceived {
  TBytes bytes;     // check byte included
  int endFlag = 0;
  int64_t atUs = 0;  // simulated time of arrival
};

// A simulator with no unrequested traffic, its output decoded into packets.
class TSimHarness {
 public:
  explicit TSimHarness(TSimConfig config = Quiet(DefaultSimConfig())) : sim(std::move(config)) {
    decoder.SetPacketHandler([this](const uint8_t* b, int n, int end) {
      received.push_back({TBytes(b, b + n), end, sim.NowUs()});
    });
    sim.SetOutputHandler([this](std::string_view text) {
      characters += static_cast<int64_t>(text.size());
      decoder.Decode(text);
    });
  }

  static TSimConfig Quiet(TSimConfig c) {
    c.linkErrorIntervalMs = 0;
    c.streamRate = 0;
    c.roomSourceIntervalMs = 0;
    c.roomTableFirstMs = 0;
    return c;
  }

  void Send(const TBytes& bytes) { sim.Write(EncodeFrame(bytes.data(), static_cast<int>(bytes.size()))); }

  // Packets received so far whose byte 2 (or byte 1 for the boot and version services) is code.
  std::vector<TBytes> WithCommand(uint8_t command) const {
    std::vector<TBytes> out;
    for (const auto& r : received)
      if (r.bytes.size() > 3 && r.bytes[2] == command) out.push_back(r.bytes);
    return out;
  }

  TBusSimulator sim;
  FrameDecoder decoder;
  std::vector<TReceived> received;
  int64_t characters = 0;
};

// The bytes without the check byte, after checking it.
inline TBytes Payload(const TBytes& packet) {
  if (!probar::test::CheckRight(packet)) return {};
  return TBytes(packet.begin(), packet.end() - 1);
}

}  // namespace probar::sim::test
