/*
 * Builds the button row from a small table, so a further button takes one more entry with its id
 * and label.
 */
#include "commands/ok_cancel_default_buttons.h"

#include <wx/button.h>
#include <wx/intl.h>
#include <wx/sizer.h>

namespace pelarn {

wxSizer* make_ok_cancel_default_buttons(wxWindow* dialog)
{
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    const struct {
        int id;
        wxString label;
    } buttons[] = {{wxID_OK, _("OK")}, {wxID_CANCEL, _("Cancel")}, {wxID_DEFAULT, _("Default")}};
    for (const auto& b : buttons) {
        // The dialog is the parent and destroys the buttons; the caller still has to place the
        // returned row.
        auto* button =
            new wxButton(dialog, b.id, b.label, wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator, wxT("button"));
        row->Add(button, 0, wxALL, 2);
        if (b.id == wxID_OK) button->SetDefault();
    }
    return row;
}

} // namespace pelarn
