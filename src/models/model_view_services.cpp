/*
 * Sends each coordinate query of a view either to an installed function or to the view's own
 * method. The functions live in one shared set that install replaces as a whole, so a replacement
 * affects every view.
 */
#include "models/model_view_services.h"

#include <limits>

#include "core/geometry.h"
#include "models/view/model_view.h"

namespace pelarn {

namespace {

// Until the first install the members are empty std::function objects, which test false and select
// the view's own geometry.
model_view_services::functions& installed()
{
    static model_view_services::functions f;
    return f;
}

} // namespace

void model_view_services::install(const functions& f)
{
    installed() = f;
}

matrix model_view_services::projection_view_matrix(model_view& view)
{
    const functions& f = installed();
    // Each service is tested separately, so a set with only some members filled mixes its
    // functions with the view's own methods.
    return f.projection_view_matrix ? f.projection_view_matrix(view) : view.projection_view_matrix();
}

matrix model_view_services::inverse_view_matrix(model_view& view)
{
    const functions& f = installed();
    return f.inverse_view_matrix ? f.inverse_view_matrix(view) : view.inverse_view_matrix();
}

bool model_view_services::hit_test_point(model_view& view, const screen_point& point, int range, const vector& p,
                                         float* depth)
{
    const functions& f = installed();
    return f.hit_test_point ? f.hit_test_point(view, point, range, p, depth)
                            : view.hit_test_point(point, range, p, depth);
}

bool model_view_services::hit_test_segment(model_view& view, const screen_point& point, int range, const vector& a,
                                           const vector& b, float* depth)
{
    const functions& f = installed();
    return f.hit_test_segment ? f.hit_test_segment(view, point, range, a, b, depth)
                              : view.hit_test_segment(point, range, a, b, depth);
}

bool model_view_services::hit_test_triangle(model_view& view, const screen_point& point, const vector& a,
                                            const vector& b, const vector& c, float* depth)
{
    const functions& f = installed();
    return f.hit_test_triangle ? f.hit_test_triangle(view, point, a, b, c, depth)
                               : view.hit_test_triangle(point, a, b, c, depth);
}

float model_view_services::world_to_pixels(model_view& view, float length, const vector& p)
{
    const functions& f = installed();
    return f.world_to_pixels ? f.world_to_pixels(view, length, p) : view.world_to_pixels(length, p);
}

screen_point model_view_services::window_position(model_view& view, const vector& p)
{
    constexpr int nowhere = std::numeric_limits<int>::min();
    // The result is preset to the far corner, so a projection that writes no position leaves that
    // value to be returned.
    screen_point q(nowhere, nowhere);
    // This has no function of its own in the set: installing projection_view_matrix redirects it
    // too, while installing only hit tests leaves it with the view.
    if (installed().projection_view_matrix) {
        const vector w = installed().projection_view_matrix(view) * p;
        to_screen_point(w.x, w.y, q);
    } else {
        view.project(p, q);
    }
    return q;
}

} // namespace pelarn
