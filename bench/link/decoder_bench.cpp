// Decoder throughput: MB/s of frame text and packets/s delivered to a trivial handler.
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "qlink/frame_codec.h"

int main() {
  using Clock = std::chrono::steady_clock;
  // A mix of packet lengths as they occur on the bus.
  std::string text;
  // Counted so that the exit status can check delivery against it.
  int packetsInText = 0;
  // Appends frames until the text is at least 1 MiB (1 << 20 bytes); lengths run from 4 to 43
  // bytes.
  for (int i = 0; text.size() < (1u << 20); ++i) {
    std::vector<uint8_t> packet(4 + (i * 7) % 40);
    for (size_t j = 0; j < packet.size(); ++j) packet[j] = static_cast<uint8_t>(i + j);
    text += probar::EncodeFrame(packet.data(), static_cast<int>(packet.size()));
    ++packetsInText;
  }

  probar::FrameDecoder decoder;
  long long delivered = 0;
  unsigned checksum = 0;
  // Summing the last byte gives the handler work that uses the data; n == 0 is guarded against.
  decoder.SetPacketHandler([&](const uint8_t* b, int n, int) {
    ++delivered;
    checksum += n ? b[n - 1] : 0;
  });

  const int rounds = 200;
  const auto start = Clock::now();
  // The same text goes through one decoder 200 times.
  for (int r = 0; r < rounds; ++r) decoder.Decode(text);
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();

  const double megabytes = static_cast<double>(text.size()) * rounds / 1e6;
  std::printf("frame text decoded: %.1f MB in %.3f s = %.0f MB/s\n", megabytes, seconds, megabytes / seconds);
  std::printf("packets delivered: %lld = %.2f million packets/s (checksum %u)\n", delivered,
              delivered / seconds / 1e6, checksum);
  // Exits 1 unless every encoded packet was delivered in every round.
  return delivered == static_cast<long long>(packetsInText) * rounds ? 0 : 1;
}
