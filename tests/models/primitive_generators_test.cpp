// The seven primitive shapes: counts, placement, orientation and the plain records
// they are made of, through the factories that wrap them into meshes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "core/history.h"
#include "core/value_test_helpers.h"
#include "models/mesh_structure_checks.h"
#include "models/mesh_test_fixture.h"
#include "models/primitive_generator_factories.h"
#include "models/primitive_generators.h"

namespace pelarn::test {
namespace {

// The three components differ, and so do those of extent, so a generator that swaps axes or mixes
// up half extents puts at least one probe in the wrong place.
const vector origin(10, 20, 30);
const vector extent(4, 6, 2);
// A round ring of radius 2 with a tube of radius 0.5.
const vector ring_extent(4, 1, 4);

// One row of the table that the parameterised test runs over. make is a callable so that the mesh
// is built inside the test, after the history count has been read. name ends up in the test's own
// name, so it must be unique and hold only letters, digits and underscores; it also picks the
// outward check, see the "ring" prefix below.
struct primitive_case {
    std::string name;
    std::function<std::unique_ptr<polygon_mesh>()> make;
    int vertices;
    int edges;
    int faces;
    int triangles;
    // Closed shapes have every edge on exactly two faces and face outwards; open ones
    // (rectangle, disc) face +y.
    bool closed;
    // Probes: vertex index and where it must be.
    std::vector<std::pair<int, vector>> points;
};

// Google Test finds this by argument-dependent lookup when it prints a parameter; without it a
// failing row would show as raw bytes rather than by its name.
void PrintTo(const primitive_case& c, std::ostream* os) { *os << c.name; }

// Averages the corners that angle_count covers, three or four, so the fourth index slot of a
// triangle is never read. The sum relies on a default vector being zero.
vector centre_of(const polygon_mesh& mesh, const face& f)
{
    vector c;
    for (int k = 0; k < f.angle_count; ++k) c += mesh.vertices()[f.vertex_indices[k]].pos;
    return c / static_cast<float>(f.angle_count);
}

// Takes the middle of the bounding box, not the mean of the vertices, so uneven vertex density
// does not shift it. In the row corn_8_1_1 y runs from 20 to 26 and the middle is 23, while the
// mean of its ten vertices would lie at 20.6. The mesh must have at least one vertex, because the
// bounds start from vertex 0.
vector bounds_centre(const polygon_mesh& mesh)
{
    vector lo = mesh.vertices()[0].pos;
    vector hi = lo;
    for (const vertex& v : mesh.vertices()) {
        for (int a = 0; a < 3; ++a) {
            lo[a] = std::min(lo[a], v.pos[a]);
            hi[a] = std::max(hi[a], v.pos[a]);
        }
    }
    return (lo + hi) / 2.0f;
}

class primitive_generators_test : public mesh_test, public ::testing::WithParamInterface<primitive_case> {};

TEST_P(primitive_generators_test, gives_the_counts_places_and_orientation_of_the_shape)
{
    const primitive_case& c = GetParam();
    // The history is one shared instance, so the test compares against the count found here and
    // makes no assumption that it starts at zero.
    const int history_before = history::instance().count();
    std::unique_ptr<polygon_mesh> mesh = c.make();
    EXPECT_EQ(history::instance().count(), history_before) << "a new mesh records nothing";

    EXPECT_EQ(mesh->vertex_count(), c.vertices);
    EXPECT_EQ(mesh->edge_count(), c.edges);
    EXPECT_EQ(mesh->face_count(), c.faces);
    EXPECT_EQ(std::count_if(mesh->faces().begin(), mesh->faces().end(), [](const face& f) { return f.angle_count == 3; }),
              c.triangles);
    for (const auto& [index, where] : c.points) {
        EXPECT_VECTOR_WITHIN(mesh->vertices()[index].pos, where, 1e-4f) << "vertex " << index;
    }

    // The helper returns a description of the first problem as text, so comparing with an empty
    // string puts that description into the failure message.
    EXPECT_EQ(edge_rule_fault(mesh->vertices(), mesh->edges(), mesh->faces()), "");
    EXPECT_EQ(orientation_faults(mesh->edges(), mesh->faces()), 0);
    // Open shapes are left out because their border edges touch a single face: in rectangle_1_1
    // all four edges belong to the one quad.
    if (c.closed) {
        for (int uses : faces_per_edge(mesh->edges(), mesh->faces())) EXPECT_EQ(uses, 2);
    }
    const vector middle = bounds_centre(*mesh);
    for (int f = 0; f < mesh->face_count(); ++f) {
        const face& fc = mesh->faces()[f];
        if (fc.normal == vector()) continue;  // a degenerate fan of fewer than three points
        // In a convex closed shape the line from the middle to a face's centre leaves through that
        // face, so its dot product with an outward normal is positive. Open shapes have no inside
        // and are held against +y.
        vector outward = c.closed ? centre_of(*mesh, fc) - middle : vector(0, 1, 0);
        // A match at position 0 makes this a prefix test. The ring needs its own rule because
        // faces on the inner side of the tube rightly point towards the middle of the whole shape.
        // Rows whose name starts with "ring" must be built from origin and ring_extent, which are
        // used here directly.
        if (c.name.rfind("ring", 0) == 0) {
            // Away from the tube's centre line: the nearest point on the ring's circle.
            vector across = centre_of(*mesh, fc) - origin;
            // Flattening across to y = 0 and rescaling it to length 2 gives the nearest point of
            // the tube's centre line. A point 1.5 from the axis then gets an outward direction of
            // length 0.5 that points into the hole.
            const vector axis_point = vector(across.x, 0, across.z).get_normalized() * (ring_extent.x / 2);
            outward = across - axis_point;
        }
        EXPECT_GT(dot_product(fc.normal, outward), 0.0f) << "face " << f;
    }

    for (const vertex& v : mesh->vertices()) {
        // A fresh mesh has no move in progress, so the remembered position must equal the current
        // one exactly, with no tolerance.
        EXPECT_EQ(v.orgpos, v.pos);
        EXPECT_FALSE(v.select);
        EXPECT_FALSE(v.fix);
        EXPECT_EQ(v.visibility, visibility::shown);
    }
    for (const face& f : mesh->faces()) {
        EXPECT_EQ(f.material, nullptr);
        EXPECT_FALSE(f.select);
        // The loop covers four slots even for triangles, so the unused last one has to hold the
        // default as well.
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(f.uv_list[k], uv());
            EXPECT_FALSE(f.uv_selected(k));
        }
    }
}

// Half extents of `extent`, and the point at angle a on the ellipse of radii rx, rz
// around the vertical axis through origin at height y.
const float hx = extent.x / 2;
const float hy = extent.y / 2;
const float hz = extent.z / 2;
// Sine goes with x and cosine with z, so angle 0 lies on +z and a quarter turn on +x, which is
// where the probes for vertices 1 and 3 of the eight-sided shapes sit. The height y is absolute,
// so callers add origin.y themselves.
vector on_ellipse(float a, float rx, float y, float rz)
{
    return vector(origin.x + rx * std::sin(a), y, origin.z + rz * std::cos(a));
}
// In radians. Half of it, 45 degrees, is the angle from the pole to the first ring of a sphere
// with four bands, as 180 / 4 = 45.
const float quarter = 6.2831855f / 4;

// The counts can be checked by hand: vertices - edges + faces is 2 for the closed shapes, 1 for
// the open ones and 0 for the ring, as in 54 - 104 + 52 = 2 for box_2_3_4. Probe indices follow
// the order of generation. That box has two caps of 3 * 5 = 15 vertices, so index 30 is the first
// one after them; cylinder_8_3_2 has a centre and two rings of 8 on top, so its first side ring
// starts at 17.
INSTANTIATE_TEST_SUITE_P(
    shapes, primitive_generators_test,
    ::testing::Values(
        primitive_case{"rectangle_1_1", [] { return new_rectangle_mesh(origin, extent, 1, 1); }, 4, 4, 1, 0, false,
                       {{0, origin + vector(-hx, 0, -hz)}, {3, origin + vector(hx, 0, hz)}}},
        primitive_case{"rectangle_3_2", [] { return new_rectangle_mesh(origin, extent, 3, 2); }, 12, 17, 6, 0, false,
                       {{1, origin + vector(-hx + extent.x / 3, 0, -hz)}, {4, origin + vector(-hx, 0, 0)}}},
        primitive_case{"box_1_1_1", [] { return new_box_mesh(origin, extent, 1, 1, 1); }, 8, 12, 6, 0, true,
                       {{0, origin + vector(-hx, hy, -hz)}, {7, origin + vector(hx, -hy, hz)}}},
        primitive_case{"box_2_3_4", [] { return new_box_mesh(origin, extent, 2, 3, 4); }, 54, 104, 52, 0, true,
                       // The first inner ring starts at (xmin, zmax), a third of the way down.
                       {{30, origin + vector(-hx, hy - extent.y / 3, hz)}, {31, origin + vector(0, hy - extent.y / 3, hz)}}},
        primitive_case{"box_editor_defaults", [] { return new_box_mesh(vector(), vector(1000, 1000, 1000), 8, 8, 8); },
                       2 * 81 + 2 * 7 * 16, 768, 6 * 64, 0, true, {}},
        primitive_case{"circle_8_1", [] { return new_circle_mesh(origin, extent, 8, 1); }, 9, 16, 8, 8, false,
                       {{0, origin}, {1, origin + vector(0, 0, hz)}, {3, origin + vector(hx, 0, 0)}}},
        primitive_case{"circle_8_3", [] { return new_circle_mesh(origin, extent, 8, 3); }, 25, 48, 24, 8, false,
                       {{1, origin + vector(0, 0, hz / 3)}, {17, origin + vector(0, 0, hz)}}},
        primitive_case{"sphere_8_2", [] { return new_sphere_mesh(origin, extent, 8, 2); }, 10, 24, 16, 16, true,
                       {{0, origin + vector(0, hy, 0)}, {1, origin + vector(0, 0, hz)}, {3, origin + vector(hx, 0, 0)},
                        {9, origin - vector(0, hy, 0)}}},
        primitive_case{"sphere_8_4", [] { return new_sphere_mesh(origin, extent, 8, 4); }, 26, 56, 32, 16, true,
                       {{1, on_ellipse(0, hx * std::sin(quarter / 2), origin.y + hy * std::cos(quarter / 2),
                                       hz * std::sin(quarter / 2))}}},
        primitive_case{"sphere_one_band_is_made_with_two", [] { return new_sphere_mesh(origin, extent, 8, 1); }, 10, 24,
                       16, 16, true, {}},
        primitive_case{"cylinder_8_1_1", [] { return new_cylinder_mesh(origin, extent, 8, 1, 1); }, 18, 40, 24, 16, true,
                       {{0, origin + vector(0, hy, 0)}, {1, origin + vector(0, hy, hz)}, {9, origin + vector(0, -hy, hz)},
                        {17, origin - vector(0, hy, 0)}}},
        primitive_case{"cylinder_8_3_2", [] { return new_cylinder_mesh(origin, extent, 8, 3, 2); }, 50, 104, 56, 16,
                       true,
                       {{1, origin + vector(0, hy, hz / 2)},
                        {17, origin + vector(0, hy - extent.y / 3, hz)},
                        {33, origin + vector(0, -hy, hz)},
                        {41, origin + vector(0, -hy, hz / 2)}}},
        primitive_case{"corn_8_1_1", [] { return new_corn_mesh(origin, extent, 8, 1, 1); }, 10, 24, 16, 16, true,
                       {{0, origin + vector(0, extent.y, 0)}, {3, origin + vector(hx, 0, 0)}, {9, origin}}},
        primitive_case{"corn_8_2_3", [] { return new_corn_mesh(origin, extent, 8, 2, 3); }, 34, 72, 40, 16, true,
                       {{1, origin + vector(0, extent.y / 2, hz / 2)}, {9, origin + vector(0, 0, hz)},
                        {25, origin + vector(0, 0, hz / 3)}}},
        primitive_case{"ring_8_6", [] { return new_ring_mesh(origin, ring_extent, 8, 6); }, 48, 96, 48, 0, true,
                       {{0, origin + vector(0, 0, 2.5f)}, {12, origin + vector(2.5f, 0, 0)}, {3, origin + vector(0, 0, 1.5f)}}}),
    [](const ::testing::TestParamInfo<primitive_case>& info) { return info.param.name; });

// The calls share the two lists, so one stray vertex or face from any generator fails the test.
// For the sphere the zero is the count around the axis; a band count of one is raised to two
// instead, as the table above shows.
TEST(primitive_generators, a_division_below_one_makes_nothing)
{
    std::vector<vertex> vertices;
    std::vector<face> faces;
    rectangle_mesh(vertices, faces, origin, extent, 0, 3);
    box_mesh(vertices, faces, origin, extent, 2, 0, 2);
    circle_mesh(vertices, faces, origin, extent, 8, -1);
    sphere_mesh(vertices, faces, origin, extent, 0, 4);
    cylinder_mesh(vertices, faces, origin, extent, 8, 2, 0);
    corn_mesh(vertices, faces, origin, extent, -3, 2, 2);
    ring_mesh(vertices, faces, origin, extent, 8, 0);
    EXPECT_TRUE(vertices.empty());
    EXPECT_TRUE(faces.empty());
}

TEST(primitive_generators, generators_append_behind_what_the_lists_hold)
{
    std::vector<vertex> vertices(2);
    std::vector<face> faces(1);
    // Four segments and one ring give a centre, four rim points and four triangles. With two
    // vertices already in the list, the face indices must be shifted by 2: the centre becomes 2
    // and the first rim point 3.
    circle_mesh(vertices, faces, origin, extent, 4, 1);
    ASSERT_EQ(vertices.size(), 2u + 5u);
    ASSERT_EQ(faces.size(), 1u + 4u);
    EXPECT_EQ(vertices[2].pos, origin);
    EXPECT_EQ(faces[1].vertex_indices[0], 2);
    EXPECT_EQ(faces[1].vertex_indices[1], 3);
}

} // namespace
} // namespace pelarn::test
