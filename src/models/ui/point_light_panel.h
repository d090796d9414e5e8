// The property panel of a point light: position, direction, radius, colour, intensity, shadow, the spot cone and the two use flags. A zero direction or radius is refused, since it leaves the light without a direction to keep.
#pragma once
#include "models/point_light.h"
#include "models/ui/model_property_panel.h"

namespace pelarn {

class point_light_panel : public model_property_panel<point_light> {
public:
    explicit point_light_panel(wxWindow* parent);
};

} // namespace pelarn
