/*
 * Shows a modal settings dialog whose notebook pages are config_panel objects. The pages are
 * driven together: ShowModal() loads each one before the dialog appears, OK validates them all and
 * then stores them all, while Default touches just the selected one. Cancel has no handler here,
 * so wxDialog's own handling closes the dialog and no page's store() is called.
 */
#include "app/ui/config_dialog.h"

#include <stdexcept>

#include <wx/button.h>
#include <wx/intl.h>
#include <wx/msgdlg.h>
#include <wx/notebook.h>
#include <wx/sizer.h>

#include "app/ui/config_panel.h"
#include "util/error.h"

namespace pelarn {

namespace {

constexpr int config_dialog_border = 4;

wxButton* make_config_button(wxWindow* parent, int id, const wxString& label)
{
    return new wxButton(parent, id, label, wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator,
                        wxT("button"));
}

} // namespace

wxBEGIN_EVENT_TABLE(config_dialog, wxDialog)
    EVT_BUTTON(wxID_OK, config_dialog::on_ok)
    EVT_BUTTON(wxID_DEFAULT, config_dialog::on_default)
wxEND_EVENT_TABLE()

config_dialog::config_dialog(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, _("Configuration"), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER, wxT("dialog"))
{
    notebook_ = new wxNotebook(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, wxT("notebook"));

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    wxButton* ok = make_config_button(this, wxID_OK, wxT("OK"));
    buttons->Add(ok, 0, wxALL, config_dialog_border);
    buttons->Add(make_config_button(this, wxID_CANCEL, _("Cancel")), 0, wxALL, config_dialog_border);
    buttons->Add(make_config_button(this, wxID_DEFAULT, _("Default")), 0, wxALL, config_dialog_border);
    ok->SetDefault();

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(notebook_, 1, wxEXPAND | wxALL, config_dialog_border);
    sizer->Add(buttons, 0, wxALIGN_RIGHT | wxALL, config_dialog_border);

    // Made inside the notebook: GTK shows no page that was made elsewhere and moved in.
    add_panel(new color_config_panel(notebook_));
    add_panel(new mouse_config_panel(notebook_));
    add_panel(new etc_config_panel(notebook_));

    SetSizerAndFit(sizer);
    CentreOnParent(wxBOTH);
}

config_dialog::~config_dialog() = default;

void config_dialog::add_panel(config_panel* page)
{
    // The notebook must be the parent of a page it shows, so one made under another window is
    // moved first.
    if (page->GetParent() != notebook_) page->Reparent(notebook_);
    notebook_->AddPage(page, page->title(), false);
}

// The page is found by pointer identity, so it must have been added before; any other pointer,
// null included, ends in std::invalid_argument.
void config_dialog::select_panel(config_panel* page)
{
    for (std::size_t i = 0; i < notebook_->GetPageCount(); ++i) {
        if (notebook_->GetPage(i) == page) {
            notebook_->SetSelection(i);
            return;
        }
    }
    PELARN_THROW(std::invalid_argument, "not added panel");
}

int config_dialog::ShowModal()
{
    // Loading happens at each showing rather than in the constructor, so a dialog object shown a
    // second time calls load() again.
    for (std::size_t i = 0; i < notebook_->GetPageCount(); ++i) {
        if (auto* page = dynamic_cast<config_panel*>(notebook_->GetPage(i))) page->load();
    }
    return wxDialog::ShowModal();
}

void config_dialog::on_ok(wxCommandEvent&)
{
    // Validation finishes for all pages before the first store(): if the third page is refused,
    // the first two have not been stored either, and the dialog stays open for correction.
    for (std::size_t i = 0; i < notebook_->GetPageCount(); ++i) {
        auto* page = dynamic_cast<config_panel*>(notebook_->GetPage(i));
        if (!page) continue;
        wxString message;
        if (!page->validate(message)) {
            wxMessageBox(message, _("Error"), wxOK | wxICON_ERROR, nullptr);
            return;
        }
    }
    for (std::size_t i = 0; i < notebook_->GetPageCount(); ++i) {
        if (auto* page = dynamic_cast<config_panel*>(notebook_->GetPage(i))) page->store();
    }
    EndModal(wxID_OK);
}

void config_dialog::on_default(wxCommandEvent&)
{
    // GetSelection() returns an int, wxNOT_FOUND when no page is selected, which must not reach
    // GetPage() as an index.
    const int selected = notebook_->GetSelection();
    if (selected == wxNOT_FOUND) return;
    // Only set_defaults() is called here; store() waits for OK.
    if (auto* page = dynamic_cast<config_panel*>(notebook_->GetPage(selected))) page->set_defaults();
}

} // namespace pelarn
