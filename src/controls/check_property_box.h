// A check box bound to a bool property.
#pragma once
#include <wx/checkbox.h>

#include "controls/property_ctrl.h"

namespace pelarn {

template <class T>
class check_property_box : public wxCheckBox, public property_ctrl<T, bool> {
public:
    using ctrl = property_ctrl<T, bool>;

    // The name goes to the property side only; the window itself is called "check" in every
    // instance.
    check_property_box(wxWindow* parent, const wxString& label, typename ctrl::getter_type getter,
                       typename ctrl::setter_type setter, const std::string& name)
        : wxCheckBox(parent, wxID_ANY, label, wxDefaultPosition, wxDefaultSize, 0,
                     wxDefaultValidator, wxT("check")),
          ctrl(std::move(getter), std::move(setter), name)
    {
    }

protected:
    void update_control() override
    {
        // SetValue sends no checkbox event, so showing the property's value does not come back
        // through on_control_changed.
        if (this->enable_for_target(this)) SetValue(this->value_or(false));
    }

private:
    void on_control_changed(wxCommandEvent&)
    {
        // Without a target the click changes only the box, and no value is passed on.
        if (this->target()) ctrl::set_value(GetValue());
    }

    wxDECLARE_EVENT_TABLE();
};

wxBEGIN_EVENT_TABLE_TEMPLATE1(check_property_box, wxCheckBox, T)
    EVT_CHECKBOX(wxID_ANY, check_property_box::on_control_changed)
wxEND_EVENT_TABLE()

} // namespace pelarn
