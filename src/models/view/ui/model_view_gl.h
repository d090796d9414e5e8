// The OpenGL side of a model view's projection: the GL matrices that match the
// headless mapping of models/view/model_view.h, so the GL picture, the GL picking
// pass and the software hit tests agree pixel for pixel.
#pragma once
#include "core/matrix.h"
#include "core/screen_point.h"

namespace pelarn {

class model_view;

// Projection of the view's type; with `picking`, narrowed to the pick box around
// `pick` first. The modelview is left to apply_model_matrix.
void apply_projection(const model_view& view, bool picking, const screen_point& pick, int pick_range);
// Window pixels (x right, y down) as coordinates.
void apply_screen_projection(const model_view& view, bool picking, const screen_point& pick, int pick_range);
// The view's look-at times the model matrix.
void apply_model_matrix(const model_view& view, const matrix& model);

} // namespace pelarn
