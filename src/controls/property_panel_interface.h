// The face of a property panel that a property_panel_container sees.
#pragma once

namespace pelarn {

class object;

class property_panel_interface {
public:
    virtual ~property_panel_interface() = default;
    // Shows the object when it is of the panel's class; anything else (or null)
    // detaches the panel.
    virtual void set_object(object* o) = 0;
};

} // namespace pelarn
