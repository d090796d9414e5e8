// The start-up picture with the version line under it. At start-up it closes by
// itself after a time-out (the start-up does not wait for it); from the About
// command it stays until the user clicks it or presses a key. It destroys itself
// when it closes.
#pragma once
#include <wx/splash.h>

namespace pelarn {

class pelarn_splash : public wxSplashScreen {
public:
    pelarn_splash(wxWindow* parent, bool use_timeout, int milliseconds);

    // "pelarn ver 0.3.5" for the program's version.
    static wxString version_line();
};

} // namespace pelarn
