// A vector box bound to a vector property, laid out across; a panel too narrow for
// three fields side by side stacks them.
#pragma once
#include "controls/property_ctrl.h"
#include "controls/vector_box.h"

namespace pelarn {

template <class T>
class vector_property_box : public vector_box, public property_ctrl<T, vector> {
public:
    using ctrl = property_ctrl<T, vector>;

    vector_property_box(wxWindow* parent, typename ctrl::getter_type getter,
                        typename ctrl::setter_type setter, const std::string& name, bool horizontal = true)
        : vector_box(parent, wxID_ANY, horizontal, wxDefaultPosition, wxDefaultSize, 0, wxT("vector_box")),
          ctrl(std::move(getter), std::move(setter), name)
    {
    }

protected:
    void update_control() override
    {
        if (this->enable_for_target(this)) vector_box::set_value(this->value_or(vector()));
    }

private:
    void on_control_changed(wxCommandEvent&)
    {
        if (this->target()) ctrl::set_value(value());
    }

    wxDECLARE_EVENT_TABLE();
};

wxBEGIN_EVENT_TABLE_TEMPLATE1(vector_property_box, vector_box, T)
    EVT_COMMAND(wxID_ANY, vector_box_value_changed_event, vector_property_box::on_control_changed)
wxEND_EVENT_TABLE()

} // namespace pelarn
