/*
 * Runs a TBusSimulator inside the event loop. Writes go into the simulator, and its clock is
 * advanced to the milliseconds since construction every 10 ms and on each write. Its output is
 * gathered and handed to the receiver as one block per event-loop turn.
 */
#include "link/ui/simulator_link.h"

#include "sim/bus_simulator.h"

namespace probar {

TSimulatorLink::TSimulatorLink(Receiver receiver, QObject* parent)
    : QObject(parent), receiver_(std::move(receiver)), simulator_(std::make_unique<sim::TBusSimulator>()) {
  simulator_->SetOutputHandler([this](std::string_view text) {
    pending_.append(text);
    if (!flushQueued_) {
      flushQueued_ = true;
      QTimer::singleShot(0, this, &TSimulatorLink::Flush);
    }
  });
  clock_.start();
  connect(&tick_, &QTimer::timeout, this, &TSimulatorLink::Tick);
  tick_.start(10);
}

TSimulatorLink::~TSimulatorLink() = default;

void TSimulatorLink::Write(std::string_view text) {
  simulator_->Write(text);
  simulator_->Advance(clock_.elapsed());
}

void TSimulatorLink::Tick() { simulator_->Advance(clock_.elapsed()); }

void TSimulatorLink::Flush() {
  // Cleared before the receiver runs, so output produced from inside it queues a new flush.
  flushQueued_ = false;
  if (pending_.empty()) return;
  std::string text;
  text.swap(pending_);
  receiver_(text);
}

}  // namespace probar
