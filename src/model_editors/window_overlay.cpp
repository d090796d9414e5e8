#include "model_editors/window_overlay.h"

#include "core/model_view_drawing.h"
#include "model_editors/handle_editing.h"
#include "models/view/model_view.h"

namespace pelarn {

void draw_window_points(model_view_drawing& d, const std::vector<screen_point>& points, int kind)
{
    model_view* view = d.view();
    if (!view || points.empty()) return;
    // The press point lies in front of the view by construction: it was taken from
    // the view itself.
    const vector depth_reference = model_view::current_pos();
    d.set_matrix(matrix());
    d.enable_lighting(false);
    d.enable_depth_test(false);
    d.set_layer(model_view_drawing::editor_layer);
    d.set_color(editor_drawing_color());
    d.set_drawn_element(nullptr, -1);
    d.begin(kind);
    for (const screen_point& p : points) d.vertex(view->unproject(p, depth_reference));
    d.end();
}

} // namespace pelarn
