#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "equalizer/exchange_text.h"
#include "equalizer/speaker_equalizer.h"

namespace probar {

// Filters exchanged with measurement tools as text: REW's "filter settings" export and an
// Equalizer APO configuration. Both write one filter a line, for example
//   Filter  1: ON  PK       Fc   62.5 Hz  Gain  -7.0 dB  Q  4.00
//   Filter: ON HP Fc 40 Hz Q 0.71
// Readers accept "." and "," as the decimal separator; writers use ".". A value snapped to a
// control position fits exactly when it reads the same at the precision the file wrote it with.

// One "Filter" line.
struct TExchangeFilter {
  int line = 0;                             // 1-based line number in the file
  bool on = true;                           // ON or OFF
  std::string type;                         // upper case as written, words joined by one blank: "PK", "HPQ", "LS 12DB"
  std::optional<TWrittenNumber> frequency;  // Fc in Hz
  std::optional<TWrittenNumber> gain;       // Gain in dB
  std::optional<TWrittenNumber> q;          // Q, or the Q of a bandwidth given as "BW Oct"
};

struct TFilterFile {
  std::vector<TExchangeFilter> filters;
  // Line numbers of Equalizer APO commands that change the sound but that the bands cannot take
  // (Preamp, GraphicEQ, Delay, ...), with the line's text.
  std::vector<std::pair<int, std::string>> untaken;
};

// Reads REW and Equalizer APO filter text. Lines that start with "Filter" must read as a filter;
// "Filter N: ON None" (REW's empty slot) is skipped; REW's header and notes, APO comments ("#")
// and blank lines are skipped. Throws std::runtime_error naming the first line that could not
// be read, or telling that the file holds no filter at all.
TFilterFile ParseFilterText(std::string_view text);

// What an import does to the nine bands: the settings of each band the file fills, nothing for
// a band it leaves unused (the panel switches such a band off and keeps its positions); and the
// report of what did not fit exactly, one line a finding, empty when everything fits.
struct TFilterImport {
  std::array<std::optional<TBandSettings>, kBandCount> bands;
  std::vector<std::string> report;
};

// Maps a high-pass to band 0 and up to eight peaking filters, in order of frequency, to bands 1
// to 8, each value snapped to the nearest position of its control. When more than eight peaking
// filters are given, those switched on go first, in file order.
TFilterImport PlanFilterImport(const TFilterFile& file);

// The nearest control positions (nearest on the control's own scale; values beyond the range
// give the end position).
int NearestFrequencyPosition(double hertz);
int NearestQualityPosition(double q);
int NearestGainPosition(double decibels);

enum class TFilterFormat { Rew, EqualizerApo };

// One band as it is written: its type and enable state, and F, Q, G from its positions.
struct TExportBand {
  int type = btPeaking;
  bool enabled = true;
  float F = 0.0f;
  float Q = 0.0f;
  float G = 0.0f;
};

// The bands as a REW filter settings text or an Equalizer APO configuration: a high-pass as
// "HPQ" (with its Q), a peaking band as "PK", a disabled band as "OFF". The name goes into the
// notes (REW) or a comment (APO). Fc with one decimal, Gain with one, Q with two.
std::string WriteFilterText(TFilterFormat format, const std::vector<TExportBand>& bands, std::string_view name);

}  // namespace probar
