/*
 * Builds the rows of the panel by binding labels to the light's getters and setters, then closes
 * with finish_layout after the last row. Direction and radius go through checking functions, while
 * the other rows call the light's setters directly.
 */
#include "models/ui/point_light_panel.h"

#include <wx/intl.h>

namespace pelarn {

point_light_panel::point_light_panel(wxWindow* parent) : model_property_panel(parent, _("Point light"))
{
    using L = point_light;
    add_vector(_("Position:"), &L::pos, &L::set_pos, "pos", true);
    add_vector(_("Direction:"), &L::dir, &set_light_dir_if_valid<L>, "dir", true);
    add_slider(_("Radius:"), &L::radius, &set_light_radius_if_valid<L>, "radius", 1.0f, 5000.0f, true);
    add_color(_("Color:"), &L::color, &L::set_color);
    add_slider(_("Intensity:"), &L::intensity, &L::set_intensity, "intensity", 0.0f, 1.0f);
    add_slider(_("Shadow:"), &L::shadow, &L::set_shadow, "shadow", 0.0f, 1.0f);
    add_check(_("Spot light"), &L::is_spot_light, &L::set_is_spot_light, "is_spot_light");
    // The angle row is added whether or not the spot flag is set, and its slider runs from 0 to
    // 180.
    add_slider(_("Spot angle:"), &L::spot_angle, &L::set_spot_angle, "spot_angle", 0.0f, 180.0f);
    add_slider(_("Spot softness:"), &L::spot_softness, &L::set_spot_softness, "spot_softness", 0.0f, 1.0f);
    // The two use flags are separate properties, so a light can be on in one and off in the other.
    add_check(_("Modelview light"), &L::used_in_model_view, &L::set_used_in_model_view, "used_in_model_view");
    add_check(_("Rendering light"), &L::is_used_in_rendering, &L::set_used_in_rendering, "used_in_rendering");
    finish_layout();
}

} // namespace pelarn
