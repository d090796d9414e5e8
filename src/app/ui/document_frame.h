// The top-level window of a windowed run until the main window with its menus and
// dock windows exists: titled "pelarn", it shows the open document's file name.
// Closing it ends the run the way closing the main window does.
#pragma once
#include <wx/frame.h>

#include "util/disconnector.h"

class wxCloseEvent;
class wxStaticText;

namespace pelarn {

class document_frame : public wxFrame {
public:
    document_frame();
    ~document_frame() override;

    // The file name as shown; a new document shows "(new document)".
    wxString shown_file_name() const;

private:
    void show_file_name();
    void on_close(wxCloseEvent& event);

    wxStaticText* file_name_ = nullptr;
    disconnector connections_;
};

} // namespace pelarn
