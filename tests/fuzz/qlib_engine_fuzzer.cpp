// The protocol library stand-in through its four calls, one instance with a display and one
// without, as the display panel and the remote control open them: every packet from the bus goes
// to both, and what they send comes back to both as its echo. The panels' commands come from the
// input; room names for the room selection are those the instances announced.
#include <cstdint>
#include <string>
#include <vector>

#include "emulators/qlib/qlib.h"
#include "fuzz_input.h"
#include "loopback_link.h"
#include "null_canvas.h"

namespace {

using namespace probar;

class TWindow : public TQLibWindow {
 public:
  void Invalidate() override { ++invalidated; }
  int invalidated = 0;
};

struct TPanel {
  fuzz::TLoopbackLink* link = nullptr;
  std::vector<std::string> rooms;  // the room box

  static void Event(intptr_t context, uint32_t event, const uint8_t* data, int32_t value) {
    auto* self = reinterpret_cast<TPanel*>(context);
    switch (event) {
      case qlib::evSend:
        if (data && value > 0) self->link->Send(data, value);
        break;
      case qlib::evAddRoom:
        self->rooms.emplace_back(data ? reinterpret_cast<const char*>(data) : "");
        break;
      case qlib::evClearRooms:
        self->rooms.clear();
        break;
      default:
        if (data) (void)std::string(reinterpret_cast<const char*>(data));
        break;
    }
  }
};

void Command(fuzz::TFuzzInput& input, intptr_t handle, TPanel& panel) {
  using namespace qlib;
  switch (input.Byte() % 20) {
    case 0: QLIB_Exec(handle, cmdJog, input.Byte() % 3 - 1, 0); break;
    case 1: QLIB_Exec(handle, cmdSoftkey, input.Byte() % 10 - 1, input.Byte() % 2); break;
    case 2: QLIB_Exec(handle, cmdTimer, 0, 0); break;
    case 3: QLIB_Exec(handle, cmdSetup, 0, 0); break;
    case 4: QLIB_Exec(handle, cmdAmp, 0, 0); break;
    case 5: QLIB_Exec(handle, cmdSource, 0, 0); break;
    case 6: QLIB_Exec(handle, cmdSourceMenu, 0, 0); break;
    case 7: QLIB_Exec(handle, cmdRefreshBegin, 0, 0); break;
    case 8: QLIB_Exec(handle, cmdRefreshEnd, 0, 0); break;
    case 9: QLIB_Exec(handle, cmdSetPower, QLIB_Exec(handle, cmdPowerQuery, 0, 0) == 0 ? 1 : 0, 0); break;
    case 10: QLIB_Exec(handle, cmdTouch, input.Int16(), input.Int16()); break;
    case 11: QLIB_Exec(handle, cmdKey, static_cast<int8_t>(input.Byte()), 0); break;
    case 12: {
      // A room of the room box, or a name as a workspace file may hold it.
      std::string name;
      const uint8_t pick = input.Byte();
      if (!panel.rooms.empty() && pick < 200) {
        name = panel.rooms[pick % panel.rooms.size()];
      } else {
        for (int n = input.Byte() % 12; n > 0; --n) name.push_back(static_cast<char>(input.Byte() | 1));
      }
      QLIB_Exec(handle, cmdSelectRoom, reinterpret_cast<intptr_t>(name.c_str()), 0);
      break;
    }
    case 13: QLIB_Exec(handle, cmdSelectRoom, 0, 0); break;
    case 14: QLIB_Exec(handle, cmdStart, 0, 0); break;
    case 15: QLIB_Exec(handle, cmdLocal, 0, 0); break;
    case 16: QLIB_Exec(handle, cmdInfo, 0, 0); break;
    case 17: QLIB_Exec(handle, cmdCall, input.Byte(), 0); break;
    case 18: {
      fuzz::TNullCanvas canvas;
      const int32_t rect[4] = {0, 0, 330, 170};
      QLIB_Exec(handle, cmdPaint, reinterpret_cast<intptr_t>(&canvas), reinterpret_cast<intptr_t>(rect));
      break;
    }
    default: QLIB_Exec(handle, cmdTick, 0, 0); break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  intptr_t handles[2] = {0, 0};
  fuzz::TLoopbackLink link([&handles](uint8_t* bytes, int count) {
    for (intptr_t handle : handles)
      if (handle) QLIB_Packet(handle, bytes, count);
  });
  TWindow window;
  TPanel panels[2];
  for (TPanel& panel : panels) panel.link = &link;
  handles[0] = QLIB_Open(reinterpret_cast<intptr_t>(&window), &TPanel::Event, reinterpret_cast<intptr_t>(&panels[0]), 46, 8);
  handles[1] = QLIB_Open(0, &TPanel::Event, reinterpret_cast<intptr_t>(&panels[1]), 0, 0);
  for (intptr_t handle : handles) QLIB_Exec(handle, qlib::cmdStart, 0, 0);

  fuzz::TFuzzInput input(data, size);
  fuzz::TFuzzInput::TRecord record;
  while (input.Next(record)) {
    if (!record.action)
      link.Receive(record.Bytes(), record.Count());
    else
      Command(input, handles[record.code & 1], panels[record.code & 1]);
  }
  fuzz::TNullCanvas canvas;
  const int32_t rect[4] = {0, 0, 330, 170};
  QLIB_Exec(handles[0], qlib::cmdPaint, reinterpret_cast<intptr_t>(&canvas), reinterpret_cast<intptr_t>(rect));
  for (intptr_t& handle : handles) {
    const intptr_t closing = handle;
    handle = 0;
    QLIB_Close(closing);
  }
  return 0;
}
