/*
 * Stateless helpers for the speaker equalizer. They turn band values into label text that ignores
 * the user's locale, build the byte packets the form sends to the speaker, and recognise the
 * speaker's band acknowledgement. They also map band and MAIN settings to and from sections of an
 * INI file. Saving writes the positions together with the computed F, Q and G, but loading reads
 * back only the positions. After a load the UI therefore recomputes the values from the positions.
 */
#include "equalizer/speaker_equalizer.h"

#include <charconv>

#include "equalizer/plotter.h"
#include "base/ini_file.h"

namespace probar {

namespace {

// Fixed-point text with a full stop whatever the user's locale.
std::string Fixed(double value, int decimals) {
  // The largest double in fixed notation has 309 digits before the point, so 400 characters hold
  // it plus a sign and the two decimals the labels ask for.
  char text[400];
  const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
  // result.ptr marks the end of the written characters; to_chars writes no terminating null, so
  // the length comes from the pointer.
  return std::string(text, result.ptr);
}

// Stores the two's-complement bits of value, so a negative coefficient such as -2 becomes the
// bytes FE FF FF FF.
void PutLittleEndian(uint8_t* p, int32_t value) {
  const uint32_t v = static_cast<uint32_t>(value);
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}

// Floating-point values in equalizer files: the single-precision value widened to double, up to
// 15 significant digits, no trailing zeros, whole numbers without a decimal separator.
void WriteFileFloat(TIniFile& ini, const std::string& section, std::string_view key, float value) {
  // Widening to double before formatting keeps the single-precision value as it is; it is not
  // rounded again to fewer digits.
  ini.WriteString(section, key, FormatGeneral(static_cast<double>(value)));
}

}  // namespace

// Index 0 gives "10V" and index 18 gives "28V"; the same text fills the combo box and is stored
// under MAXV.
std::string MaxOutputItemText(int index) { return std::to_string(index + kMaxOutputFirstVolts) + "V"; }

// The search compares exact text, so "28 V" or "28v" matches no item and the caller keeps its
// current choice.
std::optional<int> MaxOutputIndexOf(std::string_view text) {
  for (int i = 0; i < kMaxOutputItems; ++i)
    if (text == MaxOutputItemText(i)) return i;
  return std::nullopt;
}

std::string BandTypeName(int type) {
  switch (type) {
    case btPeaking: return "PEAK";
    case btHighPass: return "HP";
    case btLowPass: return "LP";
    default: return {};
  }
}

// Example: F = 1234.6 gives "f=1235Hz", and Q = 0.7071 gives "Q=0.71".
std::string FrequencyLabel(float F) { return "f=" + Fixed(F, 0) + "Hz"; }
std::string QualityLabel(float Q) { return "Q=" + Fixed(Q, 2); }
std::string GainLabel(float G) { return Fixed(G, 2) + "dB"; }

// The last coefficient ends at byte 22 (19 + 4 - 1), so the packet fills exactly kBandPacketSize
// bytes; bandIndex and type keep only their low byte.
void BuildBandPacket(uint8_t* buffer, int bandIndex, int type, bool enabled, const TCoefficients& c) {
  buffer[0] = 0x09;
  buffer[1] = 0xFF;
  buffer[2] = 0x09;
  buffer[3] = 0x10;
  buffer[4] = static_cast<uint8_t>(bandIndex);
  buffer[5] = static_cast<uint8_t>(type);
  buffer[6] = enabled ? 1 : 0;
  PutLittleEndian(buffer + 7, c.c0);
  PutLittleEndian(buffer + 11, c.c1);
  PutLittleEndian(buffer + 15, c.c2);
  PutLittleEndian(buffer + 19, c.c3);
}

void BuildMaxOutputPacket(uint8_t* buffer, int volts) {
  buffer[0] = 0x09;
  buffer[1] = 0xFF;
  buffer[2] = 0x09;
  buffer[3] = 0x14;
  buffer[4] = static_cast<uint8_t>(volts);
}

bool IsBandAcknowledge(const uint8_t* bytes, int count) {
  // The count > 3 test guards the read of bytes[3]; index and type bytes are not looked at.
  return count > 3 && bytes[2] == 0x09 && bytes[3] == 0x10;
}

void SaveBandSection(TIniFile& ini, int index, int type, const TBandSettings& band, float F, float Q, float G) {
  const std::string section = std::to_string(index);
  // TYPE records only whether the band is not peaking; LoadBandSection never reads it back.
  ini.WriteBool(section, "TYPE", type != btPeaking);
  ini.WriteBool(section, "ENABLED", band.enabled);
  // Positions are whole numbers, so they are written without a decimal point, for example 120 as
  // "120", which the loader reads with ReadInteger.
  WriteFileFloat(ini, section, "F_POSITION", static_cast<float>(band.frequencyPosition));
  WriteFileFloat(ini, section, "Q_POSITION", static_cast<float>(band.qualityPosition));
  WriteFileFloat(ini, section, "G_POSITION", static_cast<float>(band.gainPosition));
  WriteFileFloat(ini, section, "F", F);
  WriteFileFloat(ini, section, "Q", Q);
  WriteFileFloat(ini, section, "G", G);
}

TBandSettings LoadBandSection(const TIniFile& ini, int index) {
  const std::string section = std::to_string(index);
  TBandSettings band;
  band.enabled = ini.ReadBool(section, "ENABLED", true);
  band.frequencyPosition = ini.ReadInteger(section, "F_POSITION", 0);
  band.qualityPosition = ini.ReadInteger(section, "Q_POSITION", 0);
  band.gainPosition = ini.ReadInteger(section, "G_POSITION", 0);
  return band;
}

void SaveEqualizerMain(TIniFile& ini, const TEqualizerMain& main) {
  ini.WriteString("MAIN", "NAME", main.name);
  ini.WriteString("MAIN", "MAXV", main.maxOutput);
  ini.WriteString("MAIN", "ADJUSTMENT", main.adjustment);
}

TEqualizerMain LoadEqualizerMain(const TIniFile& ini) {
  // A key missing from the file takes the TEqualizerMain default, so a file with only band
  // sections loads as "No Name", "28V" and "No Adjustment".
  const TEqualizerMain defaults;
  TEqualizerMain main;
  main.name = ini.ReadString("MAIN", "NAME", defaults.name);
  main.maxOutput = ini.ReadString("MAIN", "MAXV", defaults.maxOutput);
  main.adjustment = ini.ReadString("MAIN", "ADJUSTMENT", defaults.adjustment);
  return main;
}

bool HoldsEqualizerSettings(const TIniFile& ini) {
  if (ini.SectionExists("MAIN")) return true;
  for (int i = 0; i < kBandCount; ++i)
    if (ini.SectionExists(std::to_string(i))) return true;
  return false;
}

// Scans from the top, so with flags set for bands 2 and 5 it returns 5, and returns 2 only after
// band 5's flag has been cleared.
int HighestPendingBand(const std::array<bool, kBandCount>& pending) {
  for (int i = kBandCount - 1; i >= 0; --i)
    if (pending[i]) return i;
  return -1;
}

}  // namespace probar
