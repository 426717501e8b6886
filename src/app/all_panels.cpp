/*
 * Registers every panel type with the shared panel factory, once per process because a static flag
 * makes later calls return at once, and separately registers the built-in simulator as a link the
 * port list offers by name.
 */
#include "app/all_panels.h"

#include "bustools/ui/bustools_panels.h"
#include "emulators/ui/emulators_panels.h"
#include "equalizer/ui/equalizer_panels.h"
#include "firmware/ui/firmware_panels.h"
#include "shell/ui/panel_factory.h"
#include "sim/io/simulator_transport.h"

namespace probar {

void RegisterAllPanels() {
  static bool done = false;
  if (done) return;
  done = true;
  TPanelFactory& factory = PanelFactory();
  RegisterBustoolsPanels(factory);
  RegisterFirmwarePanels(factory);
  RegisterEmulatorsPanels(factory);
  RegisterEqualizerPanels(factory);
}

void RegisterNamedLinks() { RegisterSimulatorTransport(); }

}  // namespace probar
