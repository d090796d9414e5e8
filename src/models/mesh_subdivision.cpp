#include "models/mesh_subdivision.h"

#include <algorithm>

#include "models/mesh_normals.h"

namespace pelarn {

namespace {

// An edge with at most one face is an open border (or a loose edge).
constexpr int subdivision_border_face_limit = 1;

// One quad of the next level: corners and edges (see the header for the layout).
struct subdivision_quad {
    std::array<int, 4> vertex_indices;
    std::array<int, 4> edge_indices;
};

// Calls sink(f, s, n, i, quad) for each quad of the next level in order: face f of
// `from` with corners s .. s + n - 1 gives quad s + i at its corner i.
template <class Level, class Sink>
[[gnu::always_inline]] inline void for_each_subdivision_quad(const Level& from, Sink&& sink)
{
    const int nv = from.vertex_count();
    const int ne = from.edge_count();
    const int nf = from.face_count();
    const int* corner_vertex = from.corner_vertex.data();
    const int* corner_edge = from.corner_edge.data();
    const auto* ends = from.ends.data();
    for (int f = 0; f < nf; ++f) {
        const int s = from.corner_start[f];
        const int n = from.corner_start[f + 1] - s;
        const int face_point = nv + ne + f;
        for (int i = 0; i < n; ++i) {
            const int prev = i == 0 ? n - 1 : i - 1;
            const int v = corner_vertex[s + i];
            const int a = corner_edge[s + i];
            const int p = corner_edge[s + prev];
            // The half of each split edge that touches v.
            const subdivision_quad quad{{{v, nv + a, face_point, nv + p}},
                                        {{ends[a][0] == v ? a : ne + a, 2 * ne + s + i, 2 * ne + s + prev,
                                          ends[p][0] == corner_vertex[s + prev] ? ne + p : p}}};
            sink(f, s, n, i, quad);
        }
    }
}

// Calls sink(j, a, b) for each edge j of the next level in order, a and b its ends.
template <class Level, class Sink>
[[gnu::always_inline]] inline void for_each_subdivision_edge(const Level& from, Sink&& sink)
{
    const int nv = from.vertex_count();
    const int ne = from.edge_count();
    for (int e = 0; e < ne; ++e) sink(e, from.ends[e][0], nv + e);
    for (int e = 0; e < ne; ++e) sink(ne + e, from.ends[e][1], nv + e);
    const int nf = from.face_count();
    for (int f = 0; f < nf; ++f) {
        for (int c = from.corner_start[f]; c < from.corner_start[f + 1]; ++c) {
            sink(2 * ne + c, nv + from.corner_edge[c], nv + ne + f);
        }
    }
}

// The ends of a half of a split edge of `from` (index below 2 ne in the next level).
template <class Level>
std::array<int, 2> subdivision_half_ends(const Level& from, int j)
{
    const int ne = from.edge_count();
    const int nv = from.vertex_count();
    if (j < ne) return {{from.ends[j][0], nv + j}};
    return {{from.ends[j - ne][1], nv + j - ne}};
}

uv subdivision_mean(const uv& a, const uv& b) { return (a + b) / 2.0f; }

template <class Level>
uv subdivision_centre_uv(const Level& from, int s, int n)
{
    uv centre;
    for (int k = 0; k < n; ++k) centre += from.corner_uv[s + k].uv;
    return centre / static_cast<float>(n);
}

// Writes the uv points of quad corner i of a face whose corners start at s.
template <class Level>
[[gnu::always_inline]] inline void put_subdivision_quad_uvs(const Level& from, int s, int n, int i, const uv& centre,
                                                            uv_point* out)
{
    const int next = i + 1 == n ? 0 : i + 1;
    const int prev = i == 0 ? n - 1 : i - 1;
    const uv_point* corner = from.corner_uv.data() + s;
    out[0] = corner[i];
    out[1] = uv_point(subdivision_mean(corner[i].uv, corner[next].uv));
    out[2] = uv_point(centre);
    out[3] = uv_point(subdivision_mean(corner[prev].uv, corner[i].uv));
}

} // namespace

void mesh_subdivision::subdivide(std::vector<vertex>& vertices, std::vector<edge>& edges, std::vector<face>& faces,
                                 int passes)
{
    run(vertices, edges, faces, passes, nullptr);
}

void mesh_subdivision::subdivide_with_normals(std::vector<vertex>& vertices, std::vector<edge>& edges,
                                              std::vector<face>& faces, int passes, float crease_angle_degrees)
{
    if (passes < 1) {
        calc_normals(vertices, edges, faces, crease_angle_degrees);
        return;
    }
    run(vertices, edges, faces, passes, &crease_angle_degrees);
}

void mesh_subdivision::run(std::vector<vertex>& vertices, std::vector<edge>& edges, std::vector<face>& faces,
                           int passes, const float* crease_angle_degrees)
{
    if (passes < 1) return;
    if (levels_.size() > static_cast<std::size_t>(passes) + 1) {
        structured_levels_ = std::min(structured_levels_, passes);
    }
    levels_.resize(passes + 1);
    if (!read_level(vertices, edges, faces)) structured_levels_ = 0;
    for (int l = 0; l < passes; ++l) {
        refine_points(levels_[l], levels_[l + 1]);
        if (l + 1 == passes) break;
        if (l + 1 > structured_levels_) refine_structure(levels_[l], levels_[l + 1]);
        refine_attributes(levels_[l], levels_[l + 1]);
    }
    structured_levels_ = std::max(structured_levels_, passes - 1);
    if (crease_angle_degrees) derive_normals(levels_[passes - 1], levels_[passes], *crease_angle_degrees);
    write_records(vertices, edges, faces, passes, crease_angle_degrees != nullptr);
}

bool mesh_subdivision::read_level(const std::vector<vertex>& vertices, const std::vector<edge>& edges,
                                  const std::vector<face>& faces)
{
    level& l = levels_[0];
    l.positions.resize(vertices.size());
    l.hidden.resize(vertices.size());
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        l.positions[i] = vertices[i].pos;
        l.hidden[i] = vertices[i].visibility == visibility::hidden;
    }
    // The structure is compared as it is copied: an edit that only moves points keeps
    // every level's.
    bool same = l.ends.size() == edges.size() && l.corner_start.size() == faces.size() + 1;
    l.ends.resize(edges.size());
    for (std::size_t j = 0; j < edges.size(); ++j) {
        same = same && l.ends[j] == edges[j].vertex_indices;
        l.ends[j] = edges[j].vertex_indices;
    }
    l.corner_start.resize(faces.size() + 1);
    l.face_material.resize(faces.size());
    int corners = 0;
    for (std::size_t f = 0; f < faces.size(); ++f) {
        same = same && l.corner_start[f] == corners;
        l.corner_start[f] = corners;
        corners += faces[f].angle_count;
        l.face_material[f] = faces[f].material;
    }
    same = same && l.corner_start[faces.size()] == corners;
    l.corner_start[faces.size()] = corners;
    l.corner_vertex.resize(corners);
    l.corner_edge.resize(corners);
    l.corner_uv.resize(corners);
    for (std::size_t f = 0; f < faces.size(); ++f) {
        const face& fc = faces[f];
        const int s = l.corner_start[f];
        for (int k = 0; k < fc.angle_count; ++k) {
            same = same && l.corner_vertex[s + k] == fc.vertex_indices[k] && l.corner_edge[s + k] == fc.edge_indices[k];
            l.corner_vertex[s + k] = fc.vertex_indices[k];
            l.corner_edge[s + k] = fc.edge_indices[k];
            l.corner_uv[s + k] = fc.uv_list[k];
        }
    }
    return same;
}

namespace {

vector subdivision_smoothed_position(const vector& p, int edge_count, const vector& edge_midpoints, int corner_count,
                                     const vector& face_points, int border_edge_count, const vector& border_midpoints)
{
    // A vertex no face uses stays; so does one whose edges were lost (no valid edit
    // leaves a face corner without edges, but a division by zero must not spread).
    if (corner_count == 0 || edge_count == 0) return p;
    const vector r = edge_midpoints / static_cast<float>(edge_count);
    if (corner_count == 1) return (p + r) / 2.0f;
    if (corner_count == 2 && border_edge_count > 0) {
        return (p + border_midpoints / static_cast<float>(border_edge_count)) / 2.0f;
    }
    const vector f = face_points / static_cast<float>(corner_count);
    return (p + r + f) / 3.0f;
}

} // namespace

void mesh_subdivision::refine_points(const level& from, level& to)
{
    const int nv = from.vertex_count();
    const int ne = from.edge_count();
    const int nf = from.face_count();
    to.positions.resize(nv + ne + nf);
    to.hidden.resize(nv + ne + nf);
    vertex_sums_.assign(nv, vertex_sums{});
    edge_sums_.assign(ne, edge_sums{});
    const vector* points = from.positions.data();
    const std::uint8_t* hidden = from.hidden.data();
    vector* new_points = to.positions.data();
    std::uint8_t* new_hidden = to.hidden.data();

    // Face points, and their sums at edges and vertices in face order. Hidden corners
    // hide what they touch.
    for (int f = 0; f < nf; ++f) {
        const int s = from.corner_start[f];
        const int n = from.corner_start[f + 1] - s;
        const int* corners = from.corner_vertex.data() + s;
        const int* corner_edges = from.corner_edge.data() + s;
        vector centre;
        bool face_hidden = false;
        for (int k = 0; k < n; ++k) {
            centre += points[corners[k]];
            face_hidden = face_hidden || hidden[corners[k]];
        }
        centre = centre / static_cast<float>(n);
        new_points[nv + ne + f] = centre;
        new_hidden[nv + ne + f] = face_hidden;
        for (int k = 0; k < n; ++k) {
            edge_sums& es = edge_sums_[corner_edges[k]];
            ++es.face_count;
            es.face_points += centre;
            vertex_sums& vs = vertex_sums_[corners[k]];
            ++vs.corner_count;
            vs.face_points += centre;
        }
    }

    // Edge points, and the edges' sums at vertices in edge order.
    for (int e = 0; e < ne; ++e) {
        const auto& ends = from.ends[e];
        const vector midpoint = (points[ends[0]] + points[ends[1]]) / 2.0f;
        const edge_sums& es = edge_sums_[e];
        const bool border = es.face_count <= subdivision_border_face_limit;
        new_points[nv + e] = border ? midpoint
                                    : (es.face_points + 2.0f * midpoint) / static_cast<float>(es.face_count + 2);
        new_hidden[nv + e] = hidden[ends[0]] || hidden[ends[1]];
        for (int v : ends) {
            vertex_sums& vs = vertex_sums_[v];
            ++vs.edge_count;
            vs.edge_midpoints += midpoint;
            if (border) {
                ++vs.border_edge_count;
                vs.border_midpoints += midpoint;
            }
        }
    }

    for (int i = 0; i < nv; ++i) {
        const vertex_sums& s = vertex_sums_[i];
        new_points[i] = subdivision_smoothed_position(points[i], s.edge_count, s.edge_midpoints, s.corner_count,
                                                      s.face_points, s.border_edge_count, s.border_midpoints);
        new_hidden[i] = hidden[i];
    }
}

void mesh_subdivision::refine_structure(const level& from, level& to)
{
    const int ne = from.edge_count();
    const int quads = from.corner_count();
    to.ends.resize(2 * ne + quads);
    for_each_subdivision_edge(from, [&to](int j, int a, int b) { to.ends[j] = {{a, b}}; });
    to.corner_start.resize(quads + 1);
    for (int q = 0; q <= quads; ++q) to.corner_start[q] = 4 * q;
    to.corner_vertex.resize(4 * quads);
    to.corner_edge.resize(4 * quads);
    for_each_subdivision_quad(from, [&](int, int s, int, int i, const subdivision_quad& quad) {
        const int q = s + i;
        std::copy(quad.vertex_indices.begin(), quad.vertex_indices.end(), to.corner_vertex.begin() + 4 * q);
        std::copy(quad.edge_indices.begin(), quad.edge_indices.end(), to.corner_edge.begin() + 4 * q);
    });
}

void mesh_subdivision::refine_attributes(const level& from, level& to)
{
    const int quads = from.corner_count();
    to.corner_uv.resize(4 * quads);
    to.face_material.resize(quads);
    for (int f = 0; f < from.face_count(); ++f) {
        const int s = from.corner_start[f];
        const int n = from.corner_start[f + 1] - s;
        const uv centre = subdivision_centre_uv(from, s, n);
        for (int i = 0; i < n; ++i) {
            put_subdivision_quad_uvs(from, s, n, i, centre, to.corner_uv.data() + 4 * (s + i));
            to.face_material[s + i] = from.face_material[f];
        }
    }
}

void mesh_subdivision::derive_normals(const level& parent, const level& last, float crease_angle_degrees)
{
    namespace steps = mesh_normal_steps;
    const int nv = parent.vertex_count();
    const int ne = parent.edge_count();
    const int quads = parent.corner_count();
    const int new_vertices = last.vertex_count();
    const int new_edges = 2 * ne + quads;
    face_normals_.resize(quads);
    vertex_normals_.assign(new_vertices, vector());
    edge_normals_.assign(new_edges, vector());
    edge_faces_seen_.assign(new_edges, 0);
    edge_crease_.assign(new_edges, 0);
    vertex_on_crease_.assign(new_vertices, 0);
    const float crease_cos = steps::crease_cosine(crease_angle_degrees);
    const vector* points = last.positions.data();

    // The face normals first, made unit length four at a time; then their sums.
    for_each_subdivision_quad(parent, [&](int, int s, int, int i, const subdivision_quad& quad) {
        const auto& c = quad.vertex_indices;
        face_normals_[s + i] = steps::face_cross_sum(points[c[0]], points[c[1]], points[c[2]], &points[c[3]]);
    });
    steps::normalize_all(face_normals_.data(), face_normals_.size(), steps::normalizing::unit);
    for_each_subdivision_quad(parent, [&](int f, int s, int, int i, const subdivision_quad& quad) {
        const vector& n = face_normals_[s + i];
        // Corner k's edge runs to corner k + 1. `spoke_end` is the edge point at the
        // end of a spoke to the face point, or -1 for a half of an old edge. Called
        // with constant arguments, so that the quad stays in registers.
        const auto add = [&](int vertex_index, int j, int spoke_end) __attribute__((always_inline)) {
            vertex_normals_[vertex_index] += n;
            // Only the second face at an edge decides its crease.
            if (edge_faces_seen_[j] == 1 && dot_product(n, edge_normals_[j]) < crease_cos) {
                edge_crease_[j] = 1;
                const std::array<int, 2> ends = spoke_end >= 0 ? std::array<int, 2>{{spoke_end, nv + ne + f}}
                                                               : subdivision_half_ends(parent, j);
                vertex_on_crease_[ends[0]] = 1;
                vertex_on_crease_[ends[1]] = 1;
            }
            edge_normals_[j] += n;
            if (edge_faces_seen_[j] < 2) ++edge_faces_seen_[j];
        };
        const auto& c = quad.vertex_indices;
        const auto& e = quad.edge_indices;
        add(c[0], e[0], -1);
        add(c[1], e[1], c[1]);
        add(c[2], e[2], c[3]);
        add(c[3], e[3], -1);
    });
    steps::normalize_all(edge_normals_.data(), edge_normals_.size(), steps::normalizing::edge_sum);
    steps::normalize_all(vertex_normals_.data(), vertex_normals_.size(), steps::normalizing::vertex_sum);
}

void mesh_subdivision::write_records(std::vector<vertex>& vertices, std::vector<edge>& edges,
                                     std::vector<face>& faces, int passes, bool with_normals) const
{
    namespace steps = mesh_normal_steps;
    const level& parent = levels_[passes - 1];
    const level& last = levels_[passes];
    const int old_vertices = levels_[0].vertex_count();
    const int old_edges = levels_[0].edge_count();

    // Old vertices move; each newer one starts where the level that made it put it.
    // Records are made in place and then filled: a record put together elsewhere and
    // copied in would be read back in wider pieces than it was written, which stalls.
    vertices.reserve(last.vertex_count());
    for (int i = 0; i < old_vertices; ++i) {
        vertices[i].pos = last.positions[i];
        if (with_normals) vertices[i].normal = vertex_normals_[i];
    }
    for (int l = 1; l <= passes; ++l) {
        const level& made = levels_[l];
        for (int i = levels_[l - 1].vertex_count(); i < made.vertex_count(); ++i) {
            vertex& v = vertices.emplace_back(made.positions[i]);
            v.pos = last.positions[i];
            v.visibility = last.hidden[i] ? visibility::hidden : visibility::shown;
            if (with_normals) v.normal = vertex_normals_[i];
        }
    }

    edges.reserve(2 * static_cast<std::size_t>(parent.edge_count()) + parent.corner_count());
    for_each_subdivision_edge(parent, [&](int j, int a, int b) {
        edge& e = j < old_edges ? edges[j] : edges.emplace_back();
        e.vertex_indices = {{a, b}};
        if (with_normals) {
            e.normal = edge_normals_[j];
            e.crease = edge_crease_[j] != 0;
        }
    });

    faces.clear();
    faces.reserve(parent.corner_count());
    face blank;
    blank.angle_count = 4;
    uv centre;
    for_each_subdivision_quad(parent, [&](int f, int s, int n, int i, const subdivision_quad& quad) {
        if (i == 0) centre = subdivision_centre_uv(parent, s, n);
        // A copy of a blank quad: cheaper than clearing a new record field by field.
        face& q = faces.emplace_back(blank);
        q.vertex_indices = quad.vertex_indices;
        q.edge_indices = quad.edge_indices;
        put_subdivision_quad_uvs(parent, s, n, i, centre, q.uv_list.data());
        q.material = parent.face_material[f];
        if (with_normals) {
            const vector& normal = face_normals_[s + i];
            q.normal = normal;
            // The normal of corner k, whose edges leave along edge k and arrive along
            // edge k - 1.
            const auto corner_normal = [&](int vertex_index, int leaving, int arriving) __attribute__((always_inline)) {
                if (!vertex_on_crease_[vertex_index]) return vertex_normals_[vertex_index];
                return steps::crease_corner_normal(edge_crease_[leaving] != 0, edge_normals_[leaving],
                                                   edge_crease_[arriving] != 0, edge_normals_[arriving], normal);
            };
            const auto& c = quad.vertex_indices;
            const auto& e = quad.edge_indices;
            q.vertex_normals[0] = corner_normal(c[0], e[0], e[3]);
            q.vertex_normals[1] = corner_normal(c[1], e[1], e[0]);
            q.vertex_normals[2] = corner_normal(c[2], e[2], e[1]);
            q.vertex_normals[3] = corner_normal(c[3], e[3], e[2]);
        }
    });
}

} // namespace pelarn
