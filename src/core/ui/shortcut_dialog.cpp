/*
 * Builds the shortcut dialog from a list of titled managers, one notebook page for each, and
 * passes the buttons on to the pages. The pages hold the edits until OK applies them, so a manager
 * is not written to before that. Rows are made late: the first page's in the constructor, another
 * page's when it is selected. Showing the dialog refills the pages from their managers.
 */
#include "core/ui/shortcut_dialog.h"

#include <wx/app.h>
#include <wx/intl.h>
#include <wx/msgdlg.h>
#include <wx/notebook.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "commands/command_targets.h"
#include "commands/ok_cancel_default_buttons.h"
#include "commands/shortcut_manager.h"
#include "core/ui/shortcut_setting_panel.h"

namespace pelarn {

wxBEGIN_EVENT_TABLE(shortcut_dialog, wxDialog)
    EVT_BUTTON(wxID_OK, shortcut_dialog::on_ok)
    EVT_BUTTON(wxID_DEFAULT, shortcut_dialog::on_default)
    EVT_INIT_DIALOG(shortcut_dialog::on_init_dialog)
wxEND_EVENT_TABLE()

namespace {

// A dock window of the main window by name; without a main window, any window of
// that name.
wxWindow* shortcut_dialog_dock_window(const char* name)
{
    // With a main window installed its answer is final: when it finds no such window there is no
    // search by global name.
    if (main_window_services* main = main_window_services::installed()) return main->find_window(name);
    return wxWindow::FindWindowByName(wxString::FromUTF8(name));
}

} // namespace

std::vector<shortcut_dialog_page> shortcut_dialog_pages()
{
    struct page_window {
        const char* title;
        wxWindow* window;
    };
    // The titles are only marked for translation here and looked up when a page is added, in the
    // language then in use. The order of the table is the order of the notebook's pages.
    const page_window table[] = {
        {wxTRANSLATE("Main"), command_dialog_parent()},
        {wxTRANSLATE("Model"), shortcut_dialog_dock_window("model_view_container")},
        {wxTRANSLATE("UV"), shortcut_dialog_dock_window("uv_view_panel")},
        {wxTRANSLATE("Python"), shortcut_dialog_dock_window("python_panel")},
    };
    std::vector<shortcut_dialog_page> pages;
    for (const page_window& p : table) {
        if (!p.window) continue;
        // A window without a manager gets no page, so the list may be shorter than the table, or
        // empty.
        if (shortcut_manager* manager = shortcut_manager::find_manager(p.window))
            pages.push_back({wxGetTranslation(wxString::FromUTF8(p.title)), manager});
    }
    return pages;
}

shortcut_dialog::shortcut_dialog(wxWindow* parent) : shortcut_dialog(parent, shortcut_dialog_pages()) {}

shortcut_dialog::shortcut_dialog(wxWindow* parent, const std::vector<shortcut_dialog_page>& pages)
    : wxDialog(parent, wxID_ANY, _("Shortcut key setting"), wxDefaultPosition, wxSize(600, 600),
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER | wxMAXIMIZE_BOX, wxT("dialog"))
{
    const wxString help = _("Input a key and modifiers for each command.\n") +
                          _("A - Z, 0 - 9, F1 - F24, Delete, and Backspace keys are acceptable.\n") +
                          _("To erase an inputted key, type an unacceptable key such as SPACE.\n");
    auto* text = new wxStaticText(this, wxID_ANY, help, wxDefaultPosition, wxDefaultSize, 0, wxT("staticText"));

    notebook_ = new wxNotebook(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, wxT("notebook"));
    for (const shortcut_dialog_page& page : pages) {
        auto* panel = new shortcut_setting_panel(notebook_, page.manager);
        // The first page sizes the dialog; the others make their rows when first selected.
        if (notebook_->GetPageCount() == 0) panel->make_rows();
        // Added after the page count is tested above, which is how the first page is recognised.
        notebook_->AddPage(panel, page.title, false);
    }
    // Bound once the pages are in, so adding them does not make their rows through this handler.
    // Selecting a page again costs little, as make_rows returns at once when the rows exist.
    notebook_->Bind(wxEVT_NOTEBOOK_PAGE_CHANGED, [this](wxBookCtrlEvent& event) {
        const int selected = event.GetSelection();
        if (selected != wxNOT_FOUND)
            if (auto* page = dynamic_cast<shortcut_setting_panel*>(notebook_->GetPage(static_cast<size_t>(selected))))
                page->make_rows();
        // Lets the notebook's own handling of the page change go on.
        event.Skip();
    });

    wxSizer* buttons = make_ok_cancel_default_buttons(this);

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(text, 0, wxALL, 8);
    sizer->Add(notebook_, 1, wxEXPAND | wxALL, 2);
    sizer->Add(buttons, 0, wxALL | wxALIGN_RIGHT, 6);
    SetSizer(sizer);
    // Needed before the rows in view are worked out: that calculation uses the sizes of the dialog
    // and of its scrolled area, and gives up while the dialog has no sizer.
    Layout();
    // Laid out, the dialog tells the first page how many rows it shows.
    if (notebook_->GetPageCount() > 0)
        if (auto* first = dynamic_cast<shortcut_setting_panel*>(notebook_->GetPage(0))) first->make_rows_in_view();
    CentreOnParent(wxBOTH);
}

std::vector<shortcut_setting_panel*> shortcut_dialog::pages() const
{
    std::vector<shortcut_setting_panel*> out;
    for (size_t i = 0; i < notebook_->GetPageCount(); ++i)
        if (auto* page = dynamic_cast<shortcut_setting_panel*>(notebook_->GetPage(i))) out.push_back(page);
    return out;
}

void shortcut_dialog::on_ok(wxCommandEvent&)
{
    // Pages that were never selected have no rows, and their apply leaves the manager as it is.
    for (shortcut_setting_panel* page : pages()) page->apply();
    // EndModal may only be called while the dialog runs modally; shown modeless, it is hidden and
    // can be shown again.
    if (IsModal())
        EndModal(wxID_OK);
    else
        Hide();
}

void shortcut_dialog::on_default(wxCommandEvent&)
{
    const int selected = notebook_->GetSelection();
    if (selected == wxNOT_FOUND) return;
    auto* page = dynamic_cast<shortcut_setting_panel*>(notebook_->GetPage(static_cast<size_t>(selected)));
    if (!page) return;
    const wxString question = notebook_->GetPageText(static_cast<size_t>(selected)) +
                              _(" shortcuts returns to default, OK?");
    // Yes only refills the rows of the selected page. The manager keeps its present keys until OK,
    // so Cancel still drops the defaults.
    if (wxMessageBox(question, _("Confirmation"), wxYES_NO, nullptr) == wxYES) page->show_default_keys();
}

void shortcut_dialog::on_init_dialog(wxInitDialogEvent& event)
{
    // A dialog that was hidden or cancelled still holds its old edits in the rows; refilling them
    // here discards those.
    for (shortcut_setting_panel* page : pages()) page->show_current_keys();
    event.Skip();
}

} // namespace pelarn
