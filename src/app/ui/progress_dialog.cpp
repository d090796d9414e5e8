#include "app/ui/progress_dialog.h"

#include <wx/evtloop.h>
#include <wx/gauge.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "controls/first_show.h"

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
    allocate_before_first_show(*this);
    Show();
    // The file operation holds the event loop: paint now. Only the toolkit's window
    // events run: input to every window waits until the operation has ended, and so
    // do posted calls and idle work, which could reach the document half-way. Input
    // is held back this way rather than by disabling every other window, which makes
    // the toolkit restyle each of their controls twice.
    if (wxEventLoopBase* running = wxEventLoopBase::GetActive()) {
        running->YieldFor(wxEVT_CATEGORY_UI);
    } else {
        wxGUIEventLoop once;
        once.YieldFor(wxEVT_CATEGORY_UI);
    }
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
