// The property panel of the depth-of-field effect: its switch and parameters, bound to the
// renderer's "dof_effect". The effect's setters fire its property events and record no
// undo step (effect settings are renderer settings, no document data).
#pragma once
#include "controls/property_panel.h"
#include "rendering/effects/dof_effect.h"

namespace pelarn {

class dof_effect_panel : public property_panel<dof_effect> {
public:
    explicit dof_effect_panel(wxWindow* parent);
};

} // namespace pelarn
