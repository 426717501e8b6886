/*
 * Tests TBootManager without widgets. The fixture wires six hooks that capture sent packets, log
 * every compared pair, point the file lookup at one temporary folder, and collect messages,
 * programmer launches and engine status reports. Replies go in through Receive as checked packets.
 * Rows are resolved one call at a time with ResolveNextRow, and cells are read by row and column,
 * with row 0 as the headings. Downloads are driven by Tick and BootStatus, and drawing is checked
 * against a recording canvas that logs fills, texts, clips and lines.
 */
#include <gtest/gtest.h>

#include <strings.h>
#include <tuple>

#include "firmware/boot_manager.h"
#include "firmware_test_util.h"
#include "support/recording_canvas.h"
#include "support/bus_packet.h"

namespace probar {
namespace {

using test::HexRecord;
using test::HexText;
using test::PutBytes;
using test::TTempFolder;
using Packet = std::vector<uint8_t>;
using M = TBootManager;

// These are the expected colours for RowColor and DrawCell: the row colours, the status colours,
// and black for text and frames.
constexpr TColor kGray{128, 128, 128}, kHeadingGray{160, 160, 164}, kLime{0, 255, 0}, kMoneyGreen{192, 220, 192},
    kRed{255, 0, 0}, kGreen{0, 128, 0}, kYellow{255, 255, 0}, kWhite{255, 255, 255}, kBlack{0, 0, 0};

struct TManagerFixture : ::testing::Test {
  TTempFolder firmware;
  std::vector<Packet> sent;
  std::vector<std::string> launched;
  std::vector<std::string> messages;
  std::vector<std::pair<TBootLoader::TState, int>> reports;
  std::vector<std::pair<std::string, std::string>> compared;
  M::CompareText compare;  // the test's comparison; ASCII ignoring case when empty
  // Every comparison is logged before it is answered, so tests can see exactly which texts were
  // compared.
  M manager{M::THooks{
      [this](const uint8_t* b, int n) { sent.emplace_back(b, b + n); },
      [this](const std::string& a, const std::string& b) {
        compared.push_back({a, b});
        if (compare) return compare(a, b);
        // strcasecmp may return any magnitude, so the result is reduced to -1, 0 or 1.
        int r = strcasecmp(a.c_str(), b.c_str());
        return r < 0 ? -1 : (r > 0 ? 1 : 0);
      },
      [this] { return std::vector<std::string>{firmware.Path()}; },
      [this](const std::string& text) { messages.push_back(text); },
      [this](const std::string& text) { launched.push_back(text); },
      [this](TBootLoader::TState s, int p) { reports.push_back({s, p}); }}};

  // Image file with the given version texts placed at ascending addresses.
  std::string WriteFirmware(const std::string& name, const std::vector<std::string>& texts) {
    std::map<int, uint8_t> bytes;
    int address = 0x100;
    for (const std::string& t : texts) {
      PutBytes(bytes, address, t, true);
      address += 0x100;
    }
    return firmware.Write(name, HexText(bytes));
  }

  // WithCheck appends the check byte, so the raw packets built in the tests stay readable.
  void Deliver(Packet packet) {
    packet = test::WithCheck(std::move(packet));
    manager.Receive(packet.data(), static_cast<int>(packet.size()));
  }
  void Reply(uint8_t slot, const std::string& text) {
    Packet p = {0x56, slot, 0x10, static_cast<uint8_t>(text.size() + 1)};
    p.insert(p.end(), text.begin(), text.end());
    p.push_back(0);
    Deliver(p);
  }
  // Row 0 is skipped, so element i of the result is row i + 1.
  std::vector<std::string> Column(int column) const {
    std::vector<std::string> cells;
    for (int r = 1; r < manager.RowCount(); ++r) cells.push_back(manager.Cell(r, column));
    return cells;
  }
  void ResolveAll() {
    // ResolveNextRow returns the row it resolved, or -1 when no row is waiting.
    while (manager.ResolveNextRow() >= 0) {
    }
  }
  // One device listed and resolved.
  void Listed(uint8_t slot, const std::string& text) {
    Reply(slot, text);
    ResolveAll();
  }
};

using Strings = std::vector<std::string>;

// Scan wipes the row that was already listed, keeps the headings, and moves the selection back to
// 0.
TEST_F(TManagerFixture, ScanClearsTheTableAndSendsTheVersionQuery) {
  Reply(0x05, "K12+4 1.00");
  manager.ButtonScanClick();
  EXPECT_EQ(manager.RowCount(), 1);
  EXPECT_EQ(manager.Cell(0, 0), "Slot");
  EXPECT_EQ(manager.Cell(0, 5), "Progress");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0], (Packet{0x56, 0x01, 0x00, 0x01, 0x10}));
  EXPECT_EQ(manager.SelectedRow(), 0);
}

TEST_F(TManagerFixture, RowsStandInSlotOrderAndRepliesUpdateOnlyTheVersion) {
  Reply(0x20, "K12+4 1.00");
  Reply(0x05, "K30+1 2.00");
  Reply(0x11, "K12+4 0.90");
  EXPECT_EQ(Column(M::kColSlot), (Strings{"$05", "$11", "$20"}));
  EXPECT_EQ(Column(M::kColFile), (Strings{"Wait...", "Wait...", "Wait..."}));
  EXPECT_EQ(Column(M::kColFileVersion), (Strings{"Wait...", "Wait...", "Wait..."}));
  EXPECT_EQ(Column(M::kColUpdate), (Strings{"", "", ""}));

  // Resolved one row per tick, from the top.
  EXPECT_EQ(manager.ResolveNextRow(), 1);
  EXPECT_EQ(Column(M::kColFile), (Strings{"Unknown", "Wait...", "Wait..."}));
  EXPECT_EQ(manager.ResolveNextRow(), 2);
  EXPECT_EQ(manager.ResolveNextRow(), 3);
  EXPECT_EQ(manager.ResolveNextRow(), -1);

  // A second reply from $11 changes only its version cell. The file cells keep the values from the
  // earlier lookup and are not resolved again.
  Reply(0x11, "K12+4 1.02");
  EXPECT_EQ(Column(M::kColSlot), (Strings{"$05", "$11", "$20"}));
  EXPECT_EQ(manager.Cell(2, M::kColVersion), "K12+4 1.02");
  EXPECT_EQ(manager.Cell(2, M::kColFile), "Unknown");
  EXPECT_EQ(manager.Cell(2, M::kColFileVersion), "File Not Found");

  // Slots $00 and $FF sort to the two ends, so both extremes of the byte keep their order.
  Reply(0xFF, "K12+4 1.00");
  Reply(0x00, "K12+4 1.00");
  EXPECT_EQ(Column(M::kColSlot), (Strings{"$00", "$05", "$11", "$20", "$FF"}));
}

TEST_F(TManagerFixture, OnlyVersionTextsOfThePlayerFamilyAddRows) {
  // A version text that starts with Q adds no row.
  Reply(0x05, "Q31+1 1.00");
  Deliver({0x56, 0x05, 0x10});            // too short for a text
  Deliver({0x55, 0x05, 0x10, 0x01, 'K'}); // not a version reply
  EXPECT_EQ(manager.RowCount(), 1);
  // The text ends at its NUL, or before the check byte when there is none.
  Deliver({0x56, 0x07, 0x10, 0x05, 'K', '1', '2', 0, 'X'});
  Deliver({0x56, 0x08, 0x10, 0x05, 'K', 'A', 'B'});
  EXPECT_EQ(Column(M::kColVersion), (Strings{"K12", "KAB"}));
}

// Each case rescans and adds one row, so the device is always row 1. The slot only increases. The
// file name comes from the device text: "K12+4" and "K12*4" both map to K12-4.a90, and "3AB-C"
// maps to m3AB-C.a90.
TEST_F(TManagerFixture, ResolvesFileAndUpdateWordByKind) {
  WriteFirmware("K12-4.a90", {"K12+4 1.05", "K12*4 0.90"});
  WriteFirmware("K30-2.a90", {"K30-2 2.00"});
  WriteFirmware("m3AB-C.a90", {"3AB-C 2.00"});
  struct TCase {
    std::string device;
    std::string file, fileVersion, update;
  } cases[] = {
      {"K12+4 1.00", "K12-4.a90", "K12+4 1.05", "YES"},
      {"K12+4 1.05", "K12-4.a90", "K12+4 1.05", "NO"},
      {"K12+4 1.10", "K12-4.a90", "K12+4 1.05", "NO"},
      {"K12*4 0.80", "K12-4.a90", "K12+4 1.05", "YES"},  // a boot loader answers for its application
      {"K12-4 1.00", "K12-4.a90", firmware.File("K12-4.a90"), "NO "},  // no text of its own: the path
      {"K99+9 1.00", "Unknown", "File Not Found", ""},
      {"K12", "Unknown", "File Not Found", ""},  // too short to name a file
      // Devices of the second kind go to the programmer application when older than their file.
      {"K30-2 1.00", "K30-2.a90", "K30-2 2.00", "PROG"},
      {"K30-2 2.00", "K30-2.a90", "K30-2 2.00", "NO "},
      {"3AB-C 1.00", "m3AB-C.a90", "3AB-C 2.00", "PROG"},  // an identifier that begins with a digit
  };
  uint8_t slot = 1;
  for (const TCase& c : cases) {
    manager.ButtonScanClick();
    manager.AddVersionRow(slot++, c.device);
    ASSERT_EQ(manager.ResolveNextRow(), 1);
    EXPECT_EQ(manager.Cell(1, M::kColFile), c.file) << c.device;
    EXPECT_EQ(manager.Cell(1, M::kColFileVersion), c.fileVersion) << c.device;
    EXPECT_EQ(manager.Cell(1, M::kColUpdate), c.update) << c.device;
  }
}

TEST_F(TManagerFixture, FileNamesMatchWithoutRegardToCase) {
  // The file is spelt in different case from what the device text would produce.
  firmware.Write("k12-4.A90", HexText([] {
                   std::map<int, uint8_t> b;
                   PutBytes(b, 0x40, "K12+4 1.05", true);
                   return b;
                 }()));
  Listed(1, "K12+4 1.00");
  EXPECT_EQ(manager.Cell(1, M::kColFile), "k12-4.A90");
  EXPECT_EQ(manager.Cell(1, M::kColUpdate), "YES");
  // The download uses the file as it is spelt on disk.
  manager.SelectRow(1);
  // Reaching lsConnect shows that the image was read from the name as it is spelt on disk.
  manager.ButtonProgrammClick();
  EXPECT_EQ(manager.Engine().State(), TBootLoader::lsConnect);
}

TEST_F(TManagerFixture, UnreadableFileShowsTheReaderMessageAndComparesWithIt) {
  // Two records are written, the second with the extra argument 1. The reader reports "CRC Error
  // (2)", and that message stands in the file-version cell.
  firmware.Write("K12-4.a90", HexRecord(0, 0, {1}) + HexRecord(0, 1, {2}, 1));
  Listed(1, "K12+4 1.00");
  EXPECT_EQ(manager.Cell(1, M::kColFile), "K12-4.a90");
  EXPECT_EQ(manager.Cell(1, M::kColFileVersion), "CRC Error (2)");
  EXPECT_EQ(manager.Cell(1, M::kColUpdate), "NO");  // "K..." is above "C..."
  // A readable file without the device's text shows its path.
  firmware.Write("K30-1.a90", HexRecord(0, 0, {1}));
  Listed(2, "K30+1 1.00");
  EXPECT_EQ(manager.Cell(2, M::kColFileVersion), firmware.File("K30-1.a90"));
}

// A device text longer than 10 characters is compared against the file text plus byte 0x80. Texts
// of 10 characters or fewer are compared against the plain file text.
TEST_F(TManagerFixture, TenCharacterFileVersionGetsTheHighCharacterForLongerDeviceTexts) {
  WriteFirmware("K12-4.a90", {"K12+4 1.00"});
  Listed(1, "K12+4 1.00 beta");
  EXPECT_EQ(manager.Cell(1, M::kColFileVersion), "K12+4 1.00");
  // This returns the first logged pair where this device was compared against a K12+4 text, which
  // ignores comparisons with other texts.
  auto comparedWith = [&](const std::string& device) {
    for (auto& [a, b] : compared)
      if (a == device && b.rfind("K12+4", 0) == 0) return b;
    return std::string("(none)");
  };
  EXPECT_EQ(comparedWith("K12+4 1.00 beta"), std::string("K12+4 1.00\x80"));
  Listed(2, "K12+4 1.0");
  EXPECT_EQ(comparedWith("K12+4 1.0"), "K12+4 1.00");
  Listed(3, "K12+4 1.00");  // not longer than 10: no extra character
  EXPECT_EQ(comparedWith("K12+4 1.00"), "K12+4 1.00");
}

// Row 0 flips rows 1 and 2 together. Rows 1 and 3 are then toggled back one by one; row 3 is the
// empty row, so only row 1 changes. Row 5's "NO " never changes, and only the PROG row launches,
// keeping its word.
TEST_F(TManagerFixture, DoubleClickTogglesYesAndNo) {
  WriteFirmware("K12-4.a90", {"K12+4 1.05", "K12-4 1.05"});
  Listed(1, "K12+4 1.00");
  Listed(2, "K12+4 1.05");
  Listed(3, "K99+9 1.00");
  Listed(4, "K12-4 1.00");
  Listed(5, "K12-4 1.06");
  EXPECT_EQ(Column(M::kColUpdate), (Strings{"YES", "NO", "", "PROG", "NO "}));

  manager.StringGridDblClick(0);
  EXPECT_EQ(Column(M::kColUpdate), (Strings{"NO", "YES", "", "PROG", "NO "}));
  manager.StringGridDblClick(1);
  manager.StringGridDblClick(3);
  manager.StringGridDblClick(5);  // "NO " stays
  EXPECT_EQ(Column(M::kColUpdate), (Strings{"YES", "YES", "", "PROG", "NO "}));
  EXPECT_TRUE(launched.empty());
  manager.StringGridDblClick(4);
  EXPECT_EQ(launched, Strings{"K12-4 1.00"});
  EXPECT_EQ(manager.Cell(4, M::kColUpdate), "PROG");
}

// The selection starts on row 0. Row 1 has no word until it is resolved, and row 2 (K99) resolves
// to an empty word.
TEST_F(TManagerFixture, ButtonFollowsTheSelectedRowsUpdateWord) {
  WriteFirmware("K12-4.a90", {"K12+4 1.05"});
  Reply(1, "K12+4 1.00");
  Reply(2, "K99+9 1.00");
  EXPECT_TRUE(manager.ButtonProgrammEnabled());  // the headings count as a row with a word
  manager.SelectRow(1);
  EXPECT_FALSE(manager.ButtonProgrammEnabled());  // not resolved yet
  manager.ResolveNextRow();
  EXPECT_TRUE(manager.ButtonProgrammEnabled());  // the selected row got its word
  manager.ResolveNextRow();
  manager.SelectRow(2);
  EXPECT_FALSE(manager.ButtonProgrammEnabled());
  manager.SelectRow(0);
  EXPECT_TRUE(manager.ButtonProgrammEnabled());
}

// Inserting $05 above $20 moves $20 down to row 2, and the selection follows it there.
TEST_F(TManagerFixture, SelectionStaysOnItsDeviceWhenRowsAreInserted) {
  Reply(0x20, "K12+4 1.00");
  manager.SelectRow(1);
  Reply(0x05, "K12+4 1.00");
  EXPECT_EQ(manager.SelectedRow(), 2);
  EXPECT_EQ(manager.Cell(manager.SelectedRow(), M::kColSlot), "$20");
}

// The NO row is downloaded anyway. Its progress cell resets to "0", and the grid and button stay
// locked until the engine ends. The first Tick sends the connect packet and reports lsConnect at
// 0.
TEST_F(TManagerFixture, UpdateSelectedDownloadsEvenANoRowAndSelectsTheHeadings) {
  WriteFirmware("K12-4.a90", {"K12+4 1.05"});
  Listed(0x11, "K12+4 1.05");
  ASSERT_EQ(manager.Cell(1, M::kColUpdate), "NO");
  manager.SelectRow(1);
  sent.clear();
  manager.ButtonProgrammClick();
  EXPECT_EQ(manager.SelectedRow(), 0);
  EXPECT_EQ(manager.Engine().State(), TBootLoader::lsConnect);
  EXPECT_EQ(manager.Engine().Slot(), 0x11);
  EXPECT_EQ(manager.Cell(1, M::kColUpdate), "WAIT");
  EXPECT_EQ(manager.Cell(1, M::kColProgress), "0");
  EXPECT_FALSE(manager.ButtonProgrammEnabled());
  EXPECT_FALSE(manager.GridEnabled());
  EXPECT_TRUE(sent.empty());
  manager.Tick();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0], (Packet{0x55, 0xC0, 0x00, 0x02, 'T', 'G'}));
  EXPECT_EQ(reports.back(), std::make_pair(TBootLoader::lsConnect, 0));
}

// A PROG row hands its device text to the programmer launcher instead of the engine. The engine
// stays idle, so the button stays enabled.
TEST_F(TManagerFixture, UpdateSelectedOnProgRowLaunchesTheProgrammer) {
  WriteFirmware("K12-4.a90", {"K12+4 1.05", "K12-4 1.05"});
  manager.AddVersionRow(3, "K12-4 1.00");
  ResolveAll();
  manager.SelectRow(1);
  manager.ButtonProgrammClick();
  EXPECT_EQ(launched, Strings{"K12-4 1.00"});
  EXPECT_EQ(manager.Engine().State(), TBootLoader::lsIdle);
  EXPECT_TRUE(manager.ButtonProgrammEnabled());
}

// The image is rewritten between lookup and download. The reader's message carries the full path,
// the row turns to ERROR, and the controls are unlocked again.
TEST_F(TManagerFixture, UnreadableImageAtDownloadShowsMessageAndError) {
  WriteFirmware("K12-4.a90", {"K12+4 1.05"});
  Listed(1, "K12+4 1.00");
  // The file breaks between the lookup and the download.
  const std::string path = firmware.Write("K12-4.a90", HexRecord(0, 0, {1}, 1));
  manager.SelectRow(1);
  manager.ButtonProgrammClick();
  EXPECT_EQ(messages, Strings{"CRC Error (1) " + path});
  EXPECT_EQ(manager.Cell(1, M::kColUpdate), "ERROR");
  EXPECT_TRUE(manager.ButtonProgrammEnabled());
  EXPECT_TRUE(manager.GridEnabled());
}

TEST_F(TManagerFixture, NothingStartsWithoutAFile) {
  Listed(1, "K99+9 1.00");
  // Three rows are tried: one without a file, the headings row, and a row past the end of the
  // table. None of them starts the engine or reports anything.
  manager.UpdateRow(1);
  manager.UpdateRow(0);  // the headings are no device
  manager.UpdateRow(7);
  EXPECT_EQ(manager.Engine().State(), TBootLoader::lsIdle);
  EXPECT_TRUE(reports.empty());
}

// During a rescan the engine keeps running, and the button stays disabled. Status lands in the row
// whose slot matches the engine's slot ($11). While $11 is missing nothing is marked, and once it
// is listed again its row shows BUSY.
TEST_F(TManagerFixture, StatusFollowsTheDeviceAcrossARescan) {
  WriteFirmware("K12-4.a90", {"K12+4 1.05"});
  Listed(0x11, "K12+4 1.00");
  manager.SelectRow(1);
  manager.ButtonProgrammClick();
  ASSERT_EQ(manager.Cell(1, M::kColUpdate), "WAIT");

  manager.ButtonScanClick();  // the table empties during the download
  EXPECT_FALSE(manager.ButtonProgrammEnabled());
  Reply(0x05, "K12+4 1.00");
  manager.Tick();
  Deliver({0x55, 0xC1, 0x00, 0x02, 128, 8});  // goes to nobody's row: the device is not listed
  EXPECT_EQ(Column(M::kColUpdate), (Strings{""}));
  Reply(0x11, "K12+4 1.00");
  Deliver({0x55, 0xC3, 0x00, 0x02, 0, 0});
  EXPECT_EQ(Column(M::kColSlot), (Strings{"$05", "$11"}));
  EXPECT_EQ(Column(M::kColUpdate), (Strings{"", "BUSY"}));
}

// "$" introduces hex in either case, and a bare number is decimal. An empty, malformed or
// non-numeric text gives 0.
TEST(BootManagerSlot, ParseSlotReadsDollarHexAndDecimal) {
  const struct {
    const char* text;
    int slot;
  } cases[] = {{"$05", 5}, {"$FF", 255}, {"$ff", 255}, {"$1A", 26}, {"17", 17},
               {"$", 0},   {"$G1", 0},   {"Slot", 0},  {"", 0}};
  for (const auto& c : cases) EXPECT_EQ(M::ParseSlot(c.text), c.slot) << c.text;
}

TEST_F(TManagerFixture, RowColoursFollowTheUpdateWordAndSelection) {
  WriteFirmware("K12-4.a90", {"K12+4 1.05", "K12-4 1.05"});
  Listed(1, "K12+4 1.00");      // YES
  Listed(2, "K12+4 1.05");      // NO
  Listed(3, "K99+9 1.00");      // empty
  manager.AddVersionRow(4, "K12-4 1.00");  // PROG
  ResolveAll();
  const struct {
    int selected;
    std::vector<TColor> rows;
  } cases[] = {
      {0, {kHeadingGray, kLime, kGray, kGray, kMoneyGreen}},  // the headings stay gray when selected
      {1, {kHeadingGray, kWhite, kGray, kGray, kMoneyGreen}},
      {4, {kHeadingGray, kLime, kGray, kGray, kWhite}},
  };
  for (const auto& c : cases) {
    manager.SelectRow(c.selected);
    std::vector<TColor> rows;
    for (int row = 0; row < manager.RowCount(); ++row) rows.push_back(manager.RowColor(row));
    EXPECT_EQ(rows, c.rows) << "selected " << c.selected;
  }
  manager.SelectRow(0);

  // Status words land in the row of the device being downloaded (row 3 has no file).
  manager.UpdateRow(3);
  // Connect and verify both show WAIT, program shows BUSY, done shows green DONE, and error shows
  // red ERROR. The button comes back only in the last two states.
  const std::tuple<TBootLoader::TState, const char*, TColor> states[] = {
      {TBootLoader::lsConnect, "WAIT", kYellow}, {TBootLoader::lsProgram, "BUSY", kYellow},
      {TBootLoader::lsVerify, "WAIT", kYellow},  {TBootLoader::lsDone, "DONE", kGreen},
      {TBootLoader::lsError, "ERROR", kRed}};
  for (auto [state, word, colour] : states) {
    manager.BootStatus(state, 0);
    EXPECT_EQ(manager.Cell(3, M::kColUpdate), word);
    EXPECT_EQ(manager.RowColor(3), colour) << word;
    EXPECT_EQ(manager.ButtonProgrammEnabled(), state == TBootLoader::lsDone || state == TBootLoader::lsError);
  }
  // The status words never touch other rows, so row 1 keeps its YES.
  EXPECT_EQ(manager.Cell(1, M::kColUpdate), "YES");
}

TEST_F(TManagerFixture, DrawCellPaintsTextAndProgressBar) {
  Listed(1, "K99+9 1.00");
  test::TRecordingCanvas canvas;
  // A text cell gets a fill in the row colour and black text 2 pixels in from the top-left corner.
  // There are two clip calls, the first one being the cell.
  manager.DrawCell(canvas, M::kColVersion, 1, {60, 17, 180, 33});
  ASSERT_EQ(canvas.fills.size(), 1u);
  EXPECT_EQ(canvas.fills[0].color, kGray);
  EXPECT_EQ(canvas.fills[0].rect, (TCanvasRect{60, 17, 180, 33}));
  ASSERT_EQ(canvas.texts.size(), 1u);
  EXPECT_EQ(canvas.texts[0].x, 62);
  EXPECT_EQ(canvas.texts[0].y, 19);
  EXPECT_EQ(canvas.texts[0].text, "K99+9 1.00");
  EXPECT_EQ(canvas.texts[0].color, kBlack);
  ASSERT_EQ(canvas.clips.size(), 2u);
  EXPECT_EQ(canvas.clips[0], (TCanvasRect{60, 17, 180, 33}));

  // The bar: a frame 2 pixels inside the cell, and inside it the percent of the width in green.
  manager.UpdateRow(1);
  const TCanvasRect cell{480, 17, 606, 33};
  struct TBar {
    int percent;
    int greenRight;  // 0: no green
  } bars[] = {{0, 0}, {50, 543}, {99, 601}};
  for (const TBar& bar : bars) {
    manager.BootStatus(TBootLoader::lsProgram, bar.percent);
    canvas = {};
    manager.DrawCell(canvas, M::kColProgress, 1, cell);
    EXPECT_TRUE(canvas.texts.empty());
    ASSERT_GE(canvas.fills.size(), 2u);
    EXPECT_EQ(canvas.fills[0].color, kYellow);
    // The yellow inner fill matches the frame, which is 2 pixels inside the cell; the green sits
    // one more pixel inside.
    EXPECT_EQ(canvas.fills[1].rect, (TCanvasRect{482, 19, 604, 31}));
    EXPECT_EQ(canvas.fills[1].color, kYellow);
    ASSERT_EQ(canvas.lines.size(), 4u);
    for (auto& line : canvas.lines) EXPECT_EQ(line.color, kBlack);
    if (bar.greenRight == 0) {
      EXPECT_EQ(canvas.fills.size(), 2u) << bar.percent;
    } else {
      ASSERT_EQ(canvas.fills.size(), 3u);
      EXPECT_EQ(canvas.fills[2].rect, (TCanvasRect{483, 20, bar.greenRight, 30}));
      EXPECT_EQ(canvas.fills[2].color, kGreen);
    }
  }
  // The headings row shows its text in column 5.
  canvas = {};
  // Row 0 draws its heading text in this column instead of a bar.
  manager.DrawCell(canvas, M::kColProgress, 0, {480, 0, 606, 16});
  ASSERT_EQ(canvas.texts.size(), 1u);
  EXPECT_EQ(canvas.texts[0].text, "Progress");
}

}  // namespace
}  // namespace probar
