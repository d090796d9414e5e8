// Normals worked out by several threads over stretches of faces: the same bits as the
// one-thread pass, face by face, on irregular meshes (triangles and quads, shared and
// lone edges, edges with three or more faces, faces with a repeated corner or no
// area, vertices no face uses, edges no face uses), with the faces in a random order
// so that most vertices and edges are reached by several stretches.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <random>
#include <utility>
#include <vector>

#include "models/mesh_normals.h"

namespace pelarn::test {
namespace {

namespace chunk_normal_steps = mesh_normal_steps;

struct normals_mesh {
    std::vector<vertex> vertices;
    std::vector<edge> edges;
    std::vector<face> faces;
};

// Edge indices by first appearance, plus the loose edges at the end.
void link_edges(normals_mesh& m, int loose_edges)
{
    std::map<std::pair<int, int>, int> found;
    for (face& f : m.faces) {
        for (int k = 0; k < f.angle_count; ++k) {
            const int a = f.vertex_indices[k];
            const int b = f.vertex_indices[(k + 1) % f.angle_count];
            const auto key = std::make_pair(std::min(a, b), std::max(a, b));
            auto it = found.find(key);
            if (it == found.end()) {
                it = found.emplace(key, static_cast<int>(m.edges.size())).first;
                m.edges.emplace_back(key.first, key.second);
            }
            f.edge_indices[k] = it->second;
        }
    }
    for (int i = 0; i < loose_edges; ++i) m.edges.emplace_back(i, i + 1);
}

// A bumpy grid of quads cut partly into triangles, with fins standing on some of its
// edges (three or more faces at an edge), faces with a repeated corner, flat faces
// and a few vertices outside every face; the faces then shuffled.
normals_mesh irregular_mesh(unsigned seed, int n)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> bump(-0.6f, 0.6f);
    std::uniform_int_distribution<int> pick(0, 9);
    normals_mesh m;
    const int row = n + 1;
    for (int y = 0; y <= n; ++y) {
        for (int x = 0; x <= n; ++x) m.vertices.emplace_back(vector(static_cast<float>(x), bump(rng), static_cast<float>(y)));
    }
    const int fin_base = static_cast<int>(m.vertices.size());
    for (int i = 0; i < n; ++i) m.vertices.emplace_back(vector(static_cast<float>(i), 2.0f + bump(rng), 0.5f));
    for (int i = 0; i < 5; ++i) m.vertices.emplace_back(vector(-1.0f, static_cast<float>(i), -1.0f));  // no face
    for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; ++x) {
            const int a = y * row + x;
            const int b = a + 1;
            const int c = a + row + 1;
            const int d = a + row;
            switch (pick(rng)) {
            case 0:
            case 1:
                m.faces.emplace_back(a, b, c, nullptr, false);
                m.faces.emplace_back(a, c, d, nullptr, false);
                break;
            case 2: m.faces.emplace_back(a, b, b, d, nullptr, false); break;  // a repeated corner
            case 3: m.faces.emplace_back(a, a, a, nullptr, false); break;     // no area
            case 4: break;                                                     // a hole
            case 5: m.faces.emplace_back(a, d, c, b, nullptr, false); break;  // turned over
            default: m.faces.emplace_back(a, b, c, d, nullptr, false); break;
            }
        }
    }
    // Fins on the first row's edges, two on some: three and four faces at an edge.
    for (int x = 0; x < n; ++x) {
        m.faces.emplace_back(x, x + 1, fin_base + x, nullptr, false);
        if (x % 3 == 0) m.faces.emplace_back(x + 1, x, fin_base + x, nullptr, false);
    }
    std::shuffle(m.faces.begin(), m.faces.end(), rng);
    link_edges(m, 3);
    return m;
}

void expect_same_bits(const normals_mesh& expected, const normals_mesh& got, const char* what)
{
    ASSERT_EQ(expected.vertices.size(), got.vertices.size());
    ASSERT_EQ(expected.edges.size(), got.edges.size());
    ASSERT_EQ(expected.faces.size(), got.faces.size());
    for (std::size_t i = 0; i < expected.vertices.size(); ++i)
        ASSERT_EQ(std::memcmp(&expected.vertices[i].normal, &got.vertices[i].normal, sizeof(vector)), 0)
            << what << ": vertex " << i;
    for (std::size_t j = 0; j < expected.edges.size(); ++j) {
        ASSERT_EQ(std::memcmp(&expected.edges[j].normal, &got.edges[j].normal, sizeof(vector)), 0)
            << what << ": edge " << j;
        ASSERT_EQ(expected.edges[j].crease, got.edges[j].crease) << what << ": edge " << j;
    }
    for (std::size_t i = 0; i < expected.faces.size(); ++i) {
        const face& e = expected.faces[i];
        const face& g = got.faces[i];
        ASSERT_EQ(std::memcmp(&e.normal, &g.normal, sizeof(vector)), 0) << what << ": face " << i;
        for (int k = 0; k < e.angle_count; ++k) {
            const vector expected_corner = corner_normal(expected.vertices, expected.edges, e, k);
            const vector got_corner = corner_normal(got.vertices, got.edges, g, k);
            ASSERT_EQ(std::memcmp(&expected_corner, &got_corner, sizeof(vector)), 0)
                << what << ": face " << i << " corner " << k;
        }
    }
}

int crease_count(const normals_mesh& m)
{
    return static_cast<int>(std::count_if(m.edges.begin(), m.edges.end(), [](const edge& e) { return e.crease; }));
}

TEST(mesh_normals_chunks_test, any_threads_and_stretches_give_the_bits_of_one_thread)
{
    for (const unsigned seed : {1u, 2u, 3u}) {
        for (const float crease_angle : {20.0f, 60.0f}) {
            normals_mesh expected = irregular_mesh(seed, 24);
            chunk_normal_steps::calc_normals_serial(expected.vertices, expected.edges, expected.faces, crease_angle);
            // The mesh is awkward enough to have creases and smooth edges both.
            ASSERT_GT(crease_count(expected), 0);
            ASSERT_LT(crease_count(expected), static_cast<int>(expected.edges.size()));
            for (const int threads : {2, 3, 5}) {
                for (const std::size_t stretch : {std::size_t{1}, std::size_t{7}, std::size_t{100}}) {
                    normals_mesh got = irregular_mesh(seed, 24);
                    // Stale values in every field calc_normals writes.
                    for (vertex& v : got.vertices) v.normal = vector(9, 9, 9);
                    for (edge& e : got.edges) {
                        e.normal = vector(9, 9, 9);
                        e.crease = true;
                    }
                    chunk_normal_steps::calc_normals_in_chunks(got.vertices, got.edges, got.faces, crease_angle, threads, stretch);
                    expect_same_bits(expected, got, "chunks");
                }
            }
        }
    }
}

TEST(mesh_normals_chunks_test, a_large_mesh_gives_the_bits_of_one_thread)
{
    // Enough faces for calc_normals to share the work out where threads exist.
    normals_mesh expected = irregular_mesh(11, 300);
    ASSERT_GT(expected.faces.size(), 65536u);
    normals_mesh got = expected;
    chunk_normal_steps::calc_normals_serial(expected.vertices, expected.edges, expected.faces, 30.0f);
    calc_normals(got.vertices, got.edges, got.faces, 30.0f);
    expect_same_bits(expected, got, "calc_normals");
}

TEST(mesh_normals_chunks_test, one_thread_pass_matches_hand_worked_normals)
{
    // Two triangles folded at a right angle along the edge 0-1: a crease at 30
    // degrees, smooth at 100. Vertex 4 is in no face.
    normals_mesh m;
    m.vertices = {vertex(vector(0, 0, 0)), vertex(vector(1, 0, 0)), vertex(vector(0, 0, 1)), vertex(vector(0, 1, 0)),
                  vertex(vector(0, -1, 0))};
    m.faces.emplace_back(0, 1, 2, nullptr, false);
    m.faces.emplace_back(1, 0, 3, nullptr, false);
    link_edges(m, 0);
    chunk_normal_steps::calc_normals_serial(m.vertices, m.edges, m.faces, 30.0f);
    EXPECT_EQ(m.faces[0].normal, vector(0, -1, 0));
    EXPECT_EQ(m.faces[1].normal, vector(0, 0, -1));
    const edge& fold = m.edges[static_cast<std::size_t>(m.faces[0].edge_indices[0])];
    EXPECT_TRUE(fold.crease);
    // Corner 0 of face 0 leaves along the crease and arrives along the smooth edge
    // 2-0, whose only face is face 0: that edge's normal.
    EXPECT_EQ(corner_normal(m.vertices, m.edges, m.faces[0], 0), vector(0, -1, 0));
    // Vertex 2 is on no crease: the vertex normal.
    EXPECT_EQ(corner_normal(m.vertices, m.edges, m.faces[0], 2), vector(0, -1, 0));
    EXPECT_EQ(m.vertices[4].normal, chunk_normal_steps::normal_without_faces);

    chunk_normal_steps::calc_normals_serial(m.vertices, m.edges, m.faces, 100.0f);
    EXPECT_FALSE(fold.crease);
    vector sum(0, -1, -1);
    sum.normalize();
    EXPECT_EQ(fold.normal, sum);
    EXPECT_EQ(corner_normal(m.vertices, m.edges, m.faces[0], 0), m.vertices[0].normal);
    EXPECT_EQ(m.vertices[0].normal, sum);
}

} // namespace
} // namespace pelarn::test
