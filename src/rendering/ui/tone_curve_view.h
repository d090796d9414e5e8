// The control in which a tone curve is edited: a grid with axis labels, the curve
// and its control points in a window onto the curve's coordinates. The left button
// adds, picks and moves points (Ctrl removes one), the right or middle button pans,
// the wheel zooms the horizontal range. It edits the curve it is given and owns none.
//
// Rule: a whole left-button gesture reaches the curve's listeners as one change
// event: the press sets the curve's editing flag and the release clears it.
//
// Choices: the window's width stays within [min_view_width, max_view_width] and the
// grid is drawn by integer index, so no zoom makes a float loop stop advancing; a
// curve keeps at least two points; the picked point is checked against the curve
// before every move, since a script or "Init curve" may have removed it.
#pragma once
#include <vector>

#include <boost/signals2/connection.hpp>
#include <wx/control.h>
#include <wx/gdicmn.h>
#include <wx/string.h>

#include "core/event_args.h"
#include "core/mouse_drag_tracker.h"

namespace pelarn {

class tone_curve;

struct float_point {
    float x = 0.0f;
    float y = 0.0f;
    float_point() = default;
    float_point(float x_, float y_) : x(x_), y(y_) {}
    float_point operator-(const float_point& o) const { return float_point(x - o.x, y - o.y); }
    float_point& operator-=(const float_point& o)
    {
        x -= o.x;
        y -= o.y;
        return *this;
    }
    bool operator==(const float_point& o) const { return x == o.x && y == o.y; }
    bool operator!=(const float_point& o) const { return !(*this == o); }
};

class tone_curve_view : public wxControl {
public:
    // Pixels within which a click catches a point or the curve.
    static constexpr int pick_distance = 8;
    static constexpr float min_view_width = 0.01f;
    static constexpr float max_view_width = 100.0f;

    tone_curve_view(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style);

    float_point view_min() const { return view_min_; }
    float_point view_max() const { return view_max_; }
    tone_curve* curve() const { return curve_; }
    int picked_point() const { return picked_; }
    void set_view_min(const float_point& p);
    void set_view_max(const float_point& p);
    void set_curve(tone_curve* curve);
    void reset_range();
    void zoom(float factor);

    int to_view_x(float x) const;
    int to_view_y(float y) const;
    float to_curve_x(int px) const;
    float to_curve_y(int py) const;
    float_point to_curve(const wxPoint& p) const { return float_point(to_curve_x(p.x), to_curve_y(p.y)); }
    wxPoint to_view(const float_point& p) const { return wxPoint(to_view_x(p.x), to_view_y(p.y)); }
    // The axis labels as drawn: each value's text at its grid line, the horizontal
    // axis's along the bottom edge, the vertical axis's along the left one, all inside
    // the client area. A label a control point would cover moves beside the point; a
    // label that would still touch a point or one placed before it is left out, so
    // none overlap at any size: the horizontal axis's come first.
    struct axis_label {
        wxString text;
        wxRect rect;
    };
    std::vector<axis_label> axis_labels() const;
    // Where the control points are drawn, in the curve's order.
    std::vector<wxRect> point_squares() const;
    int pick_point(const wxPoint& mouse) const;
    int add_point_on_curve(const wxPoint& mouse);

    property_signal property_changed;

    // Paints the whole view at its client size: into its window when painted, or into
    // a bitmap.
    void draw(wxDC& dc);

protected:
    wxSize DoGetBestSize() const override { return wxSize(100, 100); }

private:
    static std::vector<float> grid_values(float lo, float hi, float step);
    void draw_grid(wxDC& dc, float step, bool vertical_lines);
    void on_paint(wxPaintEvent& event);
    void on_mouse_down(wxMouseEvent& event);
    void on_motion(wxMouseEvent& event);
    void on_mouse_up(wxMouseEvent& event);
    void on_wheel(wxMouseEvent& event);
    void on_capture_lost(wxMouseCaptureLostEvent& event);
    // Closes the curve's edit bracket, which sends the gesture's one change event.
    void end_gesture();

    tone_curve* curve_ = nullptr;
    mouse_drag_tracker drag_;
    int picked_ = -1;
    float_point view_min_{-0.1f, -0.1f};
    float_point view_max_{1.1f, 1.1f};
    const float_point grid_step_{0.1f, 0.1f};
    const float_point label_step_{0.5f, 0.5f};
    boost::signals2::scoped_connection curve_connection_;
    boost::signals2::scoped_connection own_connection_;

    wxDECLARE_EVENT_TABLE();
};

} // namespace pelarn
