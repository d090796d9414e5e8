// The knife tool: cuts meshes (and inserts joints into skeletons) along a straight
// line or a free curve dragged in a model view, or divides the ring of faces that runs
// through a clicked edge. The editor keeps only the stroke in window pixels of the view
// dragged in and hands it to the models' knife_applyable face; each cut is one history
// group, "drag knife" or "sequential plane knife".
//
// The stroke is collected in model mode too but neither drawn nor applied there; it is
// drawn only in the view it was dragged in.
#pragma once
#include <vector>

#include "core/screen_point.h"
#include "model_editors/model_editor.h"

namespace pelarn {

class model;

enum class knife_type : int {
    straight_line = 0,
    curve = 1,
    sequential = 2,
};

class knife_editor : public model_editor {
public:
    PELARN_DECLARE_TYPE();

    // A curve point closer than this to the previous one (in pixels) is skipped.
    static constexpr float curve_step_pixels = 2.0f;

    std::string name() const override { return "knife_editor"; }
    wxString title() const override;
    wxString help_text() const override;
    bool takes_empty_clicks() const override { return knife_type_ != pelarn::knife_type::sequential; }

    void on_left_down(model_view_click_info& info) override;
    void on_drag_begin(model_view& view) override;
    void on_drag(model_view& view) override;
    void on_drag_end(model_view& view) override;
    void draw(model_view_drawing& d) override;
    void next_mode() override;

    pelarn::knife_type knife_type() const { return knife_type_; }
    // A change also raises "mode", on which the message line shows the new help text.
    void set_knife_type(const pelarn::knife_type& t);

    // The stroke of the drag under way, in window pixels; empty between drags.
    const std::vector<screen_point>& stroke() const { return stroke_; }

    void apply_drag_knife(model_view& view, const std::vector<screen_point>& stroke);
    void apply_sequential_knife(model_view& view, model* target, int element_id, const screen_point& click);

private:
    // The window point p, moved onto the projection of the grid point under it when
    // snapping is on.
    static screen_point stroke_point(const model_view& view, const screen_point& p);

    pelarn::knife_type knife_type_ = pelarn::knife_type::straight_line;
    bool dragging_ = false;
    std::vector<screen_point> stroke_;
    // The view the stroke was dragged in: only it shows the stroke.
    const model_view* drag_view_ = nullptr;
};

} // namespace pelarn
