// The small unit shapes drawn into a model view pass: the solid tips of the 3D handle
// (box, cone, sphere) and the wire figures of the light and skeleton symbols.
//
// Every shape is given in its own unit frame and placed by the matrix passed in,
// which is applied here to each point (with the w divide) and, through its linear
// part, to each normal (normalised again; a zero result is kept). So the drawing
// context keeps the model matrix it has, and the caller sets colour, material, line
// width and layer before the call. Each GL primitive is opened and closed here: a
// shape is drawn outside an open primitive.
//
// The angles of the round shapes are 2π·i/n worked out in double precision and only
// then rounded to float, so that n points of a circle land alike whatever n is.
#pragma once
#include "core/matrix.h"

namespace pelarn {

class model_view_drawing;

// Solid cube with corners at -1 and 1 on every axis; one quad and one normal per face.
void draw_box(model_view_drawing& d, const matrix& m);

// Solid cone: apex (0, 1, 0), base the unit circle in the plane y = 0, `divisions`
// rim points. The side has horizontal normals, the base faces down.
void draw_cone(model_view_drawing& d, const matrix& m, int divisions);

// Solid unit sphere of `divisions` rows and columns, one normal per corner.
void draw_sphere(model_view_drawing& d, const matrix& m, int divisions);

// Wire cylinder of radius 1 about the y axis from y = -1 to 1: the two end circles
// and four sides.
void draw_wire_cylinder(model_view_drawing& d, const matrix& m, int divisions);

// Wire unit sphere: three great circles, in the xy, yz and zx planes in this order.
void draw_light_bulb(model_view_drawing& d, const matrix& m, int divisions);

// Wire cone: the unit circle in the plane y = 0, spokes from the centre to four fixed
// rim points and edges from them to the apex (0, 1, 0). Four divisions make a square
// pyramid.
void draw_circle(model_view_drawing& d, const matrix& m, int divisions);

// The light bulb and eight rays in the plane z = 0 from radius 1.25 to 1.5.
void draw_light_rays(model_view_drawing& d, const matrix& m, int divisions);

// Every shape refuses a division count of 0 or less with std::invalid_argument
// "invalid division", before anything is drawn.

} // namespace pelarn
