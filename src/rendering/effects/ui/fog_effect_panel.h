// The property panel of the fog effect: its switch and parameters, bound to the
// renderer's "fog_effect". The effect's setters fire its property events and record no
// undo step (effect settings are renderer settings, no document data).
#pragma once
#include "controls/property_panel.h"
#include "rendering/effects/fog_effect.h"

namespace pelarn {

class fog_effect_panel : public property_panel<fog_effect> {
public:
    explicit fog_effect_panel(wxWindow* parent);
};

} // namespace pelarn
