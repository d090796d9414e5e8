// The property panel of a directional light: position, direction, colour, intensity, shadow and the two use flags.
#pragma once
#include "models/directional_light.h"
#include "models/ui/model_property_panel.h"

namespace pelarn {

class directional_light_panel : public model_property_panel<directional_light> {
public:
    explicit directional_light_panel(wxWindow* parent);
};

} // namespace pelarn
