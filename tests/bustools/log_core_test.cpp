/*
 * Tests TLogCore, the display-free model behind the log window, and its TLinkErrorCounters.
 * Receive turns one packet into a line of six cells at the bottom of a 200-row buffer, and each
 * cell starts with a marker character. The marker is '!' for the time, '>' for a sent echo with a
 * right check, '<' for a received packet with a right check, and '%' for a wrong check. An echo
 * code in byte 0 is written back into the caller's buffer as the type byte it stands for, so any
 * later receiver sees a received packet.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "bustools/log_model.h"

using namespace probar;

namespace {

// 13:45:07.899 as a fraction of the day.
constexpr double kTime = (13 * 3600 + 45 * 60 + 7.899) / 86400.0;

struct Shown {
  std::vector<std::string> cells;  // with markers
};

// Reads the newest line, which sits in the last row.
Shown Bottom(const TLogCore& log) {
  const TLogLine& line = log.Lines().Row(kLogRows - 1);
  return {std::vector<std::string>(line.cells.begin(), line.cells.end())};
}

}  // namespace

TEST(LogCore, LineTextAndMarkerByDirectionAndCheck) {
  struct Case {
    const char* what;
    std::vector<uint8_t> packet;
    std::vector<std::string> cells;
    uint8_t byte0After;
  };
  // A check is right when all bytes, check byte included, XOR to zero: 56^01^00^01^10^46 is 0,
  // giving '<', while ending in 47 gives 1 and '%'. The time keeps hundredths cut off, so 07.899
  // shows as 07.89. Cell 4 holds the bytes from the fourth on. Cell 5 holds a space, then one
  // character per such byte, blank where it is not printable, so 01 10 46 gives three blanks and
  // F. In the 00 10 20 30 case the restored 43 breaks the XOR and the line is marked '%'.
  const std::vector<Case> cases = {
      {"received, check right",
       {0x56, 0x01, 0x00, 0x01, 0x10, 0x46},
       {"!13:45:07.89 Rx: ", "<56", "<01", "<00", "<01 10 46 ", "<   F"},
       0x56},
      {"echo of a sent packet",
       {0x02, 0x01, 0x00, 0x01, 0x10, 0x46},
       {"!13:45:07.89 Tx: ", ">56", ">01", ">00", ">01 10 46 ", ">   F"},
       0x56},
      {"received, check wrong",
       {0x56, 0x01, 0x00, 0x01, 0x10, 0x47},
       {"!13:45:07.89 Rx: ", "%56", "%01", "%00", "%01 10 47 ", "%   G"},
       0x56},
      {"echo, check wrong",
       {0x04, 0x11, 0x22, 0x00},
       {"!13:45:07.89 Tx: ", "%A5", "%11", "%22", "%00 ", "%  "},
       0xA5},
      {"bus packet to room 0 taken for an echo",
       {0x00, 0x10, 0x20, 0x30},
       {"!13:45:07.89 Tx: ", "%43", "%10", "%20", "%30 ", "% 0"},
       0x43},
      {"echo code 03 stands for 55", {0x03, 0x00, 0x00, 0x55}, {"!13:45:07.89 Tx: ", ">55", ">00", ">00", ">55 ", "> U"}, 0x55},
      {"header only", {0x56, 0x01, 0x57}, {"!13:45:07.89 Rx: ", "<56", "<01", "<57", "<", "< "}, 0x56},
      {"two bytes", {0x56, 0x56}, {"!13:45:07.89 Rx: ", "<56", "<56", "<", "<", "< "}, 0x56},
      {"one byte", {0x99}, {"!13:45:07.89 Rx: ", "%99", "%", "%", "%", "% "}, 0x99},
      {"characters 31, 32, 122, 123",
       {0x56, 0x01, 0x00, 0x1F, 0x20, 0x7A, 0x7B, 0x3F},
       {"!13:45:07.89 Rx: ", "%56", "%01", "%00", "%1F 20 7A 7B 3F ", "%   z ?"},
       0x56},
  };
  for (const auto& c : cases) {
    TLogCore log;
    std::vector<uint8_t> bytes = c.packet;
    ASSERT_TRUE(log.Receive(bytes.data(), static_cast<int>(bytes.size()), kTime)) << c.what;
    EXPECT_EQ(Bottom(log).cells, c.cells) << c.what;
    // Byte 0 stays restored for whoever gets the packet next.
    EXPECT_EQ(bytes[0], c.byte0After) << c.what;
  }
}

TEST(LogCore, EmptyPacketShowsOnlyItsMarkers) {
  TLogCore log;
  uint8_t buffer[4] = {0x56, 0x01, 0x02, 0x03};  // stale bytes beyond the count
  // With a count of 0 the stale bytes are neither shown nor changed; with no byte 1 the line's
  // mark value reads 255.
  ASSERT_TRUE(log.Receive(buffer, 0, kTime));
  EXPECT_EQ(Bottom(log).cells,
            (std::vector<std::string>{"!13:45:07.89 Rx: ", "<", "<", "<", "<", "< "}));
  EXPECT_EQ(buffer[0], 0x56);
  EXPECT_EQ(log.Lines().Row(kLogRows - 1).markValue, 255);
  // A null pointer with a count of 0 is accepted too.
  EXPECT_TRUE(log.Receive(nullptr, 0, kTime));
}

TEST(LogCore, TimeOfDay) {
  struct Case {
    double time;
    const char* text;
  };
  // Fractions at or past 1.0 show 23:59:59.99 and negative ones show 00:00:00.00. In between,
  // hundredths are cut rather than rounded, so 59.999 seconds shows as 59.99.
  const Case cases[] = {
      {0.0, "!00:00:00.00 Rx: "},
      {0.5, "!12:00:00.00 Rx: "},
      {(23 * 3600 + 59 * 60 + 59.999) / 86400.0, "!23:59:59.99 Rx: "},
      {0.9999999999, "!23:59:59.99 Rx: "},
      {1.0, "!23:59:59.99 Rx: "},
      {-0.25, "!00:00:00.00 Rx: "},
      {(1 * 3600 + 2 * 60 + 3.045) / 86400.0, "!01:02:03.04 Rx: "},
  };
  for (const auto& c : cases) {
    TLogCore log;
    uint8_t bytes[] = {0x56, 0x00, 0x00, 0x56};
    log.Receive(bytes, 4, c.time);
    EXPECT_EQ(Bottom(log).cells[0], c.text) << c.time;
  }
}

TEST(LogCore, FiltersApplyWhenPacketsArrive) {
  TLogCore log;
  log.txEnabled = false;
  uint8_t echo[] = {0x02, 0x01, 0x00, 0x57};
  // Receive returns false when a filter drops the packet, and in that case an echo keeps its code
  // in byte 0.
  EXPECT_FALSE(log.Receive(echo, 4, kTime));
  EXPECT_EQ(echo[0], 0x02) << "a filtered echo is not restored";
  EXPECT_TRUE(log.Lines().Row(kLogRows - 1).Empty());

  uint8_t rx[] = {0x56, 0x01, 0x00, 0x57};
  EXPECT_TRUE(log.Receive(rx, 4, kTime));
  log.rxEnabled = false;
  log.txEnabled = true;
  EXPECT_FALSE(log.Receive(rx, 4, kTime));
  EXPECT_EQ(Bottom(log).cells[0], "!13:45:07.89 Rx: ") << "lines already shown stay";
  EXPECT_TRUE(log.Receive(echo, 4, kTime));
  EXPECT_EQ(echo[0], 0x56);
  EXPECT_EQ(Bottom(log).cells[1], ">56");
}

TEST(LogCore, SecondLogWindowSeesRestoredTypeAsReceived) {
  TLogCore first, second;
  uint8_t echo[] = {0x02, 0x01, 0x00, 0x01, 0x10, 0x46};
  // The first core restores 02 to 56 in the shared buffer, so the second sees a plain received 56.
  first.Receive(echo, 6, kTime);
  second.Receive(echo, 6, kTime);
  EXPECT_EQ(Bottom(first).cells[0], "!13:45:07.89 Tx: ");
  EXPECT_EQ(Bottom(second).cells[0], "!13:45:07.89 Rx: ");
  EXPECT_EQ(Bottom(second).cells[1], "<56");
}

TEST(LogCore, KeepsTheNewest200Lines) {
  TLogCore log;
  for (int i = 0; i < 201; ++i) {
    // Packet i carries i in bytes 1 and 2, low byte first, and a right check in byte 3.
    uint8_t bytes[] = {0x56, static_cast<uint8_t>(i), static_cast<uint8_t>(i >> 8), 0};
    bytes[3] = bytes[0] ^ bytes[1] ^ bytes[2];
    log.Receive(bytes, 4, kTime);
    // Lines fill from the bottom, so after one packet only the last row is used.
    if (i == 0) {
      EXPECT_TRUE(log.Lines().Row(kLogRows - 2).Empty());
      EXPECT_EQ(log.Lines().Row(kLogRows - 1).cells[2], "<00");
    }
    // The 200th packet fills the buffer, with packet 0 reaching row 0.
    if (i == 199) {
      EXPECT_EQ(log.Lines().Row(0).cells[2], "<00");
    }
  }
  // The 201st line pushed the first one out: row 0 now holds packet 1.
  EXPECT_EQ(log.Lines().Row(0).cells[2], "<01");
  // Packet 200 is C8 00.
  EXPECT_EQ(log.Lines().Row(kLogRows - 1).cells[2], "<C8");
  EXPECT_EQ(log.Lines().Row(kLogRows - 1).cells[3], "<00");

  log.Clear();
  for (int row = 0; row < kLogRows; ++row) EXPECT_TRUE(log.Lines().Row(row).Empty());
  EXPECT_EQ(log.AllLinesText(), "");
}

TEST(LogCore, LinkErrorCounters) {
  TLinkErrorCounters counters;
  const uint8_t eot[] = {0x01, 0x00, 0x02};
  // Byte 0 adds to overrun, byte 1 to overflow and byte 2 to CRC errors. PanelText lists overflow
  // first, then overrun, then CRC, and a fourth panel that stays empty.
  counters.Add(eot, 3);
  EXPECT_EQ(counters.overrun, 1);
  EXPECT_EQ(counters.overflow, 0);
  EXPECT_EQ(counters.crcError, 2);
  // This gives 1 + 255 = 256 overruns, 0 + 128 overflows and 2 + 16 = 18 CRC errors; the fourth
  // byte adds nothing.
  const uint8_t big[] = {0xFF, 0x80, 0x10, 0x77};
  counters.Add(big, 4);
  EXPECT_EQ(counters.PanelText(0), "Overflow: 128");
  EXPECT_EQ(counters.PanelText(1), "Overrun: 256");
  EXPECT_EQ(counters.PanelText(2), "CRC-Error: 18");
  EXPECT_EQ(counters.PanelText(3), "");

  // A short EOT packet adds only the bytes it has, whatever lies beyond them.
  const uint8_t stale[] = {0x05, 0x06, 0x07};
  // A count of 1 adds only the 5 to overrun, 256 + 5 = 261; a count of 0 and a null pointer add
  // nothing.
  counters.Add(stale, 1);
  counters.Add(stale, 0);
  counters.Add(nullptr, 3);
  EXPECT_EQ(counters.overrun, 261);
  EXPECT_EQ(counters.overflow, 128);
  EXPECT_EQ(counters.crcError, 18);

  TLinkErrorCounters high;
  high.overrun = INT32_MAX;
  high.Add(eot, 1);
  EXPECT_EQ(high.overrun, INT32_MIN);
}

TEST(LogCore, EotCountsIgnoreFiltersAndAddNoLine) {
  TLogCore log;
  log.rxEnabled = false;
  log.txEnabled = false;
  const uint8_t eot[] = {0x01, 0x00, 0x02};
  // Link error counts bypass the Rx and Tx filters and leave the lines alone; Clear zeroes them
  // along with the lines.
  log.ReceiveLinkErrors(eot, 3);
  EXPECT_EQ(log.Counters().overrun, 1);
  EXPECT_EQ(log.Counters().crcError, 2);
  EXPECT_TRUE(log.Lines().Row(kLogRows - 1).Empty());
  log.Clear();
  EXPECT_EQ(log.Counters().overrun, 0);
  EXPECT_EQ(log.Counters().crcError, 0);
}

TEST(LogCore, MarkTable) {
  EXPECT_STREQ(kMarkTable[0].name, "No Marking");
  EXPECT_EQ(kMarkTable[0].code, 0xFF);
  EXPECT_STREQ(kMarkTable[3].name, "AC_Play");
  EXPECT_EQ(kMarkTable[3].code, 0x11);
  EXPECT_STREQ(kMarkTable[27].name, "AC_Audio_Mute");
  EXPECT_EQ(kMarkTable[27].code, 0x43);
  EXPECT_STREQ(kMarkTable[30].name, "EV_Display_Info_Changed");
  EXPECT_STREQ(kMarkTable[53].name, "EV_Loader_Type_Ok");
  EXPECT_EQ(kMarkTable[53].code, 0xBD);
  // The entry at kMarkEntryCount ends the table with an empty name.
  EXPECT_STREQ(kMarkTable[kMarkEntryCount].name, "");
  // Each real entry has a name and a code below 0xFF, so none can match the 255 that an absent
  // byte 1 reads as.
  for (int i = 1; i < kMarkEntryCount; ++i) {
    EXPECT_GT(std::strlen(kMarkTable[i].name), 0u);
    EXPECT_GE(kMarkTable[i].code, 0);
    EXPECT_LT(kMarkTable[i].code, 0xFF);
  }
}

TEST(LogCore, HighlightAndColours) {
  TLogCore log;
  // Byte 1 is 0x11, the code of entry 3, AC_Play.
  uint8_t play[] = {0x43, 0x11, 0x00, 0x52};
  log.Receive(play, 4, kTime);
  const TLogLine& line = log.Lines().Row(kLogRows - 1);
  const int acPlay = 3;
  for (int column = 0; column < kLogColumns; ++column) {
    // A cell is highlighted only when marking is on, the entry is not 0 and its code equals byte
    // 1, and never in the time column.
    EXPECT_EQ(LogCellHighlighted(line, column, acPlay, true), column >= 1) << column;
    EXPECT_FALSE(LogCellHighlighted(line, column, acPlay, false)) << column;
    EXPECT_FALSE(LogCellHighlighted(line, column, 0, true)) << column;
    EXPECT_FALSE(LogCellHighlighted(line, column, 4, true)) << column;
  }
  // A line without byte 1 reads as 255, which no entry but "No Marking" has.
  uint8_t shortPacket[] = {0x43};
  log.Receive(shortPacket, 1, kTime);
  for (int entry = 0; entry < kMarkEntryCount; ++entry)
    EXPECT_FALSE(LogCellHighlighted(log.Lines().Row(kLogRows - 1), 2, entry, true));
  // Row 0 holds no line yet, and an empty line is never highlighted.
  EXPECT_FALSE(LogCellHighlighted(log.Lines().Row(0), 2, acPlay, true));

  // The colour depends on marker and column: the character column 5 gets a darker shade of the
  // colour the byte columns get.
  EXPECT_EQ(LogTextColor('!', 0), (TColor{128, 128, 128}));
  EXPECT_EQ(LogTextColor('>', 1), (TColor{255, 255, 0}));
  EXPECT_EQ(LogTextColor('>', 5), (TColor{128, 128, 0}));
  EXPECT_EQ(LogTextColor('<', 4), (TColor{0, 255, 0}));
  EXPECT_EQ(LogTextColor('<', 5), (TColor{0, 128, 0}));
  EXPECT_EQ(LogTextColor('%', 3), (TColor{255, 0, 0}));
  EXPECT_EQ(LogTextColor('%', 5), (TColor{128, 0, 0}));
}

TEST(LogCore, LinesAsText) {
  TLogCore log;
  uint8_t a[] = {0x56, 0x01, 0x00, 0x01, 0x10, 0x46};
  uint8_t b[] = {0x02, 0x01, 0x00, 0x57};
  log.Receive(a, 6, 0.5);
  log.Receive(b, 4, 0.5);
  // RowText drops the markers and joins the cells with tabs; AllLinesText joins the non-empty
  // rows, oldest first, each ending in a newline.
  EXPECT_EQ(log.RowText(kLogRows - 2), "12:00:00.00 Rx: \t56\t01\t00\t01 10 46 \t   F");
  EXPECT_EQ(log.RowText(0), "");
  EXPECT_EQ(log.AllLinesText(),
            "12:00:00.00 Rx: \t56\t01\t00\t01 10 46 \t   F\n"
            "12:00:00.00 Tx: \t56\t01\t00\t57 \t W\n");
}
