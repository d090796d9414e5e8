// Several subdivision passes in one go, with and without the normals, against single
// passes over the element records done the plain way (the way the display mesh was
// first built, kept here as the yard stick): every record must come out the same bit
// for bit, on closed and open meshes, triangles, uvs, hidden and selected elements,
// creases, loose edges and vertices, and with one object reused across meshes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "core/document.h"
#include "models/inner_mesh.h"
#include "models/mesh_normals.h"
#include "models/mesh_subdivision.h"
#include "models/mesh_test_fixture.h"
#include "util/heap_policy.h"
#include "util/parallel_parts.h"

namespace pelarn::test {
namespace {

struct element_arrays {
    std::vector<vertex> vertices;
    std::vector<edge> edges;
    std::vector<face> faces;
};

// One pass over the records: face points and the sums at edges and vertices in one
// walk over the faces, edge points in one over the edges, then the new records.
void plain_subdivision_pass(element_arrays& m)
{
    struct vertex_sums {
        int edge_count = 0;
        vector edge_midpoints;
        int corner_count = 0;
        vector face_points;
        int border_edge_count = 0;
        vector border_midpoints;
    };
    struct edge_sums {
        int face_count = 0;
        vector face_points;
    };
    auto& vertices = m.vertices;
    auto& edges = m.edges;
    auto& faces = m.faces;
    const int nv = static_cast<int>(vertices.size());
    const int ne = static_cast<int>(edges.size());
    const int nf = static_cast<int>(faces.size());
    std::vector<vector> face_points(nf);
    std::vector<edge_sums> at_edge(ne);
    std::vector<vertex_sums> at_vertex(nv);
    for (int f = 0; f < nf; ++f) {
        const face& fc = faces[f];
        vector centre;
        for (int k = 0; k < fc.angle_count; ++k) centre += vertices[fc.vertex_indices[k]].pos;
        centre = centre / static_cast<float>(fc.angle_count);
        face_points[f] = centre;
        for (int k = 0; k < fc.angle_count; ++k) {
            edge_sums& es = at_edge[fc.edge_indices[k]];
            ++es.face_count;
            es.face_points += centre;
            vertex_sums& vs = at_vertex[fc.vertex_indices[k]];
            ++vs.corner_count;
            vs.face_points += centre;
        }
    }
    std::vector<vector> edge_points(ne);
    for (int e = 0; e < ne; ++e) {
        const auto& ends = edges[e].vertex_indices;
        const vector midpoint = (vertices[ends[0]].pos + vertices[ends[1]].pos) / 2.0f;
        const edge_sums& es = at_edge[e];
        const bool border = es.face_count <= 1;
        edge_points[e] = border ? midpoint
                                : (es.face_points + 2.0f * midpoint) / static_cast<float>(es.face_count + 2);
        for (int v : ends) {
            vertex_sums& vs = at_vertex[v];
            ++vs.edge_count;
            vs.edge_midpoints += midpoint;
            if (border) {
                ++vs.border_edge_count;
                vs.border_midpoints += midpoint;
            }
        }
    }
    const auto hidden = [&vertices](int v) { return vertices[v].visibility == visibility::hidden; };
    for (int e = 0; e < ne; ++e) {
        vertex v(edge_points[e]);
        v.visibility = hidden(edges[e].vertex_indices[0]) || hidden(edges[e].vertex_indices[1]) ? visibility::hidden
                                                                                                  : visibility::shown;
        vertices.push_back(v);
    }
    for (int f = 0; f < nf; ++f) {
        bool h = false;
        for (int k = 0; k < faces[f].angle_count; ++k) h = h || hidden(faces[f].vertex_indices[k]);
        vertex v(face_points[f]);
        v.visibility = h ? visibility::hidden : visibility::shown;
        vertices.push_back(v);
    }
    for (int i = 0; i < nv; ++i) {
        const vertex_sums& s = at_vertex[i];
        const vector p = vertices[i].pos;
        if (s.corner_count == 0 || s.edge_count == 0) continue;
        const vector r = s.edge_midpoints / static_cast<float>(s.edge_count);
        if (s.corner_count == 1) {
            vertices[i].pos = (p + r) / 2.0f;
        } else if (s.corner_count == 2 && s.border_edge_count > 0) {
            vertices[i].pos = (p + s.border_midpoints / static_cast<float>(s.border_edge_count)) / 2.0f;
        } else {
            vertices[i].pos = (p + r + s.face_points / static_cast<float>(s.corner_count)) / 3.0f;
        }
    }
    const std::vector<edge> old_edges = edges;
    for (int e = 0; e < ne; ++e) {
        edges[e].vertex_indices[1] = nv + e;
        edges.emplace_back(old_edges[e].vertex_indices[1], nv + e);
    }
    std::vector<face> quads;
    int spoke = 2 * ne;
    for (int f = 0; f < nf; ++f) {
        const face& fc = faces[f];
        const int n = fc.angle_count;
        for (int k = 0; k < n; ++k) edges.emplace_back(nv + fc.edge_indices[k], nv + ne + f);
        uv centre_uv;
        for (int k = 0; k < n; ++k) centre_uv += fc.uv_list[k];
        centre_uv = centre_uv / static_cast<float>(n);
        for (int i = 0; i < n; ++i) {
            const int next = (i + 1) % n;
            const int prev = (i + n - 1) % n;
            const int v = fc.vertex_indices[i];
            const int a = fc.edge_indices[i];
            const int p = fc.edge_indices[prev];
            face q;
            q.angle_count = 4;
            q.vertex_indices = {{v, nv + a, nv + ne + f, nv + p}};
            q.edge_indices = {{old_edges[a].vertex_indices[0] == v ? a : ne + a, spoke + i, spoke + prev,
                               old_edges[p].vertex_indices[0] == fc.vertex_indices[prev] ? ne + p : p}};
            q.uv_list = {{fc.uv_list[i], (fc.uv_list[i] + fc.uv_list[next]) / 2.0f, centre_uv,
                          (fc.uv_list[prev] + fc.uv_list[i]) / 2.0f}};
            q.set_uv_selected(0, fc.uv_selected(i));
            q.material = fc.material;
            quads.push_back(q);
        }
        spoke += n;
    }
    faces = quads;
}

const uv blank_uv_bits{};

bool same_bits(const vector& a, const vector& b) { return std::memcmp(&a, &b, sizeof(vector)) == 0; }
bool same_bits(const uv_point& a, const uv_point& b)
{
    return std::memcmp(&a.uv, &b.uv, sizeof(uv)) == 0 && a.select == b.select;
}

// Empty when the arrays are the same record for record; else the first difference.
std::string first_difference(const element_arrays& got, const element_arrays& want)
{
    std::ostringstream out;
    if (got.vertices.size() != want.vertices.size() || got.edges.size() != want.edges.size() ||
        got.faces.size() != want.faces.size()) {
        out << "counts " << got.vertices.size() << "/" << got.edges.size() << "/" << got.faces.size() << " against "
            << want.vertices.size() << "/" << want.edges.size() << "/" << want.faces.size();
        return out.str();
    }
    for (std::size_t i = 0; i < got.vertices.size(); ++i) {
        const vertex& a = got.vertices[i];
        const vertex& b = want.vertices[i];
        if (!same_bits(a.pos, b.pos) || !same_bits(a.orgpos, b.orgpos) || !same_bits(a.normal, b.normal) ||
            a.select != b.select || a.fix != b.fix || a.visibility != b.visibility) {
            out << "vertex " << i;
            return out.str();
        }
    }
    for (std::size_t j = 0; j < got.edges.size(); ++j) {
        const edge& a = got.edges[j];
        const edge& b = want.edges[j];
        if (a.vertex_indices != b.vertex_indices || !same_bits(a.normal, b.normal) || a.select != b.select ||
            a.crease != b.crease) {
            out << "edge " << j;
            return out.str();
        }
    }
    for (std::size_t f = 0; f < got.faces.size(); ++f) {
        const face& a = got.faces[f];
        const face& b = want.faces[f];
        bool same = a.angle_count == b.angle_count && same_bits(a.normal, b.normal) && a.material == b.material &&
                    a.select == b.select;
        for (int k = 0; same && k < a.angle_count; ++k) {
            same = a.vertex_indices[k] == b.vertex_indices[k] && a.edge_indices[k] == b.edge_indices[k] &&
                   same_bits(a.uv_point_at(k), b.uv_point_at(k)) &&
                   same_bits(corner_normal(got.vertices, got.edges, a, k), corner_normal(want.vertices, want.edges, b, k));
        }
        if (!same) {
            out << "face " << f;
            return out.str();
        }
    }
    return {};
}

// Empty when the display records are those of the reference's records: field by field
// through their expansion, no corner uvs kept where every uv is blank, and the side edges
// exactly the reference's edges that are no crease but end on a crease, with their
// normals (`with_sides`; else none, as after a run without normals, where the
// reference's edge normals are those the input had and are not kept).
std::string display_difference(const display_elements& got, const element_arrays& want, bool with_sides)
{
    element_arrays expanded;
    expand_display_elements(got, expanded.vertices, expanded.edges, expanded.faces);
    element_arrays kept = want;
    std::vector<int> sides;
    for (std::size_t j = 0; j < kept.edges.size(); ++j) {
        edge& e = kept.edges[j];
        const bool side = with_sides && !e.crease &&
                          (kept.vertices[e.vertex_indices[0]].on_crease || kept.vertices[e.vertex_indices[1]].on_crease);
        if (side)
            sides.push_back(static_cast<int>(j));
        else
            e.normal = vector();
    }
    if (got.side_edges != sides) return "side edges";
    if (got.side_edge_normals.size() != sides.size()) return "side edge normals";
    for (std::size_t k = 0; k < sides.size(); ++k) {
        if (!same_bits(got.side_edge_normals[k], want.edges[sides[k]].normal)) return "side edge normal " + std::to_string(k);
    }
    // Blank uvs none of which is selected are not kept (the expansion shows any other
    // uv that is missing).
    bool blank = true;
    for (const face& f : want.faces) {
        blank = blank && f.uv_select_bits == 0;
        for (const uv& t : f.uv_list) blank = blank && std::memcmp(&t, &blank_uv_bits, sizeof t) == 0;
    }
    if (blank && !got.face_uvs.empty()) return "corner uvs kept";
    return first_difference(expanded, kept);
}

element_arrays arrays_of(const polygon_mesh& mesh)
{
    return {mesh.vertices(), mesh.edges(), mesh.faces()};
}

// The unit cube with a material on two faces, every record carrying state a pass must
// keep (normals, selections, a fixed vertex, an orgpos apart from its pos).
element_arrays marked_cube(material* m)
{
    std::vector<face> faces = cube_faces();
    faces[1].material = m;
    faces[4].material = m;
    const std::unique_ptr<polygon_mesh> mesh(make_mesh(cube_positions(), faces));
    element_arrays a = arrays_of(*mesh);
    calc_normals(a.vertices, a.edges, a.faces, 30.0f);
    a.vertices[2].select = true;
    a.vertices[5].fix = true;
    a.vertices[6].orgpos = vector(2.0f, 2.0f, 2.0f);
    a.edges[3].select = true;
    return a;
}

// A 3 x 3 open grid lifted into a hill, two of its quads split into triangles, with
// uvs (one selected), a hidden vertex, a loose edge and a vertex on nothing.
element_arrays textured_hill(material* m)
{
    std::vector<vector> positions = grid_positions(3);
    for (vector& p : positions) p.z = 0.3f * p.x * (3.0f - p.y);
    positions.emplace_back(5.0f, 5.0f, 1.0f);
    positions.emplace_back(6.0f, 5.0f, 1.0f);
    positions.emplace_back(7.0f, 7.0f, 7.0f);
    std::vector<face> faces = grid_faces(3);
    const face split = faces[4];
    faces[4] = face(split.vertex_indices[0], split.vertex_indices[1], split.vertex_indices[2], m, false);
    faces.emplace_back(split.vertex_indices[0], split.vertex_indices[2], split.vertex_indices[3], m, false);
    for (std::size_t f = 0; f < faces.size(); ++f) {
        for (int k = 0; k < faces[f].angle_count; ++k) {
            const vector& p = positions[faces[f].vertex_indices[k]];
            faces[f].uv_list[k] = uv(p.x / 3.0f + 0.01f * static_cast<float>(f), p.y / 3.0f);
        }
    }
    faces[2].set_uv_selected(1, true);
    const std::unique_ptr<polygon_mesh> mesh(make_mesh(positions, faces, {edge(16, 17)}));
    element_arrays a = arrays_of(*mesh);
    a.vertices[5].visibility = visibility::hidden;
    return a;
}

// A square pyramid: four triangles on a quad, all meeting at sharp angles.
element_arrays pyramid()
{
    const std::vector<vector> positions = {{0, 0, 0}, {2, 0, 0}, {2, 0, 2}, {0, 0, 2}, {1, 3, 1}};
    const std::vector<face> faces = {face(0, 1, 2, 3, nullptr, false), face(0, 4, 1, nullptr, false),
                                     face(1, 4, 2, nullptr, false), face(2, 4, 3, nullptr, false),
                                     face(3, 4, 0, nullptr, false)};
    const std::unique_ptr<polygon_mesh> mesh(make_mesh(positions, faces));
    return arrays_of(*mesh);
}

// One open quad with a corner lifted far out of its plane: its quads meet at the
// spokes at a sharp angle, while its border edges, with one face each, never crease.
element_arrays twisted_quad()
{
    const std::vector<vector> positions = {{0, 0, 0}, {2, 0, 0}, {2, 3, 2}, {0, 0, 2}};
    const std::unique_ptr<polygon_mesh> mesh(make_mesh(positions, {face(0, 1, 2, 3, nullptr, false)}));
    return arrays_of(*mesh);
}

// A strip of `quads` quads folded up and down at right angles (a crease at every fold
// below 90 degrees), closed at its end by a triangle.
element_arrays folded_strip(int quads)
{
    std::vector<vector> positions;
    for (int x = 0; x <= quads; ++x) {
        const float z = x % 2 == 0 ? 0.0f : 1.0f;
        positions.emplace_back(static_cast<float>(x), 0.0f, z);
        positions.emplace_back(static_cast<float>(x), 1.0f, z);
    }
    positions.emplace_back(static_cast<float>(quads) + 1.0f, 0.5f, 0.5f);
    std::vector<face> faces;
    for (int x = 0; x < quads; ++x) faces.emplace_back(2 * x, 2 * x + 2, 2 * x + 3, 2 * x + 1, nullptr, false);
    faces.emplace_back(2 * quads, 2 * quads + 2, 2 * quads + 1, nullptr, false);
    const std::unique_ptr<polygon_mesh> mesh(make_mesh(positions, faces));
    return arrays_of(*mesh);
}

// An n x n grid with uneven heights and a hidden vertex inside.
element_arrays bumpy_grid(int n = 6)
{
    std::vector<vector> positions = grid_positions(n);
    for (std::size_t i = 0; i < positions.size(); ++i) positions[i].z = 0.25f * static_cast<float>((i * 7) % 5);
    const std::unique_ptr<polygon_mesh> mesh(make_mesh(positions, grid_faces(n)));
    element_arrays a = arrays_of(*mesh);
    a.vertices[17].visibility = visibility::hidden;
    return a;
}

// One triangle among many vertices on nothing: the sums at the vertices take more room
// than the few quads' records.
element_arrays triangle_among_points()
{
    std::vector<vector> positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 1}};
    for (int i = 0; i < 60; ++i) positions.emplace_back(static_cast<float>(i), 2.0f, 0.5f);
    const std::unique_ptr<polygon_mesh> mesh(make_mesh(positions, {face(0, 1, 2, nullptr, false)}));
    return arrays_of(*mesh);
}

element_arrays plain_passes(element_arrays a, int passes, const float* crease_angle)
{
    for (int i = 0; i < passes; ++i) plain_subdivision_pass(a);
    if (crease_angle) calc_normals(a.vertices, a.edges, a.faces, *crease_angle);
    return a;
}

std::vector<element_arrays> test_meshes(material* m)
{
    return {marked_cube(m), textured_hill(m), pyramid(), twisted_quad()};
}

class display_mesh_subdivision_passes_test : public mesh_test {};

TEST_F(display_mesh_subdivision_passes_test, passes_in_one_go_give_the_records_of_single_passes)
{
    plain_test_material m;
    mesh_subdivision subdivision;
    display_elements got;
    for (int passes = 1; passes <= 3; ++passes) {
        int index = 0;
        for (const element_arrays& mesh : test_meshes(&m)) {
            subdivision.subdivide_into(mesh.vertices, mesh.edges, mesh.faces, got, passes, nullptr);
            EXPECT_EQ(display_difference(got, plain_passes(mesh, passes, nullptr), false), "")
                << "mesh " << index << ", " << passes << " passes";
            ++index;
        }
    }
}

TEST_F(display_mesh_subdivision_passes_test, normals_in_the_same_sweep_are_those_of_calc_normals)
{
    struct case_data {
        int passes;
        float crease_angle;
    };
    const case_data cases[] = {{1, 30.0f}, {1, 5.0f}, {2, 10.0f}, {2, 89.0f}, {3, 5.0f}, {1, 180.0f}};
    plain_test_material m;
    mesh_subdivision subdivision;
    display_elements got;
    // Cases with creases and smooth edges both, so corners take every kind of normal,
    // and with side edges (no crease, an end on one), whose normals those corners read.
    int mixed_cases = 0;
    for (const case_data& c : cases) {
        int index = 0;
        for (const element_arrays& mesh : test_meshes(&m)) {
            subdivision.subdivide_into(mesh.vertices, mesh.edges, mesh.faces, got, c.passes, &c.crease_angle);
            const element_arrays want = plain_passes(mesh, c.passes, &c.crease_angle);
            EXPECT_EQ(display_difference(got, want, true), "")
                << "mesh " << index << ", " << c.passes << " passes, crease angle " << c.crease_angle;
            int creases = 0;
            for (std::size_t j = 0; j < got.edges.size(); ++j) creases += got.edges[j].crease;
            mixed_cases += creases > 0 && creases < static_cast<int>(got.edges.size()) && !got.side_edges.empty();
            ++index;
        }
    }
    EXPECT_GT(mixed_cases, 0);
}

TEST_F(display_mesh_subdivision_passes_test, a_second_run_after_an_edit_gives_what_a_first_run_gives)
{
    // Edits that keep the counts of faces, edges and corners: only the last two change
    // the structure the object keeps from run to run.
    struct edit_case {
        const char* name;
        void (*edit)(element_arrays&);
    };
    const edit_case edits[] = {
        {"points moved", [](element_arrays& a) { a.vertices[6].pos = vector(1.5f, 1.2f, 0.9f); }},
        {"uv and hiding", [](element_arrays& a) {
             a.faces[2].uv_list[0] = uv(0.5f, 0.5f);
             a.vertices[1].visibility = visibility::hidden;
         }},
        {"a face turned over", [](element_arrays& a) { a.faces[3].reverse(); }},
        {"two edges swapped", [](element_arrays& a) {
             std::swap(a.edges[0], a.edges[1]);
             for (face& f : a.faces) {
                 for (int k = 0; k < f.angle_count; ++k) {
                     if (f.edge_indices[k] < 2) f.edge_indices[k] = 1 - f.edge_indices[k];
                 }
             }
         }},
    };
    plain_test_material m;
    for (const edit_case& c : edits) {
        mesh_subdivision subdivision;
        const float angle = 20.0f;
        const element_arrays first = marked_cube(&m);
        display_elements got;
        subdivision.subdivide_into(first.vertices, first.edges, first.faces, got, 2, &angle);
        element_arrays edited = marked_cube(&m);
        c.edit(edited);
        subdivision.subdivide_into(edited.vertices, edited.edges, edited.faces, got, 2, &angle);
        EXPECT_EQ(display_difference(got, plain_passes(edited, 2, &angle), true), "") << c.name;
    }
}

TEST_F(display_mesh_subdivision_passes_test, no_pass_leaves_the_records_and_only_derives_the_normals)
{
    const element_arrays mesh = pyramid();
    mesh_subdivision subdivision;
    const float angle = 40.0f;
    // The input's own records, or with the normals calc_normals derives.
    display_elements display;
    subdivision.subdivide_into(mesh.vertices, mesh.edges, mesh.faces, display, 0, nullptr);
    EXPECT_EQ(display_difference(display, mesh, true), "");
    subdivision.subdivide_into(mesh.vertices, mesh.edges, mesh.faces, display, 0, &angle);
    EXPECT_EQ(display_difference(display, plain_passes(mesh, 0, &angle), true), "");
}

TEST_F(display_mesh_subdivision_passes_test, a_rebuild_of_the_display_mesh_matches_single_passes_and_calc_normals)
{
    const std::unique_ptr<polygon_mesh> mesh(make_mesh(cube_positions(), cube_faces()));
    inner_mesh copy;
    copy.copy_from(mesh.get());
    element_arrays start;
    copy.get_elements(start.vertices, start.edges, start.faces);
    // Into storage a higher level left, then a lower one and back up.
    for (int level : {3, 1, 2}) {
        mesh->set_subdiv_level(level);
        element_arrays got;
        mesh->inner_mesh().get_elements(got.vertices, got.edges, got.faces);
        const float angle = mesh->crease_angle();
        EXPECT_EQ(first_difference(got, plain_passes(start, level, &angle)), "") << "level " << level;
    }
}

TEST_F(display_mesh_subdivision_passes_test, a_display_mesh_read_from_the_mesh_shows_back_vertices_and_no_face_selection)
{
    // The passes read the mesh's own arrays, where a vertex may be on the back for the
    // last view and faces may be selected: the display mesh is that of a copy that
    // shows every vertex the user has not hidden and selects no face.
    const std::unique_ptr<polygon_mesh> mesh(make_mesh(cube_positions(), cube_faces()));
    // Seen from above, the bottom corners are on the back.
    mesh->update_back_vertices(vector(0.5f, 0.5f, 10.0f), vector(0.0f, 0.0f, -1.0f), true);
    int back = -1;
    for (int i = 0; i < mesh->vertex_count(); ++i) {
        if (mesh->vertices()[i].visibility == visibility::back) back = i;
    }
    ASSERT_GE(back, 0);
    mesh->set_face_select(3, true);
    inner_mesh copy;
    copy.copy_from(mesh.get());
    element_arrays start;
    copy.get_elements(start.vertices, start.edges, start.faces);
    ASSERT_EQ(start.vertices[back].visibility, visibility::shown);
    for (int level : {2, 1}) {
        mesh->set_subdiv_level(level);
        element_arrays got;
        mesh->inner_mesh().get_elements(got.vertices, got.edges, got.faces);
        const float angle = mesh->crease_angle();
        EXPECT_EQ(first_difference(got, plain_passes(start, level, &angle)), "") << "level " << level;
    }
    // The mesh itself keeps its view state.
    EXPECT_EQ(mesh->vertices()[back].visibility, visibility::back);
    EXPECT_TRUE(mesh->faces()[3].select);
}

TEST_F(display_mesh_subdivision_passes_test, any_cut_into_chunks_on_any_threads_gives_the_one_pass_records)
{
    // Chunk lengths just below, at and just above a mesh's corner count and half of
    // it, so that the first level's chunks end on every kind of border; the later
    // levels, four times larger each, are then cut into many chunks.
    plain_test_material m;
    std::vector<element_arrays> meshes = test_meshes(&m);
    for (int quads = 1; quads <= 4; ++quads) meshes.push_back(folded_strip(quads));
    meshes.push_back(bumpy_grid());
    meshes.push_back(triangle_among_points());
    const float angle = 20.0f;
    int runs = 0;
    int index = 0;
    for (const element_arrays& mesh : meshes) {
        std::size_t corners = 0;
        for (const face& f : mesh.faces) corners += static_cast<std::size_t>(f.angle_count);
        const std::size_t lengths[] = {1, 2, 3, corners / 2, corners / 2 + 1, corners - 1, corners, corners + 1};
        int threads = 2;
        for (const std::size_t length : lengths) {
            mesh_subdivision subdivision;
            subdivision.set_parallelism(threads, length);
            threads = threads % 5 + 2;  // 2 to 6 threads in turn
            for (int passes = 1; passes <= 3; ++passes) {
                display_elements got;
                subdivision.subdivide_into(mesh.vertices, mesh.edges, mesh.faces, got, passes, &angle);
                EXPECT_EQ(display_difference(got, plain_passes(mesh, passes, &angle), true), "")
                    << "mesh " << index << ", " << passes << " passes, " << length << " quads a chunk";
                subdivision.subdivide_into(mesh.vertices, mesh.edges, mesh.faces, got, passes, nullptr);
                EXPECT_EQ(display_difference(got, plain_passes(mesh, passes, nullptr), false), "")
                    << "mesh " << index << ", " << passes << " passes without normals, " << length << " quads a chunk";
                ++runs;
            }
        }
        ++index;
    }
    EXPECT_EQ(runs, static_cast<int>(meshes.size()) * 8 * 3);
}

TEST_F(display_mesh_subdivision_passes_test, records_in_new_memory_of_many_megabytes_are_the_one_pass_records)
{
    // 60 x 60 quads make 57,600 quads (about 9 MB of face records) in two passes: new
    // memory that large is mapped in huge pages where the system offers them. A first
    // run fills new memory, a second one refills it; on the threads the mesh is worth,
    // on one, and cut into chunks on three.
    const element_arrays mesh = bumpy_grid(60);
    const float angle = 30.0f;
    const element_arrays want_bare = plain_passes(mesh, 2, nullptr);
    const element_arrays want = plain_passes(mesh, 2, &angle);
    struct case_data {
        int threads;
        std::size_t quads_per_chunk;
    };
    const case_data cases[] = {{0, mesh_subdivision::default_quads_per_chunk}, {1, 1000}, {3, 1000}};
    for (const case_data& c : cases) {
        mesh_subdivision subdivision;
        subdivision.set_parallelism(c.threads, c.quads_per_chunk);
        display_elements bare;
        display_elements got;
        for (int run = 0; run < 2; ++run) {
            subdivision.subdivide_into(mesh.vertices, mesh.edges, mesh.faces, bare, 2, nullptr);
            EXPECT_EQ(display_difference(bare, want_bare, false), "") << c.threads << " threads, run " << run;
            subdivision.subdivide_into(mesh.vertices, mesh.edges, mesh.faces, got, 2, &angle);
            EXPECT_EQ(display_difference(got, want, true), "") << c.threads << " threads, run " << run << ", normals";
        }
    }
}

TEST_F(display_mesh_subdivision_passes_test, records_written_in_place_keep_nothing_of_the_larger_mesh_before)
{
    // On several threads the records are written where they lie in the storage the run
    // before left: here that of a larger mesh whose every vertex is selected and fixed and
    // every edge selected, creased and with a normal. The smaller mesh's new vertices and
    // edges lie where those old records were and must come out blank all the same.
    element_arrays marked = bumpy_grid();
    for (vertex& v : marked.vertices) {
        v.select = true;
        v.fix = true;
    }
    for (edge& e : marked.edges) {
        e.select = true;
        e.crease = true;
        e.normal = vector(1.0f, 2.0f, 3.0f);
    }
    const element_arrays small = twisted_quad();
    struct case_data {
        int threads;
        std::size_t quads_per_chunk;
        int passes;
    };
    const case_data cases[] = {{2, 1, 1}, {3, 2, 2}, {4, 1, 3}};
    for (const case_data& c : cases) {
        mesh_subdivision subdivision;
        subdivision.set_parallelism(c.threads, c.quads_per_chunk);
        display_elements got;
        subdivision.subdivide_into(marked.vertices, marked.edges, marked.faces, got, c.passes, nullptr);
        subdivision.subdivide_into(small.vertices, small.edges, small.faces, got, c.passes, nullptr);
        EXPECT_EQ(display_difference(got, plain_passes(small, c.passes, nullptr), false), "")
            << c.threads << " threads, " << c.passes << " passes";
    }
}

TEST_F(display_mesh_subdivision_passes_test, points_written_straight_into_the_vertex_records_are_the_one_pass_records)
{
    // Without normals, a run with large records writes the last level's points into the
    // vertex records: appended in order on one thread (the face points wait until the
    // edge points before them are in), else in place. Here every run takes that path. A
    // second run writes into the records of the first, of the same count, every one of
    // them marked (selected, fixed, hidden, with a normal, on a crease), so that each
    // field a run leaves unwritten shows. The mesh has a hidden vertex.
    const element_arrays mesh = bumpy_grid();
    struct case_data {
        int threads;
        std::size_t quads_per_chunk;
    };
    const case_data cases[] = {{1, mesh_subdivision::default_quads_per_chunk}, {3, 5}};
    for (const case_data& c : cases) {
        for (int passes = 1; passes <= 3; ++passes) {
            const element_arrays want = plain_passes(mesh, passes, nullptr);
            mesh_subdivision subdivision;
            subdivision.set_parallelism(c.threads, c.quads_per_chunk);
            subdivision.set_direct_points_above(0);
            display_elements display;
            subdivision.subdivide_into(mesh.vertices, mesh.edges, mesh.faces, display, passes, nullptr);
            EXPECT_EQ(display_difference(display, want, false), "") << c.threads << " threads, " << passes << " passes";
            for (vertex& v : display.vertices) {
                v.select = true;
                v.fix = true;
                v.on_crease = true;
                v.normal = vector(1.0f, 2.0f, 3.0f);
                v.orgpos = vector(4.0f, 5.0f, 6.0f);
                v.visibility = visibility::hidden;
            }
            for (display_edge& e : display.edges) {
                e.select = true;
                e.crease = true;
            }
            subdivision.subdivide_into(mesh.vertices, mesh.edges, mesh.faces, display, passes, nullptr);
            EXPECT_EQ(display_difference(display, want, false), "")
                << c.threads << " threads, " << passes << " passes, in place";
        }
    }
}

TEST_F(display_mesh_subdivision_passes_test, a_display_mesh_refilled_from_other_meshes_matches_single_passes)
{
    // One display mesh takes meshes of other sizes in turn: the records the last run
    // left are refilled (fewer, then more, then the same number), and a copy with no
    // subdivision after it still derives the plain normals.
    plain_test_material m;
    const std::unique_ptr<polygon_mesh> cube(make_mesh(cube_positions(), cube_faces()));
    const std::unique_ptr<polygon_mesh> strip(make_mesh(
        {{0, 0, 0}, {1, 0, 0}, {2, 0, 1}, {0, 1, 0}, {1, 1, 0}, {2, 1, 1}},
        {face(0, 1, 4, 3, &m, false), face(1, 2, 5, 4, nullptr, false)}));
    const std::unique_ptr<polygon_mesh> grid(make_mesh(grid_positions(5), grid_faces(5)));
    struct step {
        const polygon_mesh* mesh;
        int passes;
    };
    const step steps[] = {{cube.get(), 2}, {strip.get(), 2}, {grid.get(), 2}, {grid.get(), 2}, {cube.get(), 3},
                          {strip.get(), 0}, {grid.get(), 1}};
    const float angle = 25.0f;
    inner_mesh display;
    display.set_crease_angle(angle);
    int index = 0;
    for (const step& s : steps) {
        inner_mesh reference;
        reference.copy_from(s.mesh);
        element_arrays start;
        reference.get_elements(start.vertices, start.edges, start.faces);
        display.copy_from(s.mesh);
        if (s.passes > 0)
            display.subdivide_and_calc_normals(s.passes);
        else
            display.calc_normals();
        element_arrays got;
        display.get_elements(got.vertices, got.edges, got.faces);
        EXPECT_EQ(first_difference(got, plain_passes(start, s.passes, &angle)), "") << "step " << index;
        ++index;
    }
}

TEST_F(display_mesh_subdivision_passes_test, a_new_display_mesh_takes_the_storage_of_the_last_one_dropped)
{
    // The records of a dropped display mesh are kept for the next new one (new memory
    // costs a page fault or a cleared huge page per piece), unless together they are
    // larger than the heap's allowance for free memory. Whatever the kept storage held,
    // the records come out those of single passes. Kept storage is told apart by its
    // capacity: a run sizes new storage to the records exactly.
    const std::unique_ptr<polygon_mesh> mesh(make_mesh(grid_positions(8), grid_faces(8)));
    const element_arrays input = arrays_of(*mesh);
    const float angle = inner_mesh::initial_crease_angle;
    const element_arrays want = plain_passes(input, 2, &angle);
    const std::size_t spare_room = 100;
    const auto subdivided = [&input, &angle](display_elements& display) {
        mesh_subdivision subdivision;
        subdivision.subdivide_into(input.vertices, input.edges, input.faces, display, 2, &angle);
    };
    for (const bool oversized_drop_after : {false, true}) {
        // Stale records of another mesh: as many faces as the run makes, fewer vertices
        // and edges.
        display_elements stale;
        {
            const element_arrays other = bumpy_grid(4);
            mesh_subdivision subdivision;
            subdivision.subdivide_into(other.vertices, other.edges, other.faces, stale, 2, &angle);
        }
        stale.faces.reserve(want.faces.size() + spare_room);
        stale.faces.resize(want.faces.size(), stale.faces.back());
        stale.vertices.reserve(want.vertices.size() + spare_room);
        stale.edges.reserve(want.edges.size() + spare_room);
        mesh_subdivision::keep_spare_records(stale);
        EXPECT_EQ(stale.faces.capacity(), 0u);
        if (oversized_drop_after) {
            // Reserved, never written: no memory is touched.
            display_elements oversized;
            oversized.faces.reserve(program_heap_limits.kept_free / sizeof(display_face) + 1);
            mesh_subdivision::keep_spare_records(oversized);
        }
        std::size_t face_room = 0;
        {
            display_elements display;
            subdivided(display);
            EXPECT_EQ(display.faces.capacity(), want.faces.size() + spare_room) << oversized_drop_after;
            EXPECT_EQ(display.vertices.capacity(), want.vertices.size() + spare_room) << oversized_drop_after;
            EXPECT_EQ(display.edges.capacity(), want.edges.size() + spare_room) << oversized_drop_after;
            EXPECT_EQ(display_difference(display, want, true), "") << oversized_drop_after;
            face_room = display.faces.capacity();
            // The display mesh dropped gives its storage on.
            mesh_subdivision::keep_spare_records(display);
        }
        display_elements next;
        subdivided(next);
        EXPECT_EQ(next.faces.capacity(), face_room) << oversized_drop_after;
        EXPECT_EQ(display_difference(next, want, true), "") << oversized_drop_after;
    }
}

TEST_F(display_mesh_subdivision_passes_test, a_mesh_without_uvs_gets_blank_uvs_and_any_uv_point_is_followed)
{
    // A mesh whose corners all have the blank uv point (+0.0, +0.0, unselected) gives
    // blank uv points everywhere without working them out; any other uv point at any
    // corner (-0.0 included, whose means keep the sign, and a selected one, whose
    // selection its corner quads keep) is followed as usual. The runs write into the
    // records of the run before (a rebuild), which held uvs where the next has none. On
    // one thread and on three, with and without normals.
    const auto grid_with = [](const std::function<void(std::vector<face>&)>& set_uvs) {
        std::vector<face> faces = grid_faces(4);
        set_uvs(faces);
        const std::unique_ptr<polygon_mesh> mesh(make_mesh(grid_positions(4), faces));
        return arrays_of(*mesh);
    };
    struct case_data {
        const char* name;
        element_arrays mesh;
    };
    const case_data cases[] = {
        {"uvs everywhere", grid_with([](std::vector<face>& faces) {
             for (std::size_t f = 0; f < faces.size(); ++f) {
                 for (int k = 0; k < 4; ++k) faces[f].uv_list[k] = uv(0.1f * static_cast<float>(f), 0.25f * k);
             }
         })},
        {"no uvs", grid_with([](std::vector<face>&) {})},
        {"one uv", grid_with([](std::vector<face>& faces) { faces[5].uv_list[2] = uv(0.5f, 0.0f); })},
        {"one -0.0", grid_with([](std::vector<face>& faces) { faces[5].uv_list[2] = uv(0.0f, -0.0f); })},
        {"one selected", grid_with([](std::vector<face>& faces) { faces[5].set_uv_selected(2, true); })},
        {"no uvs again", grid_with([](std::vector<face>&) {})},
    };
    const float angle = 25.0f;
    for (const int threads : {1, 3}) {
        for (const bool normals : {false, true}) {
            mesh_subdivision subdivision;
            subdivision.set_parallelism(threads, 16);
            // As a display mesh's rebuild does: into the records of the last run. A mesh
            // without uvs keeps no corner uvs at all.
            display_elements display;
            for (const case_data& c : cases) {
                const std::string label =
                    std::string(c.name) + ", " + std::to_string(threads) + " threads" + (normals ? ", normals" : "");
                subdivision.subdivide_into(c.mesh.vertices, c.mesh.edges, c.mesh.faces, display, 2,
                                           normals ? &angle : nullptr);
                EXPECT_EQ(display_difference(display, plain_passes(c.mesh, 2, normals ? &angle : nullptr), normals), "")
                    << label;
                EXPECT_EQ(display.face_uvs.empty(), std::string(c.name).rfind("no uvs", 0) == 0) << label;
            }
        }
    }
}

TEST_F(display_mesh_subdivision_passes_test, a_run_that_needs_more_than_the_kept_storage_frees_it)
{
    // Kept records of a kind too small for a run that needs new storage of that kind are
    // freed, not held beside the run's own (a level-4 display mesh after a level-3 one
    // held both); a kind large enough is taken by the run. Kept storage is told apart by
    // its capacity: a run sizes new storage to the records exactly. The large display
    // mesh stays while the small one is made, so that its records are not kept instead.
    const std::unique_ptr<polygon_mesh> small_mesh(make_mesh(grid_positions(2), grid_faces(2)));
    const std::unique_ptr<polygon_mesh> large_mesh(make_mesh(grid_positions(8), grid_faces(8)));
    const element_arrays small_input = arrays_of(*small_mesh);
    const element_arrays large_input = arrays_of(*large_mesh);
    const element_arrays small_want = plain_passes(small_input, 2, nullptr);
    const element_arrays large_want = plain_passes(large_input, 2, nullptr);
    // Room past what the small display mesh needs: 100 more of a kind is still short of
    // the large one's needs, 1,100 more is enough for it too.
    struct case_data {
        const char* name;
        std::size_t vertex_room;
        std::size_t edge_room;
        std::size_t face_room;
    };
    const case_data cases[] = {
        {"every kind too small", 100, 100, 100},
        {"faces large enough", 100, 100, 1100},
        {"vertices and edges large enough", 1100, 2100, 100},
    };
    for (const case_data& c : cases) {
        const std::size_t kept_vertices = small_want.vertices.size() + c.vertex_room;
        const std::size_t kept_edges = small_want.edges.size() + c.edge_room;
        const std::size_t kept_faces = small_want.faces.size() + c.face_room;
        {
            display_elements kept;
            kept.vertices.reserve(kept_vertices);
            kept.edges.reserve(kept_edges);
            kept.faces.reserve(kept_faces);
            mesh_subdivision::keep_spare_records(kept);
        }
        mesh_subdivision subdivision;
        display_elements large;
        subdivision.subdivide_into(large_input.vertices, large_input.edges, large_input.faces, large, 2, nullptr);
        EXPECT_EQ(display_difference(large, large_want, false), "") << c.name;
        const bool vertices_taken = kept_vertices >= large_want.vertices.size();
        const bool edges_taken = kept_edges >= large_want.edges.size();
        const bool faces_taken = kept_faces >= large_want.faces.size();
        EXPECT_EQ(large.vertices.capacity(), vertices_taken ? kept_vertices : large_want.vertices.size())
            << c.name;
        EXPECT_EQ(large.edges.capacity(), edges_taken ? kept_edges : large_want.edges.size()) << c.name;
        EXPECT_EQ(large.faces.capacity(), faces_taken ? kept_faces : large_want.faces.size()) << c.name;

        // Nothing is kept now: the small display mesh gets storage of its own size.
        display_elements small;
        subdivision.subdivide_into(small_input.vertices, small_input.edges, small_input.faces, small, 2, nullptr);
        EXPECT_EQ(display_difference(small, small_want, false), "") << c.name;
        EXPECT_EQ(small.vertices.capacity(), small_want.vertices.size()) << c.name;
        EXPECT_EQ(small.edges.capacity(), small_want.edges.size()) << c.name;
        EXPECT_EQ(small.faces.capacity(), small_want.faces.size()) << c.name;
    }
}

TEST_F(display_mesh_subdivision_passes_test, a_new_object_works_in_the_arrays_of_the_last_one_dropped)
{
    // A dropped object leaves its working arrays (levels, sums, normals) to the first run
    // of the next new one, which takes them whole unless they were sized for more than
    // four times its quads; what they held must not show, whether the new mesh has
    // another structure, more passes, fewer, or the same structure with other points. On
    // one thread and on three, with and without normals.
    plain_test_material m;
    struct case_data {
        element_arrays dropped;
        int dropped_passes;
        element_arrays next;
        int passes;
        bool taken;
    };
    const case_data cases[] = {
        {bumpy_grid(8), 3, textured_hill(&m), 2, false},  // 4,096 quads against 10 x 16
        {bumpy_grid(8), 2, textured_hill(&m), 3, true},   // 1,024 quads against 10 x 64
        {pyramid(), 1, bumpy_grid(5), 3, true},
        {folded_strip(4), 2, marked_cube(&m), 2, true},
        {bumpy_grid(6), 2, bumpy_grid(6), 2, true},
    };
    // Kept records of `faces_reserved` faces (reserved, never written: no memory is touched).
    const auto keep_records = [](std::size_t faces_reserved) {
        display_elements kept;
        kept.faces.reserve(faces_reserved);
        mesh_subdivision::keep_spare_records(kept);
    };
    const auto drop_one = [] {
        mesh_subdivision dropped;
        const element_arrays a = bumpy_grid(4);
        display_elements out;
        dropped.subdivide_into(a.vertices, a.edges, a.faces, out, 2, nullptr);
    };
    // Whatever records earlier runs left, small ones now.
    keep_records(1);
    const float angle = 25.0f;
    for (const int threads : {1, 3}) {
        for (const bool normals : {false, true}) {
            int index = 0;
            for (const case_data& c : cases) {
                const std::string label = "case " + std::to_string(index++) + ", " + std::to_string(threads) +
                                          " threads" + (normals ? ", normals" : "");
                {
                    mesh_subdivision dropped;
                    dropped.set_parallelism(threads, 16);
                    display_elements out;
                    dropped.subdivide_into(c.dropped.vertices, c.dropped.edges, c.dropped.faces, out,
                                           c.dropped_passes, &angle);
                }
                const std::size_t left = mesh_subdivision::spare_working_bytes();
                EXPECT_GT(left, 0u) << label;
                mesh_subdivision next;
                next.set_parallelism(threads, 16);
                display_elements got;
                next.subdivide_into(c.next.vertices, c.next.edges, c.next.faces, got, c.passes,
                                    normals ? &angle : nullptr);
                EXPECT_EQ(mesh_subdivision::spare_working_bytes(), c.taken ? 0u : left) << label;
                EXPECT_EQ(
                    display_difference(got, plain_passes(c.next, c.passes, normals ? &angle : nullptr), normals), "")
                    << label;
            }
        }
    }

    // Beside kept records that fill the heap's allowance no working arrays are kept, and
    // records kept later push out working arrays that no longer fit beside them.
    // (Records are kept after the run: a run takes kept records it has room for.)
    const std::size_t filling = program_heap_limits.kept_free / sizeof(display_face);
    {
        mesh_subdivision dropped;
        const element_arrays a = bumpy_grid(4);
        display_elements out;
        dropped.subdivide_into(a.vertices, a.edges, a.faces, out, 2, nullptr);
        keep_records(filling);
    }
    EXPECT_EQ(mesh_subdivision::spare_working_bytes(), 0u);
    keep_records(1);
    drop_one();
    EXPECT_GT(mesh_subdivision::spare_working_bytes(), 0u);
    keep_records(filling);
    EXPECT_EQ(mesh_subdivision::spare_working_bytes(), 0u);
    // The large reservation is not left behind.
    keep_records(1);
}

// Closing a document (or quitting an editor) gives back what dropped display meshes left
// for the next one, once the program goes idle: a document opened before that reuses it.
TEST_F(display_mesh_subdivision_passes_test, closing_a_document_frees_the_storage_dropped_display_meshes_left)
{
    {
        mesh_subdivision dropped;
        const element_arrays a = bumpy_grid(4);
        display_elements out;
        dropped.subdivide_into(a.vertices, a.edges, a.faces, out, 2, nullptr);
    }
    const std::size_t left = mesh_subdivision::spare_working_bytes();
    ASSERT_GT(left, 0u);
    document::instance().init();
    EXPECT_EQ(mesh_subdivision::spare_working_bytes(), left);
    EXPECT_TRUE(run_pending_kept_memory_release());
    EXPECT_EQ(mesh_subdivision::spare_working_bytes(), 0u);
}

// A run is split over threads only where each has tens of thousands of quads: on a
// busy machine a helper waiting for a core holds up every phase, and a 10,000-quad
// grid's first level (40,000 quads) ran slower on four threads than on one.
TEST(mesh_subdivision_threads, small_runs_stay_on_one_thread_and_larger_ones_take_a_thread_per_32768_quads)
{
    const int usable = usable_hardware_threads();
    const struct {
        std::size_t quads;
        int limit;
        int threads;
    } rows[] = {
        {4 * 10000, 0, 1},
        {32767, 0, 1},
        {65536, 0, std::min(2, usable)},
        {std::size_t(32768) * 64, 0, usable},
        {std::size_t(32768) * 64, 3, std::min(3, usable)},
        {4 * 10000, 3, 1},
    };
    for (const auto& r : rows) {
        mesh_subdivision::set_thread_limit(r.limit);
        EXPECT_EQ(mesh_subdivision::threads_for(r.quads), r.threads) << r.quads << " quads, limit " << r.limit;
    }
    mesh_subdivision::set_thread_limit(0);
}

} // namespace
} // namespace pelarn::test
