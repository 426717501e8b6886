// The speaker equalizer's acknowledgements: every packet that asks for the next band releases the
// highest pending band, whose own echo asks again, so all pending bands leave in one burst. The
// user's changes mark bands pending and set the maximum output.
#include <array>
#include <cstdint>

#include "equalizer/band_filter.h"
#include "equalizer/speaker_equalizer.h"
#include "fuzz_input.h"
#include "loopback_link.h"

namespace {

using namespace probar;

struct TEqualizer {
  fuzz::TLoopbackLink* link = nullptr;
  std::array<bool, kBandCount> pending{};
  std::array<TBandSettings, kBandCount> bands{};
  int bandsSent = 0;

  void Receive(const uint8_t* bytes, int count) {
    if (!IsBandAcknowledge(bytes, count)) return;
    const int band = HighestPendingBand(pending);
    if (band < 0) return;
    pending[band] = false;
    const TBandSettings& b = bands[band];
    const int type = band == 0 ? btHighPass : btPeaking;
    const float F = FrequencyFromPosition(b.frequencyPosition);
    const float Q = QualityFromPosition(b.qualityPosition);
    const float G = GainFromPosition(b.gainPosition);
    uint8_t packet[kBandPacketSize];
    BuildBandPacket(packet, band, type, b.enabled, CalcCoefficients(type, F, Q, G, kSampleRate));
    ++bandsSent;
    link->Send(packet, kBandPacketSize);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TEqualizer* equalizer = nullptr;
  fuzz::TLoopbackLink link([&equalizer](uint8_t* bytes, int count) {
    if (equalizer) equalizer->Receive(bytes, count);
  });
  TEqualizer speaker;
  speaker.link = &link;
  equalizer = &speaker;

  fuzz::TFuzzInput input(data, size);
  fuzz::RunRecords(input, link, [&](uint8_t code) {
    if (code % 2 == 0) {
      // A band's controls moved (within their ranges).
      const int band = input.Byte() % kBandCount;
      TBandSettings& b = speaker.bands[band];
      b.enabled = (input.Byte() & 1) != 0;
      b.frequencyPosition = input.Byte() % (kFrequencyMaximum + 1);
      b.qualityPosition = input.Byte() % (kQualityMaximum + 1);
      b.gainPosition = input.Byte() % (kGainMaximum - kGainMinimum + 1) + kGainMinimum;
      speaker.pending[band] = true;
    } else {
      uint8_t packet[kMaxOutputPacketSize];
      BuildMaxOutputPacket(packet, input.Byte() % kMaxOutputItems + kMaxOutputFirstVolts);
      link.Send(packet, kMaxOutputPacketSize);
    }
  });
  return 0;
}
