/*
 * Shows the renderer's effects in a list box whose row number doubles as the index into
 * effect_list(); selection, moving and the property panel all rely on that match. A move changes
 * the renderer rather than the rows, and the renderer's property_changed signal leads back to
 * refill(), which rebuilds the list. Rebuilding clears the selection, so move_selected() sets it
 * again afterwards.
 */
#include "rendering/ui/rendering_effect_panel.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/intl.h>
#include <wx/listbox.h>
#include <wx/sizer.h>

#include "controls/property_panel_container.h"
#include "rendering/effects/rendering_effect.h"
#include "rendering/pelarn_renderer.h"
#include "rendering/ui/rendering_command.h"
#include "rendering/ui/rendering_ui_renderer.h"

namespace pelarn {

wxBEGIN_EVENT_TABLE(rendering_effect_panel, wxPanel)
    EVT_BUTTON(rendering_effect_panel::up_id, rendering_effect_panel::on_up)
    EVT_BUTTON(rendering_effect_panel::down_id, rendering_effect_panel::on_down)
    EVT_BUTTON(rendering_effect_panel::rerun_id, rendering_effect_panel::on_rerun)
    EVT_LISTBOX(rendering_effect_panel::list_id, rendering_effect_panel::on_select)
wxEND_EVENT_TABLE()

namespace {

// A row of the toolkit's lists is the text's height and this much more; the frame
// adds its own border.
constexpr int effect_row_padding = 10;
constexpr int effect_list_frame = 10;
constexpr int effect_list_min_rows = 3;

} // namespace

rendering_effect_panel::rendering_effect_panel(wxWindow* parent)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER, wxT("panel"))
{
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    for (const auto& b : {std::make_pair(int(up_id), _("Up")), std::make_pair(int(down_id), _("Down")),
                          std::make_pair(int(rerun_id), _("Rerun effects"))})
        buttons->Add(new wxButton(this, b.first, b.second, wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator,
                                  wxT("button")),
                     0, wxALL, 2);
    list_ = new wxListBox(this, list_id, wxDefaultPosition, wxDefaultSize, 0, nullptr, 0, wxDefaultValidator,
                          wxT("listBox"));
    container_ = new property_panel_container(this);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(list_, 0, wxEXPAND | wxALL, 2);
    row->Add(container_, 1, wxEXPAND | wxALL, 2);
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(buttons, 0, wxALL, 2);
    top->Add(row, 1, wxEXPAND | wxALL, 2);
    SetSizerAndFit(top);
    // The callback captures this; the scoped connection is a member, so it disconnects when the
    // panel is destroyed.
    renderer_connection_ = registered_renderer().property_changed.connect(
        [this](const property_event_args& e) { on_renderer_property_changed(e); });
    // Runs last because it needs both the list box and the sizer, and it widens the fit made above
    // to suit the filled list.
    refill();
}

void rendering_effect_panel::refill()
{
    list_->Freeze();
    list_->Clear();
    for (const rendering_effect* effect : registered_renderer().effect_list()) list_->Append(effect->label());
    list_->Thaw();
    // The list is as wide as its labels and as tall as its rows (a few at least).
    // Smaller, it cuts them, and the toolkit places its scroll bars below their
    // minimum.
    list_->InvalidateBestSize();
    // With a character height of 16 a row takes 26, so two effects count as three rows and give 3
    // * 26 + 10 = 88, while five give 140. The width of -1 leaves the minimum width to the best
    // size, that is, to the labels.
    const int rows = std::max(static_cast<int>(list_->GetCount()), effect_list_min_rows);
    list_->SetMinSize(wxSize(-1, rows * (list_->GetCharHeight() + effect_row_padding) + effect_list_frame));
    if (wxSizer* sizer = GetSizer()) {
        const wxSize needed = sizer->GetMinSize();
        // Passes the new minimum on to whatever sizer holds this panel.
        SetMinSize(needed);
        wxSize size = GetSize();
        // The panel grows but never shrinks here. IncTo raises each side separately: 300 x 200
        // with 250 x 240 needed becomes 300 x 240. The size change lays out the children; when the
        // size stays, Layout() has to be called by hand.
        if (size.x < needed.x || size.y < needed.y) {
            size.IncTo(needed);
            SetSize(size);
        } else {
            Layout();
        }
    }
}

void rendering_effect_panel::on_renderer_property_changed(const property_event_args& e)
{
    // Other properties are passed over, as a refill would lose the user's selection.
    if (e.matches("effect_list"))
        refill();
}

void rendering_effect_panel::on_select(wxCommandEvent&)
{
    const int i = list_->GetSelection();
    const std::vector<rendering_effect*>& effects = registered_renderer().effect_list();
    // No selection is -1, so it and an index past the end both pass nullptr.
    container_->show_panel(i >= 0 && i < static_cast<int>(effects.size()) ? effects[i] : nullptr);
}

void rendering_effect_panel::move_selected(int step)
{
    // The row is read before the move, because the refill that a move sets off clears the
    // selection. Of four effects, row 2 with step -1 goes to 1; row 0 with -1 and row 3 with 1
    // fall outside and do nothing.
    const int i = list_->GetSelection();
    pelarn_renderer& renderer = registered_renderer();
    const int n = static_cast<int>(renderer.effect_list().size());
    if (i == wxNOT_FOUND || i + step < 0 || i + step >= n)
        return;
    renderer.move_effect(i, i + step);
    // SetSelection sends no list box event, so on_select() does not run; the selected effect is
    // still the same one, only at a new row.
    list_->SetSelection(i + step);
}

void rendering_effect_panel::on_up(wxCommandEvent&) { move_selected(-1); }
void rendering_effect_panel::on_down(wxCommandEvent&) { move_selected(1); }

void rendering_effect_panel::on_rerun(wxCommandEvent&)
{
    run_rendering_command(this, "apply_rendering_effects");
}

} // namespace pelarn
