/*
 * Checks how filter sets are exchanged as text. ParseDecimal reads single numbers, ParseFilterText
 * reads whole files in the Rew and EqualizerApo layouts, and the Nearest*Position functions snap
 * values to band positions. PlanFilterImport gives each band a setting from the parsed filters and
 * reports what moved or was dropped, and WriteFilterText writes bands back out. Import always runs
 * ParseFilterText and then PlanFilterImport on its result. Parse errors arrive as
 * std::runtime_error with the line named; the last test sends every frequency position through
 * export and import.
 */
#include "equalizer/filter_exchange.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <stdexcept>

#include "equalizer/band_filter.h"

namespace probar {
namespace {

// "62.5/1": a value and the decimals it was written with.
std::string Written(const std::optional<TWrittenNumber>& n) {
  // An absent value prints as "-", so a missing Gain or Q shows in the expected lines. Precision
  // 12 keeps derived values such as the octave-to-Q conversion at 1.41421356237.
  if (!n) return "-";
  std::ostringstream text;
  text.precision(12);
  text << n->value << "/" << n->decimals;
  return text.str();
}

// A filter as one line of text for comparing with the tables.
std::string Describe(const TExchangeFilter& f) {
  // line is the line number in the file, counted from 1, not the filter's own number.
  return std::to_string(f.line) + (f.on ? " ON " : " OFF ") + f.type + " Fc " + Written(f.frequency) + " Gain " +
         Written(f.gain) + " Q " + Written(f.q);
}

std::vector<std::string> Describe(const TFilterFile& file) {
  std::vector<std::string> lines;
  for (const TExchangeFilter& f : file.filters) lines.push_back(Describe(f));
  // Untaken lines come after all filters here, whatever their place in the file.
  for (const auto& [line, text] : file.untaken) lines.push_back(std::to_string(line) + " untaken " + text);
  return lines;
}

// Returns the message ParseFilterText throws, or a marker when it throws nothing.
std::string ErrorOf(std::string_view text) {
  try {
    ParseFilterText(text);
  } catch (const std::runtime_error& e) {
    return e.what();
  }
  return "(no error)";
}

TEST(ExchangeText, Decimals) {
  struct Case {
    const char* text;
    double value;
    int decimals;
  };
  // decimals counts the digits after the point or comma, less the exponent. So 2.5e+01 gives 1 - 1
  // = 0, 1,25E-1 gives 2 + 1 = 3, and "7." gives 0. For zero, the huge negative exponents give 9
  // decimals and the positive ones give 0.
  const Case numbers[] = {
      {"62.5", 62.5, 1},    {"62,5", 62.5, 1},     {"-3", -3.0, 0},       {"+4.00", 4.0, 2}, {".5", 0.5, 1},
      {"2.5e+01", 25.0, 0}, {"1,25E-1", 0.125, 3}, {"20000", 20000.0, 0}, {"7.", 7.0, 0},    {"-0.0", 0.0, 1},
      // Zero takes any exponent, also one at or beyond the limits of int.
      {"0e-2147483648", 0.0, 9}, {"0,0e-99999999999", 0.0, 9}, {"0e+2147483647", 0.0, 0}, {"0e99999999999", 0.0, 0},
  };
  for (const Case& c : numbers) {
    SCOPED_TRACE(c.text);
    const auto n = ParseDecimal(c.text);
    ASSERT_TRUE(n.has_value());
    EXPECT_EQ(n->value, c.value);
    EXPECT_EQ(n->decimals, c.decimals);
  }
  // Rejected inputs: empty or sign-only text, a second separator, units, an unfinished exponent,
  // nan and inf, a value beyond double such as 1e999, a nonzero number with an exponent beyond
  // int, surrounding blanks, hex and a doubled sign.
  for (const char* bad :
       {"", "-", ".", "abc", "1.2.3", "1,2,3", "12Hz", "1e", "1e+", "nan", "inf", "1e999", "1e2147483648", " 1", "1 ",
        "0x10", "--1"})
    EXPECT_FALSE(ParseDecimal(bad).has_value()) << bad;
}

// ParseFilterText accepts "Filter:" with or without a number, keywords in any case, and CRLF line
// ends. Lines of free text are dropped silently, while a command line such as "Preamp:" is kept as
// untaken with its line number.
TEST(FilterText, ReadsRewAndApoFiles) {
  struct Case {
    const char* name;
    const char* text;
    std::vector<std::string> filters;
  };
  const Case cases[] = {
      {"REW export with decimal commas, header, notes and empty slots",
       "Filter Settings file\n"
       "\n"
       "Room EQ V5.20\n"
       "Dated: 12.03.2024 10:15:02\n"
       "\n"
       "Notes:Living room, left speaker\n"
       "\n"
       "Equaliser: Generic\n"
       "left 1m.mdat\n"
       "Filter  1: ON  PK       Fc   62,5 Hz  Gain  -7,0 dB  Q  4,00\n"
       "Filter  2: ON  PK       Fc    125 Hz  Gain   3,5 dB  Q  2,10\n"
       "Filter  3: OFF PK       Fc   1000 Hz  Gain  -2,0 dB  Q  1,41\n"
       "Filter  4: ON  LS 12dB  Fc    100 Hz  Gain   5,0 dB\n"
       "Filter  5: ON  None\n"
       "Filter  6: OFF None\n",
       {"10 ON PK Fc 62.5/1 Gain -7/1 Q 4/2", "11 ON PK Fc 125/0 Gain 3.5/1 Q 2.1/2",
        "12 OFF PK Fc 1000/0 Gain -2/1 Q 1.41/2", "13 ON LS 12DB Fc 100/0 Gain 5/1 Q -"}},
      {"Equalizer APO configuration",
       "# Speaker correction\n"
       "Preamp: -6.5 dB\n"
       "Filter: ON HP Fc 40 Hz Q 0.71\n"
       "Filter 1: ON PK Fc 120 Hz Gain -3.5 dB Q 2.10\n"
       "Filter 2: OFF PK Fc 3000 Hz Gain 1.5 dB BW Oct 1.0\n"
       "Filter 3: ON LSC Fc 105 Hz Gain 4 dB Q 0.7\n"
       "Filter 4: ON HPQ Fc 25Hz\n",
       {"3 ON HP Fc 40/0 Gain - Q 0.71/2", "4 ON PK Fc 120/0 Gain -3.5/1 Q 2.1/2",
        "5 OFF PK Fc 3000/0 Gain 1.5/1 Q 1.41421356237/2",                           // one octave
        "6 ON LSC Fc 105/0 Gain 4/0 Q 0.7/1", "7 ON HPQ Fc 25/0 Gain - Q 0.7071/4",  // Butterworth
        "2 untaken Preamp: -6.5 dB"}},
      {"lower case, CRLF line ends and a byte order mark",
       "\xEF\xBB\xBF"
       "filter 1: on pk fc 50 hz gain 1 db q 1\r\nFilter 2: ON PK Fc 60 Hz Gain 2 dB Q 2\r\n",
       {"1 ON PK Fc 50/0 Gain 1/0 Q 1/0", "2 ON PK Fc 60/0 Gain 2/0 Q 2/0"}},
      {"free text between filters is skipped",
       "hello world\nFilter 1: ON PK Fc 50 Hz Gain 1 dB Q 1\n= 3 4 =\n",
       {"2 ON PK Fc 50/0 Gain 1/0 Q 1/0"}},
      {"types no band takes are read without checking their values",
       "Filter 1: ON Modal Fc 40 Hz Gain -5 dB Q 4 T60 target 300 ms\nFilter 2: ON AP Fc 3000 Hz Q 0.7 Mode x\n",
       {"1 ON MODAL Fc 40/0 Gain -5/0 Q 4/0", "2 ON AP Fc 3000/0 Gain - Q 0.7/1"}},
      {"a file of empty slots holds no filter but is a filter file", "Filter 1: ON None\nFilter 2: ON None\n", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Describe(ParseFilterText(c.text)), c.filters);
  }
}

TEST(FilterText, BadFilesNameTheLine) {
  // This line is longer than the 60 characters a message quotes, so the quote is cut and ends in
  // "...".
  const std::string longLine = "Filter 1: ON PK Fc " + std::string(80, 'x');
  // text is a std::string so that a case can hold NUL bytes. The NUL case is built with length 45,
  // which keeps both NULs after "PK" and the literal's terminator; built from a bare const char*,
  // it would stop at the first NUL.
  struct Case {
    std::string text;
    std::string error;
  };
  // Blank, comment-only or command-only text gives the plain no-filters message. Unreadable text
  // is named by its first line. Quoted lines lose leading and trailing blanks, and a control byte
  // shows as "?". A peaking filter needs Fc, Gain and Q, and a high-pass needs Fc. A missing ON or
  // OFF, an extra word after Q, a malformed number and a bandwidth of 0 octaves are all errors.
  const Case cases[] = {
      {"", "The file holds no filters."},
      {" \n\n\t\n", "The file holds no filters."},
      {"# only a comment\nPreamp: -3 dB\n", "The file holds no filters."},
      {"[MAIN]\nNAME=Kitchen\n",
       "Line 1 could not be read: \"[MAIN]\". The file holds no REW or Equalizer APO filters."},
      {"Filter 1: ON PK Fc 62.5 Hz Gain -7.0 dB Q 4.00\n  Filter 2: ON PK Fc abc Hz Gain 1 dB Q 1  \n",
       "Line 2 could not be read: \"Filter 2: ON PK Fc abc Hz Gain 1 dB Q 1\"."},
      {"Filter 1: ON PK Fc 100 Hz Gain 2 dB\n",
       "Line 1 could not be read: \"Filter 1: ON PK Fc 100 Hz Gain 2 dB\": a peaking filter needs Fc, Gain and Q."},
      {"Filter 1: ON HP Q 0.7\n", "Line 1 could not be read: \"Filter 1: ON HP Q 0.7\": the filter needs Fc."},
      {"Filter 1: PK Fc 100 Hz Gain 2 dB Q 1\n", "Line 1 could not be read: \"Filter 1: PK Fc 100 Hz Gain 2 dB Q 1\"."},
      {"Filter 1: ON\n", "Line 1 could not be read: \"Filter 1: ON\"."},
      {"Filter 1: ON PK Fc 100 Hz Gain 2 dB Q 1 Slope 12\n",
       "Line 1 could not be read: \"Filter 1: ON PK Fc 100 Hz Gain 2 dB Q 1 Slope 12\"."},
      {"Filter 1: ON PK Fc 1.000.5 Hz Gain 2 dB Q 1\n",
       "Line 1 could not be read: \"Filter 1: ON PK Fc 1.000.5 Hz Gain 2 dB Q 1\"."},
      {"Filter 1: ON PK Fc 100 Hz Gain 2 dB Q\n",
       "Line 1 could not be read: \"Filter 1: ON PK Fc 100 Hz Gain 2 dB Q\"."},
      {"Filter 1: ON PK Fc 100 Hz Gain 2 dB BW Oct 0\n",
       "Line 1 could not be read: \"Filter 1: ON PK Fc 100 Hz Gain 2 dB BW Oct 0\"."},
      {std::string("Filter 1: ON PK Fc 100 Hz Gain 2 dB Q 1\nPK\0\0", 45),
       "Line 2 could not be read: the file is not text."},
      {longLine + "\n", "Line 1 could not be read: \"" + longLine.substr(0, 60) + "...\"."},
      {"Filter 1: ON PK Fc 100\x01 Hz Gain 2 dB Q 1\n",
       "Line 1 could not be read: \"Filter 1: ON PK Fc 100? Hz Gain 2 dB Q 1\"."},
  };
  for (const Case& c : cases) EXPECT_EQ(ErrorOf(c.text), c.error) << c.text;
}

TEST(FilterSnapping, NearestPositions) {
  // Worked out from 10 Hz x 2000^(p/120), 0.5 x 20^(p/63) and -0.1 dB a step.
  struct Case {
    double value;
    int position;
  };
  // Values beyond the range snap to the end positions: -5 Hz goes to 0 and 25000 Hz to 120. 120 Hz
  // goes to 39, whose 10 x 2000^(39/120) is about 118.3 Hz.
  const Case frequencies[] = {{10.0, 0},  {9.0, 0},     {-5.0, 0},    {120.0, 39},    {40.0, 22},
                              {62.5, 29}, {1000.0, 73}, {5000.0, 98}, {20000.0, 120}, {25000.0, 120}};
  for (const Case& c : frequencies) EXPECT_EQ(NearestFrequencyPosition(c.value), c.position) << c.value;
  // 2.10 snaps to 30, where 0.5 x 20^(30/63) is about 2.08. Values below 0.5 or above 10 stop at 0
  // and 63.
  const Case qualities[] = {{0.5, 0},    {0.1, 0},  {0.0, 0},   {2.10, 30}, {2.18, 31},
                            {0.7071, 7}, {4.0, 44}, {10.0, 63}, {12.0, 63}};
  for (const Case& c : qualities) EXPECT_EQ(NearestQualityPosition(c.value), c.position) << c.value;
  // Gain positions run against the sign: -3.5 dB is 35 and +3 dB is -30. -3.57 dB rounds to 36,
  // which is -3.6 dB, and anything beyond 6 dB either way stops at -60 or 60.
  const Case gains[] = {{0.0, 0}, {-3.5, 35}, {3.0, -30}, {-3.57, 36}, {0.04, 0}, {6.0, -60}, {8.0, -60}, {-9.0, 60}};
  for (const Case& c : gains) EXPECT_EQ(NearestGainPosition(c.value), c.position) << c.value;
}

TEST(FilterImport, FiltersThatFitTakeTheirBandsWithoutReport) {
  // Every value as the bands show it at their positions; the peaking filters out of order.
  const TFilterImport plan =
      PlanFilterImport(ParseFilterText("Filter 1: ON HPQ Fc 40.3 Hz Q 0.70\n"
                                       "Filter 2: ON PK Fc 742.3 Hz Gain 3.0 dB Q 2.18\n"
                                       "Filter 3: ON PK Fc 29.4 Hz Gain -1.5 dB Q 0.50\n"
                                       "Filter 4: OFF PK Fc 20000.0 Hz Gain 0.0 dB Q 10.00\n"
                                       "Filter 5: ON PK Fc 252.9 Hz Gain 6.0 dB Q 1.29\n"
                                       "Filter 6: ON PK Fc 86.2 Hz Gain -6.0 dB Q 3.35\n"
                                       "Filter 7: ON PK Fc 2178.9 Hz Gain 0.1 dB Q 0.80\n"
                                       "Filter 8: ON PK Fc 10615.6 Hz Gain -0.1 dB Q 5.39\n"
                                       "Filter 9: ON PK Fc 6395.5 Hz Gain 2.5 dB Q 2.18\n"));
  EXPECT_EQ(plan.report, std::vector<std::string>{});
  // Band 0 takes the high-pass with gain position 0. Bands 1 to 8 take the peaking filters sorted
  // by frequency, so 29.4 Hz (position 17) gets band 1 and the OFF filter at 20000 Hz gets band 8
  // with enabled false. -1.5 dB becomes gain position 15.
  const TBandSettings expected[kBandCount] = {{true, 22, 7, 0},     {true, 17, 0, 15},   {true, 34, 40, 60},
                                              {true, 51, 20, -60},  {true, 68, 31, -30}, {true, 85, 10, -1},
                                              {true, 102, 31, -25}, {true, 110, 50, 1},  {false, 120, 63, 0}};
  for (int i = 0; i < kBandCount; ++i) {
    ASSERT_TRUE(plan.bands[i].has_value()) << i;
    EXPECT_EQ(*plan.bands[i], expected[i]) << i;
  }
}

TEST(FilterImport, ReportNamesWhatDidNotFit) {
  struct Case {
    const char* name;
    const char* text;
    std::vector<std::string> report;
    std::vector<int> takenBands;
  };
  // Each report line gives the file line and the band, then the old and new text of each value
  // that moved, marking clamped values as out of range. A last line lists the bands left unused,
  // which are switched off.
  const Case cases[] = {
      {"values between two positions",
       "Filter 1: ON PK Fc 120 Hz Gain -3.57 dB Q 2.10\n",
       {"Line 1, band 1: Fc 120 Hz -> 118 Hz, Gain -3.57 dB -> -3.60 dB, Q 2.10 -> 2.08.",
        "Bands 0 and 2 to 8 are not used by the file and switched off."},
       {1}},
      {"values out of range",
       "Filter: ON HP Fc 5 Hz Q 0.3\nFilter: ON PK Fc 25000 Hz Gain 8.0 dB Q 12\n",
       {"Line 1, band 0: Fc 5 Hz -> 10 Hz (out of range), Q 0.3 -> 0.5 (out of range).",
        "Line 2, band 1: Fc 25000 Hz -> 20000 Hz (out of range), Gain 8.0 dB -> 6.0 dB (out of range), Q 12 -> 10 "
        "(out of range).",
        "Bands 2 to 8 are not used by the file and switched off."},
       {0, 1}},
      {"a tenth filter: those switched on go first, in file order",
       "Filter 1: ON PK Fc 29.4 Hz Gain 1.0 dB Q 2.18\n"
       "Filter 2: ON PK Fc 86.2 Hz Gain 1.0 dB Q 2.18\n"
       "Filter 3: OFF PK Fc 172.9 Hz Gain 1.0 dB Q 2.18\n"
       "Filter 4: ON PK Fc 252.9 Hz Gain 1.0 dB Q 2.18\n"
       "Filter 5: ON PK Fc 447.2 Hz Gain 1.0 dB Q 2.18\n"
       "Filter 6: ON PK Fc 742.3 Hz Gain 1.0 dB Q 2.18\n"
       "Filter 7: ON PK Fc 2178.9 Hz Gain 1.0 dB Q 2.18\n"
       "Filter 8: ON PK Fc 13.7 Hz Gain 1.0 dB Q 2.18\n"
       "Filter 9: ON PK Fc 6395.5 Hz Gain 1.0 dB Q 2.18\n"
       "Filter 10: ON PK Fc 4105.0 Hz Gain 1.0 dB Q 2.18\n"
       "Filter 11: ON HP Fc 40.3 Hz Q 0.70\n",
       {"Lines 3, 10: PK 172.9 Hz, PK 4105.0 Hz left out: all eight peaking bands are taken."},
       {0, 1, 2, 3, 4, 5, 6, 7, 8}},
      {"types the bands cannot take, a second high-pass and APO commands",
       "Preamp: -4 dB\n"
       "Filter 1: ON LSC Fc 105 Hz Gain 4 dB Q 0.7\n"
       "Filter 2: ON HS 6dB Fc 8000 Hz Gain -2 dB\n"
       "Filter 3: OFF HP Fc 20 Hz\n"
       "Filter 4: ON LP Fc 18000 Hz\n"
       "Filter 5: ON HPQ Fc 40.3 Hz Q 0.70\n"
       "Filter 6: ON HP Fc 60 Hz Q 0.70\n"
       "Filter 7: ON PK Fc 742.3 Hz Gain 3.0 dB Q 2.18\n"
       "GraphicEQ: 25 -3; 40 2\n",
       {"Line 1: \"Preamp: -4 dB\" is not taken.", "Line 2: LSC 105 Hz left out: no band takes this type.",
        "Line 3: HS 6DB 8000 Hz left out: no band takes this type.",
        "Line 4: HP 20 Hz left out: band 0 takes one high-pass.",
        "Line 5: LP 18000 Hz left out: no band is a low-pass.",
        "Line 7: HP 60 Hz left out: band 0 takes one high-pass.", "Line 9: \"GraphicEQ: 25 -3; 40 2\" is not taken.",
        "Bands 2 to 8 are not used by the file and switched off."},
       {0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TFilterImport plan = PlanFilterImport(ParseFilterText(c.text));
    EXPECT_EQ(plan.report, c.report);
    std::vector<int> taken;
    // Collects the filled bands in band order.
    for (int i = 0; i < kBandCount; ++i)
      if (plan.bands[i]) taken.push_back(i);
    EXPECT_EQ(taken, c.takenBands);
  }
}

TEST(FilterImport, PeakingFiltersTakeBandsInOrderOfFrequency) {
  const TFilterImport plan =
      PlanFilterImport(ParseFilterText("Filter 1: ON PK Fc 6395.5 Hz Gain 1.0 dB Q 2.18\n"
                                       "Filter 2: OFF PK Fc 86.2 Hz Gain -2.0 dB Q 2.18\n"
                                       "Filter 3: ON PK Fc 742.3 Hz Gain 3.0 dB Q 2.18\n"));
  ASSERT_TRUE(plan.bands[1] && plan.bands[2] && plan.bands[3]);
  // The OFF filter at 86.2 Hz still gets band 1, because the sort is by frequency alone; its -2 dB
  // gives gain position 20.
  EXPECT_EQ(*plan.bands[1], (TBandSettings{false, 34, 31, 20}));
  EXPECT_EQ(*plan.bands[2], (TBandSettings{true, 68, 31, -30}));
  EXPECT_EQ(*plan.bands[3], (TBandSettings{true, 102, 31, -10}));
  EXPECT_EQ(plan.report, std::vector<std::string>{"Bands 0 and 4 to 8 are not used by the file and switched off."});
}

TEST(FilterExport, WritesRewAndApoText) {
  // A high-pass at 40.3 Hz Q 0.70, a disabled +3 dB peak at 742.3 Hz Q 2.18, a flat band.
  const std::vector<TExportBand> bands = {{btHighPass, true, 40.2892189f, 0.697475374f, -0.0f},
                                          {btPeaking, false, 742.30719f, 2.18353105f, 3.0f},
                                          {btPeaking, true, 10.0f, 0.5f, -0.0f}};
  EXPECT_EQ(WriteFilterText(TFilterFormat::Rew, bands, "Kitchen"),
            "Filter Settings file\n"
            "\n"
            "CD-Probar speaker equalizer\n"
            "\n"
            "Notes:Kitchen\n"
            "\n"
            "Equaliser: Generic\n"
            "Filter  1: ON  HPQ      Fc    40.3 Hz  Q  0.70\n"
            "Filter  2: OFF PK       Fc   742.3 Hz  Gain   3.0 dB  Q  2.18\n"
            "Filter  3: ON  PK       Fc    10.0 Hz  Gain   0.0 dB  Q  0.50\n");
  EXPECT_EQ(WriteFilterText(TFilterFormat::EqualizerApo, bands, "Kitchen"),
            "# CD-Probar speaker equalizer: Kitchen\n"
            "Filter 1: ON HPQ Fc 40.3 Hz Q 0.70\n"
            "Filter 2: OFF PK Fc 742.3 Hz Gain 3.0 dB Q 2.18\n"
            "Filter 3: ON PK Fc 10.0 Hz Gain 0.0 dB Q 0.50\n");
}

// Export, then import: every band comes back at its positions, nothing to report. Runs through
// every frequency, quality and gain position.
TEST(FilterExport, ImportGivesTheSamePositions) {
  for (const TFilterFormat format : {TFilterFormat::Rew, TFilterFormat::EqualizerApo}) {
    for (int k = 0; k <= kFrequencyMaximum; ++k) {
      SCOPED_TRACE(k);
      std::array<TBandSettings, kBandCount> settings;
      std::vector<TExportBand> bands;
      for (int i = 0; i < kBandCount; ++i) {
        // Enabled state and positions vary with k and i; band 0 is the high-pass at gain 0, and
        // gains run from -60 to 60. For k 0 and i 1 this gives {true, 13, 7, -49}. Frequency
        // positions never repeat within one k, since 13 x (i - j) stays below 121, so the sort
        // below has no ties.
        settings[i] = {(k + i) % 3 != 0, (k + 13 * i) % (kFrequencyMaximum + 1), (k + 7 * i) % (kQualityMaximum + 1),
                       i == 0 ? 0 : (3 * k + 11 * i) % 121 - 60};
      }
      // The import puts the peaking filters in order of frequency.
      std::sort(settings.begin() + 1, settings.end(), [](const TBandSettings& a, const TBandSettings& b) {
        return a.frequencyPosition < b.frequencyPosition;
      });
      for (int i = 0; i < kBandCount; ++i)
        bands.push_back({i == 0 ? btHighPass : btPeaking, settings[i].enabled,
                         FrequencyFromPosition(settings[i].frequencyPosition),
                         QualityFromPosition(settings[i].qualityPosition), GainFromPosition(settings[i].gainPosition)});
      // For both formats, exported text must parse and plan back to the same positions with an
      // empty report.
      const TFilterImport plan = PlanFilterImport(ParseFilterText(WriteFilterText(format, bands, "Round trip")));
      EXPECT_EQ(plan.report, std::vector<std::string>{});
      for (int i = 0; i < kBandCount; ++i) {
        ASSERT_TRUE(plan.bands[i].has_value()) << i;
        EXPECT_EQ(*plan.bands[i], settings[i]) << i;
      }
    }
  }
}

}  // namespace
}  // namespace probar
