#include "bustools/ui/bustools_panels.h"

#include "shell/ui/panel_factory.h"

namespace probar {

void RegisterBustoolsPanels(TPanelFactory& factory) { (void)factory; }

}  // namespace probar
