/*
 * Builds the form for the renderer's settings and arranges its groups in rows that suit a given
 * width. The constructor creates the property boxes, collects the groups in blocks_, has fit_width
 * place them and finally gives the panel its renderer as target. Later fit_width calls regroup the
 * same blocks and rebuild the rows only when the breaks change. The gradation choice writes to the
 * renderer's toon curve and listens to it as well, with a flag that tells its own changes from
 * others.
 */
#include "rendering/ui/rendering_setting_panel.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/statbox.h>

#include "controls/check_property_box.h"
#include "controls/choice_property_box.h"
#include "controls/number_property_box.h"
#include "controls/property_sizer.h"
#include "controls/slider_number_property_box.h"
#include "util/scoped_flag.h"
#include "rendering/ui/rendering_back_setting_panel.h"
#include "rendering/ui/rendering_gi_details_dialog.h"
#include "rendering/ui/rendering_ui_renderer.h"
#include "rendering/ui/tone_curve_panel.h"

namespace pelarn {

wxBEGIN_EVENT_TABLE(rendering_setting_panel, property_panel<pelarn_renderer>)
    EVT_BUTTON(rendering_setting_panel::details_id, rendering_setting_panel::on_details)
    EVT_CHOICE(rendering_setting_panel::gradation_id, rendering_setting_panel::on_gradation_choice)
wxEND_EVENT_TABLE()

namespace {

constexpr int setting_panel_anti_alias_items = 4;
constexpr int setting_panel_thread_items = 8;
// Used in fit_width both to reckon a block's width and to add it to its row; the two must agree or
// the rows would break at the wrong width.
constexpr int setting_panel_block_border = 2;

} // namespace

rendering_setting_panel::rendering_setting_panel(wxWindow* parent) : property_panel<pelarn_renderer>(parent)
{
    using r = pelarn_renderer;
    pelarn_renderer& renderer = registered_renderer();
    // The box gets an empty label because the text stands in the left column of the rows. The
    // setter type takes a const reference, so a setter taking plain bool would not match.
    auto check = [this](bool (r::*get)() const, void (r::*set)(const bool&), const char* name) {
        return new check_property_box<r>(this, wxEmptyString, get, set, name);
    };

    // Basic setting
    auto* basic = new wxStaticBoxSizer(wxVERTICAL, this, _("Basic setting"));
    auto* basic_rows = new property_sizer(this, 2);
    basic_rows->add(_("Image width:"), new number_property_box<r, int>(this, false, &r::image_width,
                                                                       &r::set_image_width, "image_width"));
    basic_rows->add(_("Image height:"), new number_property_box<r, int>(this, false, &r::image_height,
                                                                        &r::set_image_height, "image_height"));
    auto* anti_alias = new choice_property_box<r, int>(this, &r::anti_alias, &r::set_anti_alias, "anti_alias", -1);
    basic_rows->add(_("Anti alias:"), anti_alias);
    auto* trace = new number_property_box<r, int>(this, false, &r::max_trace, &r::set_max_trace, "max_trace");
    basic_rows->add(_("Max ray depth:"), trace);
    auto* threads = new choice_property_box<r, int>(this, &r::thread_count, &r::set_thread_count, "thread_count", 0);
    basic_rows->add(_("Thread count:"), threads);
    basic_rows->add(_("Show shadow:"), check(&r::show_shadow, &r::set_show_shadow, "show_shadow"));
    basic_rows->add(_("Show shadow color:"),
                    check(&r::show_shadow_color, &r::set_show_shadow_color, "show_shadow_color"));
    basic_rows->add(_("Show background:"), check(&r::show_back, &r::set_show_back, "show_back"));
    basic_rows->add(_("Use default light:"),
                    check(&r::use_default_light, &r::set_use_default_light, "use_default_light"));
    basic_rows->add(_("Exclude invisible models:"),
                    check(&r::exclude_invisible_models, &r::set_exclude_invisible_models, "exclude_invisible_models"));
    // The filter holds the ray depth within the limits that clamp_max_trace applies.
    trace->set_filter(&rendering_setting_panel::clamp_max_trace);
    for (int n = 1; n <= setting_panel_anti_alias_items; ++n) anti_alias->Append(wxString::Format("%d x %d", n, n));
    // The order of the items matters: this entry takes index 0, so the number n stands at index n,
    // while in the anti-alias list "n x n" stands at index n - 1.
    threads->Append(_("CPU count"));
    for (int n = 1; n <= setting_panel_thread_items; ++n) threads->Append(wxString::Format("%d", n));
    basic->Add(basic_rows);

    // Background setting
    auto* background = new wxStaticBoxSizer(wxVERTICAL, this, _("Background setting"));
    background->Add(new rendering_back_setting_panel(this));

    // GI setting
    auto* gi = new wxStaticBoxSizer(wxVERTICAL, this, _("GI setting"));
    auto* gi_rows = new property_sizer(this, 2);
    gi_rows->add(_("Use GI:"), check(&r::use_gi, &r::set_use_gi, "use_gi"));
    gi_rows->add(_("Indirect light sampling:"),
                 new slider_number_property_box<r, int>(this, &r::sampling_count, &r::set_sampling_count,
                                                        "sampling_count", 1, 256));
    gi_rows->add(_("Use cache:"), check(&r::use_cache, &r::set_use_cache, "use_cache"));
    gi_rows->add(_("Cache error:"), new slider_number_property_box<r, float>(this, &r::cache_error,
                                                                            &r::set_cache_error, "cache_error", 0, 1));
    gi_rows->add_single(new wxButton(this, details_id, _("Details"), wxDefaultPosition, wxDefaultSize, 0,
                                     wxDefaultValidator, wxT("button")),
                        false);
    gi->Add(gi_rows);

    // Toon setting
    auto* toon = new wxStaticBoxSizer(wxVERTICAL, this, _("Toon setting"));
    auto* use_toon = new check_property_box<r>(this, _("Use toon"), &r::toon_shading, &r::set_toon_shading,
                                               "toon_shading");
    // The order is fixed by on_gradation_choice, which passes the selected index on as the number
    // of steps: "Three steps color" is index 3 and gives set_steps(3). Index 0 stands for a curve
    // that is no preset.
    const wxString gradations[] = {_("Custom gradation"), _("One color"), _("Two steps color"),
                                   _("Three steps color"), _("Four steps color")};
    gradation_choice_ = new wxChoice(this, gradation_id, wxDefaultPosition, wxDefaultSize, 5, gradations, 0,
                                     wxDefaultValidator, wxT("choice"));
    gradation_connection_ =
        renderer.toon_gradation().changed.connect([this](const event_args& e) { on_gradation_curve_changed(e); });
    toon_curve_panel_ = new tone_curve_panel(this);
    toon_curve_panel_->set_curve(&renderer.toon_gradation());
    auto* toon_row = new wxBoxSizer(wxHORIZONTAL);
    toon_row->Add(use_toon, 0, wxALL, 2);
    toon_row->Add(gradation_choice_, 0, wxALL, 2);
    toon->Add(toon_row, 0, wxALL, 2);
    toon->Add(toon_curve_panel_, 1, wxEXPAND | wxALL, 2);

    // The GI and toon groups share one sizer, so they stay stacked and move between rows as a
    // single block.
    auto* right = new wxBoxSizer(wxVERTICAL);
    right->Add(gi, 0, wxALL, 2);
    right->Add(toon, 0, wxALL, 2);
    blocks_ = {basic, background, right};
    // The outer sizer has to exist before fit_width, which fetches it with GetSizer and fills it.
    SetSizer(new wxBoxSizer(wxVERTICAL));
    fit_width(wxDefaultCoord);
    // Comes last, when all the property boxes have been created.
    set_target(&renderer);
}

void rendering_setting_panel::fit_width(int width)
{
    // Greedy rows: a block goes onto the row before it while the row stays within the
    // width. A width not given yet puts every block on one row.
    std::vector<int> lengths;
    int row_width = 0;
    for (wxSizer* block : blocks_) {
        // Take blocks of 296, 196 and 246 pixels, which become 300, 200 and 250 with borders. At a
        // width of 600 the first two share a row of 500; the third would make it 750 and starts a
        // new one, so lengths is {2, 1}.
        const int block_width = block->GetMinSize().x + 2 * setting_panel_block_border;
        // The first block opens a row whatever its width, and a block wider than the panel gets a
        // row too, so no row is ever empty.
        if (lengths.empty() || (width != wxDefaultCoord && row_width + block_width > width)) {
            lengths.push_back(0);
            row_width = 0;
        }
        ++lengths.back();
        row_width += block_width;
    }
    // Many size changes leave the breaks as they were; then the sizers are kept and only the hints
    // and layout below are renewed.
    if (lengths != row_lengths_) {
        wxSizer* rows = GetSizer();
        // The blocks must leave their old rows first. Clear(true) deletes the row sizers with all
        // they still hold, which would destroy the blocks and their controls. Detaching a block
        // from a row that does not hold it does nothing, and on the first call there are no rows
        // yet.
        for (wxSizerItem* row : rows->GetChildren())
            for (wxSizer* block : blocks_) row->GetSizer()->Detach(block);
        rows->Clear(true);
        auto next = blocks_.begin();
        for (const int length : lengths) {
            auto* row = new wxBoxSizer(wxHORIZONTAL);
            // The iterator runs on across the rows. The lengths add up to the number of blocks, so
            // it stops exactly at the end and the blocks keep their order.
            for (int i = 0; i < length; ++i) row->Add(*next++, 0, wxALL, setting_panel_block_border);
            rows->Add(row);
        }
        row_lengths_ = lengths;
    }
    // The size hints follow the rows, so the scrolled page around scrolls to all of it.
    SetMinSize(wxDefaultSize);
    // This also resizes the panel to the rows' minimum size, so a caller can read the new height
    // directly after fit_width, as the page around it does to decide about the scroll bar.
    GetSizer()->SetSizeHints(this);
    Layout();
}

// Values below min_trace become min_trace and values above max_trace become max_trace; those
// between pass unchanged.
int rendering_setting_panel::clamp_max_trace(int value) { return std::min(std::max(value, min_trace), max_trace); }

void rendering_setting_panel::on_details(wxCommandEvent&)
{
    rendering_gi_details_dialog dialog(wxGetTopLevelParent(this));
    dialog.Centre(wxBOTH);
    // Blocks until the dialog is closed; the dialog is a local object and is destroyed on return.
    dialog.ShowModal();
}

void rendering_setting_panel::on_gradation_choice(wxCommandEvent& event)
{
    const int k = event.GetSelection();
    // Choosing the custom entry leaves the curve as it is, and so does a selection of -1, which
    // means none.
    if (k <= 0)
        return;
    // Must be set before set_steps: a change signal raised during that call would otherwise reach
    // on_gradation_curve_changed and switch the choice back to the custom entry.
    const scoped_flag guard(updating_gradation_);
    registered_renderer().toon_gradation().set_steps(k);
}

void rendering_setting_panel::on_gradation_curve_changed(const event_args&)
{
    // A change that did not come from the choice, such as an edit of the curve, means the preset
    // shown may no longer fit, so the custom entry is selected. SetSelection sends no choice
    // event, so this does not lead back into on_gradation_choice.
    if (!updating_gradation_)
        gradation_choice_->SetSelection(0);
}

} // namespace pelarn
