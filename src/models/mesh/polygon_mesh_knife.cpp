// The knife of a polygon mesh: the drag knife cuts every edge that a path drawn on the
// screen crosses, the sequential knife a clicked edge and the opposite edges of the
// quads on both sides, ring by ring. Both end in knife_divide, which puts a vertex on
// every cut edge and splits each face with cut edges by a fixed case table, all in one
// edit.
//
// The dividers run before the cut edges are split and read the edges as they were: a
// cut edge keeps the half at its first vertex and its second half becomes the new edge
// ne + offset, so a divider tells the halves apart by the edge's direction. Everything
// new is collected apart and appended once, so the face pass never meets a face that
// it made itself.
#include <stdexcept>

#include <wx/translation.h>

#include "core/geometry.h"
#include "models/mesh/mesh_window_points.h"
#include "models/mesh_adjacency_graph.h"
#include "models/polygon_mesh.h"
#include "models/view/model_view.h"
#include "util/error.h"

namespace pelarn {

namespace knife_detail {

// wxTRANSLATE marks the text for the message catalogue and leaves the literal as it is, so the
// constant holds the untranslated string.
constexpr const char* bound_knife_message =
    wxTRANSLATE("To knife the mesh you need to unbind the skin from the skeleton");

// What the dividers share during one knife_divide. The reference members read the mesh as it stood
// before the split, and the three lists collect what is appended afterwards. Both counters start
// past the slots kept for the cut edges: with nv = 8 and two cut edges, vertices 8 and 9 are the
// cut points and the first further vertex is 10. The context is filled by position, so the member
// order must match the initializer in knife_divide.
struct face_division_context {
    std::vector<vertex> further_vertices;
    std::vector<edge> further_edges;
    std::vector<face> new_faces;
    const std::vector<int>& offsets;
    const std::vector<float>& ratios;
    int next_vertex;
    int next_edge;
    int nv;
    int ne;
    const std::vector<vertex>& vertices;
    const std::vector<edge>& edges;

    // Returns the index the edge will have in the mesh once the lists are appended, not its place
    // in further_edges. This holds because each push is paired with one step of the counter.
    int add_edge(int a, int b, bool selected)
    {
        edge e(a, b);
        e.select = selected;
        further_edges.push_back(e);
        return next_edge++;
    }
    int add_vertex(const vector& pos, bool selected)
    {
        vertex v(pos);
        v.select = selected;
        further_vertices.push_back(v);
        return next_vertex++;
    }
};

// One face seen from its corner k: corner j is c_j, edge j runs from c_j to c_(j+1).
class face_from_corner {
public:
    // Keeps references, not copies: after rewrite the same object would read the new corners. Each
    // divider therefore builds its new faces first and rewrites the old face last.
    face_from_corner(const face& f, int k, const face_division_context& ctx) : f_(f), k_(k), ctx_(ctx) {}

    // Turns a corner number counted from k into a slot of the face, wrapping at the end: in a quad
    // with k = 3, corner 2 is slot (3 + 2 + 16) % 4 = 1. The added multiple of the corner count
    // keeps moderately negative j in range too.
    int slot(int j) const { return (k_ + j + 4 * f_.angle_count) % f_.angle_count; }
    int c(int j) const { return f_.vertex_indices[slot(j)]; }
    uv uv_c(int j) const { return f_.uv_list[slot(j)]; }
    int edge_index(int j) const { return f_.edge_indices[slot(j)]; }
    // The uncut edge j.
    int E(int j) const { return edge_index(j); }
    bool follows(int j) const { return f_.edge_follows_winding(ctx_.edges, slot(j)); }
    // The cut parameter of edge j measured from c_j.
    float t(int j) const
    {
        // Ratios are stored from the edge's first vertex. An edge with ratio 0.25 that runs
        // against this face's winding is thus cut at 0.75 seen from c_j.
        const float r = ctx_.ratios[edge_index(j)];
        return follows(j) ? r : 1.0f - r;
    }
    // The vertex on cut edge j. It is valid for a cut edge alone: the offset -1 of an uncut one
    // would give nv - 1, an existing vertex.
    int M(int j) const { return ctx_.nv + ctx_.offsets[edge_index(j)]; }
    // Interpolated from this face's own corners, so two faces that share a cut edge but differ in
    // uv there each keep their own mapping.
    uv uv_M(int j) const { return uv_c(j) * (1.0f - t(j)) + uv_c(j + 1) * t(j); }
    // Like M, needs a cut edge. Vertex and second half share one offset: with ne = 12 and offset
    // 2, the second half of the edge is edge 14.
    int second_half(int j) const { return ctx_.ne + ctx_.offsets[edge_index(j)]; }
    // The halves of cut edge j touching c_j (A) and c_(j+1) (B).
    int A(int j) const { return follows(j) ? edge_index(j) : second_half(j); }
    int B(int j) const { return follows(j) ? second_half(j) : edge_index(j); }

private:
    const face& f_;
    int k_;
    const face_division_context& ctx_;
};

// A face made by a divider: the divided face's material, unselected, zero normals,
// every uv selection clear.
face made_face(const face& divided, std::initializer_list<int> corners, std::initializer_list<int> edges,
               std::initializer_list<uv> uvs)
{
    // Edge j of the lists must join corner j to corner j + 1, the last one closing back to corner
    // 0, or the new face's edges and corners disagree.
    face f;
    f.angle_count = static_cast<int>(corners.size());
    std::copy(corners.begin(), corners.end(), f.vertex_indices.begin());
    std::copy(edges.begin(), edges.end(), f.edge_indices.begin());
    int k = 0;
    for (const uv& t : uvs) f.uv_list[k++] = t;
    f.material = divided.material;
    return f;
}

// Rewrites the divided face from slot k on; uv selections stay with their slots.
void rewrite(face& f, const face_from_corner& at, std::initializer_list<int> corners, std::initializer_list<int> edges,
             std::initializer_list<uv> uvs)
{
    // The corner count is not touched, so the lists must have as many entries as the face has
    // corners. Their values were computed before the call, and slot() depends on k and the corner
    // count alone, so overwriting the face here cannot disturb them.
    int j = 0;
    for (int v : corners) f.vertex_indices[at.slot(j++)] = v;
    j = 0;
    for (int e : edges) f.edge_indices[at.slot(j++)] = e;
    j = 0;
    for (const uv& t : uvs) f.uv_list[at.slot(j++)] = t;
}

// Cut edge 0: a new edge from the cut point to c_2 takes the triangle M_0, c_1, c_2 off. What
// remains has the old corner count, so the face can be rewritten in place. The new edge is
// unselected, as it is not part of the cut line.
void divide_one_cut(face& f, int k, face_division_context& ctx)
{
    const face_from_corner a(f, k, ctx);
    const int n0 = ctx.add_edge(a.M(0), a.c(2), false);
    ctx.new_faces.push_back(made_face(f, {a.M(0), a.c(1), a.c(2)}, {a.B(0), a.E(1), n0}, {a.uv_M(0), a.uv_c(1), a.uv_c(2)}));
    if (f.is_quad())
        rewrite(f, a, {a.c(0), a.M(0), a.c(2), a.c(3)}, {a.A(0), n0, a.E(2), a.E(3)},
                {a.uv_c(0), a.uv_M(0), a.uv_c(2), a.uv_c(3)});
    else
        rewrite(f, a, {a.c(0), a.M(0), a.c(2)}, {a.A(0), n0, a.E(2)}, {a.uv_c(0), a.uv_M(0), a.uv_c(2)});
}

// Cut edges 0 and 1: a triangle at c_1, a triangle M_1, c_2, c_3 and the remaining quad. The edge
// between the cut points is selected as the cut line, while the one to c_3 merely keeps the pieces
// to four corners or fewer.
void divide_quad_adjacent_cuts(face& f, int k, face_division_context& ctx)
{
    const face_from_corner a(f, k, ctx);
    const int n0 = ctx.add_edge(a.M(0), a.M(1), true);
    const int n1 = ctx.add_edge(a.M(1), a.c(3), false);
    ctx.new_faces.push_back(made_face(f, {a.M(0), a.c(1), a.M(1)}, {a.B(0), a.A(1), n0}, {a.uv_M(0), a.uv_c(1), a.uv_M(1)}));
    ctx.new_faces.push_back(made_face(f, {a.M(1), a.c(2), a.c(3)}, {a.B(1), a.E(2), n1}, {a.uv_M(1), a.uv_c(2), a.uv_c(3)}));
    rewrite(f, a, {a.c(0), a.M(0), a.M(1), a.c(3)}, {a.A(0), n0, n1, a.E(3)},
            {a.uv_c(0), a.uv_M(0), a.uv_M(1), a.uv_c(3)});
}

// Cut edges 0 and 1 leave a triangle at c_1 and a quad. The quad has to be the new face, because
// rewrite cannot give the old triangle a fourth corner.
void divide_triangle_adjacent_cuts(face& f, int k, face_division_context& ctx)
{
    const face_from_corner a(f, k, ctx);
    const int n0 = ctx.add_edge(a.M(0), a.M(1), true);
    ctx.new_faces.push_back(made_face(f, {a.c(0), a.M(0), a.M(1), a.c(2)}, {a.A(0), n0, a.B(1), a.E(2)},
                                      {a.uv_c(0), a.uv_M(0), a.uv_M(1), a.uv_c(2)}));
    rewrite(f, a, {a.M(0), a.c(1), a.M(1)}, {a.B(0), a.A(1), n0}, {a.uv_M(0), a.uv_c(1), a.uv_M(1)});
}

// Cut edges 0 and 2: the line between the cut points parts the quad into two quads, the one on the
// c_0, c_3 side staying in the old face.
void divide_quad_opposite_cuts(face& f, int k, face_division_context& ctx)
{
    const face_from_corner a(f, k, ctx);
    const int n0 = ctx.add_edge(a.M(0), a.M(2), true);
    ctx.new_faces.push_back(made_face(f, {a.M(0), a.c(1), a.c(2), a.M(2)}, {a.B(0), a.E(1), a.A(2), n0},
                                      {a.uv_M(0), a.uv_c(1), a.uv_c(2), a.uv_M(2)}));
    rewrite(f, a, {a.c(0), a.M(0), a.M(2), a.c(3)}, {a.A(0), n0, a.B(2), a.E(3)},
            {a.uv_c(0), a.uv_M(0), a.uv_M(2), a.uv_c(3)});
}

// Cut edges 0, 1 and 2, with edge 3 whole. Both new edges fan out from M_0, giving a triangle at
// c_1, a quad at c_2 and the rest with the uncut edge.
void divide_quad_three_cuts(face& f, int k, face_division_context& ctx)
{
    const face_from_corner a(f, k, ctx);
    const int n0 = ctx.add_edge(a.M(0), a.M(1), false);
    const int n1 = ctx.add_edge(a.M(0), a.M(2), false);
    ctx.new_faces.push_back(made_face(f, {a.M(0), a.c(1), a.M(1)}, {a.B(0), a.A(1), n0}, {a.uv_M(0), a.uv_c(1), a.uv_M(1)}));
    ctx.new_faces.push_back(made_face(f, {a.M(0), a.M(1), a.c(2), a.M(2)}, {n0, a.B(1), a.A(2), n1},
                                      {a.uv_M(0), a.uv_M(1), a.uv_c(2), a.uv_M(2)}));
    rewrite(f, a, {a.c(0), a.M(0), a.M(2), a.c(3)}, {a.A(0), n1, a.B(2), a.E(3)},
            {a.uv_c(0), a.uv_M(0), a.uv_M(2), a.uv_c(3)});
}

void divide_quad_all_cuts(face& f, int k, face_division_context& ctx)
{
    const face_from_corner a(f, k, ctx);
    vector center;
    for (int j = 0; j < 4; ++j) center += ctx.vertices[a.c(j)].pos;
    // The centre is the mean of the four old corners, whatever the cut ratios. Its index follows
    // the cut points of the whole mesh, not just those of this face.
    const int v = ctx.add_vertex(center / 4.0f, true);
    // Between uv(M_0) and uv(M_2); exact for the sequential knife, where t_1 + t_3 = 1.
    const uv uv_v = a.uv_M(0) * (1.0f - a.t(1)) + a.uv_M(2) * a.t(1);
    int n[4];
    for (int j = 0; j < 4; ++j) n[j] = ctx.add_edge(a.M(j), v, true);
    // Three quads, at c_1, c_2 and c_3; the one at c_0 is the rewritten face. Neighbouring quads
    // share the spoke n[j + 1] from their common cut point to the centre.
    for (int j = 0; j < 3; ++j) {
        ctx.new_faces.push_back(made_face(f, {a.M(j), a.c(j + 1), a.M(j + 1), v}, {a.B(j), a.A(j + 1), n[j + 1], n[j]},
                                          {a.uv_M(j), a.uv_c(j + 1), a.uv_M(j + 1), uv_v}));
    }
    rewrite(f, a, {a.c(0), a.M(0), v, a.M(3)}, {a.A(0), n[0], n[3], a.B(3)}, {a.uv_c(0), a.uv_M(0), uv_v, a.uv_M(3)});
}

void divide_triangle_all_cuts(face& f, int k, face_division_context& ctx)
{
    const face_from_corner a(f, k, ctx);
    int n[3];
    for (int j = 0; j < 3; ++j) n[j] = ctx.add_edge(a.M(j), a.M((j + 1) % 3), true);
    // Each corner triangle is closed by the inner edge that ends at its own cut point: for c_0
    // that is n[2], from M_2 to M_0. The middle triangle stays in the old face.
    for (int j = 0; j < 3; ++j) {
        const int before = (j + 2) % 3;
        ctx.new_faces.push_back(made_face(f, {a.c(j), a.M(j), a.M(before)}, {a.A(j), n[before], a.B(before)},
                                          {a.uv_c(j), a.uv_M(j), a.uv_M(before)}));
    }
    rewrite(f, a, {a.M(0), a.M(1), a.M(2)}, {n[0], n[1], n[2]}, {a.uv_M(0), a.uv_M(1), a.uv_M(2)});
}

using face_divider = void (*)(face&, int, face_division_context&);

// The divider for a division type, by corner count; null leaves the face as it is.
face_divider divider_for(int type, bool quad)
{
    // Types 3 and 4 are given to quads alone by get_face_div_type, and type 0, a face without cut
    // edges, falls to the default.
    switch (type) {
    case 1: return &divide_one_cut;
    case 2: return quad ? &divide_quad_adjacent_cuts : &divide_triangle_adjacent_cuts;
    case 3: return quad ? &divide_quad_opposite_cuts : nullptr;
    case 4: return quad ? &divide_quad_three_cuts : nullptr;
    case 5: return quad ? &divide_quad_all_cuts : &divide_triangle_all_cuts;
    default: return nullptr;
    }
}

} // namespace knife_detail

// Sorts a face by which of its edges are cut and sets k to the corner from which the matching
// divider must read it, so that each divider handles one arrangement instead of all its rotations.
int polygon_mesh::get_face_div_type(const face& f, const std::vector<int>& offsets, int& k)
{
    const int n = f.angle_count;
    auto cut = [&](int j) { return offsets[f.edge_indices[(j + n) % n]] >= 0; };
    int count = 0;
    for (int j = 0; j < n; ++j) count += cut(j) ? 1 : 0;
    k = 0;
    if (count == 0) return 0;
    // Tested ahead of the counts below, so three cuts on a triangle give type 5 and on a quad type
    // 4.
    if (count == n) return 5;
    if (count == 1) {
        for (int j = 0; j < n; ++j) {
            if (cut(j)) k = j;
        }
        return 1;
    }
    if (count == 2) {
        if (n == 4) {
            // Opposite pairs are taken out first; two cuts that reach the loop below are
            // neighbours, as any two edges of a triangle are.
            if (cut(0) && cut(2)) return 3;
            if (cut(1) && cut(3)) {
                k = 1;
                return 3;
            }
        }
        // Running i up to n includes the pair across the end: cuts on edges 3 and 0 of a quad
        // match at i = 4, where cut(4) wraps to edge 0, and give k = 3.
        for (int i = 1; i <= n; ++i) {
            if (cut(i - 1) && cut(i)) {
                k = i - 1;
                return 2;
            }
        }
    }
    if (count == 3 && n == 4) {
        for (int j = 0; j < 4; ++j) {
            if (!cut(j)) {
                // Starts just after the uncut edge, which makes it edge 3 for the divider: with
                // edge 1 uncut, k = 2 and slot(3) is 1.
                k = (j + 1) % 4;
                return 4;
            }
        }
    }
    // Every pattern on three or four corners has returned by now, so this is reached only by a
    // face with another corner count.
    PELARN_THROW(std::logic_error, "invalid edge div flag at get_face_div_type()");
}

// Both lists need one entry per edge. A ratio is measured from the edge's first vertex and is read
// for cut edges only.
void polygon_mesh::knife_divide(const std::vector<bool>& cut, const std::vector<float>& ratios)
{
    // Numbers the cut edges in edge order, -1 meaning uncut: cuts on edges 3 and 7 get offsets 0
    // and 1, hence vertices nv and nv + 1 and second halves ne and ne + 1.
    std::vector<int> offsets(edges_.size(), -1);
    int n = 0;
    for (std::size_t e = 0; e < edges_.size(); ++e) {
        if (cut[e]) offsets[e] = n++;
    }
    const int nv = vertex_count();
    const int ne = edge_count();
    begin_edit();
    knife_detail::face_division_context ctx{{}, {}, {}, offsets, ratios, nv + n, ne + n, nv, ne, vertices_, edges_};
    const std::size_t old_faces = faces_.size();
    // The dividers hold a reference to the face while they add others, which is sound because
    // faces_ does not grow until the pass is over.
    for (std::size_t fi = 0; fi < old_faces; ++fi) {
        int k = 0;
        const int type = get_face_div_type(faces_[fi], offsets, k);
        if (const knife_detail::face_divider divide = knife_detail::divider_for(type, faces_[fi].is_quad())) divide(faces_[fi], k, ctx);
    }
    std::vector<vertex> split_vertices;
    std::vector<edge> second_halves;
    for (int e = 0; e < ne; ++e) {
        if (offsets[e] < 0) continue;
        const int a = edges_[e].vertex_indices[0];
        const int b = edges_[e].vertex_indices[1];
        const float r = ratios[e];
        split_vertices.emplace_back(vertices_[a].pos * (1.0f - r) + vertices_[b].pos * r);
        // The second half keeps the old direction, from the cut point to b; b was read above,
        // before the edge's end is moved to the cut point.
        second_halves.emplace_back(nv + offsets[e], b);
        edges_[e].vertex_indices[1] = nv + offsets[e];
    }
    // The order of these insertions must match the numbers already handed out: cut points before
    // further vertices, second halves before further edges. Swapped, the faces would refer to the
    // wrong elements.
    vertices_.insert(vertices_.end(), split_vertices.begin(), split_vertices.end());
    vertices_.insert(vertices_.end(), ctx.further_vertices.begin(), ctx.further_vertices.end());
    edges_.insert(edges_.end(), second_halves.begin(), second_halves.end());
    edges_.insert(edges_.end(), ctx.further_edges.begin(), ctx.further_edges.end());
    faces_.insert(faces_.end(), ctx.new_faces.begin(), ctx.new_faces.end());
    end_edit(true);
}

void polygon_mesh::apply_drag_knife(model_view& view, const std::vector<screen_point>& path)
{
    if (refuse_when_bound(knife_detail::bound_knife_message)) return;
    const bool culling = model_view::hide_back() && view.is_perspective();
    if (culling && view.camera()) update_back_vertices(*view.camera());
    const mesh_window_points window(vertices_, globalization_matrix(), view);
    std::vector<bool> cut(edges_.size(), false);
    std::vector<float> ratios(edges_.size(), 0.0f);
    bool any = false;
    // A path of fewer than two points has no segment, so no edge is examined and the mesh is left
    // unedited.
    for (std::size_t e = 0; e < edges_.size() && path.size() >= 2; ++e) {
        const int a = edges_[e].vertex_indices[0];
        const int b = edges_[e].vertex_indices[1];
        // A vertex behind the eye has no window point to cut at.
        if (!vertices_[a].is_visible(culling) || !vertices_[b].is_visible(culling) || !window.placed(a) ||
            !window.placed(b))
            continue;
        // The first path segment that crosses the edge decides; an edge gets one cut point even
        // where the path crosses it again.
        for (std::size_t i = 0; i + 1 < path.size(); ++i) {
            screen_point crossing;
            float t = 0.0f;
            if (!intersect_segments_2d(window.window(a), window.window(b), path[i], path[i + 1], crossing, t)) continue;
            cut[e] = true;
            ratios[e] = t;
            any = true;
            break;
        }
    }
    if (any) knife_divide(cut, ratios);
}

// Walks from the clicked edge across the faces, marks the edges it meets and cuts them all at the
// clicked proportion, or in the middle while shift is held.
void polygon_mesh::apply_sequential_knife(model_view& view, int element_id, const screen_point& click)
{
    if (refuse_when_bound(knife_detail::bound_knife_message)) return;
    if (!is_edge_id(element_id)) return;
    const int clicked = edge_index_of_id(element_id);
    float ratio = 0.5f;
    if (!(view.tracker().modifiers & mouse_drag_tracker::shift_key)) {
        const mesh_window_points window(vertices_, globalization_matrix(), view);
        // Screen distances to both ends give the proportion from the first vertex: 30 and 90
        // pixels make 30 / 120 = 0.25.
        const float da = distance_2d(click, window.window(edges_[clicked].vertex_indices[0]));
        const float db = distance_2d(click, window.window(edges_[clicked].vertex_indices[1]));
        // Both ends on the click point: the middle.
        if (da + db > 0.0f) ratio = da / (da + db);
    }
    // Comes after the refusals, so a refused click keeps the selection, and before the cut, whose
    // dividers select the new edges along the cut line.
    select_all_elements(false, 7);
    std::vector<bool> cut(edges_.size(), false);
    // Set for edges that run the other way from the clicked one along the ring; their ratio is
    // taken from the opposite end to keep the cut on one side.
    std::vector<bool> mirrored(edges_.size(), false);
    const edge_graph graph(this, true);
    // Depth first in link order, as a recursion would visit: (edge, previous, direction).
    struct step {
        int edge_index;
        int previous;
        bool direction;
    };
    std::vector<step> stack{{clicked, -1, false}};
    while (!stack.empty()) {
        const step s = stack.back();
        stack.pop_back();
        // Ends the walk where a ring closes on itself, and drops an edge that was stacked twice;
        // the first visit fixes its direction.
        if (cut[s.edge_index]) continue;
        cut[s.edge_index] = true;
        mirrored[s.edge_index] = s.direction;
        std::vector<step> next;
        for (const mesh_graph_link& link : graph.nodes()[s.edge_index].links) {
            if (!link.neighbour || link.neighbour->index == s.previous) continue;
            const face& f = faces_[link.element];
            const int j = link.neighbour->index;
            // Opposite edges that both follow the winding point opposite ways. With edges stored
            // c_0 to c_1 and c_2 to c_3, a cut at 0.25 from c_0 lies across from 0.75 from c_2, so
            // the direction flips; if just one follows, it carries over.
            const bool same = f.edge_follows_winding(edges_, f.corner_of_edge(s.edge_index)) ==
                              f.edge_follows_winding(edges_, f.corner_of_edge(j));
            next.push_back({j, s.edge_index, same ? !s.direction : s.direction});
        }
        // Pushed in reverse, so the first link is popped first.
        stack.insert(stack.end(), next.rbegin(), next.rend());
    }
    std::vector<float> ratios(edges_.size());
    for (std::size_t e = 0; e < edges_.size(); ++e) ratios[e] = mirrored[e] ? 1.0f - ratio : ratio;
    knife_divide(cut, ratios);
}

} // namespace pelarn
