#include "firmware/boot_manager.h"

#include <cstdio>
#include <cstring>

#include "firmware/firmware_folder.h"
#include "firmware/hex_image.h"

namespace probar {
namespace {

const char* const kHeadings[] = {"Slot", "Version", "Firmware File", "File Version", "Update", "Progress"};
const char* const kWords[] = {"Unknown", "File Not Found", "YES", "NO", "PROG", "DONE", "ERROR", "BUSY", "WAIT"};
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

int AsciiCompareIgnoringCase(const std::string& a, const std::string& b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    auto fold = [](unsigned char c) { return (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c; };
    const int d = fold(static_cast<unsigned char>(a[i])) - fold(static_cast<unsigned char>(b[i]));
    if (d != 0) return d < 0 ? -1 : 1;
  }
  return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

// A decimal number, or 0 when the text is empty or not a number.
int ParsePercent(const std::string& text) {
  if (text.empty()) return 0;
  int value = 0;
  size_t i = 0;
  const bool negative = text[0] == '-';
  if (negative || text[0] == '+') i = 1;
  if (i == text.size()) return 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return 0;
    value = value * 10 + (text[i] - '0');
    if (value > 1000) value = 1000;
  }
  return negative ? -value : value;
}

}  // namespace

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

const std::string& TBootManager::Cell(int row, int column) const {
  static const std::string empty;
  if (!ValidRow(row) || column < 0 || column >= kColumns) return empty;
  return rows_[row][column];
}

int TBootManager::Compare(const std::string& a, const std::string& b) const {
  return hooks_.compare ? hooks_.compare(a, b) : AsciiCompareIgnoringCase(a, b);
}

TBootManager::TWord TBootManager::WordOf(const std::string& text) const {
  if (text.empty()) return kNone;
  auto it = wordCache_.find(text);
  if (it != wordCache_.end()) return it->second;
  TWord word = kNone;
  for (int i = 0; i < static_cast<int>(std::size(kWords)); ++i) {
    if (Compare(text, kWords[i]) == 0) {
      word = static_cast<TWord>(i);
      break;
    }
  }
  wordCache_.emplace(text, word);
  return word;
}

std::string TBootManager::SlotText(uint8_t slot) {
  char text[8];
  std::snprintf(text, sizeof text, "$%02X", slot);
  return text;
}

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

void TBootManager::SendVersionQuery() {
  uint8_t query[sizeof kVersionQuery];
  std::memcpy(query, kVersionQuery, sizeof query);
  if (hooks_.send) hooks_.send(query, sizeof query);
}

void TBootManager::ClearTable() {
  rows_.assign(1, TRow{});
  for (int c = 0; c < kColumns; ++c) rows_[0][c] = kHeadings[c];
  Changed();
  SelectRow(0);
}

void TBootManager::SelectRow(int row) {
  if (!ValidRow(row)) return;
  selected_ = row;
  UpdateButtonFromSelection();
  Changed();
}

void TBootManager::UpdateButtonFromSelection() {
  // While a download runs the button waits for its end, wherever the selection goes.
  buttonEnabled_ = !engine_.IsRunning() && (selected_ == 0 || !rows_[selected_][kColUpdate].empty());
}

void TBootManager::ButtonProgrammClick() {
  UpdateRow(selected_);
  SelectRow(0);
}

void TBootManager::StringGridDblClick(int row) {
  if (!ValidRow(row)) return;
  if (row == 0) {
    for (int r = 1; r < RowCount(); ++r) ToggleUpdate(r);
  } else if (WordOf(rows_[row][kColUpdate]) == kProg) {
    if (hooks_.launchProgrammer) hooks_.launchProgrammer(rows_[row][kColVersion]);
  } else {
    ToggleUpdate(row);
  }
}

void TBootManager::ToggleUpdate(int row) {
  if (row <= 0 || !ValidRow(row)) return;
  std::string& update = rows_[row][kColUpdate];
  const TWord word = WordOf(update);
  if (word == kYes)
    update = "NO";
  else if (word == kNo)
    update = "YES";
  else
    return;
  Changed();
}

void TBootManager::UpdateRow(int row) {
  // The headings are no device.
  if (row <= 0 || !ValidRow(row)) return;
  const TRow& cells = rows_[row];
  if (cells[kColUpdate] == "PROG") {
    if (hooks_.launchProgrammer) hooks_.launchProgrammer(cells[kColVersion]);
    return;
  }
  // Reports follow the device by its slot, wherever its row moves.
  statusSlot_ = cells[kColSlot];
  const std::string& file = cells[kColFile];
  if (file.empty() || file == kWaitText || file == kUnknownText) return;
  const std::string dir = hooks_.firmwareDir ? hooks_.firmwareDir() : std::string("Firmware");
  const std::string path = dir.empty() || dir.back() == '/' ? dir + file : dir + "/" + file;
  if (!IsRegularFile(path)) return;
  engine_.Start(path, static_cast<uint8_t>(ParseSlot(cells[kColSlot])));
}

void TBootManager::AddVersionRow(uint8_t slot, const std::string& text) {
  const std::string slotText = SlotText(slot);
  int insert = 1;
  for (int r = 1; r < RowCount(); ++r) {
    if (rows_[r][kColSlot] == slotText) {
      rows_[r][kColVersion] = text;
      Changed();
      return;
    }
    if (rows_[insert][kColSlot] < slotText) insert = r + 1;
  }
  rows_.insert(rows_.begin() + insert, TRow{slotText, text, kWaitText, kWaitText, "", ""});
  // The selection stays on the device it was on.
  if (selected_ >= insert) ++selected_;
  Changed();
}

int TBootManager::ResolveNextRow() {
  int row = -1;
  for (int r = 1; r < RowCount(); ++r) {
    if (rows_[r][kColFile] == kWaitText) {
      row = r;
      break;
    }
  }
  if (row < 0) return -1;

  TRow& cells = rows_[row];
  std::string text = cells[kColVersion];
  if (text.size() > 3 && text[3] == '*') text[3] = '+';

  std::string path = kUnknownText;
  std::string fileVersion = kFileNotFoundText;
  // A text shorter than an identifier names no file.
  if (text.size() >= 5) {
    const std::string identifier = text.substr(0, 5);
    const std::string dir = hooks_.firmwareDir ? hooks_.firmwareDir() : std::string("Firmware");
    const std::string found = FindImageFile(dir, ImageFileName(identifier));
    if (!found.empty()) {
      path = found;
      std::vector<uint8_t> image(kImageCapacity);
      int size = kImageCapacity;
      fileVersion = LoadHexFile(path, image.data(), size);
      if (auto version = FindVersionText(image.data(), size, identifier)) fileVersion = *version;
    }
  }
  cells[kColFile] = path == kUnknownText ? path : FileNamePart(path);
  cells[kColFileVersion] = fileVersion;

  if (WordOf(path) != kUnknown && WordOf(fileVersion) != kFileNotFound) {
    std::string compared = fileVersion;
    if (compared.size() == 10 && text.size() > 10) compared += '\x80';
    const bool application = text[3] == '+';
    if (Compare(text, compared) < 0)
      cells[kColUpdate] = application ? "YES" : "PROG";
    else
      cells[kColUpdate] = application ? "NO" : "NO ";
  }
  if (row == selected_) UpdateButtonFromSelection();
  Changed();
  return row;
}

void TBootManager::Receive(const uint8_t* bytes, int count) {
  // A version reply: the text runs from byte 4 to its NUL, never into the check byte.
  if (bytes && count > 5 && bytes[0] == 0x56 && bytes[4] == 'K') {
    const uint8_t* text = bytes + 4;
    const int room = count - 5;
    const void* nul = std::memchr(text, 0, static_cast<size_t>(room));
    const int length = nul ? static_cast<int>(static_cast<const uint8_t*>(nul) - text) : room;
    AddVersionRow(bytes[1], std::string(reinterpret_cast<const char*>(text), static_cast<size_t>(length)));
  }
  engine_.Receive(bytes, count);
}

void TBootManager::Tick() { engine_.Tick(); }

int TBootManager::StatusRow() const {
  if (statusSlot_.empty()) return -1;
  for (int r = 1; r < RowCount(); ++r)
    if (rows_[r][kColSlot] == statusSlot_) return r;
  return -1;
}

void TBootManager::BootStatus(TBootLoader::TState state, int percent) {
  const int row = StatusRow();
  if (row > 0) {
    const char* word = nullptr;
    switch (state) {
      case TBootLoader::lsDone: word = "DONE"; break;
      case TBootLoader::lsError: word = "ERROR"; break;
      case TBootLoader::lsConnect: word = "WAIT"; break;
      case TBootLoader::lsProgram: word = "BUSY"; break;
      case TBootLoader::lsVerify: word = "WAIT"; break;
      case TBootLoader::lsIdle: break;
    }
    if (word) rows_[row][kColUpdate] = word;
    rows_[row][kColProgress] = std::to_string(percent);
  }
  const bool idle = state == TBootLoader::lsIdle || state == TBootLoader::lsDone || state == TBootLoader::lsError;
  buttonEnabled_ = idle;
  gridEnabled_ = idle;
  Changed();
  if (hooks_.statusReported) hooks_.statusReported(state, percent);
}

TColor TBootManager::RowColor(int row) const {
  if (!ValidRow(row)) return kGray;
  if (row == 0) return kHeadingGray;
  if (row == selected_) return kWhite;
  switch (WordOf(rows_[row][kColUpdate])) {
    case kYes: return kLime;
    case kProg: return kMoneyGreen;
    case kError: return kRed;
    case kDone: return kGreen;
    case kBusy:
    case kWait: return kYellow;
    default: return kGray;
  }
}

void TBootManager::DrawCell(TCanvas& canvas, int column, int row, const TCanvasRect& rect) const {
  const TColor background = RowColor(row);
  canvas.SetBrush(background);
  canvas.FillRect(rect);
  canvas.SetTextColor(kBlack);
  if (column == kColProgress && row >= 1) {
    int percent = ParsePercent(Cell(row, column));
    percent = std::max(0, std::min(100, percent));
    TCanvasRect bar{rect.left + 2, rect.top + 2, rect.right - 2, rect.bottom - 2};
    if (bar.right <= bar.left || bar.bottom <= bar.top) return;
    canvas.SetPen(kBlack);
    canvas.FillRect(bar);
    canvas.Line(bar.left, bar.top, bar.right - 1, bar.top);
    canvas.Line(bar.right - 1, bar.top, bar.right - 1, bar.bottom - 1);
    canvas.Line(bar.right - 1, bar.bottom - 1, bar.left, bar.bottom - 1);
    canvas.Line(bar.left, bar.bottom - 1, bar.left, bar.top);
    TCanvasRect fill{bar.left + 1, bar.top + 1, bar.right - 1, bar.bottom - 1};
    fill.right = fill.left + (fill.right - fill.left) * percent / 100;
    if (fill.right > fill.left && fill.bottom > fill.top) {
      canvas.SetBrush(kGreen);
      canvas.FillRect(fill);
    }
    return;
  }
  canvas.SetClipRect(rect);
  canvas.TextOut(rect.left + 2, rect.top + 2, Cell(row, column));
  canvas.ResetClip();
}

}  // namespace probar
