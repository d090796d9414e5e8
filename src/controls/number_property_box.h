// A number box bound to a float or int property; an int property shows no decimals
// and takes typed numbers truncated toward zero.
#pragma once
#include <type_traits>

#include "controls/number_box.h"
#include "controls/property_ctrl.h"

namespace pelarn {

template <class T, class V>
class number_property_box : public number_box, public property_ctrl<T, V> {
public:
    using ctrl = property_ctrl<T, V>;

    number_property_box(wxWindow* parent, bool read_only, typename ctrl::getter_type getter,
                        typename ctrl::setter_type setter, const std::string& name)
        : number_box(parent, wxID_ANY, wxDefaultPosition, wxSize(60, 18),
                     read_only ? wxTE_READONLY : 0, wxT("text")),
          ctrl(std::move(getter), std::move(setter), name)
    {
        if constexpr (std::is_integral_v<V>) set_precision(0);
    }

protected:
    void update_control() override
    {
        if (this->enable_for_target(this)) number_box::set_value(static_cast<float>(this->value_or(V())));
    }

private:
    void on_control_changed(wxCommandEvent&)
    {
        if (this->target()) ctrl::set_value(number_to_property<V>(value()));
    }

    wxDECLARE_EVENT_TABLE();
};

wxBEGIN_EVENT_TABLE_TEMPLATE2(number_property_box, number_box, T, V)
    EVT_COMMAND(wxID_ANY, number_box_value_changed_event, number_property_box::on_control_changed)
wxEND_EVENT_TABLE()

} // namespace pelarn
