/*
 * Lays out one row for the switch and one for the blur intensity, from 0 to 100, then binds the
 * panel to the renderer's effect.
 */
#include "rendering/effects/ui/dof_effect_panel.h"

#include <wx/intl.h>

#include "controls/check_property_box.h"
#include "controls/property_sizer.h"
#include "controls/slider_number_property_box.h"
#include "rendering/effects/ui/effect_panel_binding.h"

namespace pelarn {

dof_effect_panel::dof_effect_panel(wxWindow* parent) : property_panel<dof_effect>(parent)
{
    using e = dof_effect;
    auto* rows = new property_sizer(this, 2);
    rows->add(_("Use DOF:"), new check_property_box<e>(this, wxEmptyString, &e::use_dof, &e::set_use_dof, "use_dof"));
    rows->add(_("Blur intensity:"),
              new slider_number_property_box<e, float>(this, &e::intensity, &e::set_intensity, "intensity", 0, 100));
    // The window owns the sizer from here on, so nothing in this class deletes it.
    SetSizer(rows, true);
    bind_to_renderer_effect(*this, "dof_effect");
}

} // namespace pelarn
