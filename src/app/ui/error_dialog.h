// The crash report: shows the text of the error that ended the main loop and offers
// to save the document before the program ends.
//
// Saving goes through the "save_as" command, so the user picks a new file: a
// document in an unknown state must never overwrite its own file. Whatever the
// save does, the dialog closes afterwards; the modal result is 0 after the save
// button and 1 after "Exit".
#pragma once
#include <wx/dialog.h>

class wxCommandEvent;

namespace pelarn {

class error_dialog : public wxDialog {
public:
    enum { save_button_id = 0, exit_button_id = 1 };

    error_dialog(wxWindow* parent, const wxString& message);

private:
    void on_save(wxCommandEvent& event);
    void on_exit(wxCommandEvent& event);

    wxDECLARE_EVENT_TABLE();
};

} // namespace pelarn
