#include "sim/bus_simulator.h"

namespace probar::sim {

TBusSimulator::TBusSimulator() = default;
TBusSimulator::~TBusSimulator() = default;
void TBusSimulator::SetOutputHandler(OutputHandler handler) { output_ = std::move(handler); }
void TBusSimulator::Write(std::string_view) {}
void TBusSimulator::Advance(int64_t) {}

}  // namespace probar::sim
