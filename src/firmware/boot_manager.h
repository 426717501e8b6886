#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "firmware/bootloader.h"
#include "base/canvas.h"

namespace probar {

// The boot manager's device table and its rules, without a window: one row per device that
// answered the version query (row 0 holds the headings), the firmware file and file version of
// each device, the Update word, and the download engine whose reports land in the row of the
// device being downloaded. The panel shows the rows and forwards its events here.
class TBootManager {
 public:
  enum TColumn { kColSlot = 0, kColVersion, kColFile, kColFileVersion, kColUpdate, kColProgress, kColumns };
  // Locale-aware comparison ignoring case of two 8-bit texts: <0, 0 or >0.
  using CompareText = std::function<int(const std::string& a, const std::string& b)>;

  struct THooks {
    TBootLoader::SendCallback send;
    CompareText compare;                         // default: ASCII, ignoring case
    std::function<std::string()> firmwareDir;    // the folder that holds the image files
    TBootLoader::MessageCallback message;        // the engine's message box
    std::function<void(const std::string& versionText)> launchProgrammer;
    TBootLoader::StatusCallback statusReported;  // after a status report reached the table
  };

  static constexpr std::array<int, kColumns> kColumnWidths = {60, 120, 120, 120, 60, 126};
  // Sum of the column widths plus room for the scroll bar and the border.
  static constexpr int kWindowWidth = 624;
  static constexpr int kRowHeight = 16;
  static constexpr uint8_t kVersionQuery[] = {0x56, 0x01, 0x00, 0x01, 0x10};

  explicit TBootManager(THooks hooks);
  TBootManager(const TBootManager&) = delete;
  TBootManager& operator=(const TBootManager&) = delete;

  int RowCount() const { return static_cast<int>(rows_.size()); }
  const std::string& Cell(int row, int column) const;
  int SelectedRow() const { return selected_; }
  bool ButtonProgrammEnabled() const { return buttonEnabled_; }
  bool GridEnabled() const { return gridEnabled_; }
  // Counts every change of the table or of the enabled states, for views to refresh.
  uint64_t Revision() const { return revision_; }
  const TBootLoader& Engine() const { return engine_; }
  // Slot text of the device the status reports go to; empty before the first download.
  const std::string& StatusSlot() const { return statusSlot_; }

  // The panel's first showing and "Scan Version": an empty table, then the version query.
  void FormShow();
  void ButtonScanClick();
  void ClearTable();
  void SendVersionQuery();
  // "Update Selected": downloads the selected row, then selects the headings.
  void ButtonProgrammClick();
  // The selection moved to row (StringGridClick).
  void SelectRow(int row);
  void StringGridDblClick(int row);
  void ToggleUpdate(int row);
  void UpdateRow(int row);
  void AddVersionRow(uint8_t slot, const std::string& text);
  // Resolves the first row still showing "Wait..."; returns its index, or -1 when none waits.
  int ResolveNextRow();
  // Every received packet (count includes the check byte).
  void Receive(const uint8_t* bytes, int count);
  // The engine timer.
  void Tick();
  // The engine's status callback.
  void BootStatus(TBootLoader::TState state, int percent);

  // Background colour of a row by its Update word and the selection.
  TColor RowColor(int row) const;
  // Paints one cell (the font is the caller's).
  void DrawCell(TCanvas& canvas, int column, int row, const TCanvasRect& rect) const;

  static std::string SlotText(uint8_t slot);
  // A Slot cell as a number: "$" introduces hexadecimal digits; anything else not a number is 0.
  static int ParseSlot(const std::string& text);

 private:
  enum TWord { kNone = -1, kUnknown, kFileNotFound, kYes, kNo, kProg, kDone, kError, kBusy, kWait };
  using TRow = std::array<std::string, kColumns>;

  bool ValidRow(int row) const { return row >= 0 && row < RowCount(); }
  TWord WordOf(const std::string& text) const;
  int Compare(const std::string& a, const std::string& b) const;
  void UpdateButtonFromSelection();
  int StatusRow() const;
  void Changed() { ++revision_; }

  THooks hooks_;
  TBootLoader engine_;
  std::vector<TRow> rows_;
  int selected_ = 0;
  bool buttonEnabled_ = true;
  bool gridEnabled_ = true;
  std::string statusSlot_;
  uint64_t revision_ = 0;
  mutable std::map<std::string, TWord> wordCache_;
};

}  // namespace probar
