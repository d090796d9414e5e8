// Growing the selection along an edge loop or a face strip from one clicked edge.
#include <cmath>

#include "core/history.h"
#include "models/mesh/mesh_topology_fixture.h"
#include "models/primitive_generators.h"

namespace pelarn::test {
namespace {

// The tests pick one edge by its id, grow the selection from it and count what is selected.
// select_sequential_lines runs end to end along edges, select_sequential_faces runs sideways
// across quads. The last argument is a mask of the kinds that may change: 1 for vertices, 2 for
// edges, 4 for faces. The expected counts follow from the size of each grid or torus, so changing
// a size changes the numbers checked after it.
class polygon_mesh_sequential_select_test : public mesh_topology_test {
protected:
    template <class Element>
    static int count_selected(const std::vector<Element>& elements)
    {
        return static_cast<int>(
            std::count_if(elements.begin(), elements.end(), [](const Element& e) { return e.select; }));
    }
    // The edge from vertex a to vertex b (either direction).
    static int edge_between(const polygon_mesh& mesh, int a, int b)
    {
        // Both end orders match, so a caller need not know which way an edge is stored. Without a
        // match the result is -1, which is no valid index.
        for (int i = 0; i < mesh.edge_count(); ++i) {
            const auto& v = mesh.edges()[i].vertex_indices;
            if ((v[0] == a && v[1] == b) || (v[0] == b && v[1] == a)) return i;
        }
        return -1;
    }
};

TEST_F(polygon_mesh_sequential_select_test, an_inner_grid_edge_selects_its_straight_line_and_row)
{
    polygon_mesh* mesh = add_mesh(grid_positions(4), grid_faces(4));
    // The vertical edge from (2, 1) to (2, 2): row is 5 vertices wide.
    const int clicked = edge_between(*mesh, 7, 12);
    ASSERT_GE(clicked, 0);
    // The line is the column x = 2 with vertices 2, 7, 12, 17 and 22. It is open, so it has one
    // vertex more than edges.
    mesh->select_sequential_lines(mesh->edge_id(clicked), true, 7);
    EXPECT_EQ(count_selected(mesh->edges()), 4);
    EXPECT_EQ(count_selected(mesh->vertices()), 5);
    for (int i = 0; i < mesh->vertex_count(); ++i) EXPECT_EQ(mesh->vertices()[i].select, i % 5 == 2) << i;
    EXPECT_EQ(count_selected(mesh->faces()), 0);

    // Without this the line's vertices and edges outside the row would be counted with the strip.
    mesh->select_all_elements(false, 7);
    mesh->select_sequential_faces(mesh->edge_id(clicked), true, 7);
    // The row of quads y in [1, 2]: faces 4..7, their 10 corners and 13 edges.
    EXPECT_EQ(count_selected(mesh->faces()), 4);
    for (int f = 4; f < 8; ++f) EXPECT_TRUE(mesh->faces()[f].select) << f;
    EXPECT_EQ(count_selected(mesh->vertices()), 10);
    EXPECT_EQ(count_selected(mesh->edges()), 13);
    EXPECT_EQ(hist().count(), 0);
}

TEST_F(polygon_mesh_sequential_select_test, a_loop_and_a_strip_go_once_around_a_torus)
{
    std::vector<vertex> vertices;
    std::vector<face> faces;
    const int around = 8;
    const int tube = 6;
    ring_mesh(vertices, faces, vector(), vector(10, 2, 10), around, tube);
    std::vector<vector> positions;
    for (const vertex& v : vertices) positions.push_back(v.pos);
    polygon_mesh* mesh = add_mesh(positions, faces);
    // This holds only if neighbouring quads share their edges all the way round: 48 vertices with
    // two edges each give 96.
    ASSERT_EQ(mesh->edge_count(), 2 * around * tube);
    for (const int clicked : {0, 1, 2, 3}) {
        const auto& ends = mesh->edges()[clicked].vertex_indices;
        const vector p = mesh->vertices()[ends[0]].pos;
        const vector q = mesh->vertices()[ends[1]].pos;
        // An edge along the big ring keeps its height and its distance from the axis.
        const bool along_ring =
            std::fabs(p.y - q.y) < 1e-4f && std::fabs(p.length_zx() - q.length_zx()) < 1e-4f;
        // The strip crosses the clicked edge, so an edge along the ring gives a loop of 8 and a
        // strip of 6 around the tube. For an edge around the tube the two swap.
        const int loop = along_ring ? around : tube;
        const int strip = along_ring ? tube : around;
        mesh->select_all_elements(false, 7);
        mesh->select_sequential_lines(mesh->edge_id(clicked), true, 7);
        EXPECT_EQ(count_selected(mesh->edges()), loop) << clicked;
        EXPECT_EQ(count_selected(mesh->vertices()), loop) << clicked;
        mesh->select_all_elements(false, 7);
        mesh->select_sequential_faces(mesh->edge_id(clicked), true, 7);
        EXPECT_EQ(count_selected(mesh->faces()), strip) << clicked;
        EXPECT_EQ(count_selected(mesh->vertices()), 2 * strip) << clicked;
        // A closed strip of 6 faces has 6 crossed edges and 6 on each side, so 18.
        EXPECT_EQ(count_selected(mesh->edges()), 3 * strip) << clicked;
    }
}

TEST_F(polygon_mesh_sequential_select_test, false_deselects_and_the_mask_limits_the_kinds)
{
    polygon_mesh* mesh = add_mesh(grid_positions(2), grid_faces(2));
    mesh->select_all_elements(true, 7);
    const int clicked = edge_between(*mesh, 1, 4);
    mesh->select_sequential_faces(mesh->edge_id(clicked), false, 4 | 2);
    EXPECT_EQ(count_selected(mesh->faces()), 2);
    EXPECT_EQ(count_selected(mesh->vertices()), 9);
    // The two faces of the lower row have 7 edges between them. The vertices stay selected because
    // the mask lacks 1.
    EXPECT_EQ(count_selected(mesh->edges()), 12 - 7);
    event_log events(*mesh);
    // Ids run through vertices, edges and then faces, so this is the first face and 0 below is a
    // vertex. Neither is an edge, so nothing happens.
    mesh->select_sequential_lines(mesh->vertex_count() + mesh->edge_count(), true, 7);
    mesh->select_sequential_lines(0, true, 7);
    EXPECT_TRUE(events.names().empty());
}

TEST_F(polygon_mesh_sequential_select_test, a_strip_that_reaches_a_triangle_sets_it_and_stops)
{
    // A quad (0, 1, 4, 3) and a triangle (1, 2, 4) beside it, on x = 0..2.
    polygon_mesh* mesh = add_mesh({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 1, 0}, {1, 1, 0}},
                                  {face(0, 1, 4, 3, nullptr, false), face(1, 2, 4, nullptr, false)});
    // From the quad's left side the strip leaves through edge 1-4, which the triangle shares. A
    // triangle has no opposite edge to go on through.
    mesh->select_sequential_faces(mesh->edge_id(edge_between(*mesh, 0, 3)), true, 4);
    EXPECT_TRUE(mesh->faces()[0].select);
    EXPECT_TRUE(mesh->faces()[1].select);
}

} // namespace
} // namespace pelarn::test
