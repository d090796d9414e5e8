// The coordinate services of a model view that the light and camera models use for
// their software hit tests and region selection. A service that is not installed is
// the view's own geometry (models/view/model_view.h); tests install plain functions
// in their place to give a view of their own making.
#pragma once
#include <functional>

#include "core/matrix.h"
#include "core/screen_point.h"
#include "core/vector.h"

namespace pelarn {

class model_view;

class model_view_services {
public:
    struct functions {
        // World to window pixels, applied to a point with the w divide.
        std::function<matrix(model_view&)> projection_view_matrix;
        // The view's camera coordinates to world.
        std::function<matrix(model_view&)> inverse_view_matrix;
        // (view, window point, range in pixels, world point, depth out or null)
        std::function<bool(model_view&, const screen_point&, int, const vector&, float*)> hit_test_point;
        // (view, window point, range in pixels, segment ends, depth out or null)
        std::function<bool(model_view&, const screen_point&, int, const vector&, const vector&, float*)>
            hit_test_segment;
        // (view, window point, triangle corners, depth out or null)
        std::function<bool(model_view&, const screen_point&, const vector&, const vector&, const vector&,
                             float*)>
            hit_test_triangle;
        // (view, world length, world point): the length in window pixels at that point.
        std::function<float(model_view&, float, const vector&)> world_to_pixels;
    };

    // Replaces every service; default-constructed functions uninstall them.
    static void install(const functions& f);

    static matrix projection_view_matrix(model_view& view);
    static matrix inverse_view_matrix(model_view& view);
    static bool hit_test_point(model_view& view, const screen_point& point, int range, const vector& p,
                               float* depth);
    static bool hit_test_segment(model_view& view, const screen_point& point, int range, const vector& a,
                                 const vector& b, float* depth);
    static bool hit_test_triangle(model_view& view, const screen_point& point, const vector& a, const vector& b,
                                  const vector& c, float* depth);
    static float world_to_pixels(model_view& view, float length, const vector& p);

    // The integer window position of a world point: the projection truncated toward 0
    // and clamped to the int range. A point without a window pixel (behind the eye of a
    // perspective camera, or not finite) lands on the far corner (INT_MIN, INT_MIN),
    // outside every window and every region the user can draw.
    static screen_point window_position(model_view& view, const vector& p);
};

} // namespace pelarn
