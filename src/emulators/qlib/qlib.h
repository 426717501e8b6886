#pragma once

// The control protocol library: the device logic behind the display panel, the remote control
// and the scene manager. One instance per panel; every call comes from the user interface
// thread. Handles, windows, canvases and texts travel in pointer-sized parameters.

#include <cstdint>

namespace probar {

// What the library may ask of the panel's window: the panel passes a pointer to one of these as
// the window of QLIB_Open (or 0 when the library never needs to repaint it).
class TQLibWindow {
 public:
  // The content the library paints (command 26) has changed.
  virtual void Invalidate() = 0;

 protected:
  ~TQLibWindow() = default;
};

namespace qlib {

// Commands for QLIB_Exec.
enum TCommand : int32_t {
  cmdJog = 2,           // p1 -1 left, 1 right
  cmdSoftkey = 3,       // p1 softkey 0..7, p2 0 press, 1 repeat
  cmdTimer = 5,
  cmdSetup = 6,
  cmdAmp = 7,
  cmdSource = 8,        // the source button (caption from event 1)
  cmdSourceMenu = 9,    // the "Source" button
  cmdRefreshBegin = 10,
  cmdRefreshEnd = 11,
  cmdSetPower = 12,     // p1 1 on, 0 standby
  cmdTouch = 14,        // p1 x, p2 y in client pixels
  cmdKey = 15,          // p1 the character's code as a signed 8-bit number
  cmdPowerQuery = 16,   // result non-zero: on
  cmdSelectRoom = 19,   // p1 pointer to a zero-terminated room name
  cmdTick = 20,
  cmdPaint = 26,        // p1 TCanvas*, p2 pointer to int32_t[4] left, top, right, bottom
  cmdStart = 27,
  cmdLocal = 28,
  cmdInfo = 29,         // Ctrl+C or a double click on the display
  cmdCall = 34,         // p1 the number of event 22
};

// Events of the callback.
enum TEvent : uint32_t {
  evSend = 0,           // data: packet bytes, value: their count
  evSourceCaption = 1,  // data: text
  evJogMode = 3,        // value: non-zero jog, zero volume
  evAddRoom = 6,        // data: room name, value: room number
  evClearRooms = 7,
  evSelectRoom = 8,     // data: room name
  evSelectRoomBus = 11, // data: room name
  evLocalMode = 13,     // value: 1 local, other setup
  evCall = 22,          // value: number to hand back with command 34
};

}  // namespace qlib
}  // namespace probar

extern "C" {

// context: handed back unchanged on every callback. data: packet bytes or a zero-terminated
// single-byte text, valid during the call only.
typedef void (*QLIB_Callback)(intptr_t context, uint32_t event, const uint8_t* data, int32_t value);

// window: a probar::TQLibWindow* or 0. a, b: both non-zero (the display panel passes 46 and 8)
// for an instance that drives a display and paints its screen; 0 and 0 otherwise.
intptr_t QLIB_Open(intptr_t window, QLIB_Callback callback, intptr_t context, int32_t a, int32_t b);
int32_t QLIB_Exec(intptr_t handle, int32_t command, intptr_t p1, intptr_t p2);
// bytes: a received packet, check byte included.
void QLIB_Packet(intptr_t handle, const uint8_t* bytes, int32_t length);
void QLIB_Close(intptr_t handle);

}
