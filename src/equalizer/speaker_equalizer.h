#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "equalizer/band_filter.h"

namespace probar {

class TIniFile;

constexpr int kBandCount = 9;

// Packet sizes (without the check byte, which the link appends).
constexpr int kBandPacketSize = 23;
constexpr int kMaxOutputPacketSize = 5;

// Maximum output choices: "10V" .. "28V", one for every whole volt.
constexpr int kMaxOutputItems = 19;
constexpr int kMaxOutputFirstVolts = 10;
std::string MaxOutputItemText(int index);
// The item index whose text is exactly text, if any.
std::optional<int> MaxOutputIndexOf(std::string_view text);

// "PEAK", "HP", "LP"; empty for any other type.
std::string BandTypeName(int type);

// The band frame's value texts: "f=%.0fHz", "Q=%.2f", "%.2fdB" (gain position 0 reads -0.00dB).
std::string FrequencyLabel(float F);
std::string QualityLabel(float Q);
std::string GainLabel(float G);

// Band coefficients packet: 09 FF 09 10, band index, type byte, enabled 01/00, then c0..c3 each
// least significant byte first. buffer holds kBandPacketSize bytes.
void BuildBandPacket(uint8_t* buffer, int bandIndex, int type, bool enabled, const TCoefficients& c);
// Maximum output packet: 09 FF 09 14, volts. buffer holds kMaxOutputPacketSize bytes.
void BuildMaxOutputPacket(uint8_t* buffer, int volts);
// Byte 2 is 09 and byte 3 is 10 (count includes the check byte): the speaker asks for the
// next pending band, and so does the local echo of a band packet.
bool IsBandAcknowledge(const uint8_t* bytes, int count);

// The positions and enable state of one band as an equalizer file holds them.
struct TBandSettings {
  bool enabled = true;
  int frequencyPosition = 0;
  int qualityPosition = 0;
  int gainPosition = 0;
  bool operator==(const TBandSettings&) const = default;
};

// Writes the band's section (named by its index): TYPE, ENABLED, F_POSITION, Q_POSITION,
// G_POSITION, then F, Q and G for information.
void SaveBandSection(TIniFile& ini, int index, int type, const TBandSettings& band, float F, float Q, float G);
// Reads ENABLED (default true) and the three positions (default 0); TYPE, F, Q and G are not read.
TBandSettings LoadBandSection(const TIniFile& ini, int index);

// The MAIN section of an equalizer file.
struct TEqualizerMain {
  std::string name = "No Name";
  std::string maxOutput = "28V";
  std::string adjustment = "No Adjustment";
};
void SaveEqualizerMain(TIniFile& ini, const TEqualizerMain& main);
TEqualizerMain LoadEqualizerMain(const TIniFile& ini);
// Whether the file holds a section of an equalizer file ("MAIN", "0" to "8"); an empty file, or
// one that is no equalizer file at all, holds no equalizer settings.
bool HoldsEqualizerSettings(const TIniFile& ini);

// Index of the highest band whose pending flag is set, or -1.
int HighestPendingBand(const std::array<bool, kBandCount>& pending);

}  // namespace probar
