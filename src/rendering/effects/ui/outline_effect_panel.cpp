/*
 * Lays out four rows that edit the outline through its getters and setters, then binds the panel
 * to the renderer's effect.
 */
#include "rendering/effects/ui/outline_effect_panel.h"

#include <wx/intl.h>

#include "controls/check_property_box.h"
#include "controls/color_property_box.h"
#include "controls/property_sizer.h"
#include "controls/slider_number_property_box.h"
#include "rendering/effects/ui/effect_panel_binding.h"

namespace pelarn {

outline_effect_panel::outline_effect_panel(wxWindow* parent) : property_panel<outline_effect>(parent)
{
    using e = outline_effect;
    auto* rows = new property_sizer(this, 2);
    rows->add(_("Draw outline:"),
              new check_property_box<e>(this, wxEmptyString, &e::use_outline, &e::set_use_outline, "use_outline"));
    // A gain, not a width in pixels: at 0.5 an edge measure of 2 is needed for a full-strength
    // line, at 1 a measure of 1, and at 0 no line shows.
    rows->add(_("Line weight:"), new slider_number_property_box<e, float>(this, &e::line_weight, &e::set_line_weight,
                                                                         "line_weight", 0, 1));
    rows->add(_("Line color:"),
              new color_property_box<e, color_t<float>>(this, &e::line_color, &e::set_line_color, "line_color"));
    rows->add(_("Line alpha:"), new slider_number_property_box<e, float>(this, &e::line_alpha, &e::set_line_alpha,
                                                                        "line_alpha", 0, 1));
    SetSizer(rows, true);
    // The id picks the effect and the panel's own type picks the class it is cast to, so the two
    // have to match.
    bind_to_renderer_effect(*this, "outline_effect");
}

} // namespace pelarn
