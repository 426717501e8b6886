#pragma once

namespace probar {

class TPanelFactory;

// Registers this subsystem's panel types with the factory.
void RegisterFirmwarePanels(TPanelFactory& factory);

}  // namespace probar
