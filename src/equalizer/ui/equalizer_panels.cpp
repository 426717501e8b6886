#include "equalizer/ui/equalizer_panels.h"

#include "shell/ui/panel_factory.h"

namespace probar {

void RegisterEqualizerPanels(TPanelFactory& factory) { (void)factory; }

}  // namespace probar
