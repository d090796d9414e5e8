/*
 * Builds the two rows that edit one texture layer, a choice of type and an alpha slider, each
 * bound to the layer's getter and setter.
 */
#include "materials/ui/texture_panel.h"

#include <wx/intl.h>

#include "controls/choice_property_box.h"
#include "controls/property_sizer.h"
#include "controls/slider_number_property_box.h"

namespace pelarn {

texture_panel::texture_panel(wxWindow* parent) : property_panel<texture>(parent)
{
    auto* rows = new property_sizer(this, 2);
    // In the order of the type values: item i is type i.
    auto* type = new choice_property_box<texture, pelarn::texture_type>(this, &texture::texture_type,
                                                                         &texture::set_texture_type, "texture_type", 0);
    // The order is fixed by the type values, so a new item belongs where its value stands: "Bump"
    // is item 4 and so selects type 4.
    for (const char* item : {wxTRANSLATE("Diffuse"), wxTRANSLATE("Specular"), wxTRANSLATE("Reflection"),
                             wxTRANSLATE("Transmission"), wxTRANSLATE("Bump"), wxTRANSLATE("Trim"),
                             wxTRANSLATE("Radiation"), wxTRANSLATE("Backlight"), wxTRANSLATE("Displacement")})
        type->Append(wxGetTranslation(item));
    rows->add(_("Type:"), type);
    rows->add(_("Alpha:"), new slider_number_property_box<texture, float>(this, &texture::alpha, &texture::set_alpha,
                                                                          "alpha", 0.0f, 1.0f));
    // Sets the sizer without fitting the window to it, so the size is left to whoever embeds the
    // panel.
    SetSizer(rows, true);
}

} // namespace pelarn
