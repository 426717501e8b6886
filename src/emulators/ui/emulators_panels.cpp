/*
 * Makes the three emulator panels creatable by type name: each factory entry builds its panel from
 * the parent and send callback, leaving the library argument at its default.
 */
#include "emulators/ui/emulators_panels.h"

#include "emulators/ui/display_form.h"
#include "emulators/ui/remote_form.h"
#include "emulators/ui/scene_form.h"
#include "shell/ui/panel_factory.h"

namespace probar {

void RegisterEmulatorsPanels(TPanelFactory& factory) {
  factory.Register("TDisplayForm", [](QWidget* p, SendCallback s) { return new TDisplayForm(p, std::move(s)); });
  factory.Register("TRemoteForm", [](QWidget* p, SendCallback s) { return new TRemoteForm(p, std::move(s)); });
  factory.Register("TSceneForm", [](QWidget* p, SendCallback s) { return new TSceneForm(p, std::move(s)); });
}

}  // namespace probar
