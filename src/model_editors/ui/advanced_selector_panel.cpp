/*
 * Lays out the selector's two settings as controls bound to its properties; it has no handlers of
 * its own.
 */
#include "model_editors/ui/advanced_selector_panel.h"

#include <wx/intl.h>
#include <wx/sizer.h>

#include "controls/property_sizer.h"
#include "controls/radio_property_buttons.h"
#include "controls/slider_number_property_box.h"

namespace pelarn {

advanced_selector_panel::advanced_selector_panel(wxWindow* parent) : property_panel<advanced_selector>(parent)
{
    // The labels carry no enum values, so their order must match that of advanced_select_type.
    wxArrayString items;
    items.Add(_("Lasso"));
    items.Add(_("Trace"));
    items.Add(_("Sequential lines"));
    items.Add(_("Sequential planes"));
    auto* box = new wxStaticBoxSizer(wxVERTICAL, this, _("Advanced selector"));
    auto* rows = new property_sizer(this, 2);
    rows->add_single(new radio_property_buttons<advanced_selector, advanced_select_type>(
                         this, true, _("Selection type"), items, &advanced_selector::select_type,
                         &advanced_selector::set_select_type, "select_type"),
                     false);
    // The slider takes float limits although the property is an int; a typed 12.7 is stored as 12.
    rows->add(_("Tracing radius:"),
              new slider_number_property_box<advanced_selector, int>(this, &advanced_selector::trace_radius,
                                                                      &advanced_selector::set_trace_radius,
                                                                      "trace_radius", 0.0f, radius_slider_max));
    box->Add(rows, 0, 0, 0);
    // Hands the sizer tree to the panel, which then owns it.
    SetSizerAndFit(box);
}

} // namespace pelarn
