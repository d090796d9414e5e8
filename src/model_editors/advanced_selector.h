// The selection tool for what a click and a rubber band cannot reach: a free lasso, a
// trace with a circular brush, and the loop of edges or faces through a clicked edge.
// It acts only in element mode while the selection is not held, changes the selection
// only and records nothing. Ctrl alone held at the press unselects instead.
//
// A trace step selects the circle at the previous and at the new pointer position and
// the band between them, so a fast stroke leaves no gaps. Pixel distances are taken
// in double precision and saturate at the int range: a pointer far outside the window
// (the tracker reports any int) must not wrap a radius or a band width negative.
#pragma once
#include <boost/signals2/connection.hpp>

#include "core/screen_point.h"
#include "model_editors/model_editor.h"
#include "models/view/lasso_region.h"

namespace pelarn {

enum class advanced_select_type : int {
    lasso = 0,
    trace = 1,
    sequential_lines = 2,
    sequential_planes = 3,
};

class advanced_selector : public model_editor {
public:
    PELARN_DECLARE_TYPE();

    static constexpr int default_trace_radius = 20;
    // Vertices of the drawn trace circle.
    static constexpr int circle_points = 32;

    advanced_selector();
    ~advanced_selector() override;

    std::string name() const override { return "advanced_selector"; }
    wxString title() const override;
    wxString help_text() const override;
    bool takes_empty_clicks() const override;

    void on_left_down(model_view_click_info& info) override;
    void on_drag_begin(model_view& view) override;
    void on_drag(model_view& view) override;
    void on_drag_end(model_view& view) override;
    void draw(model_view_drawing& d) override;
    void next_mode() override;

    advanced_select_type select_type() const { return select_type_; }
    // A change also raises "mode", on which the message line shows the new help text.
    void set_select_type(const advanced_select_type& t);
    // Window pixels.
    int trace_radius() const { return trace_radius_; }
    void set_trace_radius(const int& r) { set_property(trace_radius_, r, "trace_radius"); }

    // The trace circle: its centre stays where the last trace drag left it.
    screen_point circle_center() const { return circle_center_; }
    int circle_radius() const { return circle_radius_; }
    const lasso_region& lasso() const { return lasso_; }

    // The truncated pixel distance between two window points, saturated at the int range.
    static int pixel_distance(const screen_point& a, const screen_point& b);

private:
    // The drawn outline of the trace circle in window pixels.
    std::vector<screen_point> circle_outline() const;

    advanced_select_type select_type_ = advanced_select_type::lasso;
    int trace_radius_ = default_trace_radius;
    lasso_region lasso_;
    screen_point circle_center_;
    int circle_radius_ = default_trace_radius;
    bool drawing_ = false;
    // The view the drag runs in: only it shows the lasso or the circle.
    const model_view* drag_view_ = nullptr;
    boost::signals2::scoped_connection own_connection_;
};

} // namespace pelarn
