// The property panel of the outline effect: its switch and parameters, bound to the
// renderer's "outline_effect". The effect's setters fire its property events and record no
// undo step (effect settings are renderer settings, no document data).
#pragma once
#include "controls/property_panel.h"
#include "rendering/effects/outline_effect.h"

namespace pelarn {

class outline_effect_panel : public property_panel<outline_effect> {
public:
    explicit outline_effect_panel(wxWindow* parent);
};

} // namespace pelarn
