#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

namespace probar::sim {

// The devices' side of the bus: takes the frame text the workbench writes and answers with
// frame text of its own.
class TBusSimulator {
 public:
  using OutputHandler = std::function<void(std::string_view text)>;

  TBusSimulator();
  ~TBusSimulator();

  // Where the devices' text goes. It may be called from inside Write and Advance; the caller
  // queues the text and decodes it later.
  void SetOutputHandler(OutputHandler handler);
  // Text the workbench writes to the link.
  void Write(std::string_view text);
  // Moves simulated time on to nowMs (milliseconds from any fixed origin).
  void Advance(int64_t nowMs);

 private:
  OutputHandler output_;
};

}  // namespace probar::sim
