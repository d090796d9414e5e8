// Neighbour structures over vertices, edges and faces.
#include <gtest/gtest.h>

#include <memory>
#include <utility>

#include "models/mesh_adjacency_graph.h"
#include "models/mesh_test_fixture.h"

namespace pelarn::test {
namespace {

// (element, neighbour index or -1 for null) of each link of a node.
std::vector<std::pair<int, int>> links_of(const mesh_graph_node& node)
{
    std::vector<std::pair<int, int>> list;
    // Order is kept, so the comparisons below check the sequence of links as well as their
    // content. Real indices start at 0, so -1 can't be mistaken for a neighbour.
    for (const mesh_graph_link& l : node.links) list.emplace_back(l.element, l.neighbour ? l.neighbour->index : -1);
    return list;
}

using link_list = std::vector<std::pair<int, int>>;

// A quad (0,1,2,3) and a triangle (1,4,2) sharing edge 1-2, and a free edge 3-5;
// vertex 6 stands alone.
polygon_mesh* quad_and_triangle()
{
    // The caller owns the returned mesh. Only edge 3-5 is passed in; the tests expect the six face
    // edges to be numbered first, corner by corner, which leaves it as edge 6.
    return make_mesh({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0, 0}, {0, 2, 0}, {5, 5, 5}},
                                  {face(0, 1, 2, 3, nullptr, false), face(1, 4, 2, nullptr, false)}, {edge(3, 5)});
}

TEST_F(mesh_test, null_mesh_gives_empty_graphs)
{
    EXPECT_TRUE(vertex_graph(nullptr).nodes().empty());
    EXPECT_TRUE(edge_graph(nullptr, true).nodes().empty());
    EXPECT_TRUE(face_graph(nullptr).nodes().empty());
}

TEST_F(mesh_test, vertex_graph_links_the_ends_of_every_edge_in_edge_order)
{
    // Declared before the graph, so the mesh is destroyed after it.
    std::unique_ptr<polygon_mesh> mesh(quad_and_triangle());
    // Edges: 0 (0,1), 1 (1,2), 2 (2,3), 3 (0,3), 4 (1,4), 5 (2,4), 6 (3,5).
    const vertex_graph g(mesh.get());
    ASSERT_EQ(g.nodes().size(), 7u);
    // Here an element is an edge and a neighbour is the vertex at its other end: vertex 1 ends
    // edges 0, 1 and 4, leading to 0, 2 and 4.
    EXPECT_EQ(links_of(g.nodes()[1]), (link_list{{0, 0}, {1, 2}, {4, 4}}));
    EXPECT_EQ(links_of(g.nodes()[3]), (link_list{{2, 2}, {3, 0}, {6, 5}}));
    EXPECT_TRUE(g.nodes()[6].links.empty());
    EXPECT_EQ(g.nodes()[6].index, 6);
}

TEST_F(mesh_test, edge_graph_in_opposite_mode_links_across_quads_and_ends_at_triangles)
{
    std::unique_ptr<polygon_mesh> mesh(quad_and_triangle());
    const edge_graph g(mesh.get(), true);
    ASSERT_EQ(g.nodes().size(), 7u);
    // Edge 1 (1-2): opposite edge 3 in the quad, then the triangle's null link.
    EXPECT_EQ(links_of(g.nodes()[1]), (link_list{{0, 3}, {1, -1}}));
    // Here an element is a face. Edge 0 lies only in the quad, where the opposite edge is two
    // corners on: 0 + 2 = 2.
    EXPECT_EQ(links_of(g.nodes()[0]), (link_list{{0, 2}}));
    // The free edge is in no face, yet keeps its node so that node and edge indices agree.
    EXPECT_TRUE(g.nodes()[6].links.empty());
}

TEST_F(mesh_test, edge_graph_in_all_edges_mode_links_every_other_edge_of_each_face)
{
    std::unique_ptr<polygon_mesh> mesh(quad_and_triangle());
    const edge_graph g(mesh.get(), false);
    // Face 0 gives its edges 0, 2 and 3, then face 1 gives 4 and 5; edge 1 itself is skipped both
    // times.
    EXPECT_EQ(links_of(g.nodes()[1]), (link_list{{0, 0}, {0, 2}, {0, 3}, {1, 4}, {1, 5}}));
}

TEST_F(mesh_test, face_graph_links_faces_through_each_shared_edge)
{
    // Three triangles on edge 0-1 and a fourth sharing nothing.
    std::unique_ptr<polygon_mesh> mesh(make_mesh(
        {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {5, 5, 5}, {6, 5, 5}, {5, 6, 5}},
        {face(0, 1, 2, nullptr, false), face(1, 0, 3, nullptr, false), face(0, 1, 4, nullptr, false),
         face(5, 6, 7, nullptr, false)}));
    const face_graph g(mesh.get());
    ASSERT_EQ(g.nodes().size(), 4u);
    // Edge 0 (0-1) has three faces, so each face links to the other two through it, in face order
    // and without itself.
    EXPECT_EQ(links_of(g.nodes()[0]), (link_list{{0, 1}, {0, 2}}));
    EXPECT_EQ(links_of(g.nodes()[2]), (link_list{{0, 0}, {0, 1}}));
    EXPECT_TRUE(g.nodes()[3].links.empty());
    const edge_graph edges(mesh.get(), true);
    // Each triangle adds its own null link, so three faces on the edge give three links.
    EXPECT_EQ(links_of(edges.nodes()[0]), (link_list{{0, -1}, {1, -1}, {2, -1}}));
}

TEST_F(mesh_test, a_mesh_without_faces_still_has_a_vertex_graph)
{
    std::unique_ptr<polygon_mesh> mesh(make_mesh({{0, 0, 0}, {1, 0, 0}}, {}, {edge(0, 1)}));
    EXPECT_EQ(links_of(vertex_graph(mesh.get()).nodes()[0]), (link_list{{0, 1}}));
    EXPECT_TRUE(edge_graph(mesh.get(), true).nodes()[0].links.empty());
    EXPECT_TRUE(face_graph(mesh.get()).nodes().empty());
}

} // namespace
} // namespace pelarn::test
