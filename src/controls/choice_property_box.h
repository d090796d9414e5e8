// A choice bound to an enumerated (or int) property; item i stands for the value
// i - offset. The panel appends the item texts.
#pragma once
#include <wx/choice.h>

#include "controls/property_ctrl.h"

namespace pelarn {

template <class T, class E>
class choice_property_box : public wxChoice, public property_ctrl<T, E> {
public:
    using ctrl = property_ctrl<T, E>;

    choice_property_box(wxWindow* parent, typename ctrl::getter_type getter,
                        typename ctrl::setter_type setter, const std::string& name, int offset)
        : wxChoice(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, nullptr, 0,
                   wxDefaultValidator, wxT("choice")),
          ctrl(std::move(getter), std::move(setter), name), offset_(offset)
    {
    }

protected:
    void update_control() override
    {
        if (!this->enable_for_target(this)) return;
        const int index = static_cast<int>(this->value_or(static_cast<E>(0))) + offset_;
        // A value without an item shows no selection rather than a wrong one.
        SetSelection(index >= 0 && index < static_cast<int>(GetCount()) ? index : wxNOT_FOUND);
    }

private:
    void on_control_changed(wxCommandEvent&)
    {
        if (this->target()) ctrl::set_value(static_cast<E>(GetSelection() - offset_));
    }

    int offset_;

    wxDECLARE_EVENT_TABLE();
};

wxBEGIN_EVENT_TABLE_TEMPLATE2(choice_property_box, wxChoice, T, E)
    EVT_CHOICE(wxID_ANY, choice_property_box::on_control_changed)
wxEND_EVENT_TABLE()

} // namespace pelarn
