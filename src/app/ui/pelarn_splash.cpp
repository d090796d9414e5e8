#include "app/ui/pelarn_splash.h"

#include <wx/bitmap.h>
#include <wx/image.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include "app/ui/dialog_placement.h"
#include "core/app_directories.h"
#include "util/string_functions.h"

namespace pelarn {

namespace {

wxBitmap load_splash_bitmap()
{
    wxImage image;
    // A missing picture must not stop the program: the splash then shows its text only.
    if (!image.LoadFile(to_wx_string(resource_directory() + "splash.png"), wxBITMAP_TYPE_PNG))
        image = wxImage(1, 1);
    return wxBitmap(image);
}

long splash_style(bool use_timeout)
{
    return wxSPLASH_CENTRE_ON_SCREEN | (use_timeout ? wxSPLASH_TIMEOUT : wxSPLASH_NO_TIMEOUT);
}

long splash_window_style(const wxWindow* parent)
{
    long style = wxSIMPLE_BORDER | wxFRAME_NO_TASKBAR;
    if (parent) style |= wxFRAME_FLOAT_ON_PARENT;
    return style;
}

} // namespace

pelarn_splash::pelarn_splash(wxWindow* parent, bool use_timeout, int milliseconds)
    : wxSplashScreen(load_splash_bitmap(), splash_style(use_timeout), milliseconds, parent,
                     wxID_ANY, wxDefaultPosition, wxDefaultSize, splash_window_style(parent))
{
    const wxColour background = GetBackgroundColour();
    auto* text = new wxTextCtrl(this, wxID_ANY, version_line(), wxDefaultPosition, wxDefaultSize,
                                wxTE_READONLY | wxTE_RIGHT | wxBORDER_NONE, wxDefaultValidator,
                                wxT("text"));
    text->SetBackgroundColour(background);
    // The picture's window has no best size of its own: without this the sizer
    // would shrink it to nothing.
    GetSplashWindow()->SetMinSize(GetSplashWindow()->GetBitmap().GetSize());
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(GetSplashWindow(), 0, wxEXPAND | wxALL, 2);
    // The text, aligned right in a field without a frame, would end at the window's
    // border: a character's width is kept free after it.
    auto* line = new wxBoxSizer(wxHORIZONTAL);
    line->Add(text, 1, wxEXPAND);
    line->AddSpacer(text->GetCharWidth());
    sizer->Add(line, 0, wxEXPAND | wxALL, 2);
    SetSizerAndFit(sizer);
    // From the About item, over the main window, as the dialogs open; at start-up,
    // before there is one, in the middle of the screen.
    if (parent)
        centre_on_top_level(*this, *parent);
    else
        CentreOnScreen();
    // Paint the picture now: the start-up goes on working without an event loop.
    Refresh();
    Update();
    wxSafeYield(this);
}

wxString pelarn_splash::version_line()
{
    int major = 0;
    int minor = 0;
    int revision = 0;
    version(major, minor, revision);
    return wxString::Format(wxT("pelarn ver %d.%d.%d"), major, minor, revision);
}

} // namespace pelarn
