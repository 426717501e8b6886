// Every core packet handler on one bus, as the main window delivers to its open panels: each
// packet goes to all of them in one buffer, in the order the panels were last activated (the log
// window writes an echo's real type byte back into that buffer for the panels after it), and
// whatever any of them sends comes back to all of them as its echo before the send returns.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "bustools/log_model.h"
#include "bustools/multiroom_emulator.h"
#include "bustools/q310_screen.h"
#include "bustools/statistics_table.h"
#include "emulators/qlib/qlib.h"
#include "emulators/scene_model.h"
#include "equalizer/band_filter.h"
#include "equalizer/speaker_equalizer.h"
#include "firmware/boot_manager.h"
#include "fuzz_input.h"
#include "loopback_link.h"
#include "sample_image.h"
#include "scratch_folder.h"

namespace {

using namespace probar;

// The number of cases in Deliver's switch; the first input byte modulo this picks which panel sees
// each packet first.
constexpr int kPanels = 8;

struct TBus {
  // For example, order 13 gives first 5, so each packet goes to the remote instance, the boot
  // manager, the speaker, the log, the statistics, the multiroom, the screen and then the scenes
  // and display.
  explicit TBus(uint8_t order) : first(order % kPanels) {
    TBootManager::THooks hooks;
    hooks.send = link.Sender();
    hooks.firmwareDirs = [] { return std::vector<std::string>{fuzz::ScratchFolder()}; };
    bootManager = std::make_unique<TBootManager>(hooks);
    // Both instances report to LibraryEvent with this bus as their context; they differ only in
    // their last two arguments.
    display = QLIB_Open(0, &TBus::LibraryEvent, reinterpret_cast<intptr_t>(this), 46, 8);
    remote = QLIB_Open(0, &TBus::LibraryEvent, reinterpret_cast<intptr_t>(this), 0, 0);
  }
  ~TBus() {
    // The handles are cleared before closing, so a packet echoed while an instance closes is not
    // passed to either one.
    const intptr_t handles[] = {display, remote};
    display = remote = 0;
    for (intptr_t h : handles) QLIB_Close(h);
  }

  // Sends with no data or no length are dropped; announced room names are collected here for
  // Action's room selection.
  static void LibraryEvent(intptr_t context, uint32_t event, const uint8_t* data, int32_t value) {
    auto* bus = reinterpret_cast<TBus*>(context);
    if (event == qlib::evSend && data && value > 0) bus->link.Send(data, value);
    if (event == qlib::evAddRoom && data) bus->roomNames.emplace_back(reinterpret_cast<const char*>(data));
    if (event == qlib::evClearRooms) bus->roomNames.clear();
  }

  void Deliver(uint8_t* bytes, int count) {
    // All panels share the one buffer, so a change made by one is seen by every panel after it in
    // this order.
    for (int i = 0; i < kPanels; ++i) {
      switch ((first + i) % kPanels) {
        case 0: log.Receive(bytes, count, 0.25); break;
        case 1: statistics.ReceivePacket(bytes, count); break;
        case 2: multiroom.ReceivePacket(bytes, count); break;
        case 3: screen.ReceivePacket(bytes, count); break;
        case 4:
          scenes.Receive(bytes, count);
          if (display) QLIB_Packet(display, bytes, count);
          break;
        case 5:
          if (remote) QLIB_Packet(remote, bytes, count);
          break;
        case 6: bootManager->Receive(bytes, count); break;
        default: SpeakerReceive(bytes, count); break;
      }
    }
  }

  // On a band acknowledge, the highest pending band goes out as a fixed peaking filter. Its flag
  // is cleared before the send because the send delivers its echo to every panel, this one
  // included, before it returns.
  void SpeakerReceive(const uint8_t* bytes, int count) {
    if (!IsBandAcknowledge(bytes, count)) return;
    const int band = HighestPendingBand(pendingBands);
    if (band < 0) return;
    pendingBands[band] = false;
    uint8_t packet[kBandPacketSize];
    BuildBandPacket(packet, band, btPeaking, true, CalcCoefficients(btPeaking, 1000.0f, 1.0f, -3.0f, kSampleRate));
    link.Send(packet, kBandPacketSize);
  }

  void Action(uint8_t code, fuzz::TFuzzInput& input) {
    // Bit 0x10 picks the instance for cases 7 to 10: code 7 ticks the display, code 19 (0x13)
    // ticks the remote.
    switch (code % 12) {
      case 0: multiroom.RoomTask(); break;
      case 1: multiroom.SetChecked(input.Byte() % 34, true); break;
      case 2: multiroom.CheckAll(); break;
      case 3: statistics.RoomListTimerTick(); break;
      case 4: bootManager->Tick(); break;
      case 5: bootManager->ResolveNextRow(); break;
      case 6:
        bootManager->SelectRow(input.Byte() % 8);
        bootManager->ButtonProgrammClick();
        break;
      case 7: QLIB_Exec(code & 0x10 ? remote : display, qlib::cmdTick, 0, 0); break;
      case 8:
        if (!roomNames.empty()) {
          // A copy, so the pointer passed stays valid even if a room event during the command
          // changes roomNames.
          const std::string name = roomNames[input.Byte() % roomNames.size()];
          QLIB_Exec(code & 0x10 ? remote : display, qlib::cmdSelectRoom, reinterpret_cast<intptr_t>(name.c_str()), 0);
        }
        break;
      case 9: QLIB_Exec(code & 0x10 ? remote : display, qlib::cmdSetPower, input.Byte() & 1, 0); break;
      case 10: QLIB_Exec(code & 0x10 ? remote : display, qlib::cmdKey, static_cast<int8_t>(input.Byte()), 0); break;
      // The band is only marked here; it is sent on the next band acknowledge.
      default: pendingBands[input.Byte() % kBandCount] = true; break;
    }
  }

  int first;
  // Declared before the members that take its Sender, since members are built in declaration
  // order.
  fuzz::TLoopbackLink link{[this](uint8_t* bytes, int count) { Deliver(bytes, count); }};
  TLogCore log;
  TStatisticsTable statistics{link.Sender()};
  TMultiroomEmulator multiroom{link.Sender()};
  TQ310Screen screen;
  TSceneModel scenes;
  // Built in the constructor body, after the link, with hooks that send through the link and
  // search only the scratch folder.
  std::unique_ptr<TBootManager> bootManager;
  intptr_t display = 0;
  intptr_t remote = 0;
  std::vector<std::string> roomNames;
  std::array<bool, kBandCount> pendingBands{};
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The first byte is needed for the panel order.
  if (size == 0) return 0;
  // Written once per process into the scratch folder the boot manager searches for firmware.
  fuzz::SampleImageFile("K12-4.a90");
  TBus bus(data[0]);
  fuzz::TFuzzInput input(data + 1, size - 1);
  fuzz::TFuzzInput::TRecord record;
  while (input.Next(record)) {
    // Actions read their arguments from the same input, so they consume the bytes that follow
    // their code.
    if (!record.action)
      bus.link.Receive(record.Bytes(), record.Count());
    else
      bus.Action(record.code, input);
  }
  return 0;
}
