/*
 * Projects the vertices in one pass at construction, leaving the accessors as plain lookups by
 * vertex index.
 */
#include "models/mesh/mesh_window_points.h"

#include "core/geometry.h"
#include "models/view/model_view.h"

namespace pelarn {

mesh_window_points::mesh_window_points(const std::vector<vertex>& vertices, const matrix& globalization,
                                       const model_view& view)
    : window_(vertices.size()), depth_(vertices.size()), placed_(vertices.size(), 0)
{
    const matrix to_window = view.projection_view_matrix() * globalization;
    const matrix to_eye = view.view_matrix() * globalization;
    const bool divides = view.divides_by_depth();
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        const vector& p = vertices[i].pos;
        depth_[i] = -(to_eye * p).z;
        // Written as a negation so that a NaN depth is skipped too. The depth stays stored, but
        // the pixel is not set, so check `placed` before using `window`.
        if (divides && !(depth_[i] > 0.0f)) continue;
        const vector w = to_window * p;
        placed_[i] = to_screen_point(w.x, w.y, window_[i]) ? 1 : 0;
    }
}

} // namespace pelarn
