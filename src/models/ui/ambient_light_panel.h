// The property panel of an ambient light: the place of its symbol, its colour and intensity and whether the model views and the renderer use it.
#pragma once
#include "models/ambient_light.h"
#include "models/ui/model_property_panel.h"

namespace pelarn {

class ambient_light_panel : public model_property_panel<ambient_light> {
public:
    explicit ambient_light_panel(wxWindow* parent);
};

} // namespace pelarn
