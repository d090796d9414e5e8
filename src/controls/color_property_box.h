// A colour box bound to a colour property.
#pragma once
#include "controls/color_box.h"
#include "controls/property_ctrl.h"

namespace pelarn {

// C needs a constructor from three channels and members r, g and b, since colours are converted to
// and from color_t<float> channel by channel.
template <class T, class C>
class color_property_box : public color_box, public property_ctrl<T, C> {
public:
    using ctrl = property_ctrl<T, C>;

    color_property_box(wxWindow* parent, typename ctrl::getter_type getter,
                       typename ctrl::setter_type setter, const std::string& name)
        : color_box(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxSIMPLE_BORDER,
                    wxT("color_box")),
          ctrl(std::move(getter), std::move(setter), name)
    {
    }

protected:
    void update_control() override
    {
        if (!this->enable_for_target(this)) return;
        const C c = this->value_or(C(0, 0, 0));
        set_color(color_t<float>(c.r, c.g, c.b));
    }

private:
    // Runs for each change event of the swatch, which set_color sends only when the colour differs
    // from the shown one.
    void on_control_changed(wxCommandEvent&)
    {
        if (!this->target()) return;
        // Read back from the swatch, so channels come in steps of 1/255: 0.5 is kept as byte 127
        // and returns as about 0.498.
        const color_t<float> c = color();
        ctrl::set_value(C(c.r, c.g, c.b));
    }

    wxDECLARE_EVENT_TABLE();
};

wxBEGIN_EVENT_TABLE_TEMPLATE2(color_property_box, color_box, T, C)
    EVT_COMMAND(wxID_ANY, color_box_color_changed_event, color_property_box::on_control_changed)
wxEND_EVENT_TABLE()

} // namespace pelarn
