// The registration of the model kinds' property panels in the "Models" dock window's
// property container, in the order the program has always used.
#pragma once

namespace pelarn {

class property_panel_container;

void add_model_property_panels(property_panel_container& container);

} // namespace pelarn
