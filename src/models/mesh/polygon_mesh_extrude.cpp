// Extrusion of a polygon mesh: begin_extrude copies the selected points, lines or
// faces and joins the copies to the originals; every drag step places the copies from
// where they started; end_extrude closes the one edit that spans the whole drag, so
// the extrusion is one undo record.
#include <wx/translation.h>

#include "models/mesh_adjacency_graph.h"
#include "models/mesh_normals.h"
#include "models/polygon_mesh.h"
#include "models/tools/extrusion_settings.h"

namespace pelarn {

namespace extrude_detail {

// wxTRANSLATE only marks the literal for the message catalog and yields it unchanged, so the
// constant can be constexpr; the translation itself has to happen when the message is shown.
constexpr const char* bound_extrude_message =
    wxTRANSLATE("To extrude the mesh you need to unbind the skin from the skeleton");

// A direction in global coordinates: the linear part of the matrix, then unit length
// (a zero vector stays zero).
vector global_direction(const matrix& g, const vector& local)
{
    vector d = g.linear_transform(local);
    d.normalize();
    return d;
}

// A new edge: zero normal, not selected, not creased.
edge plain_edge(int a, int b) { return edge(a, b); }

} // namespace extrude_detail

// The refusal comes before begin_edit, so a false result leaves no edit open. After true, the edit
// stays open across all move_extrusion calls until end_extrude closes it.
bool polygon_mesh::begin_extrude(const extrusion_settings& settings)
{
    if (refuse_when_bound(extrude_detail::bound_extrude_message)) return false;
    begin_edit();
    switch (settings.target_type) {
    case extrusion_target_type::points: extrude_points(); break;
    case extrusion_target_type::lines: extrude_lines(); break;
    case extrusion_target_type::planes: extrude_planes(); break;
    default: break;
    }
    return true;
}

// Each step computes the position from the recorded global start, not from the last position, so
// steps do not add up: with direction (0,1,0), a distance of 2 followed by 3 ends 3 above the
// start, not 5. The result is brought back to local coordinates, which is what the vertices store.
void polygon_mesh::move_extrusion(const extrusion_settings& settings)
{
    if (bound_skeleton_) return;
    const matrix local = localization_matrix();
    // Records run parallel to vertices_ by index; once end_extrude has emptied them, the minimum
    // is 0 and nothing moves.
    const std::size_t n = std::min(vertices_.size(), extrusion_base_.size());
    for (std::size_t i = 0; i < n; ++i) {
        const extrusion_record& r = extrusion_base_[i];
        // A zero direction marks a vertex that stays put, such as an original that was only
        // copied. This holds for both move types.
        if (r.direction == vector()) continue;
        if (settings.move_type == extrusion_move_type::along_normal)
            vertices_[i].pos = local * (r.start + r.direction * settings.move_along_normal);
        else if (settings.move_type == extrusion_move_type::along_drag)
            vertices_[i].pos = local * (r.start + settings.move_vector);
    }
    update_positions();
}

void polygon_mesh::end_extrude(const extrusion_settings&)
{
    if (bound_skeleton_) return;
    extrusion_base_.clear();
    extrusion_base_.shrink_to_fit();
    if (is_editing()) end_edit(true);
}

// Copies are appended, so existing indices stay valid. With four vertices and 1 and 3 selected,
// the copies become 4 and 5, joined by edges (1,4) and (3,5), and their records land at 4 and 5
// too. The loop stops at the old count, since the copies carry the select flag as well.
void polygon_mesh::extrude_points()
{
    const matrix g = globalization_matrix();
    const int nv = vertex_count();
    extrusion_base_.assign(nv, extrusion_record{});
    for (int j = 0; j < nv; ++j) {
        if (!vertices_[j].select) continue;
        // Taken by value because push_back may reallocate vertices_, and the copy is still read
        // afterwards for the record.
        const vertex copy = vertices_[j];
        vertices_.push_back(copy);
        edges_.push_back(extrude_detail::plain_edge(j, vertex_count() - 1));
        extrusion_base_.push_back(extrusion_record{g * copy.pos, extrude_detail::global_direction(g, copy.normal)});
    }
    select_all_elements(false, 7);
    for (int d = nv; d < vertex_count(); ++d) vertices_[d].select = true;
}

// Each selected edge gets a copy and a quad between the two. A vertex shared by selected edges is
// copied once, so neighbouring quads share its side edge. For selected edges (0,1) and (1,2) on
// three vertices, the copies are 3, 4, 5 and the quads (0,1,4,3) and (1,2,5,4), before any
// reversal.
void polygon_mesh::extrude_lines()
{
    const matrix g = globalization_matrix();
    const int nv = vertex_count();
    const int ne = edge_count();
    std::vector<int> duplicate(nv, -1);
    std::vector<int> side(nv, -1);
    std::vector<int> top(ne, -1);
    // Built before anything is appended, so its nodes match the original edges looked up by `i`
    // below.
    const edge_graph graph(this, true);
    extrusion_base_.assign(nv, extrusion_record{});
    for (int i = 0; i < ne; ++i) {
        if (!edges_[i].select) continue;
        const int a = edges_[i].vertex_indices[0];
        const int b = edges_[i].vertex_indices[1];
        const vector edge_normal = edges_[i].normal;
        for (const int v : {a, b}) {
            if (duplicate[v] >= 0) {
                // Directions stay local, unnormalized sums until every edge is visited, so that
                // each edge at a shared vertex counts equally.
                extrusion_base_[duplicate[v]].direction += edge_normal;
                continue;
            }
            const vertex copy = vertices_[v];
            vertices_.push_back(copy);
            duplicate[v] = vertex_count() - 1;
            edges_.push_back(extrude_detail::plain_edge(v, duplicate[v]));
            side[v] = edge_count() - 1;
            extrusion_base_.push_back(extrusion_record{g * copy.pos, edge_normal});
        }
        edges_.push_back(extrude_detail::plain_edge(duplicate[a], duplicate[b]));
        top[i] = edge_count() - 1;
        face quad(a, b, duplicate[b], duplicate[a], nullptr, false);
        // Edge k joins corners k and k + 1, in the order a, b, copy of b, copy of a. The indices
        // are filled in by hand because this method does not rebuild the edges.
        quad.edge_indices = {{i, side[b], top[i], side[a]}};
        const std::vector<mesh_graph_link>& links = graph.nodes()[i].links;
        // With exactly one face on the edge, the quad has to run along it in the opposite
        // direction to keep a consistent winding. With no face or several there is no single
        // winding to match, and the quad keeps the edge's own order.
        if (links.size() == 1) {
            const face& user = faces_[links.front().element];
            if (user.edge_follows_winding(edges_, user.corner_of_edge(i))) quad.reverse();
        }
        faces_.push_back(quad);
    }
    for (int d = nv; d < vertex_count(); ++d)
        extrusion_base_[d].direction = extrude_detail::global_direction(g, extrusion_base_[d].direction);
    select_all_elements(false, 7);
    for (int d = nv; d < vertex_count(); ++d) vertices_[d].select = true;
    for (int t : top) {
        if (t >= 0) edges_[t].select = true;
    }
}

// Only the rim of the selected region is copied. For two selected quads sharing an edge, the
// shared edge has two selected users and gets no wall; the six others have one each and give six
// walls and six vertex copies. The selected faces then move onto the copies, and inner vertices
// move along without being copied.
void polygon_mesh::extrude_planes()
{
    std::vector<edge> free_edges;
    detached_edges(free_edges);
    // The face flags must survive this call, because the loops below choose faces by them.
    select_all_elements(false, 3);
    const int ne = edge_count();
    std::vector<int> selected_users(ne, 0);
    std::vector<int> last_user(ne, -1);
    for (int fi = 0; fi < face_count(); ++fi) {
        const face& f = faces_[fi];
        if (!f.select) continue;
        for (int k = 0; k < f.angle_count; ++k) {
            ++selected_users[f.edge_indices[k]];
            last_user[f.edge_indices[k]] = fi;
        }
    }
    // The selected faces' corner normals, in face and corner order, taken while the
    // vertices and edges still carry the normals they were derived from.
    std::vector<vector> corner_normals;
    for (const face& f : faces_) {
        if (!f.select) continue;
        for (int k = 0; k < f.angle_count; ++k) corner_normals.push_back(corner_normal(vertices_, edges_, f, k));
    }
    std::vector<int> duplicate(vertices_.size(), -1);
    for (int n = 0; n < ne; ++n) {
        if (selected_users[n] != 1) continue;
        const int a = edges_[n].vertex_indices[0];
        const int b = edges_[n].vertex_indices[1];
        for (const int v : {a, b}) {
            if (duplicate[v] >= 0) continue;
            const vertex copy = vertices_[v];
            vertices_.push_back(copy);
            duplicate[v] = vertex_count() - 1;
        }
        // A copy, not a reference: the push_back below may reallocate faces_.
        const face border = faces_[last_user[n]];
        const bool forward = border.edge_follows_winding(edges_, border.corner_of_edge(n));
        // p to q follows the border face's winding. The wall takes that face's former place along
        // the edge, so it fits the neighbour left behind, and the lifted face meets it in the
        // opposite direction.
        const int p = forward ? a : b;
        const int q = forward ? b : a;
        const uv uv_p = border.uv_list[border.corner_of_vertex(p)];
        const uv uv_q = border.uv_list[border.corner_of_vertex(q)];
        face quad(p, q, duplicate[q], duplicate[p], border.material, false);
        quad.uv_list = {{uv_p, uv_q, uv_q, uv_p}};
        faces_.push_back(quad);
    }
    for (face& f : faces_) {
        if (!f.select) continue;
        for (int k = 0; k < f.angle_count; ++k) {
            const int d = duplicate[f.vertex_indices[k]];
            if (d >= 0) f.vertex_indices[k] = d;
        }
    }
    // The faces now refer to other vertices, so the edges are rebuilt before edge_indices is read
    // again and before edges are selected.
    build_edges(free_edges);
    extrusion_base_.assign(vertices_.size(), extrusion_record{});
    std::size_t next_normal = 0;
    for (const face& f : faces_) {
        if (!f.select) continue;
        for (int k = 0; k < f.angle_count; ++k) {
            vertices_[f.vertex_indices[k]].select = true;
            edges_[f.edge_indices[k]].select = true;
            // Consumes corner_normals in the order it was filled. This works only while the
            // selected faces are the same ones in the same order, with the appended walls
            // unselected.
            extrusion_base_[f.vertex_indices[k]].direction += corner_normals[next_normal++];
        }
    }
    const matrix g = globalization_matrix();
    for (std::size_t i = 0; i < vertices_.size(); ++i) {
        // Every vertex gets a start, but those outside the selected faces keep a zero direction,
        // so move_extrusion skips them.
        extrusion_base_[i].start = g * vertices_[i].pos;
        extrusion_base_[i].direction = extrude_detail::global_direction(g, extrusion_base_[i].direction);
    }
}

} // namespace pelarn
