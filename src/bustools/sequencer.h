#pragma once

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>

namespace probar {

// The terminal's command rows are numbered 1 to 30.
constexpr int kCommandRows = 30;

enum TCommandField { cfName = 0, cfData = 1, cfWait = 2 };

// The terminal's 30 command rows of name, data string and wait text. Text is the cell
// text type of the caller (the widgets keep what the user typed until it is sent).
template <class Text>
class TCommandTable {
 public:
  using Row = std::array<Text, 3>;

  static bool ValidRow(int row) { return row >= 1 && row <= kCommandRows; }

  const Row& GetRow(int row) const { return rows_[Index(row)]; }
  const Text& Cell(int row, int field) const { return rows_[Index(row)][field]; }
  void SetCell(int row, int field, Text text) {
    if (ValidRow(row)) rows_[row - 1][field] = std::move(text);
  }
  void SetRow(int row, Row values) {
    if (ValidRow(row)) rows_[row - 1] = std::move(values);
  }
  void Clear() { rows_ = {}; }

  // The rows below row move up by one; row 30 becomes empty.
  void Delete(int row) {
    if (!ValidRow(row)) return;
    std::move(rows_.begin() + row, rows_.end(), rows_.begin() + row - 1);
    rows_.back() = Row{};
  }
  // Row and the rows below it move down by one (row 30's command is lost); row becomes empty.
  void Insert(int row) {
    if (!ValidRow(row)) return;
    std::move_backward(rows_.begin() + row - 1, rows_.end() - 1, rows_.end());
    rows_[row - 1] = Row{};
  }
  // Puts a copy of row's command above it, so that the command stands in row and row + 1.
  // Row 30 has no room below for the command: nothing changes and false is returned.
  bool Copy(int row) {
    if (!ValidRow(row) || row == kCommandRows) return false;
    Insert(row);
    rows_[row - 1] = rows_[row];
    return true;
  }

 private:
  static int Index(int row) { return std::clamp(row, 1, kCommandRows) - 1; }
  std::array<Row, kCommandRows> rows_{};
};

// The wait of a row in milliseconds: a decimal integer (blanks before it and a sign allowed);
// any other text, and a number that does not fit 32 bits, counts as 0.
int ParseWait(std::string_view text);

// What the sequencer needs from the terminal.
class TSequencerHost {
 public:
  virtual ~TSequencerHost() = default;
  virtual bool SequencerDown() const = 0;
  virtual void ReleaseSequencer() = 0;
  virtual void StopSequencerTimer() = 0;
  virtual void StartSequencerTimer(int interval) = 0;
  virtual void SelectRow(int row) = 0;
  virtual bool RowDataEmpty(int row) const = 0;
  // Parses and sends the row's data string; false on a data string error (already shown).
  virtual bool SendRow(int row) = 0;
  virtual int RowWait(int row) const = 0;
};

// Sends the command rows one after the other, pausing after each for the row's wait and
// starting over at row 1 after row 30 or at a row without data.
class TSequencer {
 public:
  // The Sequencer button was pressed (down or up): starts anew from row 1.
  void ButtonPressed(TSequencerHost& host) {
    next_ = 1;
    host.StopSequencerTimer();
    Step(host);
  }

  // One step: on pressing the button and on every timer tick.
  void Step(TSequencerHost& host) {
    host.StopSequencerTimer();
    if (!host.SequencerDown()) return;
    int row = next_;
    if (!TCommandTable<int>::ValidRow(row) || host.RowDataEmpty(row)) row = 1;
    host.SelectRow(row);
    if (!host.SendRow(row)) {
      host.ReleaseSequencer();
      return;
    }
    // A wait of 0 or less leaves the timer stopped: the sequence halts with the button down.
    const int wait = host.RowWait(row);
    if (wait > 0) host.StartSequencerTimer(wait);
    next_ = row + 1;
  }

  int NextRow() const { return next_; }

 private:
  int next_ = 1;
};

}  // namespace probar
