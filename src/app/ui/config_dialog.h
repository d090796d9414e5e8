// The configuration dialog: a notebook of pages for the settings that have no panel
// of their own (drawing colours, mouse, language and counts).
//
// Every showing loads every page afresh, so values changed elsewhere since the last
// showing are shown and edits abandoned with Cancel are forgotten. OK stores
// nothing unless every page is valid.
#pragma once
#include <wx/dialog.h>

class wxNotebook;
class wxCommandEvent;

namespace pelarn {

class config_panel;

class config_dialog : public wxDialog {
public:
    explicit config_dialog(wxWindow* parent);
    ~config_dialog() override;

    // Moves the page into the notebook as a new tab, not selected.
    void add_panel(config_panel* page);
    // Selects the tab that holds the page; std::invalid_argument for a page that is
    // not in the notebook.
    void select_panel(config_panel* page);

    int ShowModal() override;

    wxNotebook* notebook() const { return notebook_; }

private:
    void on_ok(wxCommandEvent& event);
    void on_default(wxCommandEvent& event);

    wxNotebook* notebook_ = nullptr;

    wxDECLARE_EVENT_TABLE();
};

} // namespace pelarn
