// Shown while the document reads or writes a file: a message and a gauge. It paints
// itself at once, since the file operation keeps the event loop from running.
#pragma once
#include <wx/dialog.h>

class wxGauge;
class wxStaticText;

namespace pelarn {

class progress_dialog : public wxDialog {
public:
    progress_dialog(wxWindow* parent, const wxString& title, const wxString& message, int maximum);
    ~progress_dialog() override;

    // A value outside 0..maximum makes the gauge pulse (no known progress).
    void update(int value);

    wxGauge* gauge() const { return gauge_; }

private:
    wxStaticText* message_ = nullptr;
    wxGauge* gauge_ = nullptr;
};

} // namespace pelarn
