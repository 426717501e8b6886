#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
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

  // What the Update column says of a device.
  enum class TUpdate {
    None,          // not resolved, or no usable image file
    Yes,           // older than its image file
    No,            // not older than its image file
    Prog,          // a second-kind device that is older: the programmer application updates it
    NoSecondKind,  // a second-kind device that is not older; cannot be toggled
    Wait,          // the engine waits for the geometry or for the version after the last chunk
    Busy,          // chunks are being sent
    Done,          // downloaded, and the application reports that it runs
    Error,         // the download was given up
  };

  // One device of the table. The cell texts are derived from it (CellText).
  struct TDeviceRow {
    uint8_t slot = 0;
    std::string version;                      // as received
    bool resolved = false;                    // the file columns show "Wait..." until then
    std::optional<std::string> firmwareFile;  // file name without folder; none: "Unknown"
    std::string firmwarePath;                 // where that file was found
    std::string fileVersion;                  // the file's version text, or the reader message
    TUpdate update = TUpdate::None;
    std::optional<int> progress;              // the percent of the latest status report
  };
  // Locale-aware comparison ignoring case of two 8-bit texts: <0, 0 or >0.
  using CompareText = std::function<int(const std::string& a, const std::string& b)>;

  struct THooks {
    TBootLoader::SendCallback send;
    CompareText compare;                         // default: ASCII, ignoring case
    // The folders that hold the image files, searched in this order (default: "Firmware").
    std::function<std::vector<std::string>()> firmwareDirs;
    TBootLoader::MessageCallback message;        // the engine's message box
    std::function<void(const std::string& versionText)> launchProgrammer;
    TBootLoader::StatusCallback statusReported;  // after a status report reached the table
  };

  static constexpr std::array<int, kColumns> kColumnWidths = {60, 120, 120, 120, 60, 126};
  // Sum of the column widths plus room for the scroll bar and the border.
  static constexpr int kWindowWidth = 624;
  static constexpr int kRowHeight = 16;

  explicit TBootManager(THooks hooks);
  TBootManager(const TBootManager&) = delete;
  TBootManager& operator=(const TBootManager&) = delete;

  int RowCount() const { return static_cast<int>(devices_.size()) + 1; }
  // The device shown in row 1 and up.
  const TDeviceRow& Device(int row) const { return devices_[row - 1]; }
  // The text of a cell: the headings in row 0, the device's texts below.
  std::string Cell(int row, int column) const;
  static std::string CellText(const TDeviceRow& device, int column);
  // "YES", "NO", "PROG", "NO ", "WAIT", "BUSY", "DONE", "ERROR"; empty for None.
  static const char* UpdateText(TUpdate update);
  int SelectedRow() const { return selected_; }
  bool ButtonProgrammEnabled() const { return buttonEnabled_; }
  bool GridEnabled() const { return gridEnabled_; }
  // Counts every change of the table or of the enabled states, for views to refresh.
  uint64_t Revision() const { return revision_; }
  const TBootLoader& Engine() const { return engine_; }
  // Slot of the device the status reports go to; none before the first download.
  std::optional<uint8_t> StatusSlot() const { return statusSlot_; }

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
  // The link to the devices broke: a running download ends in ERROR at once.
  void LinkLost();
  // The engine's status callback.
  void BootStatus(TBootLoader::TState state, int percent);

  // Background colour of a row by its Update word and the selection.
  TColor RowColor(int row) const;
  // Paints one cell (the font is the caller's).
  void DrawCell(TCanvas& canvas, int column, int row, const TCanvasRect& rect) const;

  static std::string SlotText(uint8_t slot);
  // A Slot text read back as a number: "$" introduces hexadecimal digits; anything else not a
  // number is 0. The table keeps its slots as numbers and does not need it itself.
  static int ParseSlot(const std::string& text);

 private:
  bool ValidRow(int row) const { return row >= 0 && row < RowCount(); }
  TDeviceRow& DeviceAt(int row) { return devices_[row - 1]; }
  int Compare(const std::string& a, const std::string& b) const;
  void UpdateButtonFromSelection();
  int StatusRow() const;
  void Changed() { ++revision_; }

  THooks hooks_;
  TBootLoader engine_;
  std::vector<TDeviceRow> devices_;
  int selected_ = 0;
  bool buttonEnabled_ = true;
  bool gridEnabled_ = true;
  std::optional<uint8_t> statusSlot_;
  uint64_t revision_ = 0;
};

}  // namespace probar
