/*
 * Draws the wire figures of a light in the coordinates of the points it is given: callers pass
 * global points and set the drawing's matrix to identity themselves.
 */
#include "models/light_drawing.h"

#include "core/model_view_drawing.h"

namespace pelarn {

namespace {

constexpr float arrow_radius = 50.0f;
constexpr float arrow_length = 100.0f;

} // namespace

void draw_light_symbol(model_view_drawing& d, const vector& centre)
{
    draw_light_rays(d, matrix().equally_scale(light_symbol_radius).translate(centre), light_figure_divisions);
}

void draw_light_arrow(model_view_drawing& d, const vector& from, const vector& tip, const vector& direction)
{
    // The line comes before the direction test, so a light whose focus lies on its position still
    // passes through here without dividing by anything.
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
    draw_circle(d, head, light_figure_divisions);
}

} // namespace pelarn
