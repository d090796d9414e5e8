// The symbols with which lights draw themselves in the model view, made of the wire
// figures of the drawing utilities.
#pragma once
#include "core/matrix.h"
#include "models/view/drawing_util.h"

namespace pelarn {

class model_view_drawing;

// The divisions of every circle the lights draw.
constexpr int light_figure_divisions = 32;

// The light symbol is this many units across its circles; its rays reach 1.5 times
// as far.
constexpr float light_symbol_radius = 100.0f;

// The light symbol, the rays figure of light_symbol_radius, centred on `centre`.
void draw_light_symbol(model_view_drawing& d, const vector& centre);

// The line from `from` to `tip`, then an arrow head 100 long and 50 wide whose apex is
// `tip`, pointing along the unit `direction`. A zero direction gives the head no
// orientation: it is left out rather than drawn from undefined points.
void draw_light_arrow(model_view_drawing& d, const vector& from, const vector& tip, const vector& direction);

} // namespace pelarn
