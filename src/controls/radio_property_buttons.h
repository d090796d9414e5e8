// A radio box bound to an enumerated property; item i stands for the value i.
#pragma once
#include <wx/radiobox.h>

#include "controls/property_ctrl.h"

namespace pelarn {

template <class T, class E>
class radio_property_buttons : public wxRadioBox, public property_ctrl<T, E> {
public:
    using ctrl = property_ctrl<T, E>;

    // vertical: the items stack in one column; otherwise they stand in one row.
    radio_property_buttons(wxWindow* parent, bool vertical, const wxString& label,
                           const wxArrayString& items, typename ctrl::getter_type getter,
                           typename ctrl::setter_type setter, const std::string& name)
        : wxRadioBox(parent, wxID_ANY, label, wxDefaultPosition, wxDefaultSize, items, 0,
                     vertical ? wxRA_SPECIFY_ROWS : wxRA_SPECIFY_COLS, wxDefaultValidator,
                     wxT("radioBox")),
          ctrl(std::move(getter), std::move(setter), name)
    {
    }

protected:
    void update_control() override
    {
        if (!this->enable_for_target(this)) return;
        const int index = static_cast<int>(this->value_or(static_cast<E>(0)));
        // A radio box always has one item on: a value without an item leaves it as it is.
        if (index >= 0 && index < static_cast<int>(GetCount())) SetSelection(index);
    }

private:
    void on_control_changed(wxCommandEvent&)
    {
        if (this->target()) ctrl::set_value(static_cast<E>(GetSelection()));
    }

    wxDECLARE_EVENT_TABLE();
};

wxBEGIN_EVENT_TABLE_TEMPLATE2(radio_property_buttons, wxRadioBox, T, E)
    EVT_RADIOBOX(wxID_ANY, radio_property_buttons::on_control_changed)
wxEND_EVENT_TABLE()

} // namespace pelarn
