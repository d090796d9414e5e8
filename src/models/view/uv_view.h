// The UV view as the meshes and the UV tools see it: which part of (u, v) space its
// client area shows (a centre and a scale), how uvs map to window pixels and back,
// and whether only the selected faces are shown. The window that draws it derives
// from this class and reports its client size; nothing here needs a display.
//
// Window pixels have x to the right and y down, while v grows upward: the client's
// lower left corner shows `visible_min`, its upper right corner `visible_max`.
#pragma once
#include "core/event_args.h"
#include "core/screen_point.h"
#include "core/uv.h"

namespace pelarn {

class uv_view {
public:
    static constexpr float default_uv_per_pixel = 0.0025f;
    static constexpr int default_client_width = 400;
    static constexpr int default_client_height = 400;

    uv_view() = default;
    uv_view(const uv_view&) = delete;
    uv_view& operator=(const uv_view&) = delete;
    virtual ~uv_view() = default;

    // Each setter does nothing for an equal value, otherwise stores it and fires
    // property_changed (sender: the view) with both values. Nothing is recorded.
    float uv_per_pixel() const { return uv_per_pixel_; }
    void set_uv_per_pixel(const float& value);
    // The uv shown at the middle of the client area.
    pelarn::uv center() const { return center_; }
    void set_center(const pelarn::uv& value);
    // Only the selected faces are drawn, picked and region-selected.
    bool hide_unselected_faces() const { return hide_unselected_faces_; }
    void set_hide_unselected_faces(const bool& value);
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

private:
    float uv_per_pixel_ = default_uv_per_pixel;
    pelarn::uv center_ = pelarn::uv(0.5f, 0.5f);
    bool hide_unselected_faces_ = false;
    bool do_hittest_by_opengl_ = true;
    int client_width_ = default_client_width;
    int client_height_ = default_client_height;
};

} // namespace pelarn
