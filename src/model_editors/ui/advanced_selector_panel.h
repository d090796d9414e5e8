// The option panel of the advanced selector: the selection type and the tracing
// radius in pixels. A typed radius is truncated toward zero (saturating at the int
// range; a number that is not finite is refused), and the field shows the value in
// effect afterwards.
#pragma once
#include "controls/property_panel.h"
#include "model_editors/advanced_selector.h"

namespace pelarn {

class advanced_selector_panel : public property_panel<advanced_selector> {
public:
    static constexpr float radius_slider_max = 150.0f;

    explicit advanced_selector_panel(wxWindow* parent);
};

} // namespace pelarn
