#include "models/ui/matrix_setting_dialog.h"

#include <wx/button.h>
#include <wx/font.h>
#include <wx/intl.h>
#include <wx/sizer.h>

#include "controls/number_box.h"

namespace pelarn {

namespace {

// What a window manager's title bar takes beside the title: the window menu's icon,
// the minimize, maximize and close buttons, and their gaps (about 90 pixels with
// openbox's own theme), with some to spare for larger themes.
constexpr int title_bar_buttons_width = 120;

// The width at which the title bar shows the whole title: managers draw titles bold.
int width_for_title(const wxTopLevelWindow& window)
{
    wxFont bold = window.GetFont();
    bold.MakeBold();
    int width = 0;
    window.GetTextExtent(window.GetTitle(), &width, nullptr, nullptr, nullptr, &bold);
    return width + title_bar_buttons_width;
}

} // namespace

wxBEGIN_EVENT_TABLE(matrix_setting_dialog, wxDialog)
    EVT_BUTTON(matrix_setting_dialog::default_id, matrix_setting_dialog::on_default)
wxEND_EVENT_TABLE()

matrix_setting_dialog::matrix_setting_dialog(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, _("Transformation matrix setting"), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE, wxT("dialog"))
{
    auto* grid = new wxFlexGridSizer(4, 0, 0);
    for (int i = 0; i < 16; ++i) {
        const long style = i >= 12 ? wxTE_READONLY : 0;
        fields_[i] = new number_box(this, wxID_ANY, wxDefaultPosition, wxSize(60, -1), style, wxT("text"));
        // GTK entries need more than the classic 18 pixels to show their text.
        fields_[i]->SetMinSize(wxSize(60, fields_[i]->GetBestSize().y));
        grid->Add(fields_[i], 0, wxALL, 2);
    }
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    auto* ok = new wxButton(this, wxID_OK, _("OK"), wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator,
                            wxT("button"));
    ok->SetDefault();
    buttons->Add(ok, 0, wxALL, 2);
    buttons->Add(new wxButton(this, wxID_CANCEL, _("Cancel"), wxDefaultPosition, wxDefaultSize, 0,
                              wxDefaultValidator, wxT("button")),
                 0, wxALL, 2);
    buttons->Add(new wxButton(this, default_id, _("Default"), wxDefaultPosition, wxDefaultSize, 0,
                              wxDefaultValidator, wxT("button")),
                 0, wxALL, 2);
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(grid, 0, wxALIGN_CENTER_HORIZONTAL);
    top->Add(buttons, 0, wxALIGN_RIGHT);
    // The fields alone make the dialog narrower than its title, which the title bar
    // would cut in the middle.
    top->SetMinSize(wxSize(width_for_title(*this), -1));
    SetSizerAndFit(top);
}

void matrix_setting_dialog::set_matrix(const pelarn::matrix& m)
{
    shown_ = m;
    for (int i = 0; i < 16; ++i) {
        fields_[i]->set_value(m(i / 4, i % 4));
        shown_texts_[i] = fields_[i]->GetValue();
    }
}

pelarn::matrix matrix_setting_dialog::matrix() const
{
    pelarn::matrix m;
    for (int i = 0; i < 16; ++i) {
        const bool edited = fields_[i]->GetValue() != shown_texts_[i];
        m(i / 4, i % 4) = edited ? fields_[i]->value() : shown_(i / 4, i % 4);
    }
    return m;
}

void matrix_setting_dialog::set_default() { set_matrix(pelarn::matrix()); }

void matrix_setting_dialog::on_default(wxCommandEvent&) { set_default(); }

} // namespace pelarn
