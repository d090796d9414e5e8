// A tool bar bound to an enumerated property: the panel adds radio items whose ids
// equal their indices, and the item at index = value is the one on.
#pragma once
#include "controls/property_ctrl.h"
#include "controls/tool_bar.h"

namespace pelarn {

template <class T, class E>
class tool_property_buttons : public tool_bar, public property_ctrl<T, E> {
public:
    using ctrl = property_ctrl<T, E>;

    tool_property_buttons(wxWindow* parent, typename ctrl::getter_type getter,
                          typename ctrl::setter_type setter, const std::string& name)
        : tool_bar(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxNO_BORDER, wxT("tool_bar")),
          ctrl(std::move(getter), std::move(setter), name)
    {
    }

protected:
    void update_control() override
    {
        if (!this->enable_for_target(this)) return;
        const int index = static_cast<int>(this->value_or(static_cast<E>(0)));
        // A value without an item leaves the buttons as they are.
        if (index >= 0 && index < count()) item(index)->set_checked(true);
    }

private:
    void on_control_changed(wxCommandEvent& event)
    {
        if (this->target()) ctrl::set_value(static_cast<E>(event.GetId()));
    }

    wxDECLARE_EVENT_TABLE();
};

wxBEGIN_EVENT_TABLE_TEMPLATE2(tool_property_buttons, tool_bar, T, E)
    EVT_MENU(wxID_ANY, tool_property_buttons::on_control_changed)
wxEND_EVENT_TABLE()

} // namespace pelarn
