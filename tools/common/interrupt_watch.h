#pragma once

#include <functional>

class QSocketNotifier;

namespace probar::tools {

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
  // Called once, with the first signal, from the event loop.
  void SetHandler(std::function<void(int signal)> handler) { handler_ = std::move(handler); }

 private:
  void Drain();

  QSocketNotifier* notifier_ = nullptr;
  std::function<void(int)> handler_;
  int signal_ = 0;
};

}  // namespace probar::tools
