/*
 * Converts between equalizer bands and text with one filter a line. ParseFilterText sorts each
 * line into a filter, a command the bands cannot take, a header line or foreign text, and turns
 * filter lines into TExchangeFilter values that keep each number as it was written.
 * PlanFilterImport gives band 0 at most one high-pass and the other bands up to kPeakingBands
 * peaking filters, snaps each value to a control position and builds a report ordered by line. The
 * plan relies on the parser's guarantees: every kept filter of a known type has Fc and Q, and a
 * peaking one also has Gain. WriteFilterText goes the other way and writes the bands in either
 * layout.
 */
#include "equalizer/filter_exchange.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "equalizer/band_filter.h"

namespace probar {

namespace {

constexpr double kButterworthQ = 0.7071;
// Band 0 is kept for the high-pass, so the other bands take peaking filters; with nine bands that
// makes the eight named in the report.
constexpr int kPeakingBands = kBandCount - 1;

// Upper-cases ASCII letters only and leaves every other byte as it is, so matching does not depend
// on the locale.
std::string Upper(std::string_view text) {
  std::string upper(text);
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return upper;
}

// Only the first prefix.size() characters are compared, so "filter 3:" matches "Filter" and so
// does "Filter Settings file".
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && Upper(text.substr(0, prefix.size())) == Upper(prefix);
}

// Splits on blanks and tabs, and a run of them counts as one separator: "Fc  120\tHz" gives three
// words. Empty or all-blank text gives no words.
std::vector<std::string_view> Words(std::string_view text) {
  std::vector<std::string_view> words;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    const size_t start = i;
    while (i < text.size() && text[i] != ' ' && text[i] != '\t') ++i;
    if (i > start) words.push_back(text.substr(start, i - start));
  }
  return words;
}

// The text after "Filter", "Filter 3" or "Filter  12" and the colon; nullopt for any other line
// (REW's "Filter Settings file" among them).
std::optional<std::string_view> FilterBody(std::string_view line) {
  if (!StartsWithNoCase(line, "Filter")) return std::nullopt;
  // Starts after the six letters of "Filter". For "Filter  12: ON PK" the blanks and digits are
  // skipped, the colon sits at index 10, and " ON PK" is returned. "Filter Settings file" stops at
  // 'S' and is rejected.
  size_t i = 6;
  while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
  while (i < line.size() && line[i] >= '0' && line[i] <= '9') ++i;
  while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
  if (i >= line.size() || line[i] != ':') return std::nullopt;
  return line.substr(i + 1);
}

// Equalizer APO commands other than Filter: "Preamp: -6 dB", "Channel: L", ...
bool IsApoCommand(std::string_view line) {
  static const char* const kCommands[] = {
      "Preamp",  "GraphicEQ", "Delay", "Copy", "Convolution", "Include", "VSTPlugin", "LoudnessCorrection",
      "Channel", "Device",    "Stage", "If",   "ElseIf",      "Else",    "EndIf",     "Eval"};
  // Only the text before the first colon is looked at, trimmed and upper-cased, so "preamp : -6
  // dB" matches. A line without a colon never counts as a command.
  const size_t colon = line.find(':');
  if (colon == std::string_view::npos) return false;
  const std::string word = Upper(TrimBlanks(line.substr(0, colon)));
  return std::any_of(std::begin(kCommands), std::end(kCommands),
                     [&](const char* command) { return Upper(command) == word; });
}

// Lines of REW's filter settings header.
bool IsRewHeader(std::string_view line) {
  // A case-insensitive prefix match; such lines are skipped rather than being treated as the
  // file's first foreign line.
  static const char* const kPrefixes[] = {
      "Filter Settings file", "Room EQ", "Dated:", "Notes:", "Equaliser:", "Equalizer:"};
  return std::any_of(std::begin(kPrefixes), std::end(kPrefixes),
                     [&](const char* prefix) { return StartsWithNoCase(line, prefix); });
}

// The type has already been upper-cased by ReadFilterLine, so exact comparison is enough.
bool IsPeaking(const std::string& type) { return type == "PK" || type == "PEQ"; }
bool IsHighPass(const std::string& type) { return type == "HP" || type == "HPQ"; }
bool IsLowPass(const std::string& type) { return type == "LP" || type == "LPQ"; }

// Takes an upper-cased word. The first key word ends the type words of a filter line.
bool IsKey(const std::string& word) { return word == "FC" || word == "GAIN" || word == "Q" || word == "BW"; }

// A number that may carry its unit ("40Hz", "-3dB").
std::optional<TWrittenNumber> NumberWithUnit(std::string_view word, std::string_view unit) {
  // A unit glued to the number is cut off, without regard to case, and only when the word is
  // longer than the unit: "40Hz" gives "40" and "-3dB" gives "-3", while a bare "Hz" is left for
  // ParseDecimal to reject.
  if (word.size() > unit.size() && Upper(word.substr(word.size() - unit.size())) == Upper(unit))
    word.remove_suffix(unit.size());
  return ParseDecimal(word);
}

// Q of a bandwidth in octaves.
double QFromOctaves(double octaves) {
  // Q = sqrt(2^N) / (2^N - 1). One octave gives sqrt(2) / 1 = 1.41, and two octaves give 2 / 3 =
  // 0.67. The caller passes only N > 0, so the divisor is never zero.
  const double ratio = std::pow(2.0, octaves);
  return std::sqrt(ratio) / (ratio - 1.0);
}

// Reads the values of a filter line after its type: "Fc 120 Hz Gain -3.5 dB Q 2.10". Returns
// false on a word it does not know or a key without its number.
bool ReadValues(const std::vector<std::string_view>& words, size_t i, TExchangeFilter& filter) {
  // Keys may come in any order, and a repeated key overwrites the earlier value. The number lambda
  // consumes the value and then a separate unit word if one follows, so "Fc 120 Hz" and "Fc 120Hz"
  // both read 120.
  while (i < words.size()) {
    const std::string key = Upper(words[i++]);
    auto number = [&](std::string_view unit) -> std::optional<TWrittenNumber> {
      if (i >= words.size()) return std::nullopt;
      auto value = NumberWithUnit(words[i++], unit);
      if (value && !unit.empty() && i < words.size() && Upper(words[i]) == Upper(unit)) ++i;
      return value;
    };
    if (key == "FC") {
      filter.frequency = number("Hz");
      if (!filter.frequency) return false;
    } else if (key == "GAIN") {
      filter.gain = number("dB");
      if (!filter.gain) return false;
    } else if (key == "Q") {
      filter.q = number("");
      if (!filter.q) return false;
    } else if (key == "BW") {
      // In "BW Oct 1.0" the unit comes before the number, so it is skipped here. The derived Q is
      // stored as if written with two decimals, and the report compares the snapped Q at that
      // precision.
      if (i < words.size() && Upper(words[i]) == "OCT") ++i;
      const auto octaves = number("");
      // A width of zero or below is rejected because it would give a zero divisor or a negative Q.
      if (!octaves || !(octaves->value > 0.0)) return false;
      filter.q = TWrittenNumber{QFromOctaves(octaves->value), 2};
    } else {
      return false;
    }
  }
  return true;
}

// Reads one filter line; nullopt for an empty slot ("None"). Throws for a line it cannot read.
std::optional<TExchangeFilter> ReadFilterLine(int lineNumber, std::string_view line, std::string_view body) {
  // The first word must be ON or OFF in any case. The type words are then collected up to the
  // first key and joined by one blank: "ON ls 12dB Fc 80 Hz" gives the type "LS 12DB".
  const std::vector<std::string_view> words = Words(body);
  TExchangeFilter filter;
  filter.line = lineNumber;
  const std::string state = words.empty() ? std::string() : Upper(words[0]);
  if (state != "ON" && state != "OFF") throw std::runtime_error(UnreadableLine(lineNumber, line));
  filter.on = state == "ON";
  size_t i = 1;
  while (i < words.size() && !IsKey(Upper(words[i]))) {
    if (!filter.type.empty()) filter.type += ' ';
    filter.type += Upper(words[i++]);
  }
  if (filter.type.empty()) throw std::runtime_error(UnreadableLine(lineNumber, line));
  // An empty slot still counts as a filter line in ParseFilterText, so a file made only of empty
  // slots yields no filters and no error.
  if (filter.type == "NONE") return std::nullopt;
  const bool known = IsPeaking(filter.type) || IsHighPass(filter.type) || IsLowPass(filter.type);
  // For an unknown type, a failed read is ignored because the filter is only reported.
  if (!ReadValues(words, i, filter) && known) throw std::runtime_error(UnreadableLine(lineNumber, line));
  if (!known) return filter;  // reported as a type no band takes; its values do not matter
  // A high-pass or low-pass needs only Fc; a peaking filter needs Fc, Gain and Q.
  const bool complete = filter.frequency && (!IsPeaking(filter.type) || (filter.gain && filter.q));
  if (!complete) {
    std::string message = UnreadableLine(lineNumber, line);
    // Drops the final "." of the generic message so that the reason follows the quoted line.
    message.pop_back();
    message += IsPeaking(filter.type) ? ": a peaking filter needs Fc, Gain and Q." : ": the filter needs Fc.";
    throw std::runtime_error(message);
  }
  // A high-pass or low-pass without Q is of the Butterworth kind.
  if (!filter.q) filter.q = TWrittenNumber{kButterworthQ, 4};
  return filter;
}

// Index of the position whose value is nearest to value on a logarithmic scale.
int NearestLogPosition(double value, int maximum, float (*valueAt)(int)) {
  const double lowest = valueAt(0), highest = valueAt(maximum);
  if (!(value > lowest)) return 0;
  if (value >= highest) return maximum;
  const double estimate = maximum * std::log(value / lowest) / std::log(highest / lowest);
  int best = std::clamp(static_cast<int>(std::lround(estimate)), 0, maximum);
  for (int p = std::max(0, best - 1); p <= std::min(maximum, best + 1); ++p)
    if (std::fabs(std::log(value / valueAt(p))) < std::fabs(std::log(value / valueAt(best)))) best = p;
  return best;
}

// Describes how one value was taken: empty when it fits exactly.
std::string ValueChange(const char* name, const TWrittenNumber& written, double taken, double lowest, double highest,
                        const char* unit) {
  const int decimals = written.decimals;
  const std::string before = FormatFixed(written.value, decimals);
  const bool outside = written.value < lowest || written.value > highest;
  const std::string after = FormatFixed(taken, decimals);
  if (!outside && after == before) return {};
  std::string text = std::string(name) + " " + before + unit + " -> " + after + unit;
  if (outside) text += " (out of range)";
  return text;
}

// One line of the import report: "Line 9, band 1: Fc 120 Hz -> 118 Hz." is line 9 with the text
// ", band 1: ...". A finding about several lines names them itself.
struct TFinding {
  // A text starts with ":" or ", band" so that it reads on after "Line N".
  int line;
  std::string text;
  std::string lines;  // "Lines 10, 11"; empty: "Line " and the line
};

// The bands must rise. {1, 3, 5} gives "1, 3 and 5". An empty list gives "".
std::string BandList(const std::vector<int>& bands) {
  // Consecutive bands as ranges: "0", "5 to 8", "0 and 5 to 8".
  std::vector<std::string> parts;
  for (size_t i = 0; i < bands.size();) {
    size_t j = i;
    while (j + 1 < bands.size() && bands[j + 1] == bands[j] + 1) ++j;
    parts.push_back(j == i ? std::to_string(bands[i]) : std::to_string(bands[i]) + " to " + std::to_string(bands[j]));
    i = j + 1;
  }
  std::string text;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) text += i + 1 == parts.size() ? " and " : ", ";
    text += parts[i];
  }
  return text;
}

std::string FrequencyText(const TExchangeFilter& filter) {
  // The leading blank lets the text follow the type, as in "PK 62.5 Hz". It is empty for a filter
  // without Fc, which happens only with unknown types.
  return filter.frequency ? " " + FormatFixed(filter.frequency->value, filter.frequency->decimals) + " Hz" : "";
}

}  // namespace

int NearestFrequencyPosition(double hertz) {
  return NearestLogPosition(hertz, kFrequencyMaximum, FrequencyFromPosition);
}
int NearestQualityPosition(double q) { return NearestLogPosition(q, kQualityMaximum, QualityFromPosition); }

int NearestGainPosition(double decibels) {
  // The gain control runs from +6 dB at position -60 to -6 dB at +60, 0.1 dB a step.
  if (std::isnan(decibels)) return 0;
  return static_cast<int>(
      std::clamp(std::round(-decibels * 10.0), static_cast<double>(kGainMinimum), static_cast<double>(kGainMaximum)));
}

TFilterFile ParseFilterText(std::string_view text) {
  // The NUL check comes first, so a binary file is named as such rather than as a foreign line.
  int binaryLine = 0;
  if (FindBinaryLine(text, binaryLine))
    throw std::runtime_error("Line " + std::to_string(binaryLine) + " could not be read: the file is not text.");
  TFilterFile file;
  int filterLines = 0;
  int firstForeign = 0;
  std::string_view firstForeignText;
  const std::vector<std::string_view> lines = SplitTextLines(text);
  for (size_t n = 0; n < lines.size(); ++n) {
    const int lineNumber = static_cast<int>(n) + 1;
    const std::string_view line = TrimBlanks(lines[n]);
    // Blank lines and "#" comments are tested after trimming, so an indented "#" is still a
    // comment.
    if (line.empty() || line[0] == '#') continue;
    if (const auto body = FilterBody(line)) {
      ++filterLines;
      // ReadFilterLine throws for a bad filter line, so the first such line stops the parse.
      if (auto filter = ReadFilterLine(lineNumber, line, *body)) file.filters.push_back(std::move(*filter));
    } else if (IsApoCommand(line)) {
      file.untaken.emplace_back(lineNumber, std::string(line));
    } else if (!IsRewHeader(line) && firstForeign == 0) {
      firstForeign = lineNumber;
      firstForeignText = line;
    }
  }
  if (filterLines == 0) {
    // Reached by a file of nothing but header lines, comments and commands.
    if (firstForeign == 0) throw std::runtime_error("The file holds no filters.");
    throw std::runtime_error(UnreadableLine(firstForeign, firstForeignText) +
                             " The file holds no REW or Equalizer APO filters.");
  }
  return file;
}

TFilterImport PlanFilterImport(const TFilterFile& file) {
  TFilterImport plan;
  std::vector<TFinding> findings;
  // Each command the bands cannot take becomes a finding of its own.
  for (const auto& [line, text] : file.untaken) findings.push_back({line, ": \"" + text + "\" is not taken.", {}});

  auto leaveOut = [&](const TExchangeFilter& filter, const char* reason) {
    findings.push_back({filter.line, ": " + filter.type + FrequencyText(filter) + " left out: " + reason, {}});
  };
  const TExchangeFilter* highPass = nullptr;
  std::vector<const TExchangeFilter*> peaking;
  for (const TExchangeFilter& filter : file.filters) {
    if (IsPeaking(filter.type)) {
      peaking.push_back(&filter);
    } else if (IsHighPass(filter.type)) {
      // One high-pass for band 0: the first one switched on, else the first one.
      if (!highPass) {
        highPass = &filter;
      } else if (filter.on && !highPass->on) {
        leaveOut(*highPass, "band 0 takes one high-pass.");
        highPass = &filter;
      } else {
        leaveOut(filter, "band 0 takes one high-pass.");
      }
    } else if (IsLowPass(filter.type)) {
      leaveOut(filter, "no band is a low-pass.");
    } else {
      leaveOut(filter, "no band takes this type.");
    }
  }

  // Eight peaking bands: the filters switched on first, in file order; then by frequency.
  std::stable_sort(peaking.begin(), peaking.end(),
                   [](const TExchangeFilter* a, const TExchangeFilter* b) { return a->on && !b->on; });
  // All surplus filters go into one finding with their lines in rising order. It is placed at the
  // earliest of those lines and names its lines itself through the third field.
  if (peaking.size() > kPeakingBands) {
    std::vector<const TExchangeFilter*> left(peaking.begin() + kPeakingBands, peaking.end());
    std::sort(left.begin(), left.end(), [](const auto* a, const auto* b) { return a->line < b->line; });
    std::string lines, filters;
    for (size_t i = 0; i < left.size(); ++i) {
      lines += (i == 0 ? "" : ", ") + std::to_string(left[i]->line);
      filters += (i == 0 ? "PK" : ", PK") + FrequencyText(*left[i]);
    }
    findings.push_back({left.front()->line, ": " + filters + " left out: all eight peaking bands are taken.",
                        (left.size() > 1 ? "Lines " : "Line ") + lines});
    peaking.resize(kPeakingBands);
  }
  // Band 1 gets the lowest frequency. Dereferencing is valid because every peaking filter has Fc.
  std::stable_sort(peaking.begin(), peaking.end(), [](const TExchangeFilter* a, const TExchangeFilter* b) {
    return a->frequency->value < b->frequency->value;
  });

  auto take = [&](int band, const TExchangeFilter& filter) {
    TBandSettings settings;
    settings.enabled = filter.on;
    settings.frequencyPosition = NearestFrequencyPosition(filter.frequency->value);
    settings.qualityPosition = NearestQualityPosition(filter.q->value);
    // Gain position 0 is 0 dB, so band 0 stays flat and its Gain, which a high-pass may lack, is
    // never read or reported.
    settings.gainPosition = band == 0 ? 0 : NearestGainPosition(filter.gain->value);
    plan.bands[band] = settings;
    std::vector<std::string> changes;
    changes.push_back(
        ValueChange("Fc", *filter.frequency, FrequencyFromPosition(settings.frequencyPosition), 10.0, 20000.0, " Hz"));
    if (band != 0)
      changes.push_back(ValueChange("Gain", *filter.gain, GainFromPosition(settings.gainPosition), -6.0, 6.0, " dB"));
    changes.push_back(ValueChange("Q", *filter.q, QualityFromPosition(settings.qualityPosition), 0.5, 10.0, ""));
    std::string text;
    for (const std::string& change : changes)
      if (!change.empty()) text += (text.empty() ? "" : ", ") + change;
    if (!text.empty()) findings.push_back({filter.line, ", band " + std::to_string(band) + ": " + text + ".", {}});
  };
  if (highPass) take(0, *highPass);
  for (size_t i = 0; i < peaking.size(); ++i) take(static_cast<int>(i) + 1, *peaking[i]);

  // The stable sort keeps findings of the same line in the order they were made.
  std::stable_sort(findings.begin(), findings.end(),
                   [](const TFinding& a, const TFinding& b) { return a.line < b.line; });
  for (const TFinding& finding : findings)
    plan.report.push_back((finding.lines.empty() ? "Line " + std::to_string(finding.line) : finding.lines) +
                          finding.text);
  std::vector<int> unused;
  // A band the plan did not fill is listed as unused.
  for (int band = 0; band < kBandCount; ++band)
    if (!plan.bands[band]) unused.push_back(band);
  if (!unused.empty())
    plan.report.push_back((unused.size() == 1 ? "Band " : "Bands ") + BandList(unused) +
                          (unused.size() == 1 ? " is" : " are") + " not used by the file and switched off.");
  return plan;
}

namespace {

std::string PadLeft(std::string text, size_t width) {
  // Right-aligns the text; a longer text is returned unchanged, which shifts the columns that
  // follow.
  if (text.size() < width) text.insert(0, width - text.size(), ' ');
  return text;
}

std::string PadRight(std::string text, size_t width) {
  if (text.size() < width) text.append(width - text.size(), ' ');
  return text;
}

}  // namespace

// Filters are numbered from 1 in band order. One layout pads its fields into columns, and the
// other puts one blank between words. Only peaking bands write Gain. A low-pass type is written as
// "LPQ".
std::string WriteFilterText(TFilterFormat format, const std::vector<TExportBand>& bands, std::string_view name) {
  const bool rew = format == TFilterFormat::Rew;
  std::string text;
  if (rew) {
    text += "Filter Settings file\n\nCD-Probar speaker equalizer\n\nNotes:";
    text += name;
    text += "\n\nEqualiser: Generic\n";
  } else {
    text += "# CD-Probar speaker equalizer";
    if (!name.empty()) text += ": " + std::string(name);
    text += "\n";
  }
  for (size_t i = 0; i < bands.size(); ++i) {
    const TExportBand& band = bands[i];
    const std::string type = band.type == btHighPass ? "HPQ" : band.type == btLowPass ? "LPQ" : "PK";
    const std::string frequency = FormatFixed(band.F, 1);
    const std::string q = FormatFixed(band.Q, 2);
    const std::string gain = FormatFixed(band.G, 1);
    const bool peaking = band.type == btPeaking;
    if (rew) {
      text += "Filter " + PadLeft(std::to_string(i + 1), 2) + ": " + PadRight(band.enabled ? "ON" : "OFF", 4) +
              PadRight(type, 9) + "Fc " + PadLeft(frequency, 7) + " Hz  ";
      if (peaking) text += "Gain " + PadLeft(gain, 5) + " dB  ";
      text += "Q " + PadLeft(q, 5) + "\n";
    } else {
      text += "Filter " + std::to_string(i + 1) + ": " + (band.enabled ? "ON " : "OFF ") + type + " Fc " + frequency +
              " Hz";
      if (peaking) text += " Gain " + gain + " dB";
      text += " Q " + q + "\n";
    }
  }
  return text;
}

}  // namespace probar
