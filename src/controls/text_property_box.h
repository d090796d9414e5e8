// A text field bound to a string property: Enter commits, and so does leaving the
// field with a text changed since it took the focus.
#pragma once
#include <string>

#include <wx/textctrl.h>

#include "controls/given_field_text.h"
#include "controls/property_ctrl.h"
#include "util/string_functions.h"

namespace pelarn {

template <class T>
class text_property_box : public wxTextCtrl, public property_ctrl<T, std::string> {
public:
    using ctrl = property_ctrl<T, std::string>;

    text_property_box(wxWindow* parent, bool read_only, typename ctrl::getter_type getter,
                      typename ctrl::setter_type setter, const std::string& name)
        : wxTextCtrl(parent, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                     read_only ? wxTE_READONLY : 0, wxDefaultValidator, wxT("text")),
          ctrl(std::move(getter), std::move(setter), name)
    {
    }

protected:
    void update_control() override
    {
        // A field that writes back keeps every byte, also past what the field holds;
        // one that only shows the text shows it as the window shows names.
        if (!this->enable_for_target(this)) return;
        const std::string value = this->value_or(std::string());
        if (IsEditable())
            given_.give(*this, value);
        else
            ChangeValue(window_text(value));
    }

private:
    static constexpr int enter_key = 13;

    void commit()
    {
        if (this->target()) ctrl::set_value(given_.taken(*this));
    }

    void on_char(wxKeyEvent& event)
    {
        if (event.GetKeyCode() == enter_key) commit();
        event.Skip();
    }

    void on_set_focus(wxFocusEvent& event)
    {
        focus_text_ = given_.taken(*this);
        event.Skip();
    }

    // The remembered text is not renewed by a commit: Enter and then leaving the
    // field write the same text twice, and the second write changes nothing.
    void on_kill_focus(wxFocusEvent& event)
    {
        if (given_.taken(*this) != focus_text_) commit();
        event.Skip();
    }

    std::string focus_text_;
    given_field_text given_;

    wxDECLARE_EVENT_TABLE();
};

wxBEGIN_EVENT_TABLE_TEMPLATE1(text_property_box, wxTextCtrl, T)
    EVT_CHAR(text_property_box::on_char)
    EVT_SET_FOCUS(text_property_box::on_set_focus)
    EVT_KILL_FOCUS(text_property_box::on_kill_focus)
wxEND_EVENT_TABLE()

} // namespace pelarn
