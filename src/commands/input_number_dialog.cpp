/*
 * Builds the dialog as a column of message, labelled number field and buttons, and hands the
 * number back through value(). The field is set up once in the constructor, so a caller that shows
 * the same dialog again finds the earlier number still in it.
 */
#include "commands/input_number_dialog.h"

#include <wx/sizer.h>
#include <wx/stattext.h>

#include "controls/slider_number_box.h"

namespace pelarn {

input_number_dialog::input_number_dialog(wxWindow* parent, const wxString& message, const wxString& label,
                                         const wxString& title, float slider_min, float slider_max, int precision,
                                         float initial)
    : wxDialog(parent, wxID_ANY, title, wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE, wxT("dialog"))
{
    // The dialog is the parent and destroys this control with itself; number_ is only a borrowed
    // pointer.
    number_ = new slider_number_box(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, wxT("slider_number_box"));
    number_->set_slider_min(slider_min);
    number_->set_slider_max(slider_max);
    number_->set_precision(precision);
    number_->set_value(initial);

    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticText(this, wxID_ANY, label, wxDefaultPosition, wxDefaultSize, 0, wxT("staticText")), 0,
             wxALIGN_CENTER_VERTICAL | wxALL, 4);
    row->Add(number_, 0, wxALL, 4);

    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(CreateTextSizer(message), 0, wxALL, 4);
    column->Add(row, 0, wxALL, 4);
    column->Add(CreateButtonSizer(wxOK | wxCANCEL), 0, wxALL, 4);
    // Fits the dialog to its contents, so it has to follow the last row added.
    SetSizerAndFit(column);
    // The event comes at each showing, unlike the constructor, so a kept dialog gets its focus
    // back every time. Skip() lets the default handling of the event run too.
    Bind(wxEVT_INIT_DIALOG, [this](wxInitDialogEvent& event) {
        number_->focus_number();
        event.Skip();
    });
}

float input_number_dialog::value() const { return number_->value(); }

} // namespace pelarn
