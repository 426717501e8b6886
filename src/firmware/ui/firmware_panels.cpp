#include "firmware/ui/firmware_panels.h"

#include "shell/ui/panel_factory.h"

namespace probar {

void RegisterFirmwarePanels(TPanelFactory& factory) { (void)factory; }

}  // namespace probar
