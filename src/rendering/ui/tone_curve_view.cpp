/*
 * Draws a curve in a pannable, zoomable window and turns mouse input into edits of its control
 * points. The to_view and to_curve functions map between pixels and curve coordinates from the
 * client size and the two view corners; drawing, picking, dragging and panning all go through
 * them. A left press opens an edit on the curve and picks, adds or removes a point, motion moves
 * the picked point, and release or loss of the capture closes the edit. Changes to the curve or
 * the view properties arrive as signals that request a repaint.
 */
#include "rendering/ui/tone_curve_view.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include <wx/dcbuffer.h>
#include <wx/settings.h>

#include "rendering/tone_curve.h"

namespace pelarn {

wxBEGIN_EVENT_TABLE(tone_curve_view, wxControl)
    EVT_PAINT(tone_curve_view::on_paint)
    EVT_LEFT_DOWN(tone_curve_view::on_mouse_down)
    EVT_RIGHT_DOWN(tone_curve_view::on_mouse_down)
    EVT_MIDDLE_DOWN(tone_curve_view::on_mouse_down)
    EVT_MOTION(tone_curve_view::on_motion)
    EVT_LEFT_UP(tone_curve_view::on_mouse_up)
    EVT_RIGHT_UP(tone_curve_view::on_mouse_up)
    EVT_MIDDLE_UP(tone_curve_view::on_mouse_up)
    EVT_MOUSEWHEEL(tone_curve_view::on_wheel)
    EVT_MOUSE_CAPTURE_LOST(tone_curve_view::on_capture_lost)
wxEND_EVENT_TABLE()

namespace {

// The factors are nearly reciprocal, so one wheel step out and one in restore the width as long as
// the limits in zoom are not reached.
constexpr float tone_view_zoom_out = 1.2f;
constexpr float tone_view_zoom_in = 0.8333333f;
// A curve always keeps this many points: fewer have no segment to evaluate.
constexpr int tone_view_min_points = 2;
// More grid lines than pixels draw nothing visible.
constexpr int tone_view_max_lines = 4096;
// Pixels between the vertical axis's labels and the left edge, and kept free around
// every label.
constexpr int tone_view_label_inset = 2;
constexpr int tone_view_label_gap = 1;
// A control point is drawn as a square this many pixels each way from its place.
constexpr int tone_view_point_half = 3;

} // namespace

// The scale depends on the client size, so a resize moves everything and needs a full repaint, not
// just the newly exposed strip.
tone_curve_view::tone_curve_view(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style)
    : wxControl(parent, id, pos, size, style | wxFULL_REPAINT_ON_RESIZE, wxDefaultValidator, wxT("control"))
{
    // Stops the background from being erased before a paint; draw fills the whole client area
    // itself.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    own_connection_ = property_changed.connect([this](const property_event_args&) { Refresh(false); });
}

void tone_curve_view::set_view_min(const float_point& p)
{
    // An unchanged corner sends no event and causes no repaint.
    if (p == view_min_)
        return;
    const float_point old = view_min_;
    view_min_ = p;
    property_changed(property_event_args(boost::any(this), "view_min", boost::any(old), boost::any(p)));
}

void tone_curve_view::set_view_max(const float_point& p)
{
    if (p == view_max_)
        return;
    const float_point old = view_max_;
    view_max_ = p;
    property_changed(property_event_args(boost::any(this), "view_max", boost::any(old), boost::any(p)));
}

void tone_curve_view::set_curve(tone_curve* curve)
{
    if (curve == curve_)
        return;
    tone_curve* old = curve_;
    curve_ = curve;
    // The index belongs to the old curve and could name a different point, or none, in the new
    // one.
    picked_ = -1;
    curve_connection_.disconnect();
    if (curve_)
        curve_connection_ = curve_->changed.connect([this](const event_args&) { Refresh(false); });
    // Sent last, so that listeners already find the new curve, no picked point and the new
    // connection in place.
    property_changed(property_event_args(boost::any(this), "curve", boost::any(old), boost::any(curve)));
}

void tone_curve_view::reset_range()
{
    set_view_min(float_point(-0.1f, -0.1f));
    set_view_max(float_point(1.1f, 1.1f));
}

void tone_curve_view::zoom(float factor)
{
    const float c = (view_min_.x + view_max_.x) * 0.5f;
    // Scales about the centre and leaves the vertical range alone. From -0.1 to 1.1 the width is
    // 1.2; a factor of 1.2 makes it 1.44 around 0.5, so the view runs from about -0.22 to 1.22.
    const float width = std::min(std::max((view_max_.x - view_min_.x) * factor, min_view_width), max_view_width);
    const float d = width * 0.5f;
    // Centre and half width were computed beforehand because this call already changes view_min_.
    set_view_min(float_point(c - d, view_min_.y));
    set_view_max(float_point(c + d, view_max_.y));
}

int tone_curve_view::to_view_x(float x) const
{
    const wxRect r(GetClientSize());
    // An empty range would divide by zero.
    if (view_max_.x == view_min_.x)
        return 0;
    // With a view from 0 to 1 on 100 pixels, 0.5 falls on pixel 50. The cast cuts towards zero, so
    // converting to a pixel and back can lose up to a pixel.
    return static_cast<int>((x - view_min_.x) * r.width / (view_max_.x - view_min_.x) + r.x);
}

int tone_curve_view::to_view_y(float y) const
{
    const wxRect r(GetClientSize());
    if (view_max_.y == view_min_.y)
        return 0;
    // Pixel rows grow downwards and curve values upwards, so the axis is flipped. With a view from
    // 0 to 1 on 100 rows, 0 falls on row 99, the bottom one, and 0.5 on row 49.
    return static_cast<int>((r.y + r.height - 1) - (y - view_min_.y) * r.height / (view_max_.y - view_min_.y));
}

float tone_curve_view::to_curve_x(int px) const
{
    const wxRect r(GetClientSize());
    // A window without width has no scale to divide by.
    if (r.width == 0)
        return 0.0f;
    return (px - r.x) * (view_max_.x - view_min_.x) / r.width + view_min_.x;
}

float tone_curve_view::to_curve_y(int py) const
{
    const wxRect r(GetClientSize());
    if (r.height == 0)
        return 0.0f;
    // Inverse of to_view_y: the extra -1 makes the bottom row stand for the view's minimum. With
    // 100 rows and a view from 0 to 1, row 99 gives 0 and row 49 gives 0.5.
    return (r.y + r.height - py - 1) * (view_max_.y - view_min_.y) / r.height + view_min_.y;
}

std::vector<float> tone_curve_view::grid_values(float lo, float hi, float step)
{
    // The multiples of the step above `lo` and below `hi`, by integer index: adding
    // a small step to a large float stops changing it.
    std::vector<float> values;
    // Index of the first multiple strictly above lo. For lo -0.1 and step 0.5, -0.2 + 1 is floored
    // to 0, and with hi 1.1 the values are 0, 0.5 and 1. A lo that is itself a multiple is left
    // out. The step must not be zero.
    const float first = std::floor(lo / step + 1.0f);
    for (int i = 0; i < tone_view_max_lines; ++i) {
        const float v = step * (first + static_cast<float>(i));
        // Written as a negation so that a NaN also ends the loop.
        if (!(v < hi))
            break;
        values.push_back(v);
    }
    return values;
}

void tone_curve_view::draw_grid(wxDC& dc, float step, bool vertical_lines)
{
    const wxRect r(GetClientSize());
    for (float v : vertical_lines ? grid_values(view_min_.x, view_max_.x, step)
                                  : grid_values(view_min_.y, view_max_.y, step)) {
        if (vertical_lines) {
            const int x = to_view_x(v);
            dc.DrawLine(x, r.y, x, r.y + r.height - 1);
        } else {
            const int y = to_view_y(v);
            dc.DrawLine(r.x, y, r.x + r.width - 1, y);
        }
    }
}

std::vector<wxRect> tone_curve_view::point_squares() const
{
    std::vector<wxRect> squares;
    // A point at pixel 50 gets a square from 47 to 52.
    if (curve_)
        for (const tone_curve::control_point& p : curve_->all_cp())
            squares.push_back(wxRect(to_view_x(p.first) - tone_view_point_half, to_view_y(p.second) - tone_view_point_half,
                                     2 * tone_view_point_half, 2 * tone_view_point_half));
    return squares;
}

std::vector<tone_curve_view::axis_label> tone_curve_view::axis_labels() const
{
    const wxRect r(GetClientSize());
    const std::vector<wxRect> squares = point_squares();
    std::vector<axis_label> labels;
    // Growing one rectangle by the gap before the test demands at least one free pixel between the
    // two, not merely that they do not overlap.
    const auto apart = [](const wxRect& rect, const wxRect& other) {
        return !wxRect(rect).Inflate(tone_view_label_gap, tone_view_label_gap).Intersects(other);
    };
    const auto place = [&](const wxString& text, int centre, bool horizontal_axis) {
        int width = 0;
        int height = 0;
        // Measured in the font that draw uses for the labels; a different one there would make
        // these rectangles wrong.
        GetTextExtent(text, &width, &height, nullptr, nullptr, wxSMALL_FONT);
        // Centred on its grid line, kept inside the client area.
        wxRect rect(r.x + tone_view_label_inset, r.y + r.height - height, width, height);
        // The outer max wins when the text is wider than the client area, so such a label starts
        // at the left edge.
        if (horizontal_axis)
            rect.x = std::max(r.x, std::min(centre - width / 2, r.x + r.width - width));
        else
            rect.y = std::max(r.y, std::min(centre - height / 2, r.y + r.height - height));
        // A point over the label would hide it (in a squeezed view the corner point
        // lies on "0.0"): the label moves beside the point, along its axis.
        std::vector<wxRect> tries = {rect};
        for (const wxRect& square : squares) {
            if (apart(rect, square)) continue;
            // GetRight is the last pixel inside the square, so starting two further on leaves the
            // one free pixel that apart requires.
            const int step = tone_view_label_gap + 1;
            wxRect beside = rect;
            if (horizontal_axis) {
                beside.x = square.GetRight() + step;
                tries.push_back(beside);
                beside.x = square.x - step - width;
            } else {
                beside.y = square.y - step - height;
                tries.push_back(beside);
                beside.y = square.GetBottom() + step;
            }
            tries.push_back(beside);
        }
        // The place on the grid line is tried first, then both sides of each point covering it;
        // the first free one is taken.
        for (const wxRect& tried : tries) {
            // The original place is exempt because a label larger than the client area could never
            // pass this test.
            if (tried != rect && !r.Contains(tried)) continue;
            const auto clear_of_labels = std::all_of(labels.begin(), labels.end(),
                                                     [&](const axis_label& placed) { return apart(tried, placed.rect); });
            const auto clear_of_points = std::all_of(squares.begin(), squares.end(),
                                                     [&](const wxRect& square) { return apart(tried, square); });
            if (clear_of_labels && clear_of_points) {
                labels.push_back({text, tried});
                return;
            }
        }
        // A label that would touch one placed before it, or a point, is left out.
    };
    // The test also keeps a zero step out of the division in grid_values.
    if (label_step_.x > 0.0f)
        for (float v : grid_values(view_min_.x, view_max_.x, label_step_.x))
            place(wxString::Format("%.1f", v), to_view_x(v), true);
    if (label_step_.y > 0.0f)
        for (float v : grid_values(view_min_.y, view_max_.y, label_step_.y))
            place(wxString::Format("%.1f", v), to_view_y(v), false);
    return labels;
}

void tone_curve_view::draw(wxDC& dc)
{
    const wxRect r(GetClientSize());
    const wxColour face = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE);
    dc.SetBrush(wxBrush(face, wxBRUSHSTYLE_SOLID));
    dc.SetPen(wxPen(face, 1, wxPENSTYLE_SOLID));
    dc.DrawRectangle(r);
    dc.SetPen(*wxLIGHT_GREY_PEN);
    if (grid_step_.x > 0.0f)
        draw_grid(dc, grid_step_.x, true);
    if (grid_step_.y > 0.0f)
        draw_grid(dc, grid_step_.y, false);
    if (curve_) {
        dc.SetPen(*wxBLACK_PEN);
        int previous = 0;
        // One value is computed per pixel column, and a vertical stroke to the previous row closes
        // the gaps where the curve is steep. DrawLine leaves out its end point, so equal rows
        // would draw nothing and get a single point instead.
        for (int px = r.x; px < r.x + r.width - 1; ++px) {
            const int py = to_view_y(curve_->value(to_curve_x(px)));
            if (px == r.x || py == previous)
                dc.DrawPoint(px, py);
            else
                dc.DrawLine(px, py, px, previous);
            previous = py;
        }
    }
    // The labels lie over the grid and the curve, on the face colour as far as the
    // edge beside them: in a small view the curve runs through the corner where
    // "0.0" stands, and a stroke of it left between the edge and "0.5" would read
    // "-0.5". The points, which the user grabs, lie over everything.
    dc.SetFont(*wxSMALL_FONT);
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(face, wxBRUSHSTYLE_SOLID));
    for (const axis_label& label : axis_labels()) {
        dc.DrawRectangle(wxRect(label.rect).Inflate(tone_view_label_inset, tone_view_label_inset));
        dc.DrawText(label.text, label.rect.GetPosition());
    }
    if (!curve_)
        return;
    dc.SetPen(*wxBLACK_PEN);
    dc.SetBrush(wxBrush(face, wxBRUSHSTYLE_SOLID));
    for (const wxRect& square : point_squares()) dc.DrawRectangle(square);
}

void tone_curve_view::on_paint(wxPaintEvent&)
{
    // Drawing goes to an off-screen bitmap that is copied to the window when dc is destroyed,
    // which avoids flicker.
    wxBufferedPaintDC dc(this, wxBUFFER_CLIENT_AREA);
    draw(dc);
}

int tone_curve_view::pick_point(const wxPoint& mouse) const
{
    if (!curve_)
        return -1;
    // Only the two points i and i + 1 are tested, and the lower index wins when both are in reach.
    // The bounds check covers an index before the first or after the last point.
    const int i = curve_->find_segment(to_curve_x(mouse.x));
    for (int candidate : {i, i + 1}) {
        if (candidate < 0 || candidate >= curve_->cp_count())
            continue;
        const tone_curve::control_point& p = curve_->cp(candidate);
        // The distance counts separately on each axis, so a click 8 pixels off both ways still
        // hits.
        if (std::abs(to_view_x(p.first) - mouse.x) <= pick_distance &&
            std::abs(to_view_y(p.second) - mouse.y) <= pick_distance)
            return candidate;
    }
    return -1;
}

int tone_curve_view::add_point_on_curve(const wxPoint& mouse)
{
    if (!curve_)
        return -1;
    const float x = to_curve_x(mouse.x);
    const float y = curve_->value(x);
    // Only the vertical distance counts: with the curve at row 40, a click at row 48 adds a point
    // and one at row 49 does not. The point takes the curve's own height, not the mouse's.
    if (std::abs(to_view_y(y) - mouse.y) > pick_distance)
        return -1;
    return curve_->add_cp(x, y, true);
}

void tone_curve_view::on_mouse_down(wxMouseEvent& event)
{
    SetFocus();
    const bool recorded = drag_.on_button_down(this, event);
    if (recorded && event.LeftDown() && curve_) {
        // Opened before the point is added or removed, so that this change belongs to the same
        // gesture as the drag after it.
        curve_->set_editing(true);
        int c = pick_point(event.GetPosition());
        bool added = false;
        if (c < 0) {
            c = add_point_on_curve(event.GetPosition());
            added = c >= 0;
        }
        if (c < 0) {
            Refresh(false);
            return;
        }
        // Without the test of added, a Ctrl click on the bare curve would insert a point and
        // remove it at once.
        if (!event.ControlDown() || added) {
            picked_ = c;
        } else if (curve_->cp_count() > tone_view_min_points) {
            curve_->remove_cp(c, true);
            // The indices after the removed point have moved.
            picked_ = -1;
        }
    }
    Refresh(false);
}

void tone_curve_view::on_motion(wxMouseEvent& event)
{
    if (!curve_ || !drag_.on_motion(event))
        return;
    const int buttons = drag_.buttons;
    const wxRect r(GetClientSize());
    if (buttons == mouse_drag_tracker::left_dragging) {
        if (picked_ >= curve_->cp_count())
            picked_ = -1;
        if (picked_ >= 0) {
            // Keeps the position inside the client area, so a point dragged out of the window
            // stops at its edge.
            const wxPoint p(std::min(std::max(drag_.current.x, r.x), r.x + r.width - 1),
                            std::min(std::max(drag_.current.y, r.y), r.y + r.height - 1));
            const float_point c = to_curve(p);
            curve_->set_cp_pos(picked_, c.x, c.y, true);
        }
    } else if (buttons == mouse_drag_tracker::right_dragging || buttons == mouse_drag_tracker::middle_dragging) {
        // Both positions are converted with the same view before either corner moves. In a view
        // from 0 to 1 on 100 pixels, 10 pixels to the right give 0.1, and the view becomes -0.1 to
        // 0.9, so the curve follows the mouse.
        const float_point d = to_curve(wxPoint(drag_.current.x, drag_.current.y)) -
                              to_curve(wxPoint(drag_.previous.x, drag_.previous.y));
        set_view_min(view_min_ - d);
        set_view_max(view_max_ - d);
    }
    Refresh(false);
}

void tone_curve_view::end_gesture()
{
    // A release that has no open edit must not close one.
    if (curve_ && curve_->is_editing())
        curve_->set_editing(false);
}

void tone_curve_view::on_mouse_up(wxMouseEvent& event)
{
    const bool dragged = drag_.on_button_up(this, event);
    // Releasing another button during a left drag leaves the edit open. A plain click keeps its
    // point picked; a drag lets go of it.
    if (event.LeftUp()) {
        if (dragged)
            picked_ = -1;
        end_gesture();
    }
    Refresh(false);
}

void tone_curve_view::on_capture_lost(wxMouseCaptureLostEvent&)
{
    drag_.reset(nullptr);
    picked_ = -1;
    // The button release may never arrive after the capture is lost, so the edit is closed here;
    // otherwise the curve would stay in editing mode.
    end_gesture();
}

void tone_curve_view::on_wheel(wxMouseEvent& event)
{
    // A rotation of zero would otherwise count as zooming in below.
    if (event.GetWheelAxis() != wxMOUSE_WHEEL_VERTICAL || event.GetWheelRotation() == 0)
        return;
    zoom(event.GetWheelRotation() < 0 ? tone_view_zoom_out : tone_view_zoom_in);
}

} // namespace pelarn
