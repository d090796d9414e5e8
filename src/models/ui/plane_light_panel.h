// The property panel of a plane light: position, direction, size, roll, range, colour, intensity, shadow, sampling and the flags. A zero direction or range is refused, since it leaves the light without a direction to keep.
#pragma once
#include "models/plane_light.h"
#include "models/ui/model_property_panel.h"

namespace pelarn {

class plane_light_panel : public model_property_panel<plane_light> {
public:
    explicit plane_light_panel(wxWindow* parent);
};

} // namespace pelarn
