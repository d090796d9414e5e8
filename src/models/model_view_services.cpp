#include "models/model_view_services.h"

namespace pelarn {

namespace {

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
    return f.projection_view_matrix ? f.projection_view_matrix(view) : matrix();
}

matrix model_view_services::inverse_view_matrix(model_view& view)
{
    const functions& f = installed();
    return f.inverse_view_matrix ? f.inverse_view_matrix(view) : matrix();
}

bool model_view_services::hit_test_point(model_view& view, const screen_point& point, int range, const vector& p,
                                         float* depth)
{
    const functions& f = installed();
    return f.hit_test_point && f.hit_test_point(view, point, range, p, depth);
}

bool model_view_services::hit_test_segment(model_view& view, const screen_point& point, int range, const vector& a,
                                           const vector& b, float* depth)
{
    const functions& f = installed();
    return f.hit_test_segment && f.hit_test_segment(view, point, range, a, b, depth);
}

bool model_view_services::hit_test_triangle(model_view& view, const screen_point& point, const vector& a,
                                            const vector& b, const vector& c, float* depth)
{
    const functions& f = installed();
    return f.hit_test_triangle && f.hit_test_triangle(view, point, a, b, c, depth);
}

float model_view_services::world_to_pixels(model_view& view, float length, const vector& p)
{
    const functions& f = installed();
    return f.world_to_pixels ? f.world_to_pixels(view, length, p) : length;
}

screen_point model_view_services::window_position(model_view& view, const vector& p)
{
    const vector w = projection_view_matrix(view) * p;
    return screen_point(static_cast<int>(w.x), static_cast<int>(w.y));
}

} // namespace pelarn
