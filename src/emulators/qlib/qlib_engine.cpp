/*
 * Emulates the panel's control logic on top of the room protocol. Exec turns user-interface
 * commands into state changes and outgoing packets, and Packet feeds received packets back in;
 * both report to the panel through the event callback and ask the window to repaint. The room
 * table is requested again until the entry for kMaxRoom arrives. RebuildRoomList then announces
 * the named rooms and restores the selection by name. Keys and sources update the last-key text
 * that Paint shows even with no room selected, but they reach the bus only when a room is
 * selected.
 */
#include "emulators/qlib/qlib_engine.h"

#include <cstdio>

#include "qlink/room_address.h"
#include "qlink/room_packets.h"

namespace probar {

namespace {

using namespace qlink;

// cmdTimer cycles timerIndex_ through these entries; index 0 keeps the timer out of the status
// line.
const char* const kTimerTexts[] = {"Off", "15 min", "30 min", "60 min", "90 min"};
constexpr int kTimerCount = 5;

// The display panel's layout: softkeys in four rows 28 pixels apart, the screen between them.
constexpr int kSoftkeyTop = 8;
// Softkey k sits in row k / 2, on the left for even k and on the right for odd k; rows are 24
// pixels tall with 4-pixel gaps.
constexpr int kSoftkeyPitch = 28;
constexpr int kSoftkeyHeight = 24;
constexpr int kLabelWidth = 60;

constexpr TColor kPanelColor{128, 0, 0};
constexpr TColor kScreenColor{16, 40, 24};
constexpr TColor kFrameColor{90, 140, 100};
constexpr TColor kTextColor{140, 255, 170};
constexpr TColor kDimColor{70, 130, 90};

// Masks to the low byte, so the result is always two hex digits.
std::string Hex2(int value) {
  char text[8];
  std::snprintf(text, sizeof text, "%02X", value & 0xFF);
  return text;
}

// Cuts text until it fits width on the canvas.
std::string Fit(TCanvas& canvas, std::string text, int width) {
  while (!text.empty() && canvas.TextWidth(text) > width) text.pop_back();
  return text;
}

}  // namespace

// Indexed by softkey, so an index is both a softkey number and a sourceIndex_. SendSource puts the
// code into the command message.
const std::array<TQLibEngine::TSource, TQLibEngine::kSoftkeyCount> TQLibEngine::kSources = {{
    {"DVD", 0x14}, {"Tuner", 0x11}, {"TV", 0x00}, {"Tape", 0x12},
    {"Server", 0x07}, {"Aux-2", 0x15}, {"Aux-3", 0x16}, {"Local", 0x13},
}};

TQLibEngine::TQLibEngine(TQLibWindow* window, EventFn events, bool display)
    : window_(window), events_(std::move(events)), display_(display) {}

int32_t TQLibEngine::Exec(int32_t command, intptr_t p1, intptr_t p2) {
  using namespace qlib;
  // Only the selection and power queries can return non-zero; unknown commands are ignored.
  switch (command) {
    case cmdStart:
      // Replays the caption, jog mode and local mode so a newly started panel matches the engine.
      EmitText(evSourceCaption, kSources[sourceIndex_].name);
      EmitValue(evJogMode, jogMode_ ? 1 : 0);
      EmitValue(evLocalMode, localMode_);
      if (!tableComplete_) RequestRoomTable();
      return 0;
    case cmdTick:
      // Re-requests every kRequestTicks ticks while the table is incomplete. A negative count, set
      // when a room-list-source packet arrives, makes the next tick request at once with the new
      // source.
      if (!tableComplete_ && (ticksSinceRequest_ < 0 || ++ticksSinceRequest_ >= kRequestTicks)) {
        RequestRoomTable();
      }
      return 0;
    case cmdSelectRoom: {
      const char* text = reinterpret_cast<const char*>(p1);
      // A null text selects by the empty name, which matches no room and clears the selection.
      SelectByName(text ? std::string(text) : std::string());
      return selected_ >= 0 ? 1 : 0;
    }
    case cmdPowerQuery:
      return selected_ >= 0 && rooms_[selected_].power == 1 ? 1 : 0;
    case cmdSetPower:
      if (selected_ < 0) return 0;
      // Power on sends the current source with the power-on action; standby sends the plain off
      // key.
      if (p1 != 0) {
        SendSource("Power On");
      } else {
        lastKey_ = "Power Off";
        SendCommandMessage(selected_, kSelectorPlainKey, kKeyOff);
        Invalidate();
      }
      return 0;
    case cmdJog: {
      // Any positive p1 is a step right, and zero or a negative value a step left; cmdAmp switches
      // between track and volume stepping.
      const bool right = p1 > 0;
      if (jogMode_) {
        SendKey(right ? kKeyNext : kKeyPrevious, right ? "Jog +" : "- Jog");
      } else {
        SendKey(right ? kKeyVolumeUp : kKeyVolumeDown, right ? "Volume +" : "- Volume");
      }
      return 0;
    }
    case cmdSoftkey:
      // Only presses act: repeats and out-of-range keys are ignored.
      if (p2 == 0 && p1 >= 0 && p1 < kSoftkeyCount) Softkey(static_cast<int>(p1));
      return 0;
    case cmdTouch: {
      // A tap on a label acts like pressing its softkey.
      const int key = SoftkeyAt(static_cast<int>(p1), static_cast<int>(p2));
      if (key >= 0) Softkey(key);
      return 0;
    }
    case cmdKey:
      // Only the low byte counts, so -1 and 255 are the same character.
      TypedKey(static_cast<uint8_t>(p1 & 0xFF));
      return 0;
    case cmdSource:
      SendSource(kSources[sourceIndex_].name);
      return 0;
    case cmdSourceMenu:
      // Wraps to 0 after the last source. The new source is sent only to a selected room that is
      // on; otherwise it is just shown.
      sourceIndex_ = (sourceIndex_ + 1) % kSoftkeyCount;
      lastKey_ = "Source";
      EmitText(evSourceCaption, kSources[sourceIndex_].name);
      if (selected_ >= 0 && rooms_[selected_].power == 1) {
        SendSource(kSources[sourceIndex_].name);
      } else {
        Invalidate();
      }
      return 0;
    case cmdTimer:
      timerIndex_ = (timerIndex_ + 1) % kTimerCount;
      lastKey_ = "Timer";
      Invalidate();
      return 0;
    case cmdAmp:
      jogMode_ = !jogMode_;
      lastKey_ = "Amp";
      EmitValue(evJogMode, jogMode_ ? 1 : 0);
      Invalidate();
      return 0;
    case cmdLocal:
      // localMode_ is sent as is with evLocalMode; Paint adds "Local" for any value but 1.
      localMode_ = 2;
      lastKey_ = "Local";
      EmitValue(evLocalMode, localMode_);
      Invalidate();
      return 0;
    case cmdSetup:
      localMode_ = 1;
      lastKey_ = "Setup";
      EmitValue(evLocalMode, localMode_);
      Invalidate();
      return 0;
    case cmdInfo:
      lastKey_ = "Info";
      if (selected_ >= 0) RequestStatus(selected_);
      Invalidate();
      return 0;
    case cmdRefreshBegin:
      // Re-requests the table even when it is already complete.
      RequestRoomTable();
      return 0;
    case cmdRefreshEnd:
      if (selected_ >= 0) RequestStatus(selected_);
      Invalidate();
      return 0;
    case cmdPaint:
      // Only display instances paint, and only when both pointers are given.
      if (display_ && p1 != 0 && p2 != 0) {
        const int32_t* r = reinterpret_cast<const int32_t*>(p2);
        Paint(*reinterpret_cast<TCanvas*>(p1), TCanvasRect{r[0], r[1], r[2], r[3]});
      }
      return 0;
    default:
      return 0;
  }
}

void TQLibEngine::Packet(const uint8_t* bytes, int length) {
  // Anything that does not parse as a room packet is dropped.
  const auto header = ParseRoomHeader(bytes, length);
  if (!header) return;
  switch (header->command) {
    case kCmdRoomEntry:
      if (const auto entry = ParseRoomEntry(bytes, length)) ReceiveRoomEntry(*entry);
      break;
    case kCmdRoomListSource:
      // Later table requests go to this source instead of to all rooms.
      tableSource_ = header->source;
      if (!tableComplete_) ticksSinceRequest_ = -1;
      break;
    case kCmdStatus:
      if (const auto status = ParseStatus(bytes, length)) {
        const std::optional<int> room = FindRoomIndex(status->roomAddress);
        // Status for an address not in the table is ignored. Only a change to the selected room
        // asks for a repaint.
        if (!room) break;
        rooms_[*room].power = status->power != 0 ? 1 : 0;
        rooms_[*room].volume = status->volume;
        if (*room == selected_) Invalidate();
      }
      break;
    case kCmdReport:
      if (const auto report = ParseReport(bytes, length)) {
        const std::optional<int> room = FindRoomIndex(report->roomAddress);
        if (!room) break;
        // A report carries power only, so the stored volume is kept.
        rooms_[*room].power = report->power != 0 ? 1 : 0;
        if (*room == selected_) Invalidate();
      }
      break;
    default:
      // A handset's key packet: the Setup key switches the level controls of an instance
      // without a display between tone and channel levels.
      if (const auto key = ParseRemoteKey(bytes, length); key && !display_ && key->PlainKey(kKeySetup)) {
        // Each Setup press flips the mode, reported as evLocalMode 1 or 0.
        levelMode_ = !levelMode_;
        EmitValue(qlib::evLocalMode, levelMode_ ? 1 : 0);
      }
      break;
  }
}

void TQLibEngine::ReceiveRoomEntry(const TRoomEntry& entry) {
  // Entries past kMaxRoom are ignored. Each time the entry for kMaxRoom arrives, the table counts
  // as complete and the list is rebuilt, whatever order the other entries came in.
  if (entry.room > kMaxRoom) return;
  TRoom& room = rooms_[entry.room];
  room.type = entry.type;
  room.inTable = true;
  room.name = entry.name;
  if (entry.room == kMaxRoom) {
    tableComplete_ = true;
    RebuildRoomList();
  }
}

void TQLibEngine::RebuildRoomList() {
  listed_.clear();
  for (int r = 0; r < kRoomCount; ++r) {
    // An unnamed room 0 is listed as "Main Room" once it is in the table.
    if (r == 0 && rooms_[0].name.empty()) rooms_[0].name = "Main Room";
    if (rooms_[r].inTable && !rooms_[r].name.empty()) listed_.push_back(r);
  }
  // The selection is restored by the remembered name, not by number; status is requested again
  // only when the selected room changed.
  const int previous = selected_;
  selected_ = -1;
  for (int r : listed_) {
    if (!selectedName_.empty() && rooms_[r].name == selectedName_) {
      selected_ = r;
      break;
    }
  }
  // The events may reach code that calls back into this instance: walk a copy.
  const std::vector<int> rooms = listed_;
  EmitValue(qlib::evClearRooms, 0);
  for (int r : rooms) EmitText(qlib::evAddRoom, rooms_[r].name, r);
  if (selected_ >= 0) {
    EmitText(qlib::evSelectRoomBus, rooms_[selected_].name);
    if (selected_ != previous) RequestStatus(selected_);
  }
  Invalidate();
}

void TQLibEngine::SelectByName(const std::string& name) {
  // The name is remembered even when no listed room has it, so a later rebuild can select that
  // room once the table holds the name.
  selectedName_ = name;
  selected_ = -1;
  for (int r : listed_) {
    if (!name.empty() && rooms_[r].name == name) {
      selected_ = r;
      break;
    }
  }
  if (selected_ >= 0) {
    EmitText(qlib::evSelectRoom, rooms_[selected_].name);
    RequestStatus(selected_);
  }
  Invalidate();
}

void TQLibEngine::Softkey(int index) {
  // index must be below kSoftkeyCount: Exec checks this for softkeys, and SoftkeyAt returns at
  // most 7 for touches.
  sourceIndex_ = index;
  EmitText(qlib::evSourceCaption, kSources[index].name);
  SendSource(kSources[index].name);
}

void TQLibEngine::TypedKey(uint8_t code) {
  struct TKeyMap {
    uint8_t character;
    uint8_t key;
    const char* label;
  };
  static const TKeyMap kKeys[] = {
      {'+', kKeyVolumeUp, "Volume +"}, {'-', kKeyVolumeDown, "- Volume"},
      {13, 0x2C, "OK"},                {27, 0x22, "Menu"},
      {' ', 0x30, "Pause"},            {'p', 0x28, "Play"},
      {'P', 0x28, "Play"},             {'s', 0x36, "Stop"},
      {'S', 0x36, "Stop"},             {'m', 0x0D, "Mute"},
      {'M', 0x0D, "Mute"},
  };
  // Digits send their value as the key code: '7' sends 7 with label "7".
  if (code >= '0' && code <= '9') {
    SendKey(static_cast<uint8_t>(code - '0'), std::string(1, static_cast<char>(code)));
    return;
  }
  for (const TKeyMap& k : kKeys) {
    if (k.character == code) {
      SendKey(k.key, k.label);
      return;
    }
  }
  // An unmapped character only shows its code: 'x' shows "Key $78".
  lastKey_ = "Key $" + Hex2(code);
  Invalidate();
}

void TQLibEngine::SendKey(uint8_t code, const std::string& label) {
  lastKey_ = label;
  // Without a selected room the key is only shown.
  if (selected_ >= 0) SendCommandMessage(selected_, kSelectorPlainKey, code);
  Invalidate();
}

void TQLibEngine::SendSource(const std::string& label) {
  lastKey_ = label;
  // The source code goes into the third data byte and the power-on action into the fourth.
  if (selected_ >= 0) SendCommandMessage(selected_, kSources[sourceIndex_].code, kActionPowerOn);
  Invalidate();
}

void TQLibEngine::SendCommandMessage(int room, uint8_t d2, uint8_t d3) {
  const uint8_t address = RoomAddress(room);
  // An address of 0xFF stops the send.
  if (address == 0xFF) return;
  SendPacket(BuildCommandMessage(address, kOwnAddress, {0x00, 0x01, d2, d3, 0x00}));
}

void TQLibEngine::RequestStatus(int room) {
  const uint8_t address = RoomAddress(room);
  if (address == 0xFF) return;
  SendPacket(BuildStatusRequest(address));
}

void TQLibEngine::RequestRoomTable() {
  // Restarts the retry count. The request is addressed to all rooms until a room-list-source
  // packet has named the source.
  ticksSinceRequest_ = 0;
  SendPacket(BuildRoomTableRequest(tableSource_ == 0xFF ? kAllRooms : static_cast<uint8_t>(tableSource_)));
}

void TQLibEngine::SendPacket(const qlink::TPacketBytes& packet) {
  // The packet belongs to the caller: a nested call (the echo of this very packet) cannot
  // overwrite it while the panel still reads it.
  if (events_) events_(qlib::evSend, packet.data(), static_cast<int32_t>(packet.size()));
}

void TQLibEngine::EmitText(uint32_t event, const std::string& text, int32_t value) {
  // Copied first: a handler that calls back into the engine could change the string passed in,
  // lastKey_ or a room name, while the callback still reads it.
  const std::string copy = text;
  if (events_) events_(event, reinterpret_cast<const uint8_t*>(copy.c_str()), value);
}

void TQLibEngine::EmitValue(uint32_t event, int32_t value) {
  if (events_) events_(event, nullptr, value);
}

void TQLibEngine::Invalidate() {
  if (display_ && window_) window_->Invalidate();
}

// The screen area in client pixels; SoftkeyAt and Paint place the labels relative to it.
TCanvasRect TQLibEngine::ScreenRect() { return TCanvasRect{32, 4, 298, 128}; }

// (40, 40) lies in row (40 - 8) / 28 = 1 at offset 4, below 24, with x in [32, 92), so it gives
// softkey 2; y 34 lies in row 0 at offset 26, in the gap, so it gives -1.
int TQLibEngine::SoftkeyAt(int x, int y) {
  const TCanvasRect screen = ScreenRect();
  if (y < kSoftkeyTop) return -1;
  const int row = (y - kSoftkeyTop) / kSoftkeyPitch;
  if (row > 3 || y - kSoftkeyTop - row * kSoftkeyPitch >= kSoftkeyHeight) return -1;
  if (x >= screen.left && x < screen.left + kLabelWidth) return 2 * row;
  if (x >= screen.right - kLabelWidth && x < screen.right) return 2 * row + 1;
  return -1;
}

void TQLibEngine::Paint(TCanvas& canvas, const TCanvasRect& rect) {
  const TCanvasRect s = ScreenRect();
  // Paints inside rect only: it clips to rect and fills it with the panel colour, then draws the
  // screen and its 1-pixel frame, whose lines end at right - 1 and bottom - 1.
  canvas.SetClipRect(rect);
  canvas.SetBrush(kPanelColor);
  canvas.FillRect(rect);
  canvas.SetBrush(kScreenColor);
  canvas.FillRect(s);
  canvas.SetPen(kFrameColor);
  canvas.Line(s.left, s.top, s.right - 1, s.top);
  canvas.Line(s.right - 1, s.top, s.right - 1, s.bottom - 1);
  canvas.Line(s.right - 1, s.bottom - 1, s.left, s.bottom - 1);
  canvas.Line(s.left, s.bottom - 1, s.left, s.top);

  canvas.SetFont(11);
  // Softkey labels beside their keys; the selected source stands out.
  for (int k = 0; k < kSoftkeyCount; ++k) {
    const std::string label = kSources[k].name;
    const int h = canvas.TextHeight(label);
    // Each label is centred vertically in its key's 24-pixel row.
    const int y = kSoftkeyTop + (k / 2) * kSoftkeyPitch + (kSoftkeyHeight - h) / 2;
    const int w = canvas.TextWidth(label);
    const int x = k % 2 == 0 ? s.left + 4 : s.right - 4 - w;
    canvas.SetTextColor(k == sourceIndex_ ? kTextColor : kDimColor);
    canvas.TextOut(x, y, label);
  }

  const int middleLeft = s.left + kLabelWidth + 4;
  const int middleWidth = s.Width() - 2 * (kLabelWidth + 4);
  // Cuts the text to the middle column, between the two label columns, and centres what is left.
  auto centred = [&](int y, const std::string& text) {
    const std::string fitted = Fit(canvas, text, middleWidth);
    canvas.TextOut(middleLeft + (middleWidth - canvas.TextWidth(fitted)) / 2, y, fitted);
  };

  canvas.SetTextColor(kTextColor);
  if (selected_ < 0) {
    centred(10, "No room");
  } else {
    const TRoom& room = rooms_[selected_];
    centred(10, room.name);
    // A negative power or volume is shown as dashes.
    centred(28, room.power < 0 ? "--" : room.power == 1 ? "ON" : "STANDBY");
    centred(46, room.volume < 0 ? "Volume --" : "Volume " + std::to_string(room.volume));
    // Volume bar: outline and a fill in proportion to the volume.
    const TCanvasRect bar{middleLeft + 4, 62, middleLeft + middleWidth - 4, 70};
    canvas.SetPen(kDimColor);
    canvas.Line(bar.left, bar.top, bar.right - 1, bar.top);
    canvas.Line(bar.right - 1, bar.top, bar.right - 1, bar.bottom - 1);
    canvas.Line(bar.right - 1, bar.bottom - 1, bar.left, bar.bottom - 1);
    canvas.Line(bar.left, bar.bottom - 1, bar.left, bar.top);
    // The fill is capped at kMaxVolume. Multiplying before dividing keeps the integer division
    // from losing the fill for small volumes.
    if (room.volume > 0) {
      const int volume = room.volume > kMaxVolume ? kMaxVolume : room.volume;
      canvas.SetBrush(kTextColor);
      canvas.FillRect({bar.left + 1, bar.top + 1, bar.left + 1 + (bar.Width() - 2) * volume / kMaxVolume,
                       bar.bottom - 1});
    }
  }
  canvas.SetTextColor(kTextColor);
  centred(76, std::string("Source ") + kSources[sourceIndex_].name);
  std::string mode = jogMode_ ? "Jog" : "Volume";
  // "Local" is added for any mode but 1, and the timer only when it is not off.
  if (localMode_ != 1) mode += "  Local";
  if (timerIndex_ != 0) mode += std::string("  Timer ") + kTimerTexts[timerIndex_];
  canvas.SetTextColor(kDimColor);
  centred(94, mode);
  if (!lastKey_.empty()) {
    canvas.SetTextColor(kTextColor);
    centred(110, lastKey_);
  }
  // Resets the clip so later painting on the canvas is not limited to rect.
  canvas.ResetClip();
}

}  // namespace probar
