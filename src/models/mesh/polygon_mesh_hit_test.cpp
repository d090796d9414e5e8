// How a polygon mesh is picked and how its elements are selected: the software hit
// test of a click, selection of one element, of all of them and inside a screen
// region, and the positions and directions of the selection. Selection flags are
// view state: no edit, no undo record, one "element_selection" event.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <vector>

#include "core/geometry.h"
#include "core/model_view_drawing.h"
#include "models/mesh/mesh_window_points.h"
#include "models/model_view_camera.h"
#include "models/polygon_mesh.h"
#include "models/selection_region.h"
#include "models/view/model_view.h"
#include "util/error.h"

namespace pelarn {

namespace {

// A cheap rejection before the exact test: a point beyond the box of a triangle's
// window corners on either axis is outside the triangle.
bool mesh_hit_outside_box(const screen_point& p, const screen_point& a, const screen_point& b, const screen_point& c)
{
    // The comparisons are strict, so a point exactly on the box's border still goes on to the
    // exact test.
    return (p.x < a.x && p.x < b.x && p.x < c.x) || (p.x > a.x && p.x > b.x && p.x > c.x) ||
           (p.y < a.y && p.y < b.y && p.y < c.y) || (p.y > a.y && p.y > b.y && p.y > c.y);
}

// Whether vertices have to pass the stricter visibility check: only in a perspective view while
// back hiding is on.
bool mesh_hit_strict(const model_view& view)
{
    return view.is_perspective() && model_view::hide_back();
}

// The corner positions' mean.
vector mesh_face_center(const std::vector<vertex>& vertices, const face& f)
{
    vector sum;
    for (int k = 0; k < f.angle_count; ++k) sum += vertices[f.vertex_indices[k]].pos;
    return sum / static_cast<float>(f.angle_count);
}

vector mesh_edge_midpoint(const std::vector<vertex>& vertices, const edge& e)
{
    return (vertices[e.vertex_indices[0]].pos + vertices[e.vertex_indices[1]].pos) * 0.5f;
}

// Adds one value per selected vertex, edge and face to `sum`; the number of them.
template <class VertexValue, class EdgeValue, class FaceValue>
int mesh_sum_selected(const std::vector<vertex>& vertices, const std::vector<edge>& edges,
                      const std::vector<face>& faces, vector& sum, VertexValue of_vertex, EdgeValue of_edge,
                      FaceValue of_face)
{
    // Each selected element counts once, whatever its kind: an edge selected together with both
    // its end points contributes three values and a count of 3.
    int n = 0;
    for (const vertex& v : vertices) {
        if (!v.select) continue;
        sum += of_vertex(v);
        ++n;
    }
    for (const edge& e : edges) {
        if (!e.select) continue;
        sum += of_edge(e);
        ++n;
    }
    for (const face& f : faces) {
        if (!f.select) continue;
        sum += of_face(f);
        ++n;
    }
    return n;
}

} // namespace

void polygon_mesh::update_back_vertices(const model_view_camera& camera)
{
    update_back_vertices(camera.pos(), camera.eye_dir(), camera.orthogonal());
}

// Finds the nearest hit of the first kind that has one, in the order vertices, edges, faces. On a
// miss the outputs are left untouched, and each of the three output pointers may be null.
bool polygon_mesh::hit_test(const screen_point& point, int range, int element_kinds, model_view& view,
                            int* element_id, int* layer, float* depth)
{
    if (element_kinds == 0) return false;
    const mesh_window_points window(vertices_, globalization_matrix(), view);
    const bool strict = mesh_hit_strict(view);
    const int r = model_view::effective_range(range);
    float best_depth = std::numeric_limits<float>::max();
    int best_id = -1;
    int best_layer = model_view_drawing::default_layer;
    const auto take = [&](int id, int hit_layer, float d) {
        best_id = id;
        best_layer = hit_layer;
        best_depth = d;
    };
    // One pass over the vertex records, so the edge and face loops read bytes: an edge
    // or face is visible exactly when all its vertices are, and it is hittable where
    // its vertices have window pixels at depths within the limits.
    constexpr unsigned char visible = 1, in_view = 2, usable = visible | in_view;
    std::vector<unsigned char> flags(vertices_.size(), 0);
    for (int i = 0; i < vertex_count(); ++i) {
        // The depth is asked for only once the vertex is known to be placed in the window. A
        // visible vertex outside the depth limits gets 1, a fully usable one 3.
        flags[i] = (vertices_[i].is_visible(strict) ? visible : 0) |
                   (window.placed(i) && view.is_visible_depth(window.depth(i)) ? in_view : 0);
    }

    // Vertices win over edges and edges over faces, whatever their depths.
    if ((element_kinds & point_elements) && view.wire_shown()) {
        for (int i = 0; i < vertex_count(); ++i) {
            // Comparing with `usable` demands both bits. The edge test below does the same on the
            // AND of its ends: 3 & 1 gives 1, so one end out of view rules out the edge.
            if (flags[i] != usable || !is_within_distance_2d(window.window(i), point, r)) continue;
            // A vertex's id is its index, while edges and faces go through edge_id and face_id. Of
            // equal depths the first one found stays, as the comparison is strict.
            if (window.depth(i) < best_depth) take(i, model_view_drawing::point_layer, window.depth(i));
        }
    }
    if (best_id < 0 && (element_kinds & line_elements) && view.wire_shown()) {
        for (int i = 0; i < edge_count(); ++i) {
            const edge& e = edges_[i];
            const int a = e.vertex_indices[0], b = e.vertex_indices[1];
            if ((flags[a] & flags[b]) != usable) continue;
            float s = 0.0f;
            if (!is_near_segment_2d(window.window(a), window.window(b), point, r, &s)) continue;
            const float da = window.depth(a), db = window.depth(b);
            // `s` is the fraction of the way from a to b at the picked spot: depths 0.2 and 0.6
            // with s = 0.25 give 0.15 + 0.15 = 0.3.
            const float d = (1.0f - s) * da + s * db;
            if (d < best_depth) take(edge_id(i), model_view_drawing::line_layer, d);
        }
    }
    // Unlike points and lines, faces are tested even when the wire is not shown.
    if (best_id < 0 && (element_kinds & plane_elements)) {
        for (int i = 0; i < face_count(); ++i) {
            const face& f = faces_[i];
            // Starting from the visible bit alone drops in_view from the result: one hidden corner
            // rules out the whole face, while the depth limits are checked for each triangle
            // below.
            unsigned char all = visible;
            for (int k = 0; k < f.angle_count; ++k) all &= flags[f.vertex_indices[k]];
            if (!all) continue;
            const int c0 = f.vertex_indices[0];
            // Splits the face into a fan around corner 0: a quad gives corners 0, 1, 2 and then 0,
            // 2, 3, a triangle just one pass, and a face with fewer than three corners none.
            for (int k = 0; k + 2 < f.angle_count; ++k) {
                const int c1 = f.vertex_indices[k + 1], c2 = f.vertex_indices[k + 2];
                // Skips only this triangle; the other half of a quad can still be hit when its own
                // corners are in view.
                if ((flags[c0] & flags[c1] & flags[c2] & in_view) == 0) continue;
                if (mesh_hit_outside_box(point, window.window(c0), window.window(c1), window.window(c2))) continue;
                float u = 0.0f, v = 0.0f;
                if (!is_in_triangle_2d(window.window(c0), window.window(c1), window.window(c2), point, &u, &v))
                    continue;
                const float da = window.depth(c0), db = window.depth(c1), dc = window.depth(c2);
                // u weighs the second corner, v the third, and the first gets the rest. Depths
                // 0.2, 0.4, 0.6 with u = 0.25 and v = 0.5 give 0.05 + 0.1 + 0.3 = 0.45.
                const float d = da * (1.0f - u - v) + db * u + dc * v;
                if (d < best_depth) {
                    take(face_id(i), model_view_drawing::plane_layer, d);
                    break;
                }
            }
        }
    }
    if (best_id < 0) return false;
    if (element_id) *element_id = best_id;
    if (layer) *layer = best_layer;
    if (depth) *depth = best_depth;
    return true;
}

// One id space covers vertices, edges and faces, so the id alone tells the kind. An id of none of
// them throws before any flag changes or event is raised.
void polygon_mesh::select_element(int element_id, bool value)
{
    if (is_vertex_id(element_id)) {
        vertices_[element_id].select = value;
    } else if (is_edge_id(element_id)) {
        edge_of_id(element_id).select = value;
    } else if (is_face_id(element_id)) {
        face_of_id(element_id).select = value;
    } else {
        PELARN_THROW(std::invalid_argument, "invalid id");
    }
    touch_selection(is_vertex_id(element_id) ? point_elements
                    : is_edge_id(element_id) ? line_elements
                                             : plane_elements);
    raise_property_changed("element_selection");
}

bool polygon_mesh::is_element_selected(int element_id) const
{
    if (is_vertex_id(element_id)) return vertices_[element_id].select;
    if (is_edge_id(element_id)) return edge_of_id(element_id).select;
    if (is_face_id(element_id)) return face_of_id(element_id).select;
    PELARN_THROW(std::invalid_argument, "invalid id");
}

// Kinds missing from the mask keep their flags. The event is raised once per call, even when no
// flag changes, which is why callers clear several kinds with one combined mask.
void polygon_mesh::select_all_elements(bool value, int element_kinds)
{
    if (element_kinds & point_elements) {
        for (vertex& v : vertices_) v.select = value;
    }
    if (element_kinds & line_elements) {
        for (edge& e : edges_) e.select = value;
    }
    if (element_kinds & plane_elements) {
        for (face& f : faces_) f.select = value;
    }
    touch_selection(element_kinds);
    raise_property_changed("element_selection");
}

// Sets the flag to `value` on the elements inside and leaves the others as they were, so
// successive regions add up, or take away when value is false. An edge needs both ends inside and
// a face all its corners; merely crossing the region is not enough.
void polygon_mesh::select_elements_in_region(const selection_region& region, model_view& view, bool value,
                                             int element_kinds)
{
    const bool strict = mesh_hit_strict(view);
    // The back-vertex state depends on the camera, so it is brought up to date before
    // is_visible(strict) is asked below. The camera is dereferenced here, so a strict view must
    // have one.
    if (strict) update_back_vertices(*view.camera());
    const mesh_window_points window(vertices_, globalization_matrix(), view);
    // Worked out once per vertex, so the edge and face loops only look up bytes and the region is
    // not tested again for every shared corner.
    std::vector<char> inside(vertices_.size(), 0);
    for (int i = 0; i < vertex_count(); ++i) {
        inside[i] = vertices_[i].is_visible(strict) && window.placed(i) && region.contains(window.window(i));
    }
    if (element_kinds & point_elements) {
        for (int i = 0; i < vertex_count(); ++i) {
            if (inside[i]) vertices_[i].select = value;
        }
    }
    if (element_kinds & line_elements) {
        for (edge& e : edges_) {
            if (inside[e.vertex_indices[0]] && inside[e.vertex_indices[1]]) e.select = value;
        }
    }
    if (element_kinds & plane_elements) {
        for (face& f : faces_) {
            bool all = true;
            for (int k = 0; k < f.angle_count && all; ++k) all = inside[f.vertex_indices[k]] != 0;
            if (all) f.select = value;
        }
    }
    touch_selection(element_kinds);
    raise_property_changed("element_selection");
}

// Each kind is flipped on its own, with nothing derived from the others: an edge can end up
// selected while its end points are not.
void polygon_mesh::invert_element_selection(int element_kinds)
{
    if (element_kinds & point_elements) {
        for (vertex& v : vertices_) v.select = !v.select;
    }
    if (element_kinds & line_elements) {
        for (edge& e : edges_) e.select = !e.select;
    }
    if (element_kinds & plane_elements) {
        for (face& f : faces_) f.select = !f.select;
    }
    touch_selection(element_kinds);
    raise_property_changed("element_selection");
}

vector polygon_mesh::element_position(int element_id) const
{
    vector p;
    if (is_vertex_id(element_id)) {
        p = vertices_[element_id].pos;
    } else if (is_edge_id(element_id)) {
        p = mesh_edge_midpoint(vertices_, edge_of_id(element_id));
    } else if (is_face_id(element_id)) {
        p = mesh_face_center(vertices_, face_of_id(element_id));
    } else {
        PELARN_THROW(std::invalid_argument, "invalid id");
    }
    // The mean is taken in local coordinates and transformed once; an affine matrix maps the mean
    // of points to the mean of their images, so the result is the same.
    return globalization_matrix() * p;
}

// With `elements` false the selection is ignored and all vertices count. Otherwise each selected
// element weighs the same: a vertex at (0,0,0) and an edge from (2,0,0) to (4,0,0) give a sum of
// (3,0,0) over 2, a center of (1.5,0,0) before the global matrix.
vector polygon_mesh::selection_center(bool elements, int* count) const
{
    vector sum;
    int n = 0;
    if (elements) {
        n = mesh_sum_selected(
            vertices_, edges_, faces_, sum, [](const vertex& v) { return v.pos; },
            [this](const edge& e) { return mesh_edge_midpoint(vertices_, e); },
            [this](const face& f) { return mesh_face_center(vertices_, f); });
    } else {
        for (const vertex& v : vertices_) sum += v.pos;
        n = vertex_count();
    }
    // Written before the early return, so that a caller can tell an empty selection from a center
    // that really lies at the origin.
    if (count) *count = n;
    if (n == 0) return vector();
    return globalization_matrix() * (sum / static_cast<float>(n));
}

pelarn::bounding_box polygon_mesh::bounding_box() const
{
    pelarn::bounding_box box;
    if (vertices_.empty()) return box;
    const matrix g = globalization_matrix();
    // The box starts from a real vertex, so its default limits cannot widen the result. An empty
    // mesh returns the default box.
    const vector first = g * vertices_.front().pos;
    box.min_x = box.max_x = first.x;
    box.min_y = box.max_y = first.y;
    box.min_z = box.max_z = first.z;
    // Each vertex is transformed before it is added: transforming a finished local box would give
    // a looser fit once the matrix rotates.
    for (const vertex& v : vertices_) box.add(g * v.pos);
    return box;
}

vector polygon_mesh::selection_normal(int* count) const
{
    vector sum;
    const int n = mesh_sum_selected(
        vertices_, edges_, faces_, sum, [](const vertex& v) { return v.normal; },
        [](const edge& e) { return e.normal; }, [](const face& f) { return f.normal; });
    if (count) *count = n;
    if (n == 0) return vector();
    // The sum is not divided by the count because normalizing removes the length anyway. Only the
    // linear part of the matrix applies, since a direction must not pick up the translation.
    return globalization_matrix().linear_transform(sum).get_normalized();
}

} // namespace pelarn
