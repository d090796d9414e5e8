/*
 * Builds the panel by tying each control to a getter and a setter of ambient_light, so edits go
 * through the light's own setters.
 */
#include "models/ui/ambient_light_panel.h"

#include <wx/intl.h>

namespace pelarn {

ambient_light_panel::ambient_light_panel(wxWindow* parent) : model_property_panel(parent, _("Ambient light"))
{
    add_vector(_("Position"), &ambient_light::pos, &ambient_light::set_pos, "pos", true);
    add_color(_("Color:"), &ambient_light::color, &ambient_light::set_color);
    add_slider(_("Intensity:"), &ambient_light::intensity, &ambient_light::set_intensity, "intensity", 0.0f, 1.0f);
    add_check(_("Modelview light"), &ambient_light::used_in_model_view, &ambient_light::set_used_in_model_view,
              "used_in_model_view");
    add_check(_("Rendering light"), &ambient_light::is_used_in_rendering, &ambient_light::set_used_in_rendering,
              "used_in_rendering");
    // Called once the last control has been added.
    finish_layout();
}

} // namespace pelarn
