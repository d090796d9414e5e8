// Drawing a shape given in window pixels of one view (a knife stroke, a lasso, the
// trace circle) through the view's drawing context, which takes global points: each
// pixel is carried back to the global point under it at the depth of the last press,
// so the shape lands on those pixels in every kind of view. Drawn in the editor
// overlay layer and colour, without lighting or depth test.
#pragma once
#include <vector>

#include "core/screen_point.h"

namespace pelarn {

class model_view_drawing;

// `kind` is one of the drawing context's primitive kinds (line_strip, line_loop).
// Nothing for a context that draws into no view or for an empty list.
void draw_window_points(model_view_drawing& d, const std::vector<screen_point>& points, int kind);

} // namespace pelarn
