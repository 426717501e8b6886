#include "emulators/ui/emulators_panels.h"

#include "shell/ui/panel_factory.h"

namespace probar {

void RegisterEmulatorsPanels(TPanelFactory& factory) { (void)factory; }

}  // namespace probar
