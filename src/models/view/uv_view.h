// The UV view as the meshes and the UV tools see it: which part of (u, v) space its
// client area shows (a centre and a scale), how uvs map to window pixels and back,
// its display settings, and the state of the press the tools read while they drag
// (the mouse tracker and the click entries). The window that draws it derives from
// this class and reports its client size; nothing here needs a display.
//
// Window pixels have x to the right and y down, while v grows upward: the client's
// lower left corner shows `visible_min`, its upper right corner `visible_max`.
//
// The scale is bounded both ways (`min_uv_per_pixel`, `max_uv_per_pixel`): unbounded
// wheel steps would underflow the scale to 0 for good, or make the grid's unit pass
// draw millions of lines. Settings given a non-finite value keep the old one.
//
// Drag vectors snap to the UV grid through a source the UV editor manager installs,
// so this headless class does not depend on the window library.
#pragma once
#include <vector>

#include <boost/function.hpp>

#include "core/event_args.h"
#include "core/mouse_drag_tracker.h"
#include "core/screen_point.h"
#include "core/uv.h"
#include "models/view/uv_view_click_info.h"

namespace pelarn {

class gl_texture;

class uv_view {
public:
    static constexpr float default_uv_per_pixel = 0.0025f;
    static constexpr float min_uv_per_pixel = 1e-6f;
    static constexpr float max_uv_per_pixel = 10.0f;
    static constexpr float wheel_factor = 1.2f;
    static constexpr float grid_interval_pixels = 20.0f;
    static constexpr float min_grid_spacing = 0.05f;
    static constexpr int default_client_width = 400;
    static constexpr int default_client_height = 400;

    // Every view is in the process-wide list of live views while it exists.
    uv_view();
    uv_view(const uv_view&) = delete;
    uv_view& operator=(const uv_view&) = delete;
    virtual ~uv_view();

    // Repaints now, or at the window system's next paint; a view without a window
    // has nothing to paint.
    virtual void refresh(bool now) { (void)now; }
    // `refresh` of every live view (the tools call it when their handle moves).
    static void refresh_all_views(bool now);
    static const std::vector<uv_view*>& views();

    // Each setter does nothing for an equal value, otherwise stores it and fires
    // property_changed (sender: the view) with both values. Nothing is recorded.
    float uv_per_pixel() const { return uv_per_pixel_; }
    // Clamped to the scale bounds; a non-finite value is ignored.
    void set_uv_per_pixel(const float& value);
    // The uv shown at the middle of the client area; a non-finite one is ignored.
    pelarn::uv center() const { return center_; }
    void set_center(const pelarn::uv& value);
    // The uv under the pointer, for the status line.
    pelarn::uv cursor_pos() const { return cursor_pos_; }
    void set_cursor_pos(const pelarn::uv& value);
    // The dragging editors skip drawing and picking their handle when it is off.
    bool handle_shown() const { return handle_shown_; }
    void set_handle_shown(const bool& value);
    bool grid_shown() const { return grid_shown_; }
    void set_grid_shown(const bool& value);
    bool back_texture_shown() const { return back_texture_shown_; }
    void set_back_texture_shown(const bool& value);
    // The texture drawn over the uv unit square; not owned.
    gl_texture* back_texture() const { return back_texture_; }
    void set_back_texture(gl_texture* const& value);
    // Only the selected faces are drawn, picked and region-selected.
    bool hide_unselected_faces() const { return hide_unselected_faces_; }
    void set_hide_unselected_faces(const bool& value);
    // A click on overlapping uvs takes only the first one.
    bool select_separating() const { return select_separating_; }
    void set_select_separating(const bool& value);
    // Picks with the GL selection buffer (true) or the software hit tests.
    bool do_hittest_by_opengl() const { return do_hittest_by_opengl_; }
    void set_do_hittest_by_opengl(const bool& value);
    property_signal property_changed;

    virtual int client_width() const { return client_width_; }
    virtual int client_height() const { return client_height_; }
    void set_client_size(int width, int height);

    pelarn::uv visible_min() const;
    pelarn::uv visible_max() const;
    // The window pixel of a uv, each coordinate truncated toward zero (and clamped to
    // the int range; a non-finite uv lands on (0, 0)).
    screen_point uv_to_pixel(const pelarn::uv& t) const;
    // The same; false (and `out` untouched) for a uv that is not finite.
    bool uv_to_pixel(const pelarn::uv& t, screen_point& out) const;
    pelarn::uv pixel_to_uv(const screen_point& p) const;
    // True when the uv's pixel lies at most `range` pixels from p (the border counts).
    bool is_within_pixels(const screen_point& p, int range, const pelarn::uv& t) const;

    // The fine grid's spacing: the first of 0.05, 0.1, 0.5, 1, 5, ... that is at
    // least grid_interval_pixels long on screen.
    float grid_spacing() const;

    // --- navigation ---
    // A positive rotation zooms in by the wheel factor, anything else out; the centre stays.
    void zoom_by_wheel(int rotation);
    // Moves the content with the pointer, from the tracker's previous to current point.
    void pan();

    // --- the running press ---
    mouse_drag_tracker& tracker() { return tracker_; }
    const mouse_drag_tracker& tracker() const { return tracker_; }
    // The modifier keys (the tracker's bits) held at the latest mouse event; the
    // tracker keeps those of the press.
    int held_modifiers() const { return held_modifiers_; }
    void set_held_modifiers(int modifiers) { held_modifiers_ = modifiers; }
    // What the latest left press picked; emptied at the left release.
    std::vector<uv_view_click_info>& click_entries() { return click_entries_; }
    const std::vector<uv_view_click_info>& click_entries() const { return click_entries_; }
    // The uv under the current pointer minus the uv under the press, both ends first
    // snapped to the UV grid when `snap` is set.
    pelarn::uv drag_vector(bool snap) const;

    // The uv snapped to the UV grid by the installed source; unchanged without one.
    static pelarn::uv snap_to_grid(const pelarn::uv& t);
    // Installs the snapping function (the UV editor manager's); empty uninstalls it.
    static void set_snap_source(boost::function<pelarn::uv(const pelarn::uv&)> source);

private:
    template <class T>
    void set_view_property(T& member, const T& value, const char* name);

    float uv_per_pixel_ = default_uv_per_pixel;
    pelarn::uv center_ = pelarn::uv(0.5f, 0.5f);
    pelarn::uv cursor_pos_;
    bool handle_shown_ = true;
    bool grid_shown_ = true;
    bool back_texture_shown_ = true;
    gl_texture* back_texture_ = nullptr;
    bool hide_unselected_faces_ = false;
    bool select_separating_ = false;
    bool do_hittest_by_opengl_ = true;
    int client_width_ = default_client_width;
    int client_height_ = default_client_height;
    mouse_drag_tracker tracker_;
    int held_modifiers_ = 0;
    std::vector<uv_view_click_info> click_entries_;
};

} // namespace pelarn
