// The shortcut key setting dialog: one notebook page per window that keeps its own
// table of keys ("Main", "Model", "UV", "Python"), each listing every command. OK
// writes every page into its manager; Cancel writes nothing; Default refills the
// selected page with its manager's built-in keys after asking. Every showing starts
// from the managers' present keys.
//
// The pages are the windows of the page table that exist and own a shortcut manager
// (found in the managers' window registry), so the dialog works with whichever of the
// four windows the program has built. A page makes its rows when it is first
// selected, so the dialog shows its first page without making the others.
#pragma once
#include <string>
#include <vector>

#include <wx/dialog.h>

class wxNotebook;
class wxInitDialogEvent;

namespace pelarn {

class shortcut_manager;
class shortcut_setting_panel;

struct shortcut_dialog_page {
    wxString title;
    shortcut_manager* manager;
};

// "Main" (the main window, else the application's top window), "Model"
// ("model_view_container"), "UV" ("uv_view_panel"), "Python" ("python_panel"), each
// when its window exists and owns a manager.
std::vector<shortcut_dialog_page> shortcut_dialog_pages();

class shortcut_dialog : public wxDialog {
public:
    explicit shortcut_dialog(wxWindow* parent);
    shortcut_dialog(wxWindow* parent, const std::vector<shortcut_dialog_page>& pages);

    wxNotebook* notebook() const { return notebook_; }
    std::vector<shortcut_setting_panel*> pages() const;

    // Public so tests drive them with synthetic events.
    void on_ok(wxCommandEvent& event);
    void on_default(wxCommandEvent& event);
    void on_init_dialog(wxInitDialogEvent& event);

private:
    wxNotebook* notebook_ = nullptr;

    wxDECLARE_EVENT_TABLE();
};

} // namespace pelarn
