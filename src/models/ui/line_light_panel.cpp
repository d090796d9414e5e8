/*
 * Binds a line light's values to panel rows. Most rows call the light's own getter and setter, but
 * the position row writes through a local function, because the midpoint is edited by shifting
 * three stored points together.
 */
#include "models/ui/line_light_panel.h"

#include <cmath>

#include <wx/intl.h>

#include "core/history.h"

namespace pelarn {

namespace {

// The whole light follows its midpoint: both end points and the focus move by the
// same offset, so length, radius and direction stay.
void line_light_set_line_pos(line_light* light, const vector& p)
{
    // A NaN or infinite coordinate would spread to both ends and the focus, so it is refused
    // before anything is written.
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return;
    const vector offset = p - light->line_pos();
    // An unmoved midpoint returns before the history group opens.
    if (offset.x == 0.0f && offset.y == 0.0f && offset.z == 0.0f) return;
    history_grouping_scope group("move line light");
    // All three are read before the first write. With ends (-5,0,0) and (5,0,0), focus (0,-20,0)
    // and a midpoint moved from the origin to (0,10,0), they become (-5,10,0), (5,10,0) and
    // (0,-10,0).
    const vector first = light->first_pos(), second = light->second_pos(), focus = light->focus();
    light->set_first_pos(first + offset);
    light->set_second_pos(second + offset);
    light->set_focus(focus + offset);
}

} // namespace

line_light_panel::line_light_panel(wxWindow* parent) : model_property_panel(parent, _("Line light"))
{
    using L = line_light;
    add_vector(_("Position:"), &L::line_pos, &line_light_set_line_pos, "line_pos", true);
    add_slider(_("Length:"), &L::length, &L::set_length, "length", 1.0f, 5000.0f, true);
    add_slider(_("Radius:"), &L::radius, &L::set_radius, "radius", 1.0f, 5000.0f, true);
    add_color(_("Color:"), &L::color, &L::set_color);
    add_slider(_("Intensity:"), &L::intensity, &L::set_intensity, "intensity", 0.0f, 1.0f);
    add_slider(_("Shadow:"), &L::shadow, &L::set_shadow, "shadow", 0.0f, 1.0f);
    add_int_slider(_("Sampling count:"), &L::sampling_count, &L::set_sampling_count, "sampling_count", 0.0f, 300.0f);
    add_check(_("Modelview light"), &L::used_in_model_view, &L::set_used_in_model_view, "used_in_model_view");
    add_check(_("Rendering light"), &L::is_used_in_rendering, &L::set_used_in_rendering, "used_in_rendering");
    finish_layout();
}

} // namespace pelarn
