// The edges of a list of faces: the same edges in the same order, and the same face
// edge indices, as a plain map from vertex pairs gives them, on irregular meshes
// (triangles and quads, shared and lone edges, edges with three or more faces,
// corners that repeat a vertex, vertices with many edges, vertices no face uses) with
// the faces in a random order.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <random>
#include <utility>
#include <vector>

#include "models/mesh_edge_build.h"

namespace pelarn::test {
namespace {

// Faces over `vertex_count` vertices: a grid's quads and triangles in places, fans
// around a few hub vertices (many edges at one lower vertex), fins on shared edges
// and faces with a repeated vertex; shuffled.
std::vector<face> irregular_faces(unsigned seed, int n, int& vertex_count)
{
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> pick(0, 9);
    const int row = n + 1;
    vertex_count = row * row + 8;
    std::vector<face> faces;
    for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; ++x) {
            const int a = y * row + x;
            const int b = a + 1;
            const int c = a + row + 1;
            const int d = a + row;
            switch (pick(rng)) {
            case 0:
                faces.emplace_back(a, b, c, nullptr, false);
                faces.emplace_back(a, c, d, nullptr, false);
                break;
            case 1: faces.emplace_back(a, b, b, d, nullptr, false); break;
            case 2: faces.emplace_back(a, a, c, nullptr, false); break;
            case 3: break;
            case 4: faces.emplace_back(a, d, c, b, nullptr, false); break;
            case 5: faces.emplace_back(a, b, c, d, nullptr, false); faces.emplace_back(b, a, row * row, nullptr, false); break;
            default: faces.emplace_back(a, b, c, d, nullptr, false); break;
            }
        }
    }
    // Hubs: the last vertices, joined to many grid vertices.
    std::uniform_int_distribution<int> grid_vertex(0, row * row - 2);
    for (int hub = row * row + 1; hub < vertex_count - 2; ++hub) {
        for (int i = 0; i < n; ++i) {
            const int v = grid_vertex(rng);
            faces.emplace_back(hub, v, v + 1, nullptr, false);
        }
    }
    std::shuffle(faces.begin(), faces.end(), rng);
    return faces;
}

// The edges by first use, straight from a map.
void reference_edges(std::vector<face>& faces, std::vector<edge>& edges)
{
    std::map<std::pair<int, int>, int> found;
    for (face& f : faces) {
        for (int k = 0; k < f.angle_count; ++k) {
            const int a = f.vertex_indices[k];
            const int b = f.vertex_indices[(k + 1) % f.angle_count];
            const auto key = std::make_pair(std::min(a, b), std::max(a, b));
            auto it = found.find(key);
            if (it == found.end()) {
                it = found.emplace(key, static_cast<int>(edges.size())).first;
                edges.emplace_back(key.first, key.second);
            }
            f.edge_indices[k] = it->second;
        }
    }
}

void expect_same_edges(const std::vector<face>& expected_faces, const std::vector<edge>& expected_edges,
                       const std::vector<face>& faces, const std::vector<edge>& edges, const char* what)
{
    ASSERT_EQ(expected_edges.size(), edges.size()) << what;
    for (std::size_t j = 0; j < edges.size(); ++j)
        ASSERT_EQ(expected_edges[j].vertex_indices, edges[j].vertex_indices) << what << ": edge " << j;
    ASSERT_EQ(expected_faces.size(), faces.size()) << what;
    for (std::size_t i = 0; i < faces.size(); ++i) {
        for (int k = 0; k < faces[i].angle_count; ++k)
            ASSERT_EQ(expected_faces[i].edge_indices[k], faces[i].edge_indices[k]) << what << ": face " << i << " corner " << k;
    }
}

TEST(mesh_edge_build_test, edges_match_a_plain_map)
{
    for (const unsigned seed : {1u, 2u, 3u}) {
        for (const int n : {1, 20, 300}) {
            int vertex_count = 0;
            std::vector<face> expected_faces = irregular_faces(seed, n, vertex_count);
            std::vector<face> faces = expected_faces;
            // Stale edge indices: all must be written.
            for (face& f : faces) f.edge_indices = {{-1, -1, -1, -1}};
            std::vector<edge> expected_edges;
            reference_edges(expected_faces, expected_edges);
            std::vector<edge> edges;
            build_face_edges(faces, static_cast<std::size_t>(vertex_count), edges);
            expect_same_edges(expected_faces, expected_edges, faces, edges, "build_face_edges");
        }
    }
}

TEST(mesh_edge_build_test, edges_already_held_stay_in_front)
{
    int vertex_count = 0;
    std::vector<face> expected_faces = irregular_faces(6, 10, vertex_count);
    std::vector<edge> expected_edges;
    reference_edges(expected_faces, expected_edges);
    std::vector<face> faces = irregular_faces(6, 10, vertex_count);
    std::vector<edge> edges = {edge(0, 5), edge(2, 3)};
    build_face_edges(faces, static_cast<std::size_t>(vertex_count), edges);
    ASSERT_EQ(edges.size(), expected_edges.size() + 2);
    EXPECT_EQ(edges[0].vertex_indices, (std::array<int, 2>{{0, 5}}));
    EXPECT_EQ(edges[1].vertex_indices, (std::array<int, 2>{{2, 3}}));
    // Face edge indices count from the first new edge.
    const std::vector<edge> built(edges.begin() + 2, edges.end());
    expect_same_edges(expected_faces, expected_edges, faces, built, "after held edges");
}

// A fan: every triangle shares the hub, so every edge but the rim's starts at one
// vertex. The work per corner stays bounded however many triangles meet there, and
// the edges are those of the plain map, with the hub as the lowest and as the highest
// vertex and with the fan walked twice (every hub edge found again).
TEST(mesh_edge_build_test, a_fans_hub_costs_bounded_work_per_corner)
{
    constexpr int triangles = 20000;
    for (const bool hub_first : {true, false}) {
        const int hub = hub_first ? 0 : triangles + 1;
        const int rim0 = hub_first ? 1 : 0;
        std::vector<face> expected_faces;
        for (int pass = 0; pass < 2; ++pass) {
            for (int i = 0; i < triangles; ++i) expected_faces.emplace_back(hub, rim0 + i, rim0 + i + 1, nullptr, false);
        }
        std::vector<face> faces = expected_faces;
        std::vector<edge> expected_edges;
        reference_edges(expected_faces, expected_edges);
        std::vector<edge> edges;
        std::size_t steps = 0;
        build_face_edges(faces, triangles + 2, edges, &steps);
        expect_same_edges(expected_faces, expected_edges, faces, edges, hub_first ? "hub first" : "hub last");
        const std::size_t corners = 3 * expected_faces.size();
        EXPECT_LE(steps, corners * (edge_numbering::listed_per_vertex + 8)) << (hub_first ? "hub first" : "hub last");
    }
}

} // namespace
} // namespace pelarn::test
