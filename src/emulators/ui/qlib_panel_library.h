#pragma once

#include <cstdint>
#include <memory>

#include "emulators/qlib_api.h"

class QTimer;
class QWidget;

namespace probar {

// The protocol library as a panel runs it: one instance opened for the panel and closed with
// this object, and the periodic tick (command 20) from a timer "QLibTimer" on the panel.
class TQLibPanelLibrary {
 public:
  using Handler = TQLibInstance::Handler;
  static constexpr int kTickInterval = 100;

  // library: nullptr for the protocol library itself. window, a and b are handed to
  // QLIB_Open. tickInterval: the tick timer's interval in milliseconds, started at once;
  // 0 for a panel that sends the ticks itself (no timer).
  TQLibPanelLibrary(QWidget* panel, TQLibApi* library, Handler handler, int tickInterval = kTickInterval,
                    intptr_t window = 0, int32_t a = 0, int32_t b = 0);
  // Closes the instance; no event reaches the handler afterwards.
  ~TQLibPanelLibrary();
  TQLibPanelLibrary(const TQLibPanelLibrary&) = delete;
  TQLibPanelLibrary& operator=(const TQLibPanelLibrary&) = delete;

  int32_t Exec(int32_t command, intptr_t p1 = 0, intptr_t p2 = 0);
  void Packet(const uint8_t* bytes, int32_t length);
  // One tick: command 20.
  void Tick();
  // The tick timer; nullptr without one.
  QTimer* Timer() const { return timer_; }

 private:
  QTimer* timer_ = nullptr;
  std::unique_ptr<TQLibInstance> instance_;
};

}  // namespace probar
