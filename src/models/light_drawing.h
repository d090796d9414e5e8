// The wire figures with which lights draw themselves in the model view. Each figure
// is given in its own unit frame and drawn through a matrix that places it, applied
// to every point here, so the drawing context keeps the model matrix it has.
#pragma once
#include "core/matrix.h"

namespace pelarn {

class model_view_drawing;

// The divisions of every circle the lights draw.
constexpr int light_figure_divisions = 32;

// The light symbol is this many units across its circles; its rays reach 1.5 times
// as far.
constexpr float light_symbol_radius = 100.0f;

// Three unit circles about the origin, around the z, x and y axes in that order, each
// a line loop of `divisions` points. std::invalid_argument "invalid division" for a
// count of 0 or less; so for the other figures.
void draw_light_bulb(model_view_drawing& d, const matrix& m, int divisions);

// The bulb, then eight rays in the plane z = 0 from radius 1.25 to 1.5.
void draw_light_rays(model_view_drawing& d, const matrix& m, int divisions);

// A cone with its base the unit circle about the y axis at y = 0 and its apex at
// (0, 1, 0): the base loop, spokes from the centre to four base points and edges from
// those points to the apex.
void draw_cone(model_view_drawing& d, const matrix& m, int divisions);

// A wire cylinder of radius 1 about the y axis from y = -1 to 1: the two end circles
// and four lines between them.
void draw_cylinder(model_view_drawing& d, const matrix& m, int divisions);

// The light symbol, the rays figure of light_symbol_radius, centred on `centre`.
void draw_light_symbol(model_view_drawing& d, const vector& centre);

// The line from `from` to `tip`, then an arrow head 100 long and 50 wide whose apex is
// `tip`, pointing along the unit `direction`. A zero direction gives the head no
// orientation: it is left out rather than drawn from undefined points.
void draw_light_arrow(model_view_drawing& d, const vector& from, const vector& tip, const vector& direction);

} // namespace pelarn
