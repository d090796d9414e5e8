// Vertex welding: the vertex kd-tree against a brute-force search, the three merges
// with exact counts and positions, and their undo steps.
#include <algorithm>
#include <array>
#include <cstring>
#include <random>

#include "core/history.h"
#include "models/mesh/kd_tree.h"
#include "models/mesh/mesh_topology_fixture.h"
#include "models/mesh/near_vertex_weld.h"
#include "models/polygon_mesh_elements.h"

namespace pelarn::test {
namespace {

class polygon_mesh_merge_test : public mesh_topology_test {};

std::vector<vertex> random_vertices(int count, unsigned seed)
{
    std::mt19937 rng(seed);
    // Coarse coordinates, so that many points share a coordinate with another.
    std::uniform_int_distribution<int> coord(0, 20);
    std::vector<vertex> out;
    for (int i = 0; i < count; ++i)
        out.emplace_back(vector(coord(rng) * 0.5f, coord(rng) * 0.5f, coord(rng) * 0.25f));
    return out;
}

TEST(vertex_kd_tree, finds_exactly_the_vertices_strictly_within_the_radius)
{
    const std::vector<vertex> vs = random_vertices(500, 7);
    const vertex_kd_tree tree(vs, &vertex_position);
    EXPECT_EQ(tree.nodes().size(), vs.size());
    for (const float radius : {0.0f, 0.5f, 1.0f, 2.75f, -1.0f}) {
        for (int q = 0; q < 50; ++q) {
            const vector point = vs[q * 7].pos + vector(0.1f * q, 0, 0);
            std::vector<const vertex*> found;
            tree.find_near(point, radius, found);
            std::vector<const vertex*> expected;
            for (const vertex& v : vs) {
                if ((v.pos - point).length2() < radius * radius) expected.push_back(&v);
            }
            std::sort(found.begin(), found.end());
            EXPECT_EQ(found, expected) << "radius " << radius << " query " << q;
        }
    }
}

TEST(vertex_kd_tree, an_empty_tree_finds_nothing)
{
    const std::vector<vertex> none;
    const vertex_kd_tree tree(none, &vertex_position);
    std::vector<const vertex*> found;
    tree.find_near(vector(), 10.0f, found);
    EXPECT_TRUE(tree.nodes().empty());
    EXPECT_TRUE(found.empty());
}

TEST_F(polygon_mesh_merge_test, two_touching_boxes_weld_into_one_block)
{
    std::vector<vector> positions = box_positions(vector(0, 0, 0), vector(1, 1, 1));
    for (const vector& p : box_positions(vector(1.002f, 0, 0), vector(2, 1, 1))) positions.push_back(p);
    std::vector<face> faces = cube_faces();
    for (face f : cube_faces()) {
        for (int& v : f.vertex_indices) v += 8;
        faces.push_back(f);
    }
    polygon_mesh* mesh = add_mesh(positions, faces);
    const std::string before = mesh_dump(*mesh);
    mesh->merge_near_vertices(0.01f, false);
    EXPECT_EQ(mesh->vertex_count(), 12);
    EXPECT_EQ(mesh->face_count(), 11);
    EXPECT_EQ(mesh->edge_count(), 20);
    const float seam = (1.0f + 1.002f) / 2.0f;
    // The welded corners are the first box's +x corners, at the seam's middle.
    for (const int i : {1, 2, 5, 6}) EXPECT_EQ(mesh->vertices()[i].pos.x, seam) << i;
    EXPECT_EQ(mesh->vertices()[8].pos, vector(2, 0, 0));
    EXPECT_EQ(mesh->vertices()[11].pos, vector(2, 1, 1));
    EXPECT_EQ(hist().count(), 1);
    const std::string after = mesh_dump(*mesh);
    hist().undo();
    EXPECT_EQ(mesh_dump(*mesh), before);
    hist().redo();
    EXPECT_EQ(mesh_dump(*mesh), after);
}

TEST_F(polygon_mesh_merge_test, groups_are_greedy_in_index_order_and_never_chain)
{
    polygon_mesh* mesh = make_mesh({{0, 0, 0}, {0.6f, 0, 0}, {1.2f, 0, 0}}, {});
    mesh->merge_near_vertices(1.0f, false);
    ASSERT_EQ(mesh->vertex_count(), 2);
    EXPECT_EQ(mesh->vertices()[0].pos, vector(0.3f, 0, 0));
    EXPECT_EQ(mesh->vertices()[1].pos, vector(1.2f, 0, 0));
}

TEST_F(polygon_mesh_merge_test, a_distance_equal_to_the_threshold_does_not_merge)
{
    polygon_mesh* mesh = make_mesh({{0, 0, 0}, {0.5f, 0, 0}}, {});
    mesh->merge_near_vertices(0.5f, false);
    EXPECT_EQ(mesh->vertex_count(), 2);
}

TEST_F(polygon_mesh_merge_test, with_select_only_only_selected_vertices_start_groups)
{
    // 0 selected with 1 beside it; 2 and 3 unselected beside each other.
    polygon_mesh* mesh = make_mesh({{0, 0, 0}, {0.1f, 0, 0}, {5, 0, 0}, {5.1f, 0, 0}}, {});
    mesh->set_vertex_select(0, true);
    mesh->merge_near_vertices(0.5f, true);
    ASSERT_EQ(mesh->vertex_count(), 3);
    EXPECT_EQ(mesh->vertices()[0].pos, vector(0.05f, 0, 0));
}

TEST_F(polygon_mesh_merge_test, a_quad_with_two_corners_welded_becomes_a_triangle)
{
    polygon_mesh* mesh = make_mesh({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {1.001f, 1, 0}, {2, 0, 0}},
                                   {face(0, 1, 2, 3, nullptr, false), face(1, 4, 3, nullptr, false)});
    mesh->merge_near_vertices(0.01f, false);
    EXPECT_EQ(mesh->vertex_count(), 4);
    // The quad keeps three corners; the triangle (1, 4, 2) keeps its three.
    ASSERT_EQ(mesh->face_count(), 2);
    EXPECT_EQ(mesh->faces()[0].angle_count, 3);
    EXPECT_EQ(mesh->faces()[1].angle_count, 3);
    EXPECT_EQ(mesh->edge_count(), 5);
}

TEST_F(polygon_mesh_merge_test, merging_nothing_still_removes_duplicate_faces_and_edge_selection)
{
    polygon_mesh* mesh = make_mesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}},
                                   {face(0, 1, 2, nullptr, false), face(2, 1, 0, nullptr, false)});
    mesh->set_edge_select(0, true);
    mesh->merge_near_vertices(0.0f, false);
    EXPECT_EQ(mesh->vertex_count(), 3);
    EXPECT_EQ(mesh->face_count(), 1);
    for (const edge& e : mesh->edges()) EXPECT_FALSE(e.select);
}

TEST_F(polygon_mesh_merge_test, the_merge_only_if_joining_leaves_a_mesh_that_joins_nothing_as_it_was)
{
    const std::vector<face> faces = {face(0, 1, 2, nullptr, false), face(2, 1, 0, nullptr, false)};
    polygon_mesh* mesh = make_mesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, faces);
    mesh->set_edge_select(0, true);
    EXPECT_FALSE(mesh->merge_near_vertices_if_any(0.5f, false));
    EXPECT_EQ(mesh->face_count(), 2);
    EXPECT_TRUE(mesh->edges()[0].select);

    // Where two vertices join, it merges as merge_near_vertices does.
    const std::vector<vector> near = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0.001f, 0, 0}};
    const std::vector<face> near_faces = {face(0, 1, 2, nullptr, false), face(3, 2, 1, nullptr, false)};
    polygon_mesh* joined = make_mesh(near, near_faces);
    polygon_mesh* plain = make_mesh(near, near_faces);
    EXPECT_TRUE(joined->merge_near_vertices_if_any(0.01f, false));
    plain->merge_near_vertices(0.01f, false);
    ASSERT_EQ(joined->vertex_count(), plain->vertex_count());
    for (int i = 0; i < joined->vertex_count(); ++i) EXPECT_EQ(joined->vertices()[i].pos, plain->vertices()[i].pos);
    ASSERT_EQ(joined->face_count(), 1);
    EXPECT_EQ(joined->faces()[0].vertex_indices, plain->faces()[0].vertex_indices);
}

TEST_F(polygon_mesh_merge_test, merge_selected_welds_the_selection_at_its_mean)
{
    polygon_mesh* mesh = add_mesh(grid_positions(2), grid_faces(2));
    mesh->set_vertex_select(0, true);
    mesh->set_vertex_select(1, true);
    mesh->set_vertex_select(4, true);
    mesh->merge_selected();
    EXPECT_EQ(mesh->vertex_count(), 7);
    EXPECT_EQ(mesh->vertices()[0].pos, vector(2.0f / 3.0f, 1.0f / 3.0f, 0));
    // The first quad folds to two corners and goes; the second becomes a triangle.
    EXPECT_EQ(mesh->face_count(), 3);
    EXPECT_EQ(hist().count(), 1);
}

TEST_F(polygon_mesh_merge_test, merge_selected_with_one_vertex_selected_records_nothing)
{
    polygon_mesh* mesh = add_mesh(grid_positions(1), grid_faces(1));
    mesh->set_vertex_select(2, true);
    const std::string before = mesh_dump(*mesh);
    mesh->merge_selected();
    EXPECT_EQ(mesh_dump(*mesh), before);
    EXPECT_EQ(hist().count(), 0);
}

TEST_F(polygon_mesh_merge_test, merge_selected_edges_welds_parallel_edges_midway)
{
    // Edge 0-1 along x at y = 0; edge 2-3 runs the other way at y = 0.2.
    polygon_mesh* mesh = make_mesh({{0, 0, 0}, {1, 0, 0}, {1, 0.2f, 0}, {0, 0.2f, 0}}, {}, {edge(0, 1), edge(2, 3)});
    mesh->set_edge_select(0, true);
    mesh->set_edge_select(1, true);
    mesh->merge_selected_edges();
    ASSERT_EQ(mesh->vertex_count(), 2);
    EXPECT_EQ(mesh->vertices()[0].pos, vector(0, 0.1f, 0));
    EXPECT_EQ(mesh->vertices()[1].pos, vector(1, 0.1f, 0));
    // The two free edges now join the same two vertices: one is kept.
    ASSERT_EQ(mesh->edge_count(), 1);
}

TEST_F(polygon_mesh_merge_test, a_free_edge_welded_onto_a_face_edge_is_not_kept_twice)
{
    polygon_mesh* mesh = make_mesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0.001f, 0, 0}, {1.001f, 0, 0}},
                                   {face(0, 1, 2, nullptr, false)}, {edge(3, 4)});
    mesh->merge_near_vertices(0.01f, false);
    EXPECT_EQ(mesh->vertex_count(), 3);
    EXPECT_EQ(mesh->edge_count(), 3);
}

TEST_F(polygon_mesh_merge_test, merge_selected_edges_with_one_edge_does_nothing)
{
    polygon_mesh* mesh = make_mesh({{0, 0, 0}, {1, 0, 0}}, {}, {edge(0, 1)});
    mesh->set_edge_select(0, true);
    mesh->merge_selected_edges();
    EXPECT_EQ(mesh->vertex_count(), 2);
}

TEST_F(polygon_mesh_merge_test, a_bound_mesh_refuses_every_merge_with_a_message)
{
    std::vector<vector> positions = grid_positions(1);
    positions.emplace_back(0.001f, 0, 0);
    polygon_mesh* mesh = add_mesh(positions, grid_faces(1), {edge(0, 4)});
    bind_to_new_skeleton(mesh);
    for (int i = 0; i < mesh->vertex_count(); ++i) mesh->set_vertex_select(i, true);
    for (int i = 0; i < mesh->edge_count(); ++i) mesh->set_edge_select(i, true);
    hist().clear();
    const std::string before = mesh_dump(*mesh);
    mesh->merge_near_vertices(0.1f, false);
    mesh->merge_selected();
    mesh->merge_selected_edges();
    static_cast<element_mergeable*>(mesh)->merge_near(0.1f, true);
    EXPECT_EQ(mesh_dump(*mesh), before);
    EXPECT_EQ(hist().count(), 0);
    EXPECT_EQ(messages, std::vector<std::string>(4, "To merge vertices you need to unbind the skin from the skeleton"));
}

// The weld as the kd-tree search alone gives it: groups greedy in index order, each
// mean summed in the tree's visiting order.
void weld_with_kd_tree(polygon_mesh& mesh, float threshold, bool select_only)
{
    const std::vector<vertex> vs = mesh.vertices();
    const int n = static_cast<int>(vs.size());
    vertex_map map(n, -1);
    std::vector<vector> sum(n);
    std::vector<int> members(n, 0);
    const vertex_kd_tree tree(vs, &vertex_position);
    std::vector<const vertex*> found;
    for (int i = 0; i < n; ++i) {
        if (map[i] != -1 || (select_only && !vs[i].select)) continue;
        found.clear();
        tree.find_near(vs[i].pos, threshold, found);
        for (const vertex* v : found) {
            const int k = static_cast<int>(v - vs.data());
            if (map[k] != -1) continue;
            map[k] = i;
            sum[i] += v->pos;
            ++members[i];
        }
    }
    polygon_mesh_elements edit(&mesh);
    for (int i = 0; i < n; ++i) {
        if (members[i] > 0) sum[i] = sum[i] / static_cast<float>(members[i]);
    }
    // A vertex at its group's mean stays as it is, the sign of a zero included.
    for (int i = 0; i < n; ++i) {
        if (map[i] >= 0 && !(edit.vertices()[i].pos == sum[map[i]])) edit.vertices()[i].pos = sum[map[i]];
    }
    mesh.apply_vertex_map(map);
}

// The weld gives, bit for bit, what the kd-tree search gives: coincident corners (the
// grid's own case), near pairs, near triples at different places (which go to the
// tree), selected starts only, a radius of 0, and coordinates far apart.
TEST_F(polygon_mesh_merge_test, the_weld_equals_the_kd_tree_search_bit_for_bit)
{
    struct weld_case {
        float threshold;
        bool select_only;
        float spread;
    };
    for (const weld_case c : {weld_case{0.3f, false, 1.0f}, weld_case{0.6f, false, 1.0f}, weld_case{0.3f, true, 1.0f},
                              weld_case{0.0f, false, 1.0f}, weld_case{0.3f, false, 1e6f}, weld_case{1.1f, false, 1.0f}}) {
        std::mt19937 rng(11);
        std::uniform_int_distribution<int> pick(0, 299);
        std::vector<vector> positions;
        for (const vertex& v : random_vertices(300, 5)) positions.push_back(v.pos * c.spread);
        // Corners that repeat a position, as an import's corners do.
        for (int i = 0; i < 300; ++i) positions.push_back(positions[static_cast<std::size_t>(pick(rng))]);
        std::vector<face> faces;
        for (int i = 0; i < 400; ++i) faces.emplace_back(pick(rng), pick(rng) + 300, pick(rng), nullptr, false);
        polygon_mesh* grid = make_mesh(positions, faces);
        polygon_mesh* tree = make_mesh(positions, faces);
        for (int i = 0; i < grid->vertex_count(); i += 3) {
            grid->set_vertex_select(i, true);
            tree->set_vertex_select(i, true);
        }
        grid->merge_near_vertices(c.threshold, c.select_only);
        weld_with_kd_tree(*tree, c.threshold, c.select_only);
        ASSERT_EQ(grid->vertex_count(), tree->vertex_count()) << c.threshold;
        for (int i = 0; i < grid->vertex_count(); ++i) {
            const vector a = grid->vertices()[i].pos, b = tree->vertices()[i].pos;
            ASSERT_EQ(std::memcmp(&a, &b, sizeof a), 0) << c.threshold << " vertex " << i;
        }
        ASSERT_EQ(grid->face_count(), tree->face_count()) << c.threshold;
        for (int i = 0; i < grid->face_count(); ++i)
            ASSERT_EQ(grid->faces()[i].vertex_indices, tree->faces()[i].vertex_indices) << c.threshold << " face " << i;
    }
}

// The weld of bare lists (what an import does before its mesh exists) leaves the
// vertices and faces bit for bit as the mesh's own weld does: coincident corners,
// near pairs, near triples at different places (the kd-tree's case), faces that
// fold or repeat once welded, a radius of 0, and coordinates far apart.
TEST_F(polygon_mesh_merge_test, the_weld_of_bare_lists_equals_the_mesh_weld_bit_for_bit)
{
    struct list_case {
        float threshold;
        float spread;
    };
    for (const list_case c : {list_case{0.3f, 1.0f}, list_case{0.6f, 1.0f}, list_case{0.0f, 1.0f}, list_case{0.3f, 1e6f},
                              list_case{1.1f, 1.0f}}) {
        std::mt19937 rng(13);
        std::uniform_int_distribution<int> pick(0, 299);
        std::vector<vector> positions;
        for (const vertex& v : random_vertices(300, 9)) positions.push_back(v.pos * c.spread);
        for (int i = 0; i < 300; ++i) positions.push_back(positions[static_cast<std::size_t>(pick(rng))]);
        std::vector<face> faces;
        for (int i = 0; i < 400; ++i) {
            faces.emplace_back(pick(rng), pick(rng) + 300, pick(rng), nullptr, false);
            // Now and then a face given twice, turned: one of them goes.
            if (i % 50 == 0) faces.emplace_back(faces.back().vertex_indices[1], faces.back().vertex_indices[2],
                                                faces.back().vertex_indices[0], nullptr, false);
        }
        for (std::size_t i = 0; i < faces.size(); ++i)
            for (int k = 0; k < faces[i].angle_count; ++k)
                faces[i].uv_list[k] = uv(0.01f * static_cast<float>(i), 0.1f * static_cast<float>(k));
        polygon_mesh* mesh = make_mesh(positions, faces);
        std::vector<vertex> vertices = mesh->vertices();
        std::vector<face> listed = mesh->faces();
        mesh->merge_near_vertices(c.threshold, false);
        weld_near_vertices(vertices, listed, c.threshold);
        const std::string what = "threshold " + std::to_string(c.threshold) + ", spread " + std::to_string(c.spread);
        if (c.threshold > 0.0f) {
            EXPECT_LT(vertices.size(), positions.size()) << what;
        }
        ASSERT_EQ(static_cast<int>(vertices.size()), mesh->vertex_count()) << what;
        for (std::size_t i = 0; i < vertices.size(); ++i) {
            const vertex& a = mesh->vertices()[i];
            ASSERT_EQ(std::memcmp(&a.pos, &vertices[i].pos, sizeof a.pos), 0) << what << " vertex " << i;
            ASSERT_EQ(std::memcmp(&a.orgpos, &vertices[i].orgpos, sizeof a.orgpos), 0) << what << " vertex " << i;
        }
        ASSERT_EQ(static_cast<int>(listed.size()), mesh->face_count()) << what;
        for (std::size_t i = 0; i < listed.size(); ++i) {
            const face& a = mesh->faces()[i];
            ASSERT_EQ(a.angle_count, listed[i].angle_count) << what << " face " << i;
            ASSERT_EQ(a.vertex_indices, listed[i].vertex_indices) << what << " face " << i;
            for (int k = 0; k < a.angle_count; ++k)
                ASSERT_EQ(std::memcmp(&a.uv_list[k], &listed[i].uv_list[k], sizeof(uv)), 0) << what << " face " << i;
        }
    }
}

// Vertices at one place weld whole onto their first (selected) vertex unless another
// place is near; this holds bit for bit against the kd-tree whatever the layout:
// places far apart, each repeated in scattered index order (zeros of both signs
// among them), beside places with a near neighbour, in a cloud dense enough that
// cells hold many places, and over a box too wide for fine cells.
TEST_F(polygon_mesh_merge_test, places_repeated_in_any_order_weld_as_the_kd_tree_welds_them)
{
    struct layout {
        const char* name;
        int places;
        float spacing;       // between places on a coarse lattice
        float near_share;    // share of places given a neighbour this near: 0.5 * threshold
        float cloud;         // > 0: places at random within a cube this wide instead
    };
    const float threshold = 0.01f;
    const layout layouts[] = {
        {"apart", 400, 0.05f, 0.0f, 0.0f},
        {"apart, some near", 400, 0.05f, 0.3f, 0.0f},
        {"on cell borders", 400, 0.0101f, 0.0f, 0.0f},
        {"dense cloud", 3000, 0.0f, 0.0f, 0.03f},
        {"wide box", 400, 1e5f, 0.1f, 0.0f},
        // A small mesh's cells are put in order by another sort than a large one's.
        {"few, some near", 100, 0.05f, 0.3f, 0.0f},
        {"many, some near", 1500, 0.05f, 0.3f, 0.0f},
    };
    for (const layout& l : layouts) {
        for (const bool select_only : {false, true}) {
            std::mt19937 rng(23);
            std::uniform_int_distribution<int> lattice(-6, 6);
            std::uniform_real_distribution<float> unit(0.0f, 1.0f);
            std::vector<vector> places;
            for (int i = 0; i < l.places; ++i) {
                vector p = l.cloud > 0 ? vector(unit(rng), unit(rng), unit(rng)) * l.cloud
                                       : vector(static_cast<float>(lattice(rng)), static_cast<float>(lattice(rng)),
                                                static_cast<float>(lattice(rng))) * l.spacing;
                if (i % 7 == 0) p.y = i % 2 ? 0.0f : -0.0f;
                places.push_back(p);
                if (unit(rng) < l.near_share) places.push_back(p + vector(0.5f * threshold, 0, 0));
            }
            std::vector<vector> positions;
            std::uniform_int_distribution<int> copies(1, 4);
            for (const vector& p : places)
                for (int c = copies(rng); c > 0; --c) positions.push_back(p);
            std::shuffle(positions.begin(), positions.end(), rng);
            const int n = static_cast<int>(positions.size());
            std::uniform_int_distribution<int> pick(0, n - 1);
            std::vector<face> faces;
            for (int i = 0; i < n; ++i) faces.emplace_back(pick(rng), pick(rng), pick(rng), nullptr, false);
            polygon_mesh* grid = make_mesh(positions, faces);
            polygon_mesh* tree = make_mesh(positions, faces);
            for (int i = 0; i < n; i += 3) {
                grid->set_vertex_select(i, true);
                tree->set_vertex_select(i, true);
            }
            grid->merge_near_vertices(threshold, select_only);
            weld_with_kd_tree(*tree, threshold, select_only);
            const std::string what = std::string(l.name) + (select_only ? ", selected only" : "");
            ASSERT_EQ(grid->vertex_count(), tree->vertex_count()) << what;
            EXPECT_LT(grid->vertex_count(), n) << what;
            for (int i = 0; i < grid->vertex_count(); ++i) {
                const vector a = grid->vertices()[i].pos, b = tree->vertices()[i].pos;
                ASSERT_EQ(std::memcmp(&a, &b, sizeof a), 0) << what << " vertex " << i;
            }
            ASSERT_EQ(grid->face_count(), tree->face_count()) << what;
            for (int i = 0; i < grid->face_count(); ++i)
                ASSERT_EQ(grid->faces()[i].vertex_indices, tree->faces()[i].vertex_indices) << what << " face " << i;
        }
    }
}

// The weld that runs only when it joins something: where two vertices weld it
// leaves the lists exactly as the plain weld does; where none are near enough (a
// pair at exactly the distance, zeros of either sign, a face with a corner given
// twice) it leaves them as they were, though the plain weld would have changed them.
TEST(weld_near_vertices_if_any, welds_as_the_plain_weld_or_leaves_the_lists_untouched)
{
    struct weld_case {
        const char* name;
        std::vector<vector> positions;
        std::vector<std::array<int, 3>> corners;
        bool welds;
    };
    const std::vector<weld_case> cases = {
        {"a pair within the distance", {{-0.0f, 0, 0}, {0.005f, 0, 0}, {0, 1, 0}, {1, 1, -0.0f}}, {{0, 2, 3}, {1, 3, 2}, {0, 1, 2}},
         true},
        {"coincident corners and a face given twice",
         {{0, 0, 0}, {1, 0, 0}, {1, 0, 0}, {0, 1, 0}},
         {{0, 1, 3}, {0, 2, 3}, {3, 0, 1}},
         true},
        {"a pair at exactly the distance", {{-0.0f, 0, 0}, {0.01f, 0, 0}, {0, 1, -0.0f}}, {{0, 1, 2}, {0, 1, 1}}, false},
        {"nothing near", {{-0.0f, -0.0f, -0.0f}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 1}, {2, 1, 0}}, false},
        {"no vertices", {}, {}, false},
    };
    for (const weld_case& c : cases) {
        std::vector<vertex> vertices;
        for (const vector& p : c.positions) vertices.emplace_back(p);
        std::vector<face> faces;
        for (std::size_t i = 0; i < c.corners.size(); ++i) {
            faces.emplace_back(c.corners[i][0], c.corners[i][1], c.corners[i][2], nullptr, false);
            for (int k = 0; k < 3; ++k) faces.back().uv_list[k] = uv(0.1f * static_cast<float>(i), 0.2f * k);
        }
        std::vector<vertex> plain_vertices = vertices;
        std::vector<face> plain_faces = faces;
        weld_near_vertices(plain_vertices, plain_faces, 0.01f);
        std::vector<vertex> got_vertices = vertices;
        std::vector<face> got_faces = faces;
        ASSERT_EQ(weld_near_vertices_if_any(got_vertices, got_faces, 0.01f), c.welds) << c.name;
        const std::vector<vertex>& want_vertices = c.welds ? plain_vertices : vertices;
        const std::vector<face>& want_faces = c.welds ? plain_faces : faces;
        if (!c.welds && !vertices.empty()) {
            // The case matters: the plain weld would have changed something.
            bool changed = plain_faces.size() != faces.size();
            for (std::size_t i = 0; i < vertices.size() && !changed; ++i)
                changed = std::memcmp(&plain_vertices[i].pos, &vertices[i].pos, sizeof(vector)) != 0;
            EXPECT_TRUE(changed) << c.name;
        }
        ASSERT_EQ(got_vertices.size(), want_vertices.size()) << c.name;
        for (std::size_t i = 0; i < got_vertices.size(); ++i)
            ASSERT_EQ(std::memcmp(&got_vertices[i].pos, &want_vertices[i].pos, sizeof(vector)), 0) << c.name << " vertex " << i;
        ASSERT_EQ(got_faces.size(), want_faces.size()) << c.name;
        for (std::size_t i = 0; i < got_faces.size(); ++i) {
            ASSERT_EQ(got_faces[i].angle_count, want_faces[i].angle_count) << c.name << " face " << i;
            ASSERT_EQ(got_faces[i].vertex_indices, want_faces[i].vertex_indices) << c.name << " face " << i;
            for (int k = 0; k < got_faces[i].angle_count; ++k)
                ASSERT_EQ(std::memcmp(&got_faces[i].uv_list[k], &want_faces[i].uv_list[k], sizeof(uv)), 0)
                    << c.name << " face " << i;
        }
    }
}

} // namespace
} // namespace pelarn::test
