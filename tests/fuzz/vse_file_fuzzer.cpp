// Equalizer files (".vse") as the speaker equalizer loads them: read from the file, checked for
// equalizer settings, the main section and every band's positions taken as the band controls
// take them, the band packets built from them and the file written again.
#include <algorithm>
#include <cstdint>
#include <string>

#include "base/ini_file.h"
#include "equalizer/band_filter.h"
#include "equalizer/speaker_equalizer.h"
#include "scratch_folder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace probar;
  const TIniFile ini(fuzz::WriteScratchFile("settings.vse", data, size));
  if (!HoldsEqualizerSettings(ini)) return 0;
  const TEqualizerMain main = LoadEqualizerMain(ini);
  int volts = 28;
  if (const auto index = MaxOutputIndexOf(main.maxOutput)) volts = *index + kMaxOutputFirstVolts;
  uint8_t packet[kBandPacketSize];
  BuildMaxOutputPacket(packet, volts);

  TIniFile saved;
  SaveEqualizerMain(saved, main);
  for (int i = 0; i < kBandCount; ++i) {
    TBandSettings band = LoadBandSection(ini, i);
    // The band's controls hold their positions to their ranges.
    band.frequencyPosition = std::clamp(band.frequencyPosition, 0, kFrequencyMaximum);
    band.qualityPosition = std::clamp(band.qualityPosition, 0, kQualityMaximum);
    band.gainPosition = std::clamp(band.gainPosition, kGainMinimum, kGainMaximum);
    const int type = i == 0 ? btHighPass : btPeaking;
    const float F = FrequencyFromPosition(band.frequencyPosition);
    const float Q = QualityFromPosition(band.qualityPosition);
    const float G = GainFromPosition(band.gainPosition);
    (void)FrequencyLabel(F);
    (void)QualityLabel(Q);
    (void)GainLabel(G);
    BuildBandPacket(packet, i, type, band.enabled, CalcCoefficients(type, F, Q, G, kSampleRate));
    SaveBandSection(saved, i, type, band, F, Q, G);
  }
  (void)saved.ToText();
  return 0;
}
