/*
 * Binds the values of a directional light to rows, top to bottom, and then closes the layout; the
 * base panel does the editing.
 */
#include "models/ui/directional_light_panel.h"

#include <wx/intl.h>

namespace pelarn {

directional_light_panel::directional_light_panel(wxWindow* parent)
    : model_property_panel(parent, _("Directional light"))
{
    using L = directional_light;
    add_vector(_("Position:"), &L::pos, &L::set_pos, "pos", true);
    // The write goes through a function template instantiated for this light type instead of a
    // member setter, as the other rows use.
    add_vector(_("Direction:"), &L::dir, &set_light_dir_if_valid<L>, "dir", true);
    add_color(_("Color:"), &L::color, &L::set_color);
    add_slider(_("Intensity:"), &L::intensity, &L::set_intensity, "intensity", 0.0f, 1.0f);
    add_slider(_("Shadow:"), &L::shadow, &L::set_shadow, "shadow", 0.0f, 1.0f);
    add_check(_("Modelview light"), &L::used_in_model_view, &L::set_used_in_model_view, "used_in_model_view");
    add_check(_("Rendering light"), &L::is_used_in_rendering, &L::set_used_in_rendering, "used_in_rendering");
    finish_layout();
}

} // namespace pelarn
