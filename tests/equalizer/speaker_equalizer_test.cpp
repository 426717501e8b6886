#include "equalizer/speaker_equalizer.h"

#include <gtest/gtest.h>

#include <vector>

#include "base/ini_file.h"

namespace probar {
namespace {

TEST(SpeakerPackets, BandPacketCarriesCoefficientsLeastSignificantByteFirst) {
  uint8_t buffer[kBandPacketSize];
  BuildBandPacket(buffer, 8, btHighPass, false, {-1706255744, 0x01020304, 1, 1073741824});
  const std::vector<uint8_t> expected = {0x09, 0xFF, 0x09, 0x10, 0x08, 0x01, 0x00,  //
                                         0x80, 0x9A, 0x4C, 0x9A,                    // -1706255744
                                         0x04, 0x03, 0x02, 0x01,                    //
                                         0x01, 0x00, 0x00, 0x00,                    //
                                         0x00, 0x00, 0x00, 0x40};
  EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + kBandPacketSize), expected);

  uint8_t maxOutput[kMaxOutputPacketSize];
  BuildMaxOutputPacket(maxOutput, 28);
  EXPECT_EQ(std::vector<uint8_t>(maxOutput, maxOutput + 5), (std::vector<uint8_t>{0x09, 0xFF, 0x09, 0x14, 0x1C}));
}

TEST(SpeakerPackets, AcknowledgementRule) {
  struct Case {
    std::vector<uint8_t> bytes;
    bool match;
  };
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
    padded.resize(8, 0x10);
    padded[2] = c.bytes.size() > 2 ? c.bytes[2] : 0x09;
    EXPECT_EQ(IsBandAcknowledge(padded.data(), static_cast<int>(c.bytes.size())), c.match) << c.bytes.size();
  }
}

TEST(SpeakerPackets, MaxOutputItems) {
  EXPECT_EQ(MaxOutputItemText(0), "10V");
  EXPECT_EQ(MaxOutputItemText(18), "28V");
  EXPECT_EQ(MaxOutputIndexOf("10V"), 0);
  EXPECT_EQ(MaxOutputIndexOf("28V"), 18);
  EXPECT_EQ(MaxOutputIndexOf("29V"), std::nullopt);
  EXPECT_EQ(MaxOutputIndexOf("9V"), std::nullopt);
  EXPECT_EQ(MaxOutputIndexOf(""), std::nullopt);
}

TEST(EqualizerFile, BandSectionIsWrittenInTheFileForm) {
  TIniFile ini;
  SaveBandSection(ini, 5, btPeaking, {true, 68, 31, -30}, FrequencyFromPosition(68), QualityFromPosition(31),
                  GainFromPosition(-30));
  SaveBandSection(ini, 0, btHighPass, {false, 0, 31, 0}, FrequencyFromPosition(0), QualityFromPosition(31),
                  GainFromPosition(0));
  SaveBandSection(ini, 1, btLowPass, {true, 17, 0, 25}, FrequencyFromPosition(17), QualityFromPosition(0),
                  GainFromPosition(25));
  EXPECT_EQ(ini.ToText(),
            "[5]\nTYPE=0\nENABLED=1\nF_POSITION=68\nQ_POSITION=31\nG_POSITION=-30\n"
            "F=742.307189941406\nQ=2.1835310459137\nG=3\n\n"
            "[0]\nTYPE=1\nENABLED=0\nF_POSITION=0\nQ_POSITION=31\nG_POSITION=0\nF=10\nQ=2.1835310459137\nG=0\n\n"
            "[1]\nTYPE=1\nENABLED=1\nF_POSITION=17\nQ_POSITION=0\nG_POSITION=25\n"
            "F=29.3525562286377\nQ=0.5\nG=-2.5\n");
}

TEST(EqualizerFile, BandSectionReadsPositionsWithDefaults) {
  TIniFile ini;
  ini.LoadFromText(
      "[3]\nTYPE=1\nENABLED=0\nF_POSITION=85\nQ_POSITION=12\nG_POSITION=-25\nF=1\n"
      "[4]\nF_POSITION=2.5\nQ_POSITION=abc\nG_POSITION=7\n");
  EXPECT_EQ(LoadBandSection(ini, 3), (TBandSettings{false, 85, 12, -25}));
  EXPECT_EQ(LoadBandSection(ini, 4), (TBandSettings{true, 0, 0, 7}));  // not whole numbers: defaults
  EXPECT_EQ(LoadBandSection(ini, 8), (TBandSettings{true, 0, 0, 0}));  // no section

  TIniFile saved;
  const TBandSettings band{false, 120, 63, 60};
  SaveBandSection(saved, 2, btPeaking, band, 1.0f, 1.0f, 1.0f);
  TIniFile reread;
  reread.LoadFromText(saved.ToText());
  EXPECT_EQ(LoadBandSection(reread, 2), band);
}

TEST(EqualizerFile, MainSection) {
  TIniFile empty;
  const TEqualizerMain defaults = LoadEqualizerMain(empty);
  EXPECT_EQ(defaults.name, "No Name");
  EXPECT_EQ(defaults.maxOutput, "28V");
  EXPECT_EQ(defaults.adjustment, "No Adjustment");

  TIniFile ini;
  SaveEqualizerMain(ini, {"Kitchen \xE9", "12V", "Close to a Wall"});
  EXPECT_EQ(ini.ToText(), "[MAIN]\nNAME=Kitchen \xE9\nMAXV=12V\nADJUSTMENT=Close to a Wall\n");
  const TEqualizerMain read = LoadEqualizerMain(ini);
  EXPECT_EQ(read.name, "Kitchen \xE9");
  EXPECT_EQ(read.maxOutput, "12V");
  EXPECT_EQ(read.adjustment, "Close to a Wall");
}

TEST(SpeakerBands, HighestPendingBand) {
  std::array<bool, kBandCount> pending{};
  EXPECT_EQ(HighestPendingBand(pending), -1);
  pending[0] = pending[3] = true;
  EXPECT_EQ(HighestPendingBand(pending), 3);
  pending[8] = true;
  EXPECT_EQ(HighestPendingBand(pending), 8);
}

}  // namespace
}  // namespace probar
