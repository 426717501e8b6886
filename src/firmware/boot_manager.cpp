/*
 * Keeps a grid of the devices that answer a version query and drives their firmware updates.
 * Showing the form or scanning clears the table and sends the query. Each reply whose text starts
 * with 'K' adds or refreshes a row, and rows are kept sorted by slot. ResolveNextRow completes one
 * unresolved row per call: it looks up the image file, reads its version and decides the Update
 * state. Row 0 holds the headings, so device row r is devices_[r - 1]. The boot loader engine
 * reports through BootStatus, which finds its row by slot and locks the button and grid until it
 * reaches an idle state.
 */
#include "firmware/boot_manager.h"

#include <algorithm>
#include <cstdio>

#include "firmware/firmware_folder.h"
#include "firmware/hex_image.h"
#include "qlink/boot_packets.h"

namespace probar {
namespace {

const char* const kHeadings[] = {"Slot", "Version", "Firmware File", "File Version", "Update", "Progress"};
const std::string kWaitText = "Wait...";
const std::string kUnknownText = "Unknown";
const std::string kFileNotFoundText = "File Not Found";

constexpr TColor kHeadingGray{160, 160, 164};
constexpr TColor kGray{128, 128, 128};
constexpr TColor kLime{0, 255, 0};
constexpr TColor kMoneyGreen{192, 220, 192};
constexpr TColor kRed{255, 0, 0};
constexpr TColor kGreen{0, 128, 0};
constexpr TColor kYellow{255, 255, 0};
constexpr TColor kWhite{255, 255, 255};
constexpr TColor kBlack{0, 0, 0};

// Folds only a to z to upper case, so the result is -1, 0 or 1. When one text is a prefix of the
// other, the shorter one is smaller: "k1" against "K10" gives -1.
int AsciiCompareIgnoringCase(const std::string& a, const std::string& b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    auto fold = [](unsigned char c) { return (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c; };
    const int d = fold(static_cast<unsigned char>(a[i])) - fold(static_cast<unsigned char>(b[i]));
    if (d != 0) return d < 0 ? -1 : 1;
  }
  return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

}  // namespace

// Each hook is checked before it is called, so without a send or message hook those bytes or texts
// are dropped. ClearTable then leaves row 0 selected.
TBootManager::TBootManager(THooks hooks)
    : hooks_(std::move(hooks)),
      engine_([this](TBootLoader::TState s, int p) { BootStatus(s, p); },
              [this](const uint8_t* b, int n) {
                if (hooks_.send) hooks_.send(b, n);
              },
              [this](const std::string& text) {
                if (hooks_.message) hooks_.message(text);
              }) {
  ClearTable();
}

// Row 0 gives the heading text, and any row or column out of range gives an empty string.
std::string TBootManager::Cell(int row, int column) const {
  if (!ValidRow(row) || column < 0 || column >= kColumns) return {};
  if (row == 0) return kHeadings[column];
  return CellText(Device(row), column);
}

const char* TBootManager::UpdateText(TUpdate update) {
  switch (update) {
    case TUpdate::Yes: return "YES";
    case TUpdate::No: return "NO";
    case TUpdate::Prog: return "PROG";
    // Differs from the text for No only by a trailing space, so both look the same in the grid.
    case TUpdate::NoSecondKind: return "NO ";
    case TUpdate::Wait: return "WAIT";
    case TUpdate::Busy: return "BUSY";
    case TUpdate::Done: return "DONE";
    case TUpdate::Error: return "ERROR";
    case TUpdate::None: break;
  }
  return "";
}

std::string TBootManager::CellText(const TDeviceRow& device, int column) {
  switch (column) {
    case kColSlot: return SlotText(device.slot);
    case kColVersion: return device.version;
    // Shows Wait... until the row is resolved, and Unknown once it is resolved with no image file
    // found.
    case kColFile: return !device.resolved ? kWaitText : device.firmwareFile.value_or(kUnknownText);
    case kColFileVersion: return device.resolved ? device.fileVersion : kWaitText;
    case kColUpdate: return UpdateText(device.update);
    case kColProgress: return device.progress ? std::to_string(*device.progress) : std::string();
    default: return {};
  }
}

// A compare hook replaces the case-folding order. Callers use only the sign of the result and
// whether it is zero.
int TBootManager::Compare(const std::string& a, const std::string& b) const {
  return hooks_.compare ? hooks_.compare(a, b) : AsciiCompareIgnoringCase(a, b);
}

// Two hex digits after '$': slot 10 gives "$0A".
std::string TBootManager::SlotText(uint8_t slot) {
  char text[8];
  std::snprintf(text, sizeof text, "$%02X", slot);
  return text;
}

// "$1F" gives 31 and "42" gives 42. Hex letters are accepted only after '$'. An empty text, a bare
// "$", any other character or a value above the int range all give 0, so 0 also means the text is
// invalid.
int TBootManager::ParseSlot(const std::string& text) {
  if (text.empty()) return 0;
  const bool hex = text[0] == '$';
  const size_t start = hex ? 1 : 0;
  if (start == text.size()) return 0;
  long value = 0;
  for (size_t i = start; i < text.size(); ++i) {
    const char c = text[i];
    int digit;
    if (c >= '0' && c <= '9')
      digit = c - '0';
    else if (hex && c >= 'A' && c <= 'F')
      digit = c - 'A' + 10;
    else if (hex && c >= 'a' && c <= 'f')
      digit = c - 'a' + 10;
    else
      return 0;
    value = value * (hex ? 16 : 10) + digit;
    if (value > 0x7FFFFFFF) return 0;
  }
  return static_cast<int>(value);
}

void TBootManager::FormShow() {
  ClearTable();
  SendVersionQuery();
}

void TBootManager::ButtonScanClick() {
  ClearTable();
  SendVersionQuery();
}

void TBootManager::SendVersionQuery() { qlink::SendPacket(hooks_.send, qlink::BuildVersionQuery()); }

// Selecting row 0 afterwards enables the button again, because the heading row always counts as a
// valid selection.
void TBootManager::ClearTable() {
  devices_.clear();
  Changed();
  SelectRow(0);
}

void TBootManager::SelectRow(int row) {
  if (!ValidRow(row)) return;
  selected_ = row;
  UpdateButtonFromSelection();
  Changed();
}

// With the heading row selected, or with a row whose update is decided, the button is enabled.
void TBootManager::UpdateButtonFromSelection() {
  // While a download runs the button waits for its end, wherever the selection goes.
  buttonEnabled_ = !engine_.IsRunning() && (selected_ == 0 || Device(selected_).update != TUpdate::None);
}

// After a start, the selection returns to the heading row.
void TBootManager::ButtonProgrammClick() {
  UpdateRow(selected_);
  SelectRow(0);
}

// A double click on the headings toggles every row. On a Prog row it hands the version text to the
// programmer hook instead.
void TBootManager::StringGridDblClick(int row) {
  if (!ValidRow(row)) return;
  if (row == 0) {
    for (int r = 1; r < RowCount(); ++r) ToggleUpdate(r);
  } else if (Device(row).update == TUpdate::Prog) {
    if (hooks_.launchProgrammer) hooks_.launchProgrammer(Device(row).version);
  } else {
    ToggleUpdate(row);
  }
}

// Only Yes and No flip. Any other state is left alone and nothing is redrawn.
void TBootManager::ToggleUpdate(int row) {
  if (row <= 0 || !ValidRow(row)) return;
  TUpdate& update = DeviceAt(row).update;
  if (update == TUpdate::Yes)
    update = TUpdate::No;
  else if (update == TUpdate::No)
    update = TUpdate::Yes;
  else
    return;
  Changed();
}

void TBootManager::UpdateRow(int row) {
  // The headings are no device.
  if (row <= 0 || !ValidRow(row)) return;
  const TDeviceRow& device = Device(row);
  if (device.update == TUpdate::Prog) {
    if (hooks_.launchProgrammer) hooks_.launchProgrammer(device.version);
    return;
  }
  // Reports follow the device by its slot, wherever its row moves.
  statusSlot_ = device.slot;
  // Nothing starts unless the row is resolved and names a file that exists on disk.
  if (!device.resolved || !device.firmwareFile || device.firmwareFile->empty()) return;
  if (!IsRegularFile(device.firmwarePath)) return;
  engine_.Start(device.firmwarePath, device.slot);
}

void TBootManager::AddVersionRow(uint8_t slot, const std::string& text) {
  // Rows stand in the order of their Slot texts, which is that of the slot numbers.
  int insert = 1;
  for (int r = 1; r < RowCount(); ++r) {
    if (Device(r).slot == slot) {
      DeviceAt(r).version = text;
      Changed();
      return;
    }
    // The test reads Device(insert), not Device(r). With slots 2 and 5, adding 4 moves insert to 2
    // at r = 1 and keeps it there, so slot 4 becomes row 2 between them.
    if (Device(insert).slot < slot) insert = r + 1;
  }
  TDeviceRow device;
  device.slot = slot;
  device.version = text;
  devices_.insert(devices_.begin() + (insert - 1), std::move(device));
  // The selection stays on the device it was on.
  if (selected_ >= insert) ++selected_;
  Changed();
}

// Returns the row it resolved, or -1 when every row is resolved. Callers repeat the call to work
// through the table one row at a time.
int TBootManager::ResolveNextRow() {
  int row = -1;
  for (int r = 1; r < RowCount(); ++r) {
    if (!Device(r).resolved) {
      row = r;
      break;
    }
  }
  if (row < 0) return -1;

  TDeviceRow& device = DeviceAt(row);
  std::string text = device.version;
  // A '*' in the fourth character becomes '+' before the identifier is taken. Both forms then find
  // the same image file, and the row is handled as an application.
  if (text.size() > 3 && text[3] == '*') text[3] = '+';

  std::optional<std::string> path;
  std::string fileVersion = kFileNotFoundText;
  // A text shorter than an identifier names no file.
  if (text.size() >= 5) {
    const std::string identifier = text.substr(0, 5);
    const std::vector<std::string> dirs =
        hooks_.firmwareDirs ? hooks_.firmwareDirs() : std::vector<std::string>{"Firmware"};
    const std::string found = FindImageFile(dirs, ImageFileName(identifier));
    if (!found.empty()) {
      path = found;
      std::vector<uint8_t> image(kImageCapacity);
      int size = kImageCapacity;
      // The loader's text becomes the file version unless a version text for this identifier is
      // found inside the image.
      fileVersion = LoadHexFile(found, image.data(), size);
      if (auto version = FindVersionText(image.data(), size, identifier)) fileVersion = *version;
    }
  }
  device.resolved = true;
  if (path) {
    device.firmwareFile = FileNamePart(*path);
    device.firmwarePath = *path;
  }
  device.fileVersion = fileVersion;

  // An update state is set only when a file was found and its version is not the not-found text.
  if (path && Compare(fileVersion, kFileNotFoundText) != 0) {
    std::string compared = fileVersion;
    // Under the default comparison the appended byte sorts above every ASCII character. A longer
    // device text that shares all ten characters therefore compares as older and gets Yes or Prog.
    if (compared.size() == 10 && text.size() > 10) compared += '\x80';
    const bool application = text[3] == '+';
    if (Compare(text, compared) < 0)
      device.update = application ? TUpdate::Yes : TUpdate::Prog;
    else
      device.update = application ? TUpdate::No : TUpdate::NoSecondKind;
  }
  if (row == selected_) UpdateButtonFromSelection();
  Changed();
  return row;
}

void TBootManager::Receive(const uint8_t* bytes, int count) {
  // Any version reply whose text begins with the letter of the player family.
  const auto reply = qlink::ParseVersionReply(bytes, count);
  // Every packet also goes to the engine, whether or not it was a version reply.
  if (reply && !reply->text.empty() && reply->text[0] == 'K') AddVersionRow(reply->slot, reply->text);
  engine_.Receive(bytes, count);
}

void TBootManager::Tick() { engine_.Tick(); }

void TBootManager::LinkLost() { engine_.Abort(); }

// The row is found by slot because inserted rows move the others. Returns -1 when no download slot
// is set or no row has that slot.
int TBootManager::StatusRow() const {
  if (!statusSlot_) return -1;
  for (int r = 1; r < RowCount(); ++r)
    if (Device(r).slot == *statusSlot_) return r;
  return -1;
}

void TBootManager::BootStatus(TBootLoader::TState state, int percent) {
  const int row = StatusRow();
  if (row > 0) {
    TDeviceRow& device = DeviceAt(row);
    switch (state) {
      case TBootLoader::lsDone: device.update = TUpdate::Done; break;
      case TBootLoader::lsError: device.update = TUpdate::Error; break;
      case TBootLoader::lsConnect: device.update = TUpdate::Wait; break;
      case TBootLoader::lsProgram: device.update = TUpdate::Busy; break;
      case TBootLoader::lsVerify: device.update = TUpdate::Wait; break;
      case TBootLoader::lsIdle: break;
    }
    // The progress value is stored for every state, idle included.
    device.progress = percent;
  }
  // Done and Error count as idle, so the button and grid come back after a failed download too.
  const bool idle = state == TBootLoader::lsIdle || state == TBootLoader::lsDone || state == TBootLoader::lsError;
  buttonEnabled_ = idle;
  gridEnabled_ = idle;
  Changed();
  if (hooks_.statusReported) hooks_.statusReported(state, percent);
}

TColor TBootManager::RowColor(int row) const {
  if (!ValidRow(row)) return kGray;
  if (row == 0) return kHeadingGray;
  // The selected row is white whatever its update state.
  if (row == selected_) return kWhite;
  switch (Device(row).update) {
    case TUpdate::Yes: return kLime;
    case TUpdate::Prog: return kMoneyGreen;
    case TUpdate::Error: return kRed;
    case TUpdate::Done: return kGreen;
    case TUpdate::Busy:
    case TUpdate::Wait: return kYellow;
    default: return kGray;
  }
}

void TBootManager::DrawCell(TCanvas& canvas, int column, int row, const TCanvasRect& rect) const {
  const TColor background = RowColor(row);
  canvas.SetBrush(background);
  canvas.FillRect(rect);
  canvas.SetTextColor(kBlack);
  if (column == kColProgress && row >= 1) {
    // A missing progress draws as 0, and values are clamped to 0 to 100.
    const int percent = std::clamp(Device(row).progress.value_or(0), 0, 100);
    TCanvasRect bar{rect.left + 2, rect.top + 2, rect.right - 2, rect.bottom - 2};
    // A cell too small for the bar inside its 2-pixel margin gets only its background.
    if (bar.right <= bar.left || bar.bottom <= bar.top) return;
    canvas.SetPen(kBlack);
    canvas.FillRect(bar);
    canvas.Line(bar.left, bar.top, bar.right - 1, bar.top);
    canvas.Line(bar.right - 1, bar.top, bar.right - 1, bar.bottom - 1);
    canvas.Line(bar.right - 1, bar.bottom - 1, bar.left, bar.bottom - 1);
    canvas.Line(bar.left, bar.bottom - 1, bar.left, bar.top);
    TCanvasRect fill{bar.left + 1, bar.top + 1, bar.right - 1, bar.bottom - 1};
    // Integer math truncates: an inner width of 50 at 37% fills 50 * 37 / 100 = 18 pixels.
    fill.right = fill.left + (fill.right - fill.left) * percent / 100;
    if (fill.right > fill.left && fill.bottom > fill.top) {
      canvas.SetBrush(kGreen);
      canvas.FillRect(fill);
    }
    return;
  }
  // Clipping keeps long texts from spilling into the next cell.
  canvas.SetClipRect(rect);
  canvas.TextOut(rect.left + 2, rect.top + 2, Cell(row, column));
  canvas.ResetClip();
}

}  // namespace probar
