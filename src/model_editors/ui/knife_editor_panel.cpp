/*
 * Binds a group of three radio buttons to the knife type of the target editor; with no button to
 * run anything, it needs no event table.
 */
#include "model_editors/ui/knife_editor_panel.h"

#include <wx/intl.h>
#include <wx/sizer.h>

#include "controls/radio_property_buttons.h"

namespace pelarn {

knife_editor_panel::knife_editor_panel(wxWindow* parent) : property_panel<knife_editor>(parent)
{
    auto* box = new wxStaticBoxSizer(wxVERTICAL, this, _("Knife"));
    // The labels go over without enum values beside them, so their order is the link to the knife
    // types.
    wxArrayString items;
    items.Add(_("Straight line drag knife"));
    items.Add(_("Curve drag knife"));
    items.Add(_("Sequential division from click pos"));
    box->Add(new radio_property_buttons<knife_editor, knife_type>(this, true, _("Knife type"), items,
                                                                  &knife_editor::knife_type,
                                                                  &knife_editor::set_knife_type, "knife_type"),
             0, 0, 0);
    SetSizerAndFit(box);
}

} // namespace pelarn
