#include "bustools/ui/bustools_panels.h"

#include "bustools/ui/multiroom_form.h"
#include "bustools/ui/q310_form.h"
#include "bustools/ui/statistics_form.h"
#include "shell/ui/panel_factory.h"

namespace probar {

// Registers the three bus tool panels under their class names; each factory builds its form with
// the given parent widget and send callback.
void RegisterBustoolsPanels(TPanelFactory& factory) {
  factory.Register("TStatisticsForm", [](QWidget* p, SendCallback s) { return new TStatisticsForm(p, std::move(s)); });
  factory.Register("TQ310Form", [](QWidget* p, SendCallback s) { return new TQ310Form(p, std::move(s)); });
  factory.Register("TMultiroomForm", [](QWidget* p, SendCallback s) { return new TMultiroomForm(p, std::move(s)); });
}

}  // namespace probar
