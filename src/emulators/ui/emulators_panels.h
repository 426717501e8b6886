#pragma once

namespace probar {

class TPanelFactory;

// Registers this subsystem's panel types with the factory.
void RegisterEmulatorsPanels(TPanelFactory& factory);

}  // namespace probar
