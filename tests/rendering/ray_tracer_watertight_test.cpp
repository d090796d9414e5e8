// The ray tracer is watertight: rays aimed exactly at the edges and corners that
// triangles of a closed mesh share, from all around, enter the mesh and hit it, on
// the four-lane and the eight-lane paths, for the nearest hit and the shadow test;
// and a render of a box seen corner-on shows the corner where three faces meet.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "materials/rendering_material.h"
#include "rendering/default_rendering_camera.h"
#include "rendering/pelarn_renderer.h"
#include "rendering/render_run_test_fixture.h"
#include "rendering/ray_hit.h"
#include "rendering/ray_tracer.h"
#include "rendering/rendering_scene.h"
#include "rendering/rendering_triangle.h"
#include "rendering/triangles_kd_tree.h"

namespace pelarn::test {
namespace {
// Its own namespace: the test files of the family are compiled together.
namespace watertight {

class plain_material : public rendering_material {
public:
    color_t<float> shade(ray_hit&, rendering_scene&) const override { return color_t<float>(); }
    bsdf* make_bsdf(const ray_hit&, rendering_scene&) const override { return nullptr; }
    bool is_trimmed(const ray_hit&) const override { return false; }
};

const plain_material opaque;

// A closed, convex mesh by corner indices, its faces counter-clockwise seen from
// outside.
struct closed_mesh {
    std::vector<vector> points;
    std::vector<std::array<int, 3>> faces;
};

closed_mesh box_mesh()
{
    closed_mesh m;
    for (int i = 0; i < 8; ++i)
        m.points.push_back(vector(i & 1 ? 1.0f : -1.0f, i & 2 ? 1.0f : -1.0f, i & 4 ? 1.0f : -1.0f));
    // Each side as two triangles, the diagonal from its first corner.
    const int quads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    for (const auto& q : quads) {
        m.faces.push_back({q[0], q[1], q[2]});
        m.faces.push_back({q[0], q[2], q[3]});
    }
    return m;
}

// An icosahedron with each triangle cut into four `levels` times, every corner moved
// onto the sphere of radius 1.3 about an off-centre point.
closed_mesh sphere_mesh(int levels)
{
    closed_mesh m;
    const float g = (1.0f + std::sqrt(5.0f)) / 2.0f;
    const float base[12][3] = {{-1, g, 0}, {1, g, 0}, {-1, -g, 0}, {1, -g, 0}, {0, -1, g}, {0, 1, g},
                               {0, -1, -g}, {0, 1, -g}, {g, 0, -1}, {g, 0, 1}, {-g, 0, -1}, {-g, 0, 1}};
    for (const auto& p : base)
        m.points.push_back(vector(p[0], p[1], p[2]).get_normalized());
    m.faces = {{0, 11, 5}, {0, 5, 1},  {0, 1, 7},   {0, 7, 10}, {0, 10, 11}, {1, 5, 9}, {5, 11, 4},
               {11, 10, 2}, {10, 7, 6}, {7, 1, 8},   {3, 9, 4},  {3, 4, 2},   {3, 2, 6}, {3, 6, 8},
               {3, 8, 9},  {4, 9, 5},  {2, 4, 11},  {6, 2, 10}, {8, 6, 7},   {9, 8, 1}};
    for (int l = 0; l < levels; ++l) {
        std::map<std::pair<int, int>, int> middles;
        const auto middle = [&](int a, int b) {
            const std::pair<int, int> key(std::min(a, b), std::max(a, b));
            const auto found = middles.find(key);
            if (found != middles.end())
                return found->second;
            m.points.push_back(((m.points[a] + m.points[b]) * 0.5f).get_normalized());
            const int index = static_cast<int>(m.points.size()) - 1;
            middles[key] = index;
            return index;
        };
        std::vector<std::array<int, 3>> finer;
        for (const auto& f : m.faces) {
            const int ab = middle(f[0], f[1]);
            const int bc = middle(f[1], f[2]);
            const int ca = middle(f[2], f[0]);
            finer.push_back({f[0], ab, ca});
            finer.push_back({f[1], bc, ab});
            finer.push_back({f[2], ca, bc});
            finer.push_back({ab, bc, ca});
        }
        m.faces = finer;
    }
    for (vector& p : m.points)
        p = vector(0.31f, -0.17f, 0.23f) + p * 1.3f;
    return m;
}

// A cone: a fan of triangles around its apex and another around the centre of its
// base, the corners at uneven angles.
closed_mesh fan_mesh(int corners)
{
    closed_mesh m;
    m.points.push_back(vector(0.1f, 0.2f, 1.7f));   // apex
    m.points.push_back(vector(0.0f, 0.0f, -0.3f));  // base centre
    for (int i = 0; i < corners; ++i) {
        const float angle = 6.2831853f * (static_cast<float>(i) + 0.3f * std::sin(static_cast<float>(i))) / corners;
        m.points.push_back(vector(1.1f * std::cos(angle), 1.1f * std::sin(angle), -0.3f));
    }
    for (int i = 0; i < corners; ++i) {
        const int a = 2 + i;
        const int b = 2 + (i + 1) % corners;
        m.faces.push_back({0, a, b});
        m.faces.push_back({1, b, a});
    }
    return m;
}

std::vector<rendering_triangle> triangles_of(const closed_mesh& m)
{
    // The records' corners; they only grow, by a few bytes a corner.
    static rendering_vertex_arrays arrays;
    std::vector<rendering_triangle> out;
    for (const auto& f : m.faces) {
        const vector positions[3] = {m.points[f[0]], m.points[f[1]], m.points[f[2]]};
        const vector n = cross_product(positions[1] - positions[0], positions[2] - positions[0]).get_normalized();
        const vector normals[3] = {n, n, n};
        const uv uvs[3];
        out.push_back(rendering_triangle::make(arrays, positions, normals, uvs, &opaque));
    }
    return out;
}

bounding_box box_of(const closed_mesh& m)
{
    bounding_box b;
    b.min_x = b.min_y = b.min_z = FLT_MAX;
    b.max_x = b.max_y = b.max_z = -FLT_MAX;
    for (const vector& p : m.points) b.add(p);
    return b;
}

// The points the rays aim at: every corner, and points along every edge (the
// corner shared by the most triangles first).
std::vector<vector> shared_points(const closed_mesh& m, int steps_per_edge)
{
    std::vector<vector> out(m.points);
    std::map<std::pair<int, int>, bool> edges;
    for (const auto& f : m.faces) {
        for (int k = 0; k < 3; ++k)
            edges[{std::min(f[k], f[(k + 1) % 3]), std::max(f[k], f[(k + 1) % 3])}] = true;
    }
    for (const auto& e : edges) {
        const vector& a = m.points[e.first.first];
        const vector& b = m.points[e.first.second];
        for (int s = 1; s < steps_per_edge; ++s)
            out.push_back(a + (b - a) * (static_cast<float>(s) / steps_per_edge));
    }
    return out;
}

// Eye points all around the mesh: a spiral over the sphere of radius 6 about the
// origin.
std::vector<vector> eyes(int count)
{
    std::vector<vector> out;
    for (int i = 0; i < count; ++i) {
        const float z = 1.0f - 2.0f * (static_cast<float>(i) + 0.5f) / count;
        const float r = std::sqrt(1.0f - z * z);
        const float phi = 2.3999632f * static_cast<float>(i);
        out.push_back(vector(r * std::cos(phi), r * std::sin(phi), z) * 6.0f + vector(0.013f, 0.007f, -0.011f));
    }
    return out;
}

// Whether a point lies inside the convex mesh, at least `margin` inside every face.
bool deep_inside(const closed_mesh& m, const vector& p, float margin)
{
    for (const auto& f : m.faces) {
        const vector& a = m.points[f[0]];
        const vector n = cross_product(m.points[f[1]] - a, m.points[f[2]] - a).get_normalized();
        if (dot_product(p - a, n) > -margin)
            return false;
    }
    return true;
}

struct mesh_case {
    const char* name;
    closed_mesh (*make)();
    int steps_per_edge;
};

struct watertight_case {
    mesh_case mesh;
    triangles_kd_tree::simd_path path;
    int leaf_size;
};

void PrintTo(const watertight_case& c, std::ostream* os)
{
    *os << c.mesh.name << (c.path == triangles_kd_tree::simd_path::four_lanes ? ", four lanes" : ", eight lanes")
        << ", leaf size " << c.leaf_size;
}

std::string case_name(const ::testing::TestParamInfo<watertight_case>& info)
{
    return std::string(info.param.mesh.name) +
           (info.param.path == triangles_kd_tree::simd_path::four_lanes ? "_four_lanes" : "_eight_lanes") +
           "_leaf_" + std::to_string(info.param.leaf_size);
}

class ray_tracer_watertight_test : public ::testing::TestWithParam<watertight_case> {};

TEST_P(ray_tracer_watertight_test, rays_through_shared_edges_and_corners_always_hit)
{
    const watertight_case& c = GetParam();
    if (c.path == triangles_kd_tree::simd_path::eight_lanes &&
        triangles_kd_tree::widest_path() != triangles_kd_tree::simd_path::eight_lanes)
        GTEST_SKIP() << "this processor has no eight-lane path";
    const closed_mesh mesh = c.mesh.make();
    const std::vector<rendering_triangle> triangles = triangles_of(mesh);
    triangles_kd_tree tree;
    tree.limit_path(c.path);
    tree.build(triangles, box_of(mesh), c.leaf_size, 0);
    ASSERT_EQ(tree.path(), c.path);
    ray_tracer tracer(tree);
    rendering_scene scene(1u);

    int rays = 0;
    int misses = 0;
    int far_hits = 0;
    int unoccluded = 0;
    for (const vector& eye : eyes(64)) {
        for (const vector& target : shared_points(mesh, c.mesh.steps_per_edge)) {
            const vector direction = (target - eye).get_normalized();
            // Only rays that enter the mesh through the point: one that grazes it at
            // the outline may rightly pass by.
            if (!deep_inside(mesh, target + direction * 0.05f, 1e-3f))
                continue;
            ++rays;
            ray_hit hit;
            hit.distance = ray_hit::no_distance;
            if (!tracer.intersect(hit, eye, direction, ray_tracer::both_faces, scene)) {
                ++misses;
            } else if ((hit.point - target).length() > 1e-3f) {
                ++far_hits;
            }
            if (!tracer.is_occluded(eye, direction, ray_tracer::both_faces, scene))
                ++unoccluded;
        }
    }
    // Enough rays to mean something: every corner and edge point from many sides.
    EXPECT_GT(rays, 500);
    EXPECT_EQ(misses, 0) << "of " << rays << " rays";
    EXPECT_EQ(far_hits, 0) << "of " << rays << " rays";
    EXPECT_EQ(unoccluded, 0) << "of " << rays << " rays";
}

const mesh_case meshes[] = {
    {"box", box_mesh, 16},
    {"sphere", [] { return sphere_mesh(2); }, 4},
    {"fan", [] { return fan_mesh(13); }, 16},
};

std::vector<watertight_case> all_cases()
{
    std::vector<watertight_case> out;
    for (const mesh_case& m : meshes) {
        for (const auto path : {triangles_kd_tree::simd_path::four_lanes, triangles_kd_tree::simd_path::eight_lanes}) {
            for (const int leaf_size : {1, 4, 16})
                out.push_back({m, path, leaf_size});
        }
    }
    return out;
}

INSTANTIATE_TEST_SUITE_P(meshes, ray_tracer_watertight_test, ::testing::ValuesIn(all_cases()), case_name);

// A 2 x 2 x 2 box seen along its diagonal at 64 x 48: the middle pixel's ray passes
// through the corner where three front faces meet (with the box about this centre,
// it used to pass between them and show black).
TEST(ray_tracer_watertight_render_test, the_corner_of_a_box_seen_corner_on_is_drawn)
{
    const color_t<float> grey(0.5f, 0.5f, 0.5f);
    constant_test_material material(grey);
    pelarn_renderer renderer;
    renderer.set_use_default_light(false);
    renderer.set_show_back(false);
    const vector centre(0.1f, 0.2f, 0.3f);
    default_rendering_camera camera;
    camera.state().pos = centre + vector(5.0f, 5.0f, 5.0f);
    camera.state().focus = centre;
    camera.update();
    renderer.set_camera(&camera);
    renderer.resize_image(64, 48);
    for (const rendering_triangle& t : triangles_of(box_mesh())) {
        const vector positions[3] = {t.position(0) + centre, t.position(1) + centre, t.position(2) + centre};
        const vector normals[3] = {t.face_normal(), t.face_normal(), t.face_normal()};
        const uv uvs[3];
        renderer.add_triangle(positions, normals, uvs, &material);
    }

    ASSERT_TRUE(renderer.render_now());

    // The middle pixel, (32, 23), and its neighbours all show the box.
    for (int y = 22; y <= 24; ++y) {
        for (int x = 31; x <= 33; ++x)
            EXPECT_EQ(renderer.image().at(x, y), grey) << "pixel " << x << ", " << y;
    }
}

} // namespace watertight
} // namespace
} // namespace pelarn::test
