/*
 * Fills three choice boxes from the static settings of python_text_ctrl and turns the chosen
 * positions back into those settings. Fixed tables link the two directions: the constructor
 * searches them for the position matching a stored value, and the OK handler indexes them with the
 * selected position. A choice's entries must therefore stay in the same order as its table.
 */
#include "python/gui/python_config_dialog.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/intl.h>
#include <wx/sizer.h>

#include "controls/property_sizer.h"
#include "python/gui/python_panel.h"
#include "python/gui/python_text_ctrl.h"

namespace pelarn::py {

namespace {

constexpr int config_dialog_border = 4;

// The indentation setting of each indent choice, by index.
constexpr int config_indent_spaces[] = {0, 2, 4, 8};
// Bounds both the search and the table access in on_ok, so it must change together with the table
// and the entries of the indent choice.
constexpr int config_indent_count = 4;

// The import lines of the two module choices, by index (0 inserts nothing).
const char* const config_module_lines[] = {"", "import pelarn\n", "from pelarn import *\n"};
const char* const config_gui_module_lines[] = {"", "import pelarn.gui\n", "from pelarn.gui import *\n"};

// A width that is not offered falls back to index 0: a stored 4 gives 2, a stored 3 shows as TAB,
// and OK then stores 0.
int config_indent_index(int spaces)
{
    for (int i = 1; i < config_indent_count; ++i)
        if (config_indent_spaces[i] == spaces) return i;
    return 0;
}

// The first import line (index 1, then 2) that the text contains; 0 for none.
int config_line_index(const wxString& text, const char* const (&lines)[3])
{
    // The line break in each entry is part of the search: "import pelarn.gui\n" does not match
    // "import pelarn\n", so the gui line alone leaves the module choice at 0.
    for (int i = 1; i < 3; ++i)
        if (text.Contains(wxString::FromUTF8(lines[i]))) return i;
    return 0;
}

wxChoice* config_choice(wxWindow* parent, std::initializer_list<const char*> items)
{
    wxArrayString texts;
    // The callers only mark their texts with wxTRANSLATE; the lookup in the current language
    // happens here.
    for (const char* item : items) texts.Add(wxGetTranslation(item));
    // Style 0 leaves out wxCB_SORT, so positions keep the order of the list in every language.
    return new wxChoice(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, texts, 0, wxDefaultValidator,
                        wxT("choice"));
}

wxString config_line_of(wxChoice* choice, const char* const (&lines)[3])
{
    // GetSelection gives wxNOT_FOUND (-1) when nothing is selected; the range check keeps that
    // from indexing the table.
    const int index = choice->GetSelection();
    return index >= 0 && index < 3 ? wxString::FromUTF8(lines[index]) : wxString();
}

} // namespace

wxBEGIN_EVENT_TABLE(python_config_dialog, wxDialog)
    EVT_BUTTON(wxID_OK, python_config_dialog::on_ok)
    EVT_BUTTON(wxID_DEFAULT, python_config_dialog::on_default)
wxEND_EVENT_TABLE()

python_config_dialog::python_config_dialog(python_panel* panel)
    : wxDialog(panel, wxID_ANY, _("Python setting"), wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE,
               wxT("dialog"))
{
    const int b = config_dialog_border;
    indent_choice_ = config_choice(
        this, {wxTRANSLATE("TAB"), wxTRANSLATE("2 spaces"), wxTRANSLATE("4 spaces"), wxTRANSLATE("8 spaces")});
    module_choice_ = config_choice(this, {wxTRANSLATE("None"), wxTRANSLATE("Insert 'import pelarn'"),
                                          wxTRANSLATE("Insert 'from pelarn import *'")});
    gui_module_choice_ = config_choice(this, {wxTRANSLATE("None"), wxTRANSLATE("Insert 'import pelarn.gui'"),
                                              wxTRANSLATE("Insert 'from pelarn.gui import *'")});

    auto* rows = new property_sizer(this, b);
    rows->add(_("Indent characters:"), indent_choice_);
    rows->add(_("pelarn module auto insertion:"), module_choice_);
    rows->add(_("pelarn.gui module auto insertion:"), gui_module_choice_);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    auto* ok = new wxButton(this, wxID_OK, _("OK"), wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator,
                            wxT("button"));
    ok->SetDefault();
    buttons->Add(ok, 0, wxALL, b);
    buttons->Add(new wxButton(this, wxID_CANCEL, _("Cancel"), wxDefaultPosition, wxDefaultSize, 0,
                              wxDefaultValidator, wxT("button")),
                 0, wxALL, b);
    buttons->Add(new wxButton(this, wxID_DEFAULT, _("Default"), wxDefaultPosition, wxDefaultSize, 0,
                              wxDefaultValidator, wxT("button")),
                 0, wxALL, b);

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(rows, 0, wxALL, b);
    sizer->Add(buttons, 0, wxALIGN_RIGHT | wxALL, b);
    // Fitting needs all rows and buttons in place, and centring needs the fitted size, hence this
    // order.
    SetSizerAndFit(sizer);
    CentreOnParent(wxBOTH);

    const wxString inserted = python_text_ctrl::auto_inserted_string();
    indent_choice_->SetSelection(config_indent_index(python_text_ctrl::indent_spaces()));
    module_choice_->SetSelection(config_line_index(inserted, config_module_lines));
    gui_module_choice_->SetSelection(config_line_index(inserted, config_gui_module_lines));
}

python_config_dialog::~python_config_dialog() = default;

void python_config_dialog::on_ok(wxCommandEvent& event)
{
    const int index = indent_choice_->GetSelection();
    python_text_ctrl::set_indent_spaces(index >= 0 && index < config_indent_count ? config_indent_spaces[index] : 0);
    // Each import line brings its own line break, so the two can simply be joined: positions 1 and
    // 2 give "import pelarn\nfrom pelarn.gui import *\n".
    python_text_ctrl::set_auto_inserted_string(config_line_of(module_choice_, config_module_lines) +
                                               config_line_of(gui_module_choice_, config_gui_module_lines));
    event.Skip();  // the dialog's own handling ends it with OK
}

// Selects TAB, the "from pelarn import *" line and no gui line; the dialog stays open, and on_ok
// stores these if the user confirms.
void python_config_dialog::on_default(wxCommandEvent&)
{
    indent_choice_->SetSelection(0);
    module_choice_->SetSelection(2);
    gui_module_choice_->SetSelection(0);
}

} // namespace pelarn::py
