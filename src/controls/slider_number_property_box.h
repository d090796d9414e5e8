// A slider number box bound to a float or int property. It writes once per
// committed number or finished slider movement, never during a drag.
#pragma once
#include <type_traits>

#include "controls/property_ctrl.h"
#include "controls/slider_number_box.h"

namespace pelarn {

// Data goes both ways: update_control puts the property's value into the field and slider, and the
// value-changed event of the base class leads to on_control_changed, which writes the property.
template <class T, class V>
class slider_number_property_box : public slider_number_box, public property_ctrl<T, V> {
public:
    using ctrl = property_ctrl<T, V>;

    slider_number_property_box(wxWindow* parent, typename ctrl::getter_type getter,
                               typename ctrl::setter_type setter, const std::string& name,
                               float slider_min, float slider_max)
        : slider_number_box(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0,
                            wxT("slider_number_box")),
          ctrl(std::move(getter), std::move(setter), name)
    {
        // A whole-number property is shown without decimals.
        if constexpr (std::is_integral_v<V>) set_precision(0);
        set_slider_min(slider_min);
        set_slider_max(slider_max);
    }

protected:
    void update_control() override
    {
        // Both bases have a set_value. The one of slider_number_box sets the widget, the one of
        // ctrl writes the property, so each call names its base.
        if (this->enable_for_target(this))
            slider_number_box::set_value(static_cast<float>(this->value_or(V())));
    }

private:
    void on_control_changed(wxCommandEvent&)
    {
        // Without a target there is no property to write to, and the number stays in the control
        // alone.
        if (this->target()) ctrl::set_value(number_to_property<V>(value()));
    }

    wxDECLARE_EVENT_TABLE();
};

wxBEGIN_EVENT_TABLE_TEMPLATE2(slider_number_property_box, slider_number_box, T, V)
    EVT_COMMAND(wxID_ANY, slider_number_box_value_changed_event, slider_number_property_box::on_control_changed)
wxEND_EVENT_TABLE()

} // namespace pelarn
