/*
 * Registers the speaker form under its class name, so the panel factory can create it from a
 * parent and a send callback.
 */
#include "equalizer/ui/equalizer_panels.h"

#include "equalizer/ui/veltra_speaker_form.h"
#include "shell/ui/panel_factory.h"

namespace probar {

void RegisterEqualizerPanels(TPanelFactory& factory) {
  factory.Register("TVeltraSpeakerForm",
                   [](QWidget* parent, SendCallback send) { return new TVeltraSpeakerForm(parent, std::move(send)); });
}

}  // namespace probar
