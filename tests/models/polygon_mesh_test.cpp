// Records, ids, properties, construction and the mesh-wide computations.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "core/document.h"
#include "core/history.h"
#include "core/memento.h"
#include "core/object.h"
#include "models/mesh_normals.h"
#include "models/inner_mesh.h"
#include "models/mesh_test_fixture.h"
#include "models/polygon_mesh_elements.h"
#include "support/test_helpers.h"

namespace pelarn::test {
namespace {

// Compares each component on its own with an absolute tolerance of 1e-6, which suits unit normals
// that come out of a square root or a division. A NaN in any component makes a comparison false,
// so such a normal fails the test instead of slipping through.
bool mesh_positions_near(const vector& a, const vector& b)
{
    return std::fabs(a.x - b.x) < 1e-6f && std::fabs(a.y - b.y) < 1e-6f && std::fabs(a.z - b.z) < 1e-6f;
}

// Gives each corner, edge and uv its own value, so a test can read from the numbers alone where
// every entry went: u equals the old corner number, and only corner 0 has its uv selected.
face textured_quad()
{
    face f(10, 11, 12, 13, nullptr, false);
    f.edge_indices = {{20, 21, 22, 23}};
    for (int k = 0; k < 4; ++k) {
        f.uv_list[k] = uv(static_cast<float>(k), 0.5f);
        f.set_uv_selected(k, k == 0);
    }
    return f;
}

// --- records ---

TEST(mesh_records_test, reversing_a_quad_swaps_corners_zero_and_two_and_keeps_the_edge_rule)
{
    face f = textured_quad();
    f.reverse();
    // The edge rule is that edge k joins corner k to the next corner, the last one closing the
    // loop. Before: 20 joins 10-11, 21 joins 11-12, 22 joins 12-13, 23 joins 13-10. With corners
    // 12, 11, 10, 13 the loop reads 12-11, 11-10, 10-13, 13-12, which gives 21, 20, 23, 22.
    // Swapping corners without the edges would leave faces pointing at the wrong edges.
    EXPECT_EQ(f.vertex_indices, (std::array<int, 4>{{12, 11, 10, 13}}));
    EXPECT_EQ(f.edge_indices, (std::array<int, 4>{{21, 20, 23, 22}}));
    EXPECT_EQ(f.uv_list[0].u, 2.0f);
    // The selection flag travels with its uv: the one set on corner 0 is now found on corner 2.
    EXPECT_FALSE(f.uv_selected(0));
    EXPECT_EQ(f.uv_list[2].u, 0.0f);
    EXPECT_TRUE(f.uv_selected(2));
    EXPECT_EQ(f.uv_list[1].u, 1.0f);
}

TEST(mesh_records_test, reversing_a_triangle_leaves_its_third_edge)
{
    face f(1, 2, 3, nullptr, false);
    // Here 7 joins 1-2, 8 joins 2-3 and 9 joins 3-1. After the swap the corners are 3, 2, 1, so
    // the first two edges change places, while the closing edge still joins 1 and 3 and stays in
    // slot 2.
    f.edge_indices = {{7, 8, 9, 0}};
    f.reverse();
    EXPECT_EQ(f.vertex_indices[0], 3);
    EXPECT_EQ(f.vertex_indices[2], 1);
    EXPECT_EQ(f.edge_indices[0], 8);
    EXPECT_EQ(f.edge_indices[1], 7);
    EXPECT_EQ(f.edge_indices[2], 9);
}

TEST(mesh_records_test, general_face_copies_only_its_corners_and_leaves_selection_off)
{
    // The fourth entries (99 and 9) lie past the three corners asked for. They must not reach the
    // face, whose slot 3 has to read zero afterwards.
    const int v[4] = {4, 5, 6, 99};
    const int e[4] = {1, 2, 3, 99};
    const uv t[4] = {uv(0.1f, 0.2f), uv(0.3f, 0.4f), uv(0.5f, 0.6f), uv(9, 9)};
    const face f(3, v, e, t, nullptr, true);
    EXPECT_EQ(f.angle_count, 3);
    EXPECT_EQ(f.vertex_indices, (std::array<int, 4>{{4, 5, 6, 0}}));
    EXPECT_EQ(f.edge_indices, (std::array<int, 4>{{1, 2, 3, 0}}));
    EXPECT_EQ(f.uv_list[2].v, 0.6f);
    EXPECT_EQ(f.uv_list[3].u, 0.0f);
    // The last constructor argument selects the face itself. The uv selection is separate state
    // and starts off at every corner, even when the face is selected.
    EXPECT_TRUE(f.select);
    for (int k = 0; k < 4; ++k) EXPECT_FALSE(f.uv_selected(k));
}

// One row of the visibility table: the states of vertices 0 and 1, the view mode, and the answer
// that both an edge and a face on those vertices must give.
struct visibility_case {
    visibility a;
    visibility b;
    bool strict;
    bool expected;
};

// googletest finds this overload by argument-dependent lookup and uses it to name the failing row,
// in place of a dump of the struct's bytes.
void PrintTo(const visibility_case& c, std::ostream* os)
{
    *os << static_cast<int>(c.a) << '/' << static_cast<int>(c.b) << (c.strict ? " strict" : " loose");
}

class element_visibility_test : public ::testing::TestWithParam<visibility_case> {};

TEST_P(element_visibility_test, edge_and_face_follow_their_vertices)
{
    const visibility_case c = GetParam();
    // Vertex 2 keeps its default state, which counts as visible even in a strict view. The face's
    // answer therefore depends on the same two vertices as the edge's, and one expected value
    // serves both.
    std::vector<vertex> vertices(3);
    vertices[0].visibility = c.a;
    vertices[1].visibility = c.b;
    EXPECT_EQ(edge(0, 1).is_visible(vertices, c.strict), c.expected);
    EXPECT_EQ(face(0, 1, 2, nullptr, false).is_visible(vertices, c.strict), c.expected);
}

// A single back vertex is enough to fail a strict view, but a loose view accepts it, even when
// both vertices are back. A hidden vertex fails either view, whatever the other vertex is.
INSTANTIATE_TEST_SUITE_P(cases, element_visibility_test,
                         ::testing::Values(visibility_case{visibility::shown, visibility::shown, true, true},
                                           visibility_case{visibility::shown, visibility::back, true, false},
                                           visibility_case{visibility::shown, visibility::back, false, true},
                                           visibility_case{visibility::back, visibility::back, false, true},
                                           visibility_case{visibility::hidden, visibility::shown, false, false},
                                           visibility_case{visibility::hidden, visibility::shown, true, false}));

TEST(mesh_records_test, vertex_visibility_under_strict_and_loose_views)
{
    // Constructing a vertex from a position also fills orgpos with it and leaves the vertex in a
    // state that passes the strict test.
    vertex v(vector(1, 2, 3));
    EXPECT_EQ(v.orgpos, vector(1, 2, 3));
    EXPECT_TRUE(v.is_visible(true));
    v.visibility = visibility::back;
    EXPECT_FALSE(v.is_visible(true));
    EXPECT_TRUE(v.is_visible(false));
    v.visibility = visibility::hidden;
    EXPECT_FALSE(v.is_visible(false));
}

// --- ids ---

TEST_F(mesh_test, ids_run_over_vertices_edges_faces_then_four_uv_points_per_face)
{
    // The two triangles share edge 1-2, so there are five edges, not six. That fixes the id
    // ranges: vertices 0 to 3, edges 4 to 8, faces 9 and 10, uv points 11 to 18. The starts depend
    // on the counts, so ids shift whenever vertices, edges or faces are added or removed.
    std::unique_ptr<polygon_mesh> mesh(make_mesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}},
                                                 {face(0, 1, 2, nullptr, false), face(2, 1, 3, nullptr, false)}));
    ASSERT_EQ(mesh->edge_count(), 5);
    EXPECT_EQ(mesh->edge_id(0), 4);
    EXPECT_EQ(mesh->face_id(1), 10);
    // Each face takes four uv ids, triangles too, so a uv id follows from face and corner without
    // looking at earlier faces: 11 + 4 * 1 + 2 = 17. This is also why 18, the fourth slot of a
    // triangle, is still a valid uv id.
    EXPECT_EQ(mesh->uv_id(1, 2), 11 + 4 + 2);
    EXPECT_TRUE(mesh->is_vertex_id(3));
    EXPECT_FALSE(mesh->is_vertex_id(-1));
    EXPECT_TRUE(mesh->is_edge_id(8));
    EXPECT_FALSE(mesh->is_edge_id(9));
    EXPECT_TRUE(mesh->is_face_id(9));
    EXPECT_TRUE(mesh->is_uv_id(18));
    EXPECT_FALSE(mesh->is_uv_id(19));
    // The inverse direction subtracts the start of the range: 6 - 4 = 2 for the edge, 10 - 9 = 1
    // for the face.
    EXPECT_EQ(mesh->edge_index_of_id(6), 2);
    EXPECT_EQ(mesh->face_index_of_id(10), 1);
    // Comparing addresses proves that the lookups by id return the elements in the mesh's own
    // arrays and not copies.
    EXPECT_EQ(&mesh->face_of_id(10), &mesh->faces()[1]);
    EXPECT_EQ(&mesh->edge_of_id(8), &mesh->edges()[4]);
    // The flag is written through the id and read back both from the face and through the id. The
    // neighbouring corner is checked too, so a selection that spreads over the whole face would be
    // noticed.
    mesh->select_uv(mesh->uv_id(1, 2), true);
    EXPECT_TRUE(mesh->faces()[1].uv_selected(2));
    EXPECT_TRUE(mesh->uv_point_of_id(mesh->uv_id(1, 2)).select);
    EXPECT_FALSE(mesh->uv_point_of_id(mesh->uv_id(1, 1)).select);
}

// --- properties ---

TEST_F(mesh_test, subdiv_level_is_clamped_and_an_equal_clamped_value_does_nothing)
{
    polygon_mesh* mesh = add_mesh(grid_positions(1), grid_faces(1));
    event_log log(*mesh);
    // The value is clamped to 0..4 before it is compared with the stored one. 7 becomes 4 and is a
    // change; 9 becomes 4 again and is none; -1 becomes 0 and is a change; -5 becomes 0 and is
    // none. That leaves two events and two undo records from four calls.
    mesh->set_subdiv_level(7);
    EXPECT_EQ(mesh->subdiv_level(), 4);
    mesh->set_subdiv_level(9);
    mesh->set_subdiv_level(-1);
    EXPECT_EQ(mesh->subdiv_level(), 0);
    mesh->set_subdiv_level(-5);
    EXPECT_EQ(log.names(), (std::vector<std::string>{"subdiv_level", "subdiv_level"}));
    EXPECT_EQ(hist().count(), 2);
}

TEST_F(mesh_test, a_property_change_in_the_document_is_one_undo_step)
{
    polygon_mesh* mesh = add_mesh(grid_positions(1), grid_faces(1));
    // Unlike the subdivision level, thickness and crease angle take negative values as they are.
    mesh->set_thickness(-0.5f);
    mesh->set_mirror_dir(mesh_mirror_dir::y);
    mesh->set_crease_angle(-3.0f);
    EXPECT_EQ(mesh->thickness(), -0.5f);
    EXPECT_EQ(mesh->crease_angle(), -3.0f);
    ASSERT_EQ(hist().count(), 3);
    // Records are indexed from the oldest, so index 1 is the second of the three changes.
    EXPECT_EQ(hist().memento_at(1)->description(), "Change property pelarn::polygon_mesh::mirror_dir");
    // Two steps back take away the crease angle and then the mirror direction; the thickness
    // change stays applied. The single redo brings back only the mirror direction.
    hist().undo();
    hist().undo();
    EXPECT_EQ(mesh->mirror_dir(), mesh_mirror_dir::none);
    EXPECT_EQ(mesh->crease_angle(), polygon_mesh::default_crease_angle);
    hist().redo();
    EXPECT_EQ(mesh->mirror_dir(), mesh_mirror_dir::y);
}

TEST_F(mesh_test, a_property_change_outside_the_document_fires_but_records_nothing)
{
    // A mesh from make_mesh is owned by the test and is not in the document. Its setters still
    // notify listeners, but there is no history entry to make.
    std::unique_ptr<polygon_mesh> mesh(make_mesh(grid_positions(1), grid_faces(1)));
    event_log log(*mesh);
    mesh->set_mirror_pos(2.0f);
    // Setting the same value again is silent, which is why mirror_pos appears once in the log.
    mesh->set_mirror_pos(2.0f);
    mesh->set_mirror_interpolate(true);
    EXPECT_EQ(log.names(), (std::vector<std::string>{"mirror_pos", "mirror_interpolate"}));
    EXPECT_EQ(hist().count(), 0);
}

TEST_F(mesh_test, display_properties_rebuild_the_display_mesh)
{
    std::unique_ptr<polygon_mesh> mesh(make_mesh(grid_positions(1), grid_faces(1)));
    // At level 0 without a mirror the display mesh stays empty. One subdivision splits the single
    // quad into four, and returning to level 0 must empty it again, or stale faces would remain.
    EXPECT_FALSE(mesh->inner_mesh().has_elements());
    mesh->set_subdiv_level(1);
    EXPECT_EQ(mesh->inner_mesh().faces().size(), 4u);
    mesh->set_subdiv_level(0);
    EXPECT_FALSE(mesh->inner_mesh().has_elements());
}

TEST_F(mesh_test, crease_angle_recomputes_the_normals)
{
    std::unique_ptr<polygon_mesh> mesh(make_mesh(cube_positions(), cube_faces()));
    // Neighbouring cube faces meet at 90 degrees, which is above the default limit of 89 and below
    // 91. Moving the limit across 90 must therefore clear every crease at once, with no separate
    // call to recompute the normals.
    EXPECT_TRUE(mesh->edges()[0].crease);
    mesh->set_crease_angle(91.0f);
    for (const edge& e : mesh->edges()) EXPECT_FALSE(e.crease);
}

// --- construction ---

TEST_F(mesh_test, the_type_registry_makes_an_empty_mesh)
{
    const type_record* record = find_type("polygon_mesh");
    ASSERT_NE(record, nullptr);
    // The factory hands over a new object that the caller owns, typed as the base class, so the
    // test casts it to see whether the registry built the right type.
    std::unique_ptr<object> made(record->factory());
    auto* mesh = dynamic_cast<polygon_mesh*>(made.get());
    ASSERT_NE(mesh, nullptr);
    EXPECT_FALSE(mesh->has_elements());
    EXPECT_EQ(mesh->crease_angle(), 89.0f);
    EXPECT_EQ(mesh->mirror_dir(), mesh_mirror_dir::none);
    EXPECT_STREQ(mesh->type()->name, "polygon_mesh");
}

TEST_F(mesh_test, a_copy_has_the_arrays_and_display_properties_and_a_built_display_mesh)
{
    plain_test_material red;
    std::vector<face> faces = grid_faces(2);
    faces[1].material = &red;
    // Edge 0-8 joins opposite corners of the grid and belongs to no face. It can't be derived from
    // the faces, so a copy has to carry it over explicitly.
    std::unique_ptr<polygon_mesh> mesh(make_mesh(grid_positions(2), faces, {edge(0, 8)}));
    mesh->set_subdiv_level(1);
    mesh->set_mirror_pos(3.0f);
    mesh->set_crease_angle(30.0f);
    mesh->set_thickness(0.25f);
    mesh->set_mirror_interpolate(true);
    mesh->set_name("source");

    // clone() returns the model base type and passes ownership to the caller. The copy gets an id
    // of its own but keeps the name.
    std::unique_ptr<model> copy_model(mesh->clone());
    auto* copy = dynamic_cast<polygon_mesh*>(copy_model.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy->id(), mesh->id());
    EXPECT_EQ(copy->name(), "source");
    EXPECT_EQ(mesh_dump(*copy), mesh_dump(*mesh));
    EXPECT_EQ(copy->subdiv_level(), 1);
    EXPECT_EQ(copy->mirror_pos(), 3.0f);
    EXPECT_EQ(copy->crease_angle(), 30.0f);
    EXPECT_EQ(copy->thickness(), 0.25f);
    EXPECT_TRUE(copy->mirror_interpolate());
    EXPECT_EQ(copy->bound_skeleton(), nullptr);
    EXPECT_FALSE(copy->is_editing());
    // No setter has run on the copy, so its display mesh must have been built during the cloning
    // itself.
    EXPECT_TRUE(copy->inner_mesh().has_elements());
    EXPECT_EQ(copy->inner_mesh().faces().size(), mesh->inner_mesh().faces().size());
}

// --- normals ---

TEST_F(mesh_test, cube_with_default_crease_angle_has_flat_corners_and_diagonal_vertex_normals)
{
    std::unique_ptr<polygon_mesh> mesh(make_mesh(cube_positions(), cube_faces()));
    ASSERT_EQ(mesh->edge_count(), 12);
    // Every pair of neighbouring faces meets at 90 degrees, more than the default 89, so all 12
    // edges are creases. Each corner then lies between two creases and falls back to the normal of
    // its face.
    for (const edge& e : mesh->edges()) EXPECT_TRUE(e.crease);
    for (const face& f : mesh->faces()) {
        for (int k = 0; k < 4; ++k) EXPECT_EQ(corner_normal(mesh->vertices(), mesh->edges(), f, k), f.normal);
    }
    // A cube corner touches three faces at right angles. Their unit normals add up to a vector of
    // length sqrt(3), so each component becomes 1 / sqrt(3) after normalizing. Vertices 0 and 6
    // are opposite corners and get opposite signs.
    const float d = 1.0f / std::sqrt(3.0f);
    EXPECT_TRUE(mesh_positions_near(mesh->vertices()[0].normal, vector(-d, -d, -d)));
    EXPECT_TRUE(mesh_positions_near(mesh->vertices()[6].normal, vector(d, d, d)));
    EXPECT_TRUE(mesh_positions_near(mesh->faces()[0].normal, vector(0, 0, -1)));
}

TEST_F(mesh_test, cube_with_crease_angle_91_is_smooth)
{
    std::unique_ptr<polygon_mesh> mesh(make_mesh(cube_positions(), cube_faces()));
    mesh->set_crease_angle(91.0f);
    // With no crease at a corner, the corner takes the normal of its vertex, so faces around a
    // vertex share one normal there and shade smoothly.
    for (const edge& e : mesh->edges()) EXPECT_FALSE(e.crease);
    for (const face& f : mesh->faces()) {
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(corner_normal(mesh->vertices(), mesh->edges(), f, k), mesh->vertices()[f.vertex_indices[k]].normal);
    }
}

TEST_F(mesh_test, a_crease_edge_gives_its_corners_the_normal_of_the_other_edge)
{
    // Two quads folded at 90 degrees along x = 1 (edge 1-4); the crease runs along
    // the fold, so a corner on it takes the normal of its edge that is not a crease.
    std::unique_ptr<polygon_mesh> mesh(make_mesh({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {1, 0, -1}, {1, 1, -1}},
                                                 {face(0, 1, 2, 3, nullptr, false), face(1, 4, 5, 2, nullptr, false)}));
    // Slot 1 of the flat face holds the edge between its corners 1 and 2, both at x = 1. The other
    // edges of this face have only one face each, so there is no angle to measure and they are no
    // creases.
    const face& flat = mesh->faces()[0];
    const edge& fold = mesh->edges()[flat.edge_indices[1]];
    ASSERT_TRUE(fold.crease);
    EXPECT_FALSE(mesh->edges()[flat.edge_indices[0]].crease);
    // Corner 1 of the flat face: leaving edge is the fold, arriving edge (0-1) is not.
    EXPECT_EQ(corner_normal(mesh->vertices(), mesh->edges(), flat, 1), mesh->edges()[flat.edge_indices[0]].normal);
    // Corner 2: arriving edge is the fold, leaving edge (2-3) is not.
    EXPECT_EQ(corner_normal(mesh->vertices(), mesh->edges(), flat, 2), mesh->edges()[flat.edge_indices[2]].normal);
    // Corner 0 is not on the fold.
    EXPECT_EQ(corner_normal(mesh->vertices(), mesh->edges(), flat, 0), mesh->vertices()[0].normal);
}

TEST_F(mesh_test, a_quad_whose_last_corners_coincide_takes_the_normal_of_its_first_triangle)
{
    std::unique_ptr<polygon_mesh> mesh(
        make_mesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 1, 0}}, {face(0, 1, 2, 3, nullptr, false)}));
    // Corners 2 and 3 have different indices but the same position, so the triangle 0, 2, 3 has no
    // area. The normal has to come from 0, 1, 2: (1,0,0) x (0,1,0) = (0,0,1).
    EXPECT_EQ(mesh->faces()[0].normal, vector(0, 0, 1));
}

TEST_F(mesh_test, a_face_without_area_contributes_nothing_and_lonely_elements_point_up)
{
    // The three corners lie on the x axis, so their cross product is zero. The face keeps a zero
    // normal, since there is no direction to normalize, while vertices and edges that gather
    // nothing fall back to (0, 1, 0).
    std::unique_ptr<polygon_mesh> mesh(
        make_mesh({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {5, 5, 5}}, {face(0, 1, 2, nullptr, false)}, {edge(2, 3)}));
    EXPECT_EQ(mesh->faces()[0].normal, vector());
    EXPECT_EQ(mesh->vertices()[0].normal, vector(0, 1, 0));
    EXPECT_EQ(mesh->vertices()[3].normal, vector(0, 1, 0));
    // The face's own edges take indices 0 to 2, and the free edge 2-3 comes after them as index 3.
    EXPECT_EQ(mesh->edges()[3].normal, vector(0, 1, 0));
}

TEST_F(mesh_test, only_the_first_two_faces_at_an_edge_decide_its_crease)
{
    // Three triangles on edge 0-1: the first two are coplanar, the third stands at
    // a right angle and changes nothing.
    std::unique_ptr<polygon_mesh> mesh(make_mesh({{0, 0, 0}, {1, 0, 0}, {0.5f, 1, 0}, {0.5f, -1, 0}, {0.5f, 0, 1}},
                                                 {face(0, 1, 2, nullptr, false), face(1, 0, 3, nullptr, false),
                                                  face(0, 1, 4, nullptr, false)}));
    // The first two triangles both face +z, an angle of 0. The third faces -y, 90 degrees away,
    // and would exceed the default 89 if it were compared.
    EXPECT_FALSE(mesh->edges()[0].crease);
}

// --- edges ---

TEST_F(mesh_test, build_edges_numbers_edges_in_first_use_order)
{
    std::unique_ptr<polygon_mesh> mesh(make_mesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}},
                                                 {face(0, 1, 2, nullptr, false), face(2, 1, 3, nullptr, false)}));
    // An edge is stored with its lower vertex index first, so a face can run along it in either
    // direction and find the same entry. The first triangle adds 0-1, 1-2 and 0-2; the second
    // finds 1-2 through its side 2-1 and adds just 1-3 and 2-3.
    const std::vector<std::array<int, 2>> expected{{{0, 1}}, {{1, 2}}, {{0, 2}}, {{1, 3}}, {{2, 3}}};
    ASSERT_EQ(mesh->edge_count(), 5);
    for (int j = 0; j < 5; ++j) EXPECT_EQ(mesh->edges()[j].vertex_indices, expected[j]) << j;
    EXPECT_EQ(mesh->faces()[1].edge_indices[0], mesh->faces()[0].edge_indices[1]);
    EXPECT_EQ(mesh->faces()[1].edge_indices[2], 4);
}

TEST_F(mesh_test, build_edges_fires_edge_count_only_when_the_count_changes)
{
    std::unique_ptr<polygon_mesh> mesh(make_mesh(cube_positions(), cube_faces()));
    event_log log(*mesh);
    polygon_mesh_elements e(mesh.get());
    e.edges()[3].select = true;
    // The argument lists the free edges to keep. The cube still has 12 edges, so no event fires,
    // but the edges were rebuilt all the same and the selection on edge 3 is gone. A silent call
    // doesn't mean an untouched array.
    mesh->build_edges({});
    EXPECT_TRUE(log.names().empty());
    EXPECT_FALSE(mesh->edges()[3].select);
    mesh->build_edges({edge(0, 6)});
    EXPECT_EQ(log.names(), std::vector<std::string>{"edge_count"});
}

TEST_F(mesh_test, detached_edges_are_the_edges_no_face_uses)
{
    std::unique_ptr<polygon_mesh> mesh(make_mesh(cube_positions(), cube_faces()));
    // The output starts with a leftover entry to show that detached_edges replaces the contents of
    // the vector instead of appending to it.
    std::vector<edge> out{edge(9, 9)};
    mesh->detached_edges(out);
    EXPECT_TRUE(out.empty());
    polygon_mesh_elements e(mesh.get());
    mesh->build_edges({edge(0, 6), edge(1, 7)});
    // The 12 cube edges come first, so the free edges have indices 12 and 13, in the order given.
    // Index 13 is 1-7, and its selection is copied out with it.
    e.edges()[13].select = true;
    mesh->detached_edges(out);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].vertex_indices, (std::array<int, 2>{{0, 6}}));
    EXPECT_TRUE(out[1].select);
}

// --- back vertices ---

TEST_F(mesh_test, back_vertices_face_away_from_the_eye)
{
    std::vector<vector> positions = cube_positions();
    // Vertex 8 belongs to no face, so nothing can turn it away from the eye and it stays shown in
    // both views.
    positions.emplace_back(9, 9, 9);
    std::unique_ptr<polygon_mesh> mesh(make_mesh(positions, cube_faces()));
    polygon_mesh_elements e(mesh.get());
    e.vertices()[1].visibility = visibility::hidden;
    e.release();

    // Eye far above the top face: only the top's corners are seen.
    mesh->update_back_vertices(vector(0.5f, 0.5f, 10), vector(0, 0, -1), false);
    // The top face is the only one turned towards this eye, so its vertices 4 to 7 are shown. A
    // vertex is back when none of its faces is turned to the eye. Vertex 1 stays hidden, because
    // the update must not overwrite what the user has hidden.
    const std::vector<visibility> expected_perspective{visibility::back,  visibility::hidden, visibility::back,
                                                       visibility::back,  visibility::shown,  visibility::shown,
                                                       visibility::shown, visibility::shown,  visibility::shown};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(mesh->vertices()[i].visibility, expected_perspective[i]) << i;

    // Orthogonal view looking along +x sees the left face (normal -x).
    mesh->update_back_vertices(vector(), vector(1, 0, 0), true);
    for (int i : {0, 3, 4, 7, 8}) EXPECT_EQ(mesh->vertices()[i].visibility, visibility::shown) << i;
    for (int i : {2, 5, 6}) EXPECT_EQ(mesh->vertices()[i].visibility, visibility::back) << i;
    EXPECT_EQ(mesh->vertices()[1].visibility, visibility::hidden);
}

TEST_F(mesh_test, back_vertices_use_the_mesh_local_coordinates)
{
    std::unique_ptr<polygon_mesh> mesh(make_mesh(grid_positions(1), grid_faces(1)));
    matrix m;
    m.translate(vector(0, 0, 100));
    mesh->set_globalization_matrix(m);
    // In global space the quad lies at z = 100: an eye at z = 50 is behind it.
    mesh->update_back_vertices(vector(0, 0, 50), vector(0, 0, 1), false);
    for (const vertex& v : mesh->vertices()) EXPECT_EQ(v.visibility, visibility::back);
}

TEST_F(mesh_test, back_vertices_follow_edits_under_an_unchanged_eye)
{
    // The states are kept while neither the mesh nor the eye changes: an edit must
    // still show in the next update with the same eye.
    std::unique_ptr<polygon_mesh> mesh(make_mesh(grid_positions(1), grid_faces(1)));
    const vector eye(0.5f, 0.5f, 10);
    mesh->update_back_vertices(eye, vector(0, 0, -1), false);
    for (const vertex& v : mesh->vertices()) EXPECT_EQ(v.visibility, visibility::shown);
    {
        // The quad moves above the eye, so the eye sees its back.
        polygon_mesh_elements e(mesh.get());
        // Moving the vertices lifts the quad from z = 0, below the eye at 10, to z = 20, above it.
        // The editor goes out of scope before the next update, which must then notice the edit
        // although all its arguments are the same.
        for (vertex& v : e.vertices()) v.pos.z = 20.0f;
    }
    mesh->update_back_vertices(eye, vector(0, 0, -1), false);
    for (const vertex& v : mesh->vertices()) EXPECT_EQ(v.visibility, visibility::back);
    // Element id 0 is vertex 0, as vertex ids come first. Hiding must also outlast the update that
    // follows.
    mesh->select_element(0, true);
    mesh->hide_selected_vertices();
    mesh->update_back_vertices(eye, vector(0, 0, -1), false);
    EXPECT_EQ(mesh->vertices()[0].visibility, visibility::hidden);
    EXPECT_EQ(mesh->vertices()[1].visibility, visibility::back);
}

// --- displacement ---

TEST_F(mesh_test, displacement_without_displacement_materials_moves_nothing)
{
    plain_test_material plain;
    std::vector<face> faces = grid_faces(1);
    faces[0].material = &plain;
    std::unique_ptr<polygon_mesh> mesh(make_mesh(grid_positions(1), faces));
    std::vector<vertex> vertices = mesh->vertices();
    // The function is static and works on the vertices passed in, so the mesh stays as a reference
    // for comparison. The result tells the caller whether anything was displaced.
    EXPECT_FALSE(polygon_mesh::displace_vertices(vertices, mesh->faces(), false));
    for (int i = 0; i < 4; ++i) EXPECT_EQ(vertices[i].pos, mesh->vertices()[i].pos);
}

TEST_F(mesh_test, displacement_moves_a_shared_vertex_by_the_mean_of_its_corners)
{
    u_displacement_material bump;
    std::vector<face> faces = grid_faces(2);
    // Vertex 4 is the centre of the 2 x 2 grid; two of its faces are displaced.
    faces[0].material = &bump;
    faces[3].material = &bump;
    // Only corners in displaced faces count towards the mean: (1 + 3) / 2 = 2. Vertex 4 also
    // belongs to two faces without a material; counting those as zero would give 1.
    faces[0].uv_list[2] = uv(1.0f, 0);  // corner of vertex 4 in face 0
    faces[3].uv_list[0] = uv(3.0f, 0);  // corner of vertex 4 in face 3
    std::unique_ptr<polygon_mesh> mesh(make_mesh(grid_positions(2), faces));
    std::vector<vertex> vertices = mesh->vertices();
    vertices[8].select = true;
    faces = mesh->faces();
    faces[3].uv_list[2] = uv(5.0f, 0);  // vertex 8

    EXPECT_TRUE(polygon_mesh::displace_vertices(vertices, faces, false));
    EXPECT_EQ(vertices[4].pos, vector(1, 1, 2));
    EXPECT_EQ(vertices[8].pos, vector(2, 2, 5));
    // Vertex 2 belongs to face 1 alone, which has no displacement material, so it stays in place.
    EXPECT_EQ(vertices[2].pos, mesh->vertices()[2].pos);

    // The first call moved the vertices in place. Starting again from the mesh keeps the second
    // displacement from adding to the first.
    vertices = mesh->vertices();
    vertices[8].select = true;
    // With the last argument true only selected vertices move, so vertex 4 stays although its
    // faces are displaced.
    EXPECT_TRUE(polygon_mesh::displace_vertices(vertices, faces, true));
    EXPECT_EQ(vertices[4].pos, mesh->vertices()[4].pos);
    EXPECT_EQ(vertices[8].pos, vector(2, 2, 5));
}

// --- matrix and reversal ---

TEST_F(mesh_test, reset_matrix_bakes_the_translation_into_positions_as_one_undo_step)
{
    polygon_mesh* mesh = add_mesh(grid_positions(1), grid_faces(1));
    root()->add_child(mesh);
    matrix m;
    m.translate(vector(5, 0, 0));
    mesh->set_globalization_matrix(m);
    // Clearing here leaves the setup out of the count, so the single record below belongs to
    // reset_matrix alone.
    hist().clear();
    const std::string before = mesh_dump(*mesh);

    mesh->reset_matrix();
    // The position takes over the translation, 1 + 5 = 6, while the matrix goes back to identity,
    // so the vertex keeps its place in global space. orgpos is left at the old value.
    EXPECT_EQ(mesh->vertices()[1].pos, vector(6, 0, 0));
    EXPECT_EQ(mesh->vertices()[1].orgpos, vector(1, 0, 0));
    EXPECT_EQ(mesh->globalization_matrix(), matrix());
    ASSERT_EQ(hist().count(), 1);
    EXPECT_EQ(hist().memento_at(0)->description(), "polygon_mesh::reset_matrix");

    hist().undo();
    EXPECT_EQ(mesh_dump(*mesh), before);
    // Vertices and matrix must come back in the same step. Restoring only one of them would shift
    // the mesh by the translation.
    EXPECT_EQ(mesh->globalization_matrix(), m);
}

TEST_F(mesh_test, reverse_faces_turns_the_selected_faces_in_one_step)
{
    polygon_mesh* mesh = add_mesh(grid_positions(2), grid_faces(2));
    mesh->set_face_select(2, true);
    // True limits the call to selected faces, so face 2 turns to -z and face 1 keeps +z. The later
    // call with false turns every face, which brings face 2 back and flips face 1.
    mesh->reverse_faces(true);
    EXPECT_TRUE(mesh_positions_near(mesh->faces()[2].normal, vector(0, 0, -1)));
    EXPECT_TRUE(mesh_positions_near(mesh->faces()[1].normal, vector(0, 0, 1)));
    mesh->reverse_faces(false);
    EXPECT_TRUE(mesh_positions_near(mesh->faces()[2].normal, vector(0, 0, 1)));
    EXPECT_TRUE(mesh_positions_near(mesh->faces()[1].normal, vector(0, 0, -1)));
    // Each reverse_faces call makes one record, however many faces it turns, and selecting the
    // face made none.
    EXPECT_EQ(hist().count(), 2);
}

// --- document list ---

TEST_F(mesh_test, removing_a_material_clears_it_from_the_faces_with_undo)
{
    auto* red = new plain_test_material;
    red->set_name("red");
    doc().add_data(red);
    std::vector<face> faces = grid_faces(2);
    faces[0].material = red;
    faces[3].material = red;
    polygon_mesh* mesh = add_mesh(grid_positions(2), faces);
    const std::string with_red = mesh_dump(*mesh);

    // Faces hold plain pointers to their material, so removing it from the document has to clear
    // them, or the mesh would go on using a material that is no longer in it.
    doc().remove_data(red);
    EXPECT_EQ(mesh->faces()[0].material, nullptr);
    EXPECT_EQ(mesh->faces()[3].material, nullptr);
    const std::string without_red = mesh_dump(*mesh);
    const int steps = hist().count();
    ASSERT_GE(steps, 2);

    // undo() returns false once nothing is left to undo, so the empty loop walks to the start of
    // the history without relying on how many records the removal makes. The redo loop below does
    // the same towards the end.
    while (hist().undo()) {
    }
    EXPECT_EQ(mesh_dump(*mesh), with_red);
    while (hist().redo()) {
    }
    EXPECT_EQ(mesh_dump(*mesh), without_red);
    // Walking back and forth must neither add records nor drop any. Clearing or restoring the
    // materials during undo and redo must not be recorded as new changes.
    EXPECT_EQ(hist().count(), steps);
}

} // namespace
} // namespace pelarn::test
