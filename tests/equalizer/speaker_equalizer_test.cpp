/*
 * Checks the standalone helpers of the speaker equalizer. These build band and maximum-output
 * packets, recognise a band acknowledgement, map maximum-output texts to combo indexes, write and
 * read band and main sections of the INI-style file, decide whether a file holds equalizer
 * settings, and find the highest pending band. Most tests run a table of cases through one helper,
 * so a new case is one more array entry.
 */
#include "equalizer/speaker_equalizer.h"

#include <gtest/gtest.h>

#include <vector>

#include "base/ini_file.h"

namespace probar {
namespace {

TEST(SpeakerPackets, BandPacketCarriesCoefficientsLeastSignificantByteFirst) {
  uint8_t buffer[kBandPacketSize];
  // After the four header bytes come the index (8), the type and the enabled flag (false gives
  // 0x00). Then c0..c3 follow, each as four bytes with the least significant byte first.
  BuildBandPacket(buffer, 8, btHighPass, false, {-1706255744, 0x01020304, 1, 1073741824});
  const std::vector<uint8_t> expected = {0x09, 0xFF, 0x09, 0x10, 0x08, 0x01, 0x00,  //
                                         0x80, 0x9A, 0x4C, 0x9A,                    // -1706255744
                                         0x04, 0x03, 0x02, 0x01,                    //
                                         0x01, 0x00, 0x00, 0x00,                    //
                                         0x00, 0x00, 0x00, 0x40};
  EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + kBandPacketSize), expected);

  uint8_t maxOutput[kMaxOutputPacketSize];
  // The volts go in the last byte, so 28 becomes 0x1C.
  BuildMaxOutputPacket(maxOutput, 28);
  EXPECT_EQ(std::vector<uint8_t>(maxOutput, maxOutput + 5), (std::vector<uint8_t>{0x09, 0xFF, 0x09, 0x14, 0x1C}));
}

TEST(SpeakerPackets, AcknowledgementRule) {
  struct Case {
    std::vector<uint8_t> bytes;
    bool match;
  };
  // Only bytes 2 and 3 decide a match (0x09, then 0x10), and there must be at least four bytes;
  // 0x14 at byte 3 is the maximum-output packet.
  const Case cases[] = {
      {{0x09, 0xFF, 0x09, 0x10, 0x00}, true},  // the echo of a band packet, check byte last
      {{0x12, 0x34, 0x09, 0x10}, true},        // any type and first header byte
      {{0x09, 0xFF, 0x09, 0x14, 0x1C}, false}, // maximum output
      {{0x09, 0xFF, 0x08, 0x10, 0x00}, false},
      {{0x09, 0xFF, 0x09}, false},             // ends before byte 3
      {{}, false},
  };
  for (const auto& c : cases) {
    // The byte past the count must not be looked at.
    std::vector<uint8_t> padded = c.bytes;
    // Padding with 0x10 and forcing byte 2 to 0x09 makes each short case a match if the function
    // read past count. Take {0x09, 0xFF, 0x09} with count 3: the padded byte 3 is 0x10, so it
    // would match. Only honouring the count keeps these cases false.
    padded.resize(8, 0x10);
    padded[2] = c.bytes.size() > 2 ? c.bytes[2] : 0x09;
    EXPECT_EQ(IsBandAcknowledge(padded.data(), static_cast<int>(c.bytes.size())), c.match) << c.bytes.size();
  }
}

TEST(SpeakerPackets, MaxOutputItems) {
  struct Case {
    int index;
    const char* text;
  };
  // Index i stands for (10 + i) V, so indexes 0..18 cover 10V..28V.
  const Case items[] = {{0, "10V"}, {1, "11V"}, {9, "19V"}, {10, "20V"}, {18, "28V"}};
  for (const Case& c : items) {
    EXPECT_EQ(MaxOutputItemText(c.index), c.text);
    EXPECT_EQ(MaxOutputIndexOf(c.text), c.index) << c.text;
  }
  // Only exact texts from that list parse: out of range, no unit, a lower-case unit, a leading
  // space and a decimal value all give nullopt.
  for (const char* text : {"29V", "9V", "", "10", "10v", " 10V", "14.5V"})
    EXPECT_EQ(MaxOutputIndexOf(text), std::nullopt) << text;
}

TEST(EqualizerFile, BandSectionIsWrittenInTheFileForm) {
  struct Case {
    const char* name;
    int index;
    int type;
    TBandSettings band;
    float F, Q, G;
    const char* section;
  };
  // Each case gives the exact text expected: the section named by index, TYPE from the band type,
  // the three positions, then F, Q and G. Both high-pass and low-pass write TYPE=1, and −0 is
  // written as G=0.
  const Case cases[] = {
      {"peaking band, +3 dB", 5, btPeaking, {true, 68, 31, -30}, 742.307189941406f, 2.1835310459137f, 3.0f,
       "[5]\nTYPE=0\nENABLED=1\nF_POSITION=68\nQ_POSITION=31\nG_POSITION=-30\n"
       "F=742.307189941406\nQ=2.1835310459137\nG=3\n"},
      {"disabled high-pass, gain 0 written without its sign", 0, btHighPass, {false, 0, 31, 0}, 10.0f,
       2.1835310459137f, -0.0f,
       "[0]\nTYPE=1\nENABLED=0\nF_POSITION=0\nQ_POSITION=31\nG_POSITION=0\nF=10\nQ=2.1835310459137\nG=0\n"},
      {"a low-pass is written as TYPE 1 too", 1, btLowPass, {true, 17, 0, 25}, 29.3525562286377f, 0.5f, -2.5f,
       "[1]\nTYPE=1\nENABLED=1\nF_POSITION=17\nQ_POSITION=0\nG_POSITION=25\nF=29.3525562286377\nQ=0.5\nG=-2.5\n"},
  };
  TIniFile all;
  std::string allText;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TIniFile ini;
    SaveBandSection(ini, c.index, c.type, c.band, c.F, c.Q, c.G);
    EXPECT_EQ(ini.ToText(), c.section);
    SaveBandSection(all, c.index, c.type, c.band, c.F, c.Q, c.G);
    // Writing several bands into one TIniFile must give the single-band texts joined by a blank
    // line, in call order.
    allText += (allText.empty() ? "" : "\n") + std::string(c.section);
  }
  // Sections follow in the order written, a blank line between them.
  EXPECT_EQ(all.ToText(), allText);
}

TEST(EqualizerFile, BandSectionReadsPositionsWithDefaults) {
  TIniFile ini;
  // Section 3 sets every key, while section 4 holds values that are not whole numbers. The F value
  // in section 3 does not enter TBandSettings.
  ini.LoadFromText(
      "[3]\nTYPE=1\nENABLED=0\nF_POSITION=85\nQ_POSITION=12\nG_POSITION=-25\nF=1\n"
      "[4]\nF_POSITION=2.5\nQ_POSITION=abc\nG_POSITION=7\n");
  struct Case {
    const char* name;
    int index;
    TBandSettings band;
  };
  // Missing or non-integer keys give enabled true and position 0. A missing section gives those
  // defaults too.
  const Case cases[] = {{"every key", 3, {false, 85, 12, -25}},
                        {"not whole numbers give the defaults", 4, {true, 0, 0, 7}},
                        {"no section", 8, {true, 0, 0, 0}}};
  for (const Case& c : cases) EXPECT_EQ(LoadBandSection(ini, c.index), c.band) << c.name;

  TIniFile saved;
  const TBandSettings band{false, 120, 63, 60};
  // A round trip through text must give back the same TBandSettings, including a disabled band.
  SaveBandSection(saved, 2, btPeaking, band, 1.0f, 1.0f, 1.0f);
  TIniFile reread;
  reread.LoadFromText(saved.ToText());
  EXPECT_EQ(LoadBandSection(reread, 2), band);
}

TEST(EqualizerFile, MainSection) {
  TIniFile empty;
  // With no MAIN section, all three texts take their defaults.
  const TEqualizerMain defaults = LoadEqualizerMain(empty);
  EXPECT_EQ(defaults.name, "No Name");
  EXPECT_EQ(defaults.maxOutput, "28V");
  EXPECT_EQ(defaults.adjustment, "No Adjustment");

  TIniFile ini;
  // The byte \xE9 passes through unchanged on write and on read.
  SaveEqualizerMain(ini, {"Kitchen \xE9", "12V", "Close to a Wall"});
  EXPECT_EQ(ini.ToText(), "[MAIN]\nNAME=Kitchen \xE9\nMAXV=12V\nADJUSTMENT=Close to a Wall\n");
  const TEqualizerMain read = LoadEqualizerMain(ini);
  EXPECT_EQ(read.name, "Kitchen \xE9");
  EXPECT_EQ(read.maxOutput, "12V");
  EXPECT_EQ(read.adjustment, "Close to a Wall");
}

TEST(EqualizerFile, HoldsEqualizerSettings) {
  struct Case {
    const char* text;
    bool holds;
  };
  // The true cases show what counts: a MAIN section in any letter case, or a numbered section 0 to
  // 8. Section 9, bare keys, junk and other section names alone do not count.
  const Case cases[] = {{"", false},
                        {"junk\n\x01\x02", false},
                        {"NAME=x\n", false},
                        {"[SETTINGS]\nNAME=x\n", false},
                        {"[9]\nF_POSITION=3\n", false},
                        {"[MAIN]\n", true},
                        {"[main]\nNAME=x\n", true},
                        {"[0]\nF_POSITION=3\n", true},
                        {"[other]\n[8]\n", true}};
  for (const Case& c : cases) {
    TIniFile ini;
    ini.LoadFromText(c.text);
    EXPECT_EQ(HoldsEqualizerSettings(ini), c.holds) << c.text;
  }
}

TEST(SpeakerBands, HighestPendingBand) {
  struct Case {
    std::vector<int> pending;
    int highest;
  };
  // The result is −1 when nothing is pending, otherwise the highest pending index, whatever order
  // the flags were set in.
  const Case cases[] = {{{}, -1}, {{0}, 0}, {{0, 3}, 3}, {{0, 3, 8}, 8}, {{8}, 8}, {{2, 1}, 2}};
  for (const Case& c : cases) {
    std::array<bool, kBandCount> pending{};
    for (int i : c.pending) pending[i] = true;
    EXPECT_EQ(HighestPendingBand(pending), c.highest) << testing::PrintToString(c.pending);
  }
}

}  // namespace
}  // namespace probar
