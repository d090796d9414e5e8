/*
 * Lays out five rows that edit the fog through its getters and setters, then binds the panel to
 * the renderer's effect.
 */
#include "rendering/effects/ui/fog_effect_panel.h"

#include <wx/intl.h>

#include "controls/check_property_box.h"
#include "controls/color_property_box.h"
#include "controls/property_sizer.h"
#include "controls/slider_number_property_box.h"
#include "rendering/effects/ui/effect_panel_binding.h"

namespace pelarn {

fog_effect_panel::fog_effect_panel(wxWindow* parent) : property_panel<fog_effect>(parent)
{
    using e = fog_effect;
    auto* rows = new property_sizer(this, 2);
    rows->add(_("Use fog:"), new check_property_box<e>(this, wxEmptyString, &e::use_fog, &e::set_use_fog, "use_fog"));
    rows->add(_("Color:"),
              new color_property_box<e, color_t<float>>(this, &e::fog_color, &e::set_fog_color, "fog_color"));
    // Edits the fog's alpha; at 0 the effect skips its pass even while switched on.
    rows->add(_("Density:"),
              new slider_number_property_box<e, float>(this, &e::fog_alpha, &e::set_fog_alpha, "fog_alpha", 0, 1));
    // Neither depth slider limits the other: a start beyond the end is accepted, and the effect
    // then fogs the near pixels instead of the far ones.
    rows->add(_("Start depth:"), new slider_number_property_box<e, float>(this, &e::depth_start, &e::set_depth_start,
                                                                         "depth_start", 0, 10000));
    rows->add(_("End depth:"),
              new slider_number_property_box<e, float>(this, &e::depth_end, &e::set_depth_end, "depth_end", 0, 10000));
    SetSizer(rows, true);
    bind_to_renderer_effect(*this, "fog_effect");
}

} // namespace pelarn
