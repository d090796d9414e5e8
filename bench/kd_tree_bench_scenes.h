// The meshes and rays the kd-tree benchmarks trace, shared by the benchmark of our
// tracer and by its comparison with Embree, so that both trace the very same rays.
#pragma once
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "materials/rendering_material.h"
#include "models/bounding_box.h"
#include "rendering/ray_hit.h"
#include "rendering/rendering_triangle.h"

namespace pelarn::bench {

// A surface that is never cut away: what most of a scene's materials are.
class plain_material : public rendering_material {
public:
    color_t<float> shade(ray_hit&, rendering_scene&) const override { return color_t<float>(); }
    bsdf* make_bsdf(const ray_hit&, rendering_scene&) const override { return nullptr; }
    bool is_trimmed(const ray_hit&) const override { return false; }
    bool may_trim() const override { return false; }
};

inline const plain_material& shared_material()
{
    static const plain_material m;
    return m;
}

struct bench_ray {
    vector origin;
    vector direction;
};

// The corner arrays of one scene, reserved for its triangles at once, as the renderer
// reserves a mesh's (grown corner by corner, they would leave the heap full of freed
// blocks that the tree then takes, on small pages). Kept for the life of the process:
// each scene is made once.
inline rendering_vertex_arrays& scene_arrays(std::size_t triangles)
{
    static std::vector<std::unique_ptr<rendering_vertex_arrays>> kept;
    kept.push_back(std::make_unique<rendering_vertex_arrays>());
    kept.back()->reserve(3 * triangles, 3 * triangles);
    return *kept.back();
}

inline rendering_triangle bench_triangle(rendering_vertex_arrays& arrays, const vector& a, const vector& b,
                                         const vector& c)
{
    const vector n = cross_product(b - a, c - a).get_normalized();
    const vector positions[3] = {a, b, c};
    const vector normals[3] = {n, n, n};
    const uv uvs[3] = {uv(0, 0), uv(1, 0), uv(0, 1)};
    return rendering_triangle::make(arrays, positions, normals, uvs, &shared_material());
}

// A latitude-longitude sphere of radius 10 at the origin with rings x segments x 2
// triangles (fans of slivers at the poles included), facing outwards.
inline std::vector<rendering_triangle> sphere_mesh(int rings, int segments)
{
    const float pi = 3.1415927f;
    auto point = [&](int r, int s) {
        const float theta = pi * static_cast<float>(r) / static_cast<float>(rings);
        const float phi = 2.0f * pi * static_cast<float>(s) / static_cast<float>(segments);
        return vector(std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi)) * 10.0f;
    };
    const std::size_t count = static_cast<std::size_t>(rings) * static_cast<std::size_t>(segments) * 2;
    rendering_vertex_arrays& arrays = scene_arrays(count);
    std::vector<rendering_triangle> m;
    m.reserve(count);
    for (int r = 0; r < rings; ++r) {
        for (int s = 0; s < segments; ++s) {
            m.push_back(bench_triangle(arrays, point(r, s), point(r + 1, s + 1), point(r + 1, s)));
            m.push_back(bench_triangle(arrays, point(r, s), point(r, s + 1), point(r + 1, s + 1)));
        }
    }
    return m;
}

// `count` small triangles of random shape and orientation scattered through the
// cube [-10, 10]^3: a soup without surface coherence.
inline std::vector<rendering_triangle> random_mesh(int count)
{
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> coord(-10.0f, 10.0f);
    // Sized so that a ray through the cube meets a few dozen triangles.
    const float size = 20.0f / std::cbrt(static_cast<float>(count)) * 1.5f;
    std::uniform_real_distribution<float> offset(-size, size);
    rendering_vertex_arrays& arrays = scene_arrays(static_cast<std::size_t>(count));
    std::vector<rendering_triangle> m;
    m.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const vector a(coord(rng), coord(rng), coord(rng));
        m.push_back(bench_triangle(arrays, a, a + vector(offset(rng), offset(rng), offset(rng)),
                                   a + vector(offset(rng), offset(rng), offset(rng))));
    }
    return m;
}

// One triangle of the camera's view repeated `count` times over, as a document whose
// faces all lie on one another makes it: no plane separates them.
inline std::vector<rendering_triangle> pile_mesh(int count)
{
    return std::vector<rendering_triangle>(
        static_cast<std::size_t>(count),
        bench_triangle(scene_arrays(1), vector(-10.0f, -10.0f, 0.0f), vector(10.0f, -10.0f, 0.0f),
                       vector(0.0f, 10.0f, 0.0f)));
}

// `count` triangles around one shared corner at the origin, their outer corners on a
// circle of radius 10 in the plane z = 0 facing the camera of `camera_rays`: a fan,
// as a disc or cone modelled from one centre vertex makes it. Every triangle's box
// reaches the centre, so no plane separates them there.
inline std::vector<rendering_triangle> fan_mesh(int count)
{
    const float pi = 3.1415927f;
    const auto rim = [&](int i) {
        const float a = 2.0f * pi * static_cast<float>(i) / static_cast<float>(count);
        return vector(std::cos(a), std::sin(a), 0.0f) * 10.0f;
    };
    rendering_vertex_arrays& arrays = scene_arrays(static_cast<std::size_t>(count));
    std::vector<rendering_triangle> m;
    m.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) m.push_back(bench_triangle(arrays, vector(), rim(i), rim(i + 1)));
    return m;
}

inline bounding_box bounds_of(const std::vector<rendering_triangle>& triangles)
{
    bounding_box b;
    b.min_x = b.min_y = b.min_z = FLT_MAX;
    b.max_x = b.max_y = b.max_z = -FLT_MAX;
    for (const auto& t : triangles) {
        for (int c = 0; c < 3; ++c) {
            const vector& p = t.position(c);
            b.min_x = std::fmin(b.min_x, p.x);
            b.min_y = std::fmin(b.min_y, p.y);
            b.min_z = std::fmin(b.min_z, p.z);
            b.max_x = std::fmax(b.max_x, p.x);
            b.max_y = std::fmax(b.max_y, p.y);
            b.max_z = std::fmax(b.max_z, p.z);
        }
    }
    // Widened a little, as the renderer widens its box before the build.
    b.min_x -= 0.5f;
    b.min_y -= 0.5f;
    b.min_z -= 0.5f;
    b.max_x += 0.5f;
    b.max_y += 0.5f;
    b.max_z += 0.5f;
    return b;
}

// Primary rays of a pinhole camera at (0, 4, 30) looking at the origin, side x side
// pixels in scanline order, with a field of view that the sphere of radius 10 fills.
inline std::vector<bench_ray> camera_rays(int side)
{
    const vector eye(0.0f, 4.0f, 30.0f);
    const vector forward = (vector() - eye).get_normalized();
    const vector right = cross_product(forward, vector(0, 1, 0)).get_normalized();
    const vector up = cross_product(right, forward);
    const float half_width = 0.36f;
    std::vector<bench_ray> rays;
    rays.reserve(static_cast<std::size_t>(side) * static_cast<std::size_t>(side));
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const float fx = (2.0f * (static_cast<float>(x) + 0.5f) / static_cast<float>(side) - 1.0f) * half_width;
            const float fy = (1.0f - 2.0f * (static_cast<float>(y) + 0.5f) / static_cast<float>(side)) * half_width;
            rays.push_back({eye, (forward + right * fx + up * fy).get_normalized()});
        }
    }
    return rays;
}

// Rays from random points of the cube [-10, 10]^3 in random directions, as the
// bounces of path tracing and final gathering are.
inline std::vector<bench_ray> random_rays(int count)
{
    std::mt19937 rng(9);
    std::uniform_real_distribution<float> coord(-10.0f, 10.0f);
    std::normal_distribution<float> normal(0.0f, 1.0f);
    std::vector<bench_ray> rays;
    rays.reserve(static_cast<std::size_t>(count));
    while (static_cast<int>(rays.size()) < count) {
        const vector d(normal(rng), normal(rng), normal(rng));
        if (d.length2() < 1e-6f)
            continue;
        rays.push_back({vector(coord(rng), coord(rng), coord(rng)), d.get_normalized()});
    }
    return rays;
}

} // namespace pelarn::bench
