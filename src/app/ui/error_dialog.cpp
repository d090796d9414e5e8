/*
 * Lays out the error text between two fixed notes, with a row of two buttons below, and ends its
 * modal loop from whichever button is pressed. The event table ties each button id to its handler,
 * and the handler passes that same id to EndModal, so the ids double as the modal results. Only
 * the save handler does work before closing, and it contains its own failures.
 */
#include "app/ui/error_dialog.h"

#include <exception>
#include <iostream>

#include <wx/button.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "commands/command_manager.h"

namespace pelarn {

namespace {
constexpr int error_dialog_border = 4;
} // namespace

wxBEGIN_EVENT_TABLE(error_dialog, wxDialog)
    EVT_BUTTON(error_dialog::save_button_id, error_dialog::on_save)
    EVT_BUTTON(error_dialog::exit_button_id, error_dialog::on_exit)
wxEND_EVENT_TABLE()

error_dialog::error_dialog(wxWindow* parent, const wxString& message)
    : wxDialog(parent, wxID_ANY, _("Error report (pelarn crashed)"), wxDefaultPosition,
               wxDefaultSize, wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER, wxT("dialog"))
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(new wxStaticText(this, wxID_ANY,
                                _("Sorry, pelarn crashed.\nBelow is the error message for the crash."),
                                wxDefaultPosition, wxDefaultSize, 0, wxT("staticText")),
               0, wxEXPAND | wxALL, error_dialog_border);
    // Read-only but still selectable, so a long message can be scrolled and copied.
    sizer->Add(new wxTextCtrl(this, wxID_ANY, message, wxDefaultPosition, wxDefaultSize,
                              wxTE_MULTILINE | wxTE_READONLY, wxDefaultValidator, wxT("text")),
               0, wxEXPAND | wxALL, error_dialog_border);
    sizer->Add(new wxStaticText(this, wxID_ANY,
                                _("'Try to save the document' may fail if the error is fatal. It is "
                                  "recommended to save as new file."),
                                wxDefaultPosition, wxDefaultSize, 0, wxT("staticText")),
               0, wxEXPAND | wxALL, error_dialog_border);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(new wxButton(this, save_button_id, _("Try to save the document"),
                              wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator, wxT("button")),
                 0, wxALL, error_dialog_border);
    buttons->Add(new wxButton(this, exit_button_id, _("Exit"), wxDefaultPosition, wxDefaultSize, 0,
                              wxDefaultValidator, wxT("button")),
                 0, wxALL, error_dialog_border);
    sizer->Add(buttons, 0, wxALIGN_RIGHT | wxALL, error_dialog_border);
    // Comes after the last Add: the fit measures the contents present now and also makes that size
    // the dialog's minimum.
    SetSizerAndFit(sizer);
}

void error_dialog::on_save(wxCommandEvent&)
{
    // The program is already failing: a second error must not keep the report open.
    try {
        command_manager::instance().exec("save_as");
    } catch (const std::exception& e) {
        std::cerr << "error: " << e.what() << std::endl;
    } catch (...) {
        // Reached for thrown objects not derived from std::exception, which offer no what() to
        // print.
        std::cerr << "error: the save after the crash failed" << std::endl;
    }
    // Outside the try, so it runs after a normal return and after either handler; 0 therefore
    // means the save was attempted, not that it succeeded.
    EndModal(save_button_id);
}

void error_dialog::on_exit(wxCommandEvent&) { EndModal(exit_button_id); }

} // namespace pelarn
