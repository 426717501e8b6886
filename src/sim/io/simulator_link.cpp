#include "sim/io/simulator_link.h"

#include <algorithm>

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
  tick_.setSingleShot(true);
  connect(&tick_, &QTimer::timeout, this, &TSimulatorLink::Tick);
  Tick();
}

TSimulatorLink::~TSimulatorLink() = default;

void TSimulatorLink::Write(std::string_view text) {
  simulator_->Write(text);
  Tick();
}

// Advances the simulator and wakes up again when its next event is due, so that answers
// come as soon as the simulated devices give them.
void TSimulatorLink::Tick() {
  simulator_->Advance(clock_.elapsed());
  const int64_t next = simulator_->NextEventMs();
  const int64_t wait = next < 0 ? 100 : std::max<int64_t>(0, next - clock_.elapsed());
  tick_.start(static_cast<int>(std::min<int64_t>(wait, 100)));
}

void TSimulatorLink::Flush() {
  flushQueued_ = false;
  if (pending_.empty()) return;
  std::string text;
  text.swap(pending_);
  receiver_(text);
}

}  // namespace probar
