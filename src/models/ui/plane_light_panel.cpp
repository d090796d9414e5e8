/*
 * The constructor builds the panel as a list of rows, in the order the user sees them, each tying
 * a label to a getter and a setter of the light. All but the colour row also pass a property name.
 * finish_layout comes last, once every row has been added.
 */
#include "models/ui/plane_light_panel.h"

#include <wx/intl.h>

namespace pelarn {

plane_light_panel::plane_light_panel(wxWindow* parent) : model_property_panel(parent, _("Plane light"))
{
    using L = plane_light;
    add_vector(_("Position:"), &L::pos, &L::set_pos, "pos", true);
    // A free function stands in for the plain setter here, so that an unusable direction can be
    // turned away.
    add_vector(_("Direction:"), &L::dir, &set_light_dir_if_valid<L>, "dir", true);
    add_slider(_("Width:"), &L::width, &L::set_width, "width", 1.0f, 5000.0f);
    add_slider(_("Height:"), &L::height, &L::set_height, "height", 1.0f, 5000.0f);
    add_slider(_("Roll:"), &L::roll, &L::set_roll, "roll", -180.0f, 180.0f);
    // The row labelled Range edits the light's radius, hence the property name "radius".
    add_slider(_("Range:"), &L::radius, &set_light_radius_if_valid<L>, "radius", 1.0f, 5000.0f, true);
    add_color(_("Color:"), &L::color, &L::set_color);
    add_slider(_("Intensity:"), &L::intensity, &L::set_intensity, "intensity", 0.0f, 1.0f);
    add_slider(_("Shadow:"), &L::shadow, &L::set_shadow, "shadow", 0.0f, 1.0f);
    add_int_slider(_("Sampling count:"), &L::sampling_count, &L::set_sampling_count, "sampling_count", 0.0f, 300.0f);
    add_check(_("Both side emission"), &L::both_side, &L::set_both_side, "both_side");
    add_check(_("Modelview light"), &L::used_in_model_view, &L::set_used_in_model_view, "used_in_model_view");
    add_check(_("Rendering light"), &L::is_used_in_rendering, &L::set_used_in_rendering, "used_in_rendering");
    finish_layout();
}

} // namespace pelarn
