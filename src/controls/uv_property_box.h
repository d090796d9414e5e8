// A uv box, laid out across, bound to a uv property.
#pragma once
#include "controls/property_ctrl.h"
#include "controls/uv_box.h"

namespace pelarn {

template <class T>
class uv_property_box : public uv_box, public property_ctrl<T, uv> {
public:
    using ctrl = property_ctrl<T, uv>;

    uv_property_box(wxWindow* parent, typename ctrl::getter_type getter,
                    typename ctrl::setter_type setter, const std::string& name)
        : uv_box(parent, wxID_ANY, true, wxDefaultPosition, wxDefaultSize, 0, wxT("uv_box")),
          ctrl(std::move(getter), std::move(setter), name)
    {
    }

protected:
    void update_control() override
    {
        // The qualified name fills the fields; ctrl has a set_value too, the one
        // on_control_changed uses to store an edit.
        if (this->enable_for_target(this)) uv_box::set_value(this->value_or(uv(0.0f, 0.0f)));
    }

private:
    void on_control_changed(wxCommandEvent&)
    {
        // Whichever field changed, U and V are written together as one uv.
        if (this->target()) ctrl::set_value(value());
    }

    wxDECLARE_EVENT_TABLE();
};

// Chains to uv_box's table, so field events still reach on_field_changed, and the event it sends
// is looked up here first.
wxBEGIN_EVENT_TABLE_TEMPLATE1(uv_property_box, uv_box, T)
    EVT_COMMAND(wxID_ANY, uv_box_value_changed_event, uv_property_box::on_control_changed)
wxEND_EVENT_TABLE()

} // namespace pelarn
