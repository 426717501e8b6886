/*
 * Registers the boot manager panel under the name TBootManagerForm, built with the given parent
 * and send callback.
 */
#include "firmware/ui/firmware_panels.h"

#include "firmware/ui/boot_manager_form.h"
#include "shell/ui/panel_factory.h"

namespace probar {

void RegisterFirmwarePanels(TPanelFactory& factory) {
  factory.Register("TBootManagerForm",
                   [](QWidget* parent, SendCallback send) { return new TBootManagerForm(parent, std::move(send)); });
}

}  // namespace probar
