#include "app/ui/progress_dialog.h"

#include <wx/gauge.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/utils.h>

namespace pelarn {

progress_dialog::progress_dialog(wxWindow* parent, const wxString& title, const wxString& message,
                                 int maximum)
    : wxDialog(parent, wxID_ANY, title, wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX, wxT("dialog"))
{
    message_ = new wxStaticText(this, wxID_ANY, message, wxDefaultPosition, wxDefaultSize, 0,
                                wxT("staticText"));
    gauge_ = new wxGauge(this, wxID_ANY, maximum, wxDefaultPosition, wxDefaultSize, wxGA_HORIZONTAL,
                         wxDefaultValidator, wxT("gauge"));
    gauge_->SetMinSize(wxSize(300, -1));
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(message_, 0, wxEXPAND | wxALL, 4);
    sizer->Add(gauge_, 0, wxEXPAND | wxALL, 4);
    SetSizerAndFit(sizer);
    CentreOnParent(wxBOTH);
    Show();
    // The file operation holds the event loop: paint now, taking no other input.
    wxSafeYield(this);
}

progress_dialog::~progress_dialog() = default;

void progress_dialog::update(int value)
{
    if (value < 0 || value > gauge_->GetRange())
        gauge_->Pulse();
    else
        gauge_->SetValue(value);
    gauge_->Update();
}

} // namespace pelarn
