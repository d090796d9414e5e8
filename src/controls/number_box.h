// A text field that holds one number and announces it when the user commits it.
#pragma once
#include <string>

#include <wx/textctrl.h>

namespace pelarn {

// Sent by a number_box when its value was committed or set; the event's string is
// the box's text and its id the box's window id.
wxDECLARE_EVENT(number_box_value_changed_event, wxCommandEvent);

class number_box : public wxTextCtrl {
public:
    number_box() = default;
    number_box(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
               const wxSize& size = wxDefaultSize, long style = 0,
               const wxString& name = wxTextCtrlNameStr);
    bool Create(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = 0,
                const wxString& name = wxTextCtrlNameStr);

    // The leading number of the text; text that does not start with one reads 0.
    float value() const;
    // Writes v with `precision` decimals and announces it, also when the text stays.
    void set_value(float v);
    int precision() const { return precision_; }
    // Rewrites the current value with n decimals (and announces it) when n is new.
    void set_precision(int n);
    void send_value_changed();

private:
    void on_char(wxKeyEvent& event);
    void on_set_focus(wxFocusEvent& event);
    void on_kill_focus(wxFocusEvent& event);

    static constexpr int default_precision = 2;

    int precision_ = default_precision;
    // The text when the box last gained the focus: leaving it unchanged commits nothing.
    std::string focus_text_;

    wxDECLARE_EVENT_TABLE();
};

} // namespace pelarn
