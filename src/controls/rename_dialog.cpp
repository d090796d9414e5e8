/*
 * Runs the dialog that edits one name. The caller gives the old name with set_name before showing
 * the dialog, since the text is selected as it opens, and reads name() after OK. OK goes through
 * Validate first, which keeps the dialog open while check_name refuses the name.
 */
#include "controls/rename_dialog.h"

#include <stdexcept>

#include <wx/intl.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "core/name_rule.h"

namespace pelarn {

wxBEGIN_EVENT_TABLE(rename_dialog, wxDialog)
    EVT_INIT_DIALOG(rename_dialog::on_init_dialog)
wxEND_EVENT_TABLE()

namespace {
constexpr int border = 8;
constexpr int field_width = 80;
} // namespace

rename_dialog::rename_dialog(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, _("Change name"), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE, wxT("dialog"))
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(new wxStaticText(this, wxID_ANY, _("Input name:"), wxDefaultPosition, wxDefaultSize,
                                0, wxT("staticText")),
               0, wxALL, border);
    name_field_ = new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition,
                                 wxSize(field_width, -1), 0, wxDefaultValidator, wxT("text"));
    sizer->Add(name_field_, 0, wxEXPAND | wxALL, border);
    sizer->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, border);
    SetSizerAndFit(sizer);
}

// Goes through given_, the partner of set_name: reading the field directly could return a long
// name cut short.
std::string rename_dialog::name() const { return given_.taken(*name_field_); }

void rename_dialog::set_name(const std::string& name) { given_.give(*name_field_, name); }

bool rename_dialog::Validate()
{
    if (!wxDialog::Validate()) return false;
    try {
        // check_name reports a refusal by throwing std::invalid_argument; an exception of another
        // type is not caught here and leaves Validate.
        check_name(name());
    } catch (const std::invalid_argument&) {
        // The rule's own text is written for scripts and logs; the user is told
        // what to do, in the window's language.
        wxMessageBox(_("This name contains a character that cannot be saved (NUL, U+FFFE or U+FFFF). Delete it "
                       "and click OK again."),
                     _("Error"), wxOK | wxICON_ERROR, this);
        name_field_->SetFocus();
        return false;
    }
    return true;
}

void rename_dialog::on_init_dialog(wxInitDialogEvent& event)
{
    // Typing replaces the old name at once.
    name_field_->SetFocus();
    name_field_->SelectAll();
    // Skipping lets wxDialog do its own initialisation, such as moving validator data into the
    // controls.
    event.Skip();
}

} // namespace pelarn
