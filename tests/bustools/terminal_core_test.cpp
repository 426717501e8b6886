/*
 * Tests the terminal's command table, the wait-field parser and the sequencer that steps through
 * table rows. The table holds rows 1..30; delete, insert and copy shift the neighbouring rows, and
 * anything pushed past row 30 is lost. TSequencer works only through the TSequencerHost interface:
 * ButtonPressed starts or stops a run, and each Step sends the next row. FakeTerminal stands in
 * for the host and records the sent rows, the selected row, the timer state and interval, and
 * parse errors.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "bustools/data_string.h"
#include "bustools/sequencer.h"

using namespace probar;

namespace {

using Table = TCommandTable<std::string>;

// Fills rows 1..rows with name nR, data dR and wait R, so every cell shows its own row number.
void Fill(Table& table, int rows) {
  for (int r = 1; r <= rows; ++r)
    table.SetRow(r, {"n" + std::to_string(r), "d" + std::to_string(r), std::to_string(r)});
}

// A terminal stand-in: sends rows through ParseDataString, records what it sends and the
// state of the timer and button.
class FakeTerminal : public TSequencerHost {
 public:
  Table table;
  bool down = false;
  bool timerRunning = false;
  int interval = -1;
  int selected = 0;
  int errors = 0;
  std::vector<int> sent;  // rows sent

  bool SequencerDown() const override { return down; }
  void ReleaseSequencer() override { down = false; }
  void StopSequencerTimer() override { timerRunning = false; }
  void StartSequencerTimer(int ms) override {
    interval = ms;
    timerRunning = true;
  }
  void SelectRow(int row) override { selected = row; }
  bool RowDataEmpty(int row) const override { return table.Cell(row, cfData).empty(); }
  // Empty data counts as success without sending anything. Data that ParseDataString rejects is
  // counted as an error and reported as a failure.
  bool SendRow(int row) override {
    const std::string& data = table.Cell(row, cfData);
    if (data.empty()) return true;
    if (!ParseDataString(data)) {
      ++errors;
      return false;
    }
    sent.push_back(row);
    return true;
  }
  // The wait comes from ParseWait, so blank or malformed text reads as 0.
  int RowWait(int row) const override { return ParseWait(table.Cell(row, cfWait)); }
};

// The data is the row number as two hex digits (row 12 gives "0C"), which the tests show
// ParseDataString accepts. Every row gets the same wait.
void FillSendable(Table& table, int rows, const std::string& wait = "10") {
  for (int r = 1; r <= rows; ++r) {
    char data[8];
    std::snprintf(data, sizeof data, "%02X", r);
    table.SetRow(r, {"n", data, wait});
  }
}

}  // namespace

TEST(CommandTable, DeleteInsertCopy) {
  Table table;
  Fill(table, 30);
  // Delete shifts rows 6..30 up by one and leaves row 30 blank.
  table.Delete(5);
  EXPECT_EQ(table.Cell(4, cfName), "n4");
  EXPECT_EQ(table.Cell(5, cfName), "n6");
  EXPECT_EQ(table.Cell(29, cfWait), "30");
  EXPECT_EQ(table.GetRow(30), (Table::Row{}));

  table.Insert(5);
  EXPECT_EQ(table.GetRow(5), (Table::Row{}));
  EXPECT_EQ(table.Cell(6, cfData), "d6");
  EXPECT_EQ(table.Cell(30, cfData), "d30");

  table.Insert(30);  // row 30's command is lost
  EXPECT_EQ(table.GetRow(30), (Table::Row{}));
  EXPECT_EQ(table.Cell(29, cfData), "d29");

  Fill(table, 30);
  // Copy duplicates row 3 into row 4, pushes later rows down and drops old row 30. Row 30 has no
  // row below it, so Copy(30) returns false and changes nothing.
  EXPECT_TRUE(table.Copy(3));
  EXPECT_EQ(table.GetRow(3), (Table::Row{"n3", "d3", "3"}));
  EXPECT_EQ(table.GetRow(4), (Table::Row{"n3", "d3", "3"}));
  EXPECT_EQ(table.GetRow(5), (Table::Row{"n4", "d4", "4"}));
  EXPECT_EQ(table.Cell(30, cfName), "n29");

  Fill(table, 30);
  EXPECT_FALSE(table.Copy(30));
  EXPECT_EQ(table.GetRow(30), (Table::Row{"n30", "d30", "30"}));
  EXPECT_EQ(table.GetRow(29), (Table::Row{"n29", "d29", "29"}));

  // Rows outside 1..30 change nothing.
  table.Delete(0);
  table.Insert(31);
  EXPECT_FALSE(table.Copy(0));
  EXPECT_EQ(table.Cell(1, cfName), "n1");
  EXPECT_EQ(table.Cell(30, cfName), "n30");
}

TEST(CommandTable, ParseWait) {
  // Only leading spaces and one sign may come before the digits. Trailing characters, decimals and
  // values outside the 32-bit int range all read as 0.
  const std::map<std::string, int> cases = {
      {"100", 100},  {"0", 0},        {"", 0},          {"abc", 0},     {"12ms", 0},
      {"  25", 25},  {"25 ", 0},      {"-5", -5},       {"+7", 7},      {"-", 0},
      {"2147483647", 2147483647},     {"2147483648", 0}, {"99999999999999999999", 0},
      {"-2147483648", -2147483648LL}, {"1.5", 0},
  };
  for (const auto& [text, wait] : cases) EXPECT_EQ(ParseWait(text), wait) << "[" << text << "]";
}

TEST(Sequencer, CyclesUpToTheFirstEmptyRow) {
  FakeTerminal t;
  FillSendable(t.table, 3);
  TSequencer seq;
  t.down = true;
  // Pressing the button sends row 1 at once. Each of the six steps sends the next row, and the
  // empty row 4 wraps back to row 1, giving seven sends in all.
  seq.ButtonPressed(t);
  for (int tick = 0; tick < 6; ++tick) {
    ASSERT_TRUE(t.timerRunning);
    seq.Step(t);
  }
  EXPECT_EQ(t.sent, (std::vector<int>{1, 2, 3, 1, 2, 3, 1}));
  EXPECT_EQ(t.selected, 1);
  EXPECT_EQ(t.interval, 10);

  // Pressing the button up ends the sequence.
  t.down = false;
  seq.ButtonPressed(t);
  EXPECT_FALSE(t.timerRunning);
  seq.Step(t);
  EXPECT_EQ(t.sent.size(), 7u);
}

TEST(Sequencer, WrapsAfterRow30) {
  FakeTerminal t;
  FillSendable(t.table, 30);
  TSequencer seq;
  t.down = true;
  seq.ButtonPressed(t);
  // The press plus 31 steps gives 32 sends: rows 1..30, then rows 1 and 2.
  for (int tick = 0; tick < 31; ++tick) seq.Step(t);
  ASSERT_EQ(t.sent.size(), 32u);
  EXPECT_EQ(t.sent[29], 30);
  EXPECT_EQ(t.sent[30], 1);
  EXPECT_EQ(t.sent[31], 2);
}

TEST(Sequencer, WaitOfZeroHaltsWithTheButtonDown) {
  // Each of these waits parses to 0 or less, so after row 2 the timer stops while the button stays
  // down.
  for (const std::string wait : {"0", "", "x", "-20"}) {
    FakeTerminal t;
    FillSendable(t.table, 3);
    t.table.SetCell(2, cfWait, wait);
    TSequencer seq;
    t.down = true;
    seq.ButtonPressed(t);
    seq.Step(t);
    EXPECT_EQ(t.sent, (std::vector<int>{1, 2})) << wait;
    EXPECT_FALSE(t.timerRunning) << wait;
    EXPECT_TRUE(t.down) << wait;
    // Up and down again starts from row 1.
    t.down = false;
    seq.ButtonPressed(t);
    t.down = true;
    seq.ButtonPressed(t);
    EXPECT_EQ(t.sent.back(), 1) << wait;
    EXPECT_TRUE(t.timerRunning) << wait;
  }
}

TEST(Sequencer, DataStringErrorReleasesTheButton) {
  FakeTerminal t;
  FillSendable(t.table, 3);
  // The test relies on ParseDataString rejecting this string. The failing row stays selected and
  // the button is released.
  t.table.SetCell(2, cfData, "550102");
  TSequencer seq;
  t.down = true;
  seq.ButtonPressed(t);
  seq.Step(t);
  EXPECT_EQ(t.sent, (std::vector<int>{1}));
  EXPECT_EQ(t.errors, 1);
  EXPECT_FALSE(t.down);
  EXPECT_FALSE(t.timerRunning);
  EXPECT_EQ(t.selected, 2);
}

TEST(Sequencer, EmptyFirstRowWaitsItsWaitThenGoesOn) {
  FakeTerminal t;
  FillSendable(t.table, 3);
  // An empty first row is not sent, but its wait of 50 still sets the timer.
  t.table.SetRow(1, {"", "", "50"});
  TSequencer seq;
  t.down = true;
  seq.ButtonPressed(t);
  EXPECT_TRUE(t.sent.empty());
  EXPECT_EQ(t.selected, 1);
  EXPECT_TRUE(t.timerRunning);
  EXPECT_EQ(t.interval, 50);
  seq.Step(t);
  seq.Step(t);
  EXPECT_EQ(t.sent, (std::vector<int>{2, 3}));
  seq.Step(t);  // row 4 is empty: back to row 1
  EXPECT_EQ(t.selected, 1);
}
