/*
 * Builds the dialog's controls and turns its buttons into find and replace calls on a script tab.
 * The tab is asked of the panel at each press and not kept, so a press after a change of tab works
 * on the new one. A button handler runs the search first and then puts the texts used into the
 * drop-down lists. Apart from the buttons, an idle handler keeps the dialog's visibility in step
 * with the panel's.
 */
#include "python/gui/python_search_dialog.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/wupdlock.h>

#include "python/gui/python_panel.h"
#include "python/gui/python_text_ctrl.h"

namespace pelarn::py {

namespace {

constexpr int search_dialog_border = 4;

wxStaticText* search_dialog_label(wxWindow* parent, const wxString& text)
{
    return new wxStaticText(parent, wxID_ANY, text, wxDefaultPosition, wxDefaultSize, wxALIGN_RIGHT,
                            wxT("staticText"));
}

} // namespace

// The ids tie these entries to the buttons made from button_list in the constructor; a new button
// needs a line in both.
wxBEGIN_EVENT_TABLE(python_search_dialog, wxDialog)
    EVT_BUTTON(python_search_dialog::id_next, python_search_dialog::on_next)
    EVT_BUTTON(python_search_dialog::id_previous, python_search_dialog::on_previous)
    EVT_BUTTON(python_search_dialog::id_replace, python_search_dialog::on_replace)
    EVT_BUTTON(python_search_dialog::id_replace_all, python_search_dialog::on_replace_all)
    EVT_CLOSE(python_search_dialog::on_close)
wxEND_EVENT_TABLE()

python_search_dialog::python_search_dialog(python_panel* panel)
    : wxDialog(panel, wxID_ANY, _("Find and Replace"), wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE,
               wxT("dialog")),
      panel_(panel)
{
    const int b = search_dialog_border;
    search_box_ = new wxComboBox(this, id_search_box, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0, nullptr,
                                 wxCB_DROPDOWN, wxDefaultValidator, wxT("comboBox"));
    replace_box_ = new wxComboBox(this, id_replace_box, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0, nullptr,
                                  wxCB_DROPDOWN, wxDefaultValidator, wxT("comboBox"));
    ignore_case_box_ = new wxCheckBox(this, id_ignore_case, _("&Ignore case"), wxDefaultPosition, wxDefaultSize, 0,
                                      wxDefaultValidator, wxT("check"));

    auto* grid = new wxFlexGridSizer(2);
    grid->AddGrowableCol(1);
    grid->Add(search_dialog_label(this, _("&Search text:")), 0, wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL | wxALL, b);
    grid->Add(search_box_, 1, wxEXPAND | wxALL, b);
    grid->Add(search_dialog_label(this, _("R&eplace text:")), 0, wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL | wxALL, b);
    grid->Add(replace_box_, 1, wxEXPAND | wxALL, b);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(ignore_case_box_, 0, wxALIGN_CENTER_VERTICAL | wxALL, b);
    // wxTRANSLATE only marks a label for the message catalogue; the lookup happens at run time in
    // wxGetTranslation below.
    const struct {
        int id;
        const char* label;
    } button_list[] = {{id_next, wxTRANSLATE("&Next")},
                       {id_previous, wxTRANSLATE("&Previous")},
                       {id_replace, wxTRANSLATE("&Replace")},
                       {id_replace_all, wxTRANSLATE("Replace &all")}};
    for (const auto& entry : button_list) {
        auto* button = new wxButton(this, entry.id, wxGetTranslation(entry.label), wxDefaultPosition, wxDefaultSize, 0,
                                    wxDefaultValidator, wxT("button"));
        if (entry.id == id_next) button->SetDefault();
        buttons->Add(button, 0, wxALL, b);
    }

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(grid, 0, wxEXPAND | wxALL, b);
    sizer->Add(buttons, 0, wxALIGN_RIGHT | wxALL, b);
    SetSizerAndFit(sizer);
    // Visibility on screen also depends on the windows around the panel, so it is polled when the
    // program is idle. Skip lets the normal idle handling go on.
    Bind(wxEVT_IDLE, [this](wxIdleEvent& e) {
        follow_panel();
        e.Skip();
    });
}

python_search_dialog::~python_search_dialog() = default;

void python_search_dialog::follow_panel()
{
    const bool panel_shown = panel_->IsShownOnScreen();
    // The flag is set only for a dialog that was showing, so one the user has closed stays hidden
    // when the panel returns.
    if (IsShown() && !panel_shown) {
        Hide();
        away_with_panel_ = true;
    } else if (away_with_panel_ && panel_shown) {
        away_with_panel_ = false;
        ShowWithoutActivating();
    }
}

bool python_search_dialog::case_sensitive() const { return !ignore_case_box_->GetValue(); }

void python_search_dialog::show_found()
{
    // The order matters: the last SetFocus wins, so the dialog must come second.
    if (python_text_ctrl* tab = panel_->current_script()) tab->SetFocus();
    SetFocus();
}

void python_search_dialog::find(bool forward)
{
    python_text_ctrl* tab = panel_->current_script();
    if (!tab) return;
    if (tab->find(search_box_->GetValue(), forward, case_sensitive())) show_found();
}

void python_search_dialog::replace(bool all)
{
    python_text_ctrl* tab = panel_->current_script();
    if (!tab) return;
    const wxString needle = search_box_->GetValue();
    wxString wanted = needle;
    wxString selected = tab->selected_text();
    // Both sides are lowered, so with case ignored a selected "Foo" counts as an occurrence of
    // "foo".
    if (!case_sensitive()) {
        wanted.MakeLower();
        selected.MakeLower();
    }
    // The first press on Replace only selects the next occurrence; the press on a
    // selected occurrence replaces it.
    if (all || selected == wanted) {
        // An empty search text equals an empty selection and gets here too, but the tab finds
        // nothing for it and returns false.
        if (tab->replace(needle, replace_box_->GetValue(), true, case_sensitive(), all)) {
            show_found();
            // The tab has left the replacement selected, so this moves on to the next occurrence,
            // ready for the next press.
            find(true);
        }
    } else {
        find(true);
    }
}

void python_search_dialog::add_to_history(wxComboBox* box)
{
    const wxString text = box->GetValue();
    const wxArrayString items = box->GetStrings();
    // The comparison respects case: "Foo" and "foo" are separate entries.
    if (items.Index(text, true) != wxNOT_FOUND) return;
    wxWindowUpdateLocker frozen(box);
    box->Clear();
    box->Append(text);
    // The new text takes one place, so at most 19 older entries follow it and a twentieth drops
    // off.
    for (size_t i = 0; i < items.size() && i + 1 < history_size; ++i) box->Append(items[i]);
    // Clear has emptied the edit field as well as the list.
    box->SetValue(text);
}

void python_search_dialog::on_next(wxCommandEvent&)
{
    find(true);
    add_to_history(search_box_);
}

void python_search_dialog::on_previous(wxCommandEvent&)
{
    find(false);
    add_to_history(search_box_);
}

void python_search_dialog::on_replace(wxCommandEvent&)
{
    replace(false);
    add_to_history(search_box_);
    add_to_history(replace_box_);
}

void python_search_dialog::on_replace_all(wxCommandEvent&)
{
    replace(true);
    add_to_history(search_box_);
    add_to_history(replace_box_);
}

void python_search_dialog::on_close(wxCloseEvent& event)
{
    if (event.CanVeto()) event.Veto();
    Hide();
}

} // namespace pelarn::py
