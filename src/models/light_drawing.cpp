#include "models/light_drawing.h"

#include <cmath>
#include <stdexcept>

#include "core/model_view_drawing.h"
#include "util/error.h"

namespace pelarn {

namespace {

constexpr float two_pi = 2.0f * 3.1415927f;
constexpr int ray_count = 8;
constexpr float ray_inner_radius = 1.25f;
constexpr float ray_outer_radius = 1.5f;
constexpr float arrow_radius = 50.0f;
constexpr float arrow_length = 100.0f;

void check_divisions(int divisions)
{
    if (divisions <= 0) PELARN_THROW(std::invalid_argument, "invalid division");
}

float angle_of(int k, int count)
{
    return two_pi * static_cast<float>(k) / static_cast<float>(count);
}

// A loop of `divisions` points p(a) for a = 0 .. 2π, each through the matrix.
template <class Point>
void draw_loop(model_view_drawing& d, const matrix& m, int divisions, Point point)
{
    d.begin(model_view_drawing::line_loop);
    for (int k = 0; k < divisions; ++k)
        d.vertex(m * point(angle_of(k, divisions)));
    d.end();
}

void draw_line(model_view_drawing& d, const matrix& m, const vector& a, const vector& b)
{
    d.vertex(m * a);
    d.vertex(m * b);
}

} // namespace

void draw_light_bulb(model_view_drawing& d, const matrix& m, int divisions)
{
    check_divisions(divisions);
    draw_loop(d, m, divisions, [](float a) { return vector(std::cos(a), std::sin(a), 0.0f); });
    draw_loop(d, m, divisions, [](float a) { return vector(0.0f, std::cos(a), std::sin(a)); });
    draw_loop(d, m, divisions, [](float a) { return vector(std::sin(a), 0.0f, std::cos(a)); });
}

void draw_light_rays(model_view_drawing& d, const matrix& m, int divisions)
{
    draw_light_bulb(d, m, divisions);
    d.begin(model_view_drawing::lines);
    for (int k = 0; k < ray_count; ++k) {
        const float a = angle_of(k, ray_count);
        const vector dir(std::cos(a), std::sin(a), 0.0f);
        draw_line(d, m, dir * ray_inner_radius, dir * ray_outer_radius);
    }
    d.end();
}

void draw_cone(model_view_drawing& d, const matrix& m, int divisions)
{
    check_divisions(divisions);
    draw_loop(d, m, divisions, [](float a) { return vector(std::sin(a), 0.0f, std::cos(a)); });
    const vector base[] = {vector(0, 0, 1), vector(1, 0, 0), vector(0, 0, -1), vector(-1, 0, 0)};
    const vector apex(0.0f, 1.0f, 0.0f);
    d.begin(model_view_drawing::lines);
    for (const vector& p : base)
        draw_line(d, m, vector(), p);
    for (const vector& p : base)
        draw_line(d, m, p, apex);
    d.end();
}

void draw_cylinder(model_view_drawing& d, const matrix& m, int divisions)
{
    check_divisions(divisions);
    for (const float y : {-1.0f, 1.0f})
        draw_loop(d, m, divisions, [y](float a) { return vector(std::sin(a), y, std::cos(a)); });
    const vector sides[] = {vector(0, 0, 1), vector(1, 0, 0), vector(0, 0, -1), vector(-1, 0, 0)};
    d.begin(model_view_drawing::lines);
    for (const vector& p : sides)
        draw_line(d, m, p - vector::y_dir(), p + vector::y_dir());
    d.end();
}

void draw_light_symbol(model_view_drawing& d, const vector& centre)
{
    draw_light_rays(d, matrix().equally_scale(light_symbol_radius).translate(centre), light_figure_divisions);
}

void draw_light_arrow(model_view_drawing& d, const vector& from, const vector& tip, const vector& direction)
{
    d.begin(model_view_drawing::lines);
    d.vertex(from);
    d.vertex(tip);
    d.end();
    if (direction == vector()) return;
    const matrix head = matrix()
                            .equally_scale(arrow_radius)
                            .scale(vector::y_dir(), arrow_length / arrow_radius)
                            .transform_of(vector::y_dir(), direction)
                            .translate(tip - direction * arrow_length);
    draw_cone(d, head, light_figure_divisions);
}

} // namespace pelarn
