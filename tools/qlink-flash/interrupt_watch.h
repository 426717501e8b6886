#pragma once

class QSocketNotifier;

namespace probar::flash {

// Turns SIGINT and SIGTERM into an event of the event loop: the handler only writes the
// signal's number into a pipe, whose reading end a socket notifier watches.
class TInterruptWatch {
 public:
  TInterruptWatch();
  ~TInterruptWatch();
  TInterruptWatch(const TInterruptWatch&) = delete;
  TInterruptWatch& operator=(const TInterruptWatch&) = delete;

  // The first signal that arrived; 0 while none.
  int Signal() const { return signal_; }

 private:
  void Drain();

  QSocketNotifier* notifier_ = nullptr;
  int signal_ = 0;
};

}  // namespace probar::flash
