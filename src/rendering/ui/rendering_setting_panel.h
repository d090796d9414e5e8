// The "Rendering setting" page: the renderer's basic settings (image size, anti
// aliasing, ray depth, threads, shadow and background switches), the background
// group, the GI settings with their details dialog, and toon shading with its
// gradation presets and curve editor.
//
// Rule: every box writes through the renderer's setters, which store, clamp and fire
// the property event the boxes follow; nothing here is an undo step (renderer
// settings are no document data). The gradation choice shows the preset the panel
// applied until the curve changes by any other hand, then "Custom gradation".
//
// The four groups stand side by side where the page's window is wide enough; in a
// narrower one they flow onto further rows (Basic and Background, then GI with Toon
// below it, keep together as blocks), so the page needs a sideways scroll only where
// a single block is wider than the window.
#pragma once
#include <vector>

#include <boost/signals2/connection.hpp>

#include "controls/property_panel.h"
#include "core/event_args.h"
#include "rendering/pelarn_renderer.h"

class wxChoice;

namespace pelarn {

class tone_curve_panel;

class rendering_setting_panel : public property_panel<pelarn_renderer> {
public:
    enum : int { details_id = 0, gradation_id = 1 };
    static constexpr int min_trace = 1;
    static constexpr int max_trace = 50;

    explicit rendering_setting_panel(wxWindow* parent);

    static int clamp_max_trace(int value);

    wxChoice* gradation_choice() const { return gradation_choice_; }
    tone_curve_panel* toon_curve_panel() const { return toon_curve_panel_; }
    // Arranges the blocks in rows of at most `width` pixels (a block wider than that
    // alone on its row) and takes the size they need as its own.
    void fit_width(int width);

private:
    void on_details(wxCommandEvent& event);
    void on_gradation_choice(wxCommandEvent& event);
    void on_gradation_curve_changed(const event_args& e);

    // The blocks in their order, and how many stand on each row now.
    std::vector<wxSizer*> blocks_;
    std::vector<int> row_lengths_;
    wxChoice* gradation_choice_ = nullptr;
    tone_curve_panel* toon_curve_panel_ = nullptr;
    bool updating_gradation_ = false;
    boost::signals2::scoped_connection gradation_connection_;

    wxDECLARE_EVENT_TABLE();
};

} // namespace pelarn
