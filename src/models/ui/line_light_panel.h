// The property panel of a line light: the segment's midpoint, length and radius, colour, intensity, shadow, sampling and the use flags. Typing a midpoint moves the whole light (both end points and the focus) by the offset, as one undo step.
#pragma once
#include "models/line_light.h"
#include "models/ui/model_property_panel.h"

namespace pelarn {

class line_light_panel : public model_property_panel<line_light> {
public:
    explicit line_light_panel(wxWindow* parent);
};

} // namespace pelarn
