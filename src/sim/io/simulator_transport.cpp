/*
 * Offers the in-process bus simulator as a transport under kSimulatorPort. Write feeds text
 * straight into the simulator, and Tick advances it to the elapsed wall-clock milliseconds and
 * rearms a single-shot timer for its next event. Device output collects in pending_ and reaches
 * Received from a zero-delay timer, never from inside Write. Nothing happens before Open, and
 * Close drops undelivered text.
 */
#include "sim/io/simulator_transport.h"

#include <algorithm>

#include "link/transport_registry.h"
#include "sim/bus_simulator.h"

namespace probar {

void RegisterSimulatorTransport() {
  RegisterNamedTransport(kSimulatorPort.toStdString(), [] { return std::make_unique<TSimulatorTransport>(); });
}

TSimulatorTransport::TSimulatorTransport(QObject* parent)
    : QObject(parent), simulator_(std::make_unique<sim::TBusSimulator>()) {
  simulator_->SetOutputHandler([this](std::string_view text) {
    pending_.append(text);
    if (!flushQueued_) {
      flushQueued_ = true;
      QTimer::singleShot(0, this, &TSimulatorTransport::Flush);
    }
  });
  tick_.setSingleShot(true);
  connect(&tick_, &QTimer::timeout, this, &TSimulatorTransport::Tick);
}

TSimulatorTransport::~TSimulatorTransport() = default;

void TSimulatorTransport::Open() {
  open_ = true;
  clock_.start();
  Tick();
  Status("SIM: Connected to Simulator");
}

void TSimulatorTransport::Close() {
  open_ = false;
  tick_.stop();
  pending_.clear();
}

void TSimulatorTransport::Write(std::string_view text) {
  if (!open_) return;
  simulator_->Write(text);
  Tick();
}

// Advances the simulator and wakes up again when its next event is due, so that answers
// come as soon as the simulated devices give them.
void TSimulatorTransport::Tick() {
  if (!open_) return;
  simulator_->Advance(clock_.elapsed());
  const int64_t next = simulator_->NextEventMs();
  // Waits at most 100 ms; an overdue event gives 0, so the timer fires on the next event loop
  // pass.
  const int64_t wait = next < 0 ? 100 : std::max<int64_t>(0, next - clock_.elapsed());
  tick_.start(static_cast<int>(std::min<int64_t>(wait, 100)));
}

void TSimulatorTransport::Flush() {
  flushQueued_ = false;
  if (pending_.empty() || !open_) return;
  std::string text;
  text.swap(pending_);
  Received(text);
}

}  // namespace probar
