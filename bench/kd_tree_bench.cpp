// Speed of the ray tracing core, single-threaded: the kd-tree build and the rays per
// second of coherent primary rays and of incoherent random rays, on a sphere and on a
// random triangle soup of about 100k and 1M triangles; and the build and primary rays
// of one triangle repeated 1M times (each ray tested every copy before the tree left
// the copies out); and the build and primary rays of fans of 10k, 30k, 100k and 300k
// triangles around one shared corner, where every box reaches the centre.
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>

#include "kd_tree_bench_scenes.h"
#include "rendering/ray_tracer.h"
#include "rendering/rendering_scene.h"
#include "rendering/rendering_scene_data.h"
#include "rendering/triangles_kd_tree.h"

namespace pelarn::bench {
namespace {

// Mesh kinds by benchmark argument.
constexpr int sphere_100k = 0;
constexpr int sphere_1m = 1;
constexpr int soup_100k = 2;
constexpr int soup_1m = 3;
constexpr int pile_1m = 4;
// Kinds 6 and 7 are the fans of 30k and 100k triangles. They have no constant of their own and are
// written as fan_10k + 1 and fan_10k + 2, so the four fans must keep consecutive numbers.
constexpr int fan_10k = 5;
constexpr int fan_300k = 8;
// The renderer's own build settings.
constexpr int leaf_size = rendering_scene_data::kd_tree_leaf_size;
constexpr int automatic_depth = rendering_scene_data::kd_tree_automatic_depth;
constexpr int camera_side = 1024;
// A fan's rays meet a share of all its boxes each: fewer of them.
constexpr int fan_camera_side = 128;
// 2^20 = 1048576 rays, as many as the 1024 x 1024 camera makes.
constexpr int random_ray_count = 1 << 20;

// Makes the mesh on the first request for its kind and keeps it for the life of the process. The
// returned reference stays valid while other kinds are added, because a std::map does not move its
// elements.
const std::vector<rendering_triangle>& mesh(int kind)
{
    static std::map<int, std::vector<rendering_triangle>> meshes;
    auto it = meshes.find(kind);
    if (it == meshes.end()) {
        switch (kind) {
        // 250 rings x 200 segments x 2 = 100000 triangles; the next case gives 1000 x 500 x 2 =
        // 1000000.
        case sphere_100k: it = meshes.emplace(kind, sphere_mesh(250, 200)).first; break;
        case sphere_1m: it = meshes.emplace(kind, sphere_mesh(1000, 500)).first; break;
        case soup_100k: it = meshes.emplace(kind, random_mesh(100000)).first; break;
        case pile_1m: it = meshes.emplace(kind, pile_mesh(1000000)).first; break;
        case fan_10k: it = meshes.emplace(kind, fan_mesh(10000)).first; break;
        case fan_10k + 1: it = meshes.emplace(kind, fan_mesh(30000)).first; break;
        case fan_10k + 2: it = meshes.emplace(kind, fan_mesh(100000)).first; break;
        case fan_300k: it = meshes.emplace(kind, fan_mesh(300000)).first; break;
        // Reached by soup_1m, and by any number without a case above.
        default: it = meshes.emplace(kind, random_mesh(1000000)).first; break;
        }
    }
    return it->second;
}

const char* mesh_name(int kind)
{
    // Indexed by kind, so the order must follow the constants above, and a kind must lie within 0
    // to 8.
    static const char* names[] = {"sphere_100k", "sphere_1M", "soup_100k", "soup_1M", "pile_1M",
                                  "fan_10k",     "fan_30k",   "fan_100k",  "fan_300k"};
    return names[kind];
}

const triangles_kd_tree& tree(int kind)
{
    static std::map<int, std::unique_ptr<triangles_kd_tree>> trees;
    // The first lookup of a kind inserts an empty pointer, which the test below takes as the sign
    // to build.
    auto& t = trees[kind];
    if (!t) {
        t = std::make_unique<triangles_kd_tree>();
        t->build(mesh(kind), bounds_of(mesh(kind)), leaf_size, automatic_depth);
    }
    return *t;
}

// Mesh and box are made before the loop, so only the build is timed. One tree object is rebuilt in
// every iteration, and the counters describe its last build.
void build(benchmark::State& state)
{
    const int kind = static_cast<int>(state.range(0));
    const auto& triangles = mesh(kind);
    const bounding_box box = bounds_of(triangles);
    triangles_kd_tree t;
    for (auto _ : state) {
        t.build(triangles, box, leaf_size, automatic_depth);
        benchmark::ClobberMemory();
    }
    state.SetLabel(mesh_name(kind));
    state.counters["triangles"] = static_cast<double>(triangles.size());
    state.counters["nodes"] = static_cast<double>(t.nodes().size());
    state.counters["refs_per_tri"] = static_cast<double>(t.reference_count()) / static_cast<double>(triangles.size());
    state.counters["bytes_per_tri"] = static_cast<double>(t.memory_bytes()) / static_cast<double>(triangles.size());
}

// One iteration traces the whole ray set. The tree comes from the cache before the loop, so
// neither its build nor the making of the mesh counts towards the ray times.
void trace_rays(benchmark::State& state, const std::vector<bench_ray>& rays, int sides)
{
    const int kind = static_cast<int>(state.range(0));
    const triangles_kd_tree& t = tree(kind);
    rendering_scene scene(1u);
    ray_tracer tracer(t);
    std::int64_t hits = 0;
    for (auto _ : state) {
        for (const bench_ray& r : rays) {
            // A new record for each ray, so that nothing of the previous hit carries over.
            ray_hit hit;
            hits += tracer.intersect(hit, r.origin, r.direction, sides, scene) ? 1 : 0;
        }
    }
    state.SetLabel(mesh_name(kind));
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(rays.size()));
    // kIsRate divides the total by the measured time: 10 iterations of 1048576 rays in 2 s give
    // about 5.2 million rays per second.
    state.counters["rays_per_s"] = benchmark::Counter(static_cast<double>(state.iterations() * rays.size()),
                                                      benchmark::Counter::kIsRate);
    // Hits add up over all iterations, so the divisor counts the rays of all iterations too.
    state.counters["hit_fraction"] = static_cast<double>(hits) / static_cast<double>(state.iterations() * rays.size());
}

void coherent_primary_rays(benchmark::State& state)
{
    // Static, because the function runs again for each mesh kind and while the library settles the
    // iteration count; the rays are made only once.
    static const auto rays = camera_rays(camera_side);
    trace_rays(state, rays, ray_tracer::front_faces);
}

void fan_primary_rays(benchmark::State& state)
{
    // 128 x 128 = 16384 rays, a 64th of the other camera's.
    static const auto rays = camera_rays(fan_camera_side);
    trace_rays(state, rays, ray_tracer::front_faces);
}

void incoherent_random_rays(benchmark::State& state)
{
    static const auto rays = random_rays(random_ray_count);
    trace_rays(state, rays, ray_tracer::both_faces);
}

// Asks only whether each ray is blocked, without a hit record. The fixed seed in random_rays gives
// the same rays as incoherent_random_rays, so the two rates can be compared.
void incoherent_occlusion_rays(benchmark::State& state)
{
    static const auto rays = random_rays(random_ray_count);
    const int kind = static_cast<int>(state.range(0));
    rendering_scene scene(1u);
    ray_tracer tracer(tree(kind));
    std::int64_t blocked = 0;
    for (auto _ : state) {
        for (const bench_ray& r : rays)
            blocked += tracer.is_occluded(r.origin, r.direction, ray_tracer::both_faces, scene) ? 1 : 0;
    }
    state.SetLabel(mesh_name(kind));
    state.counters["rays_per_s"] = benchmark::Counter(static_cast<double>(state.iterations() * rays.size()),
                                                      benchmark::Counter::kIsRate);
    // The count is not reported, so this keeps the compiler from dropping it as unused.
    benchmark::DoNotOptimize(blocked);
}

// DenseRange includes both ends: kinds 0 to 3 here, and 5 to 8 for the fans below.
BENCHMARK(build)->DenseRange(sphere_100k, soup_1m)->Unit(benchmark::kMillisecond);
BENCHMARK(coherent_primary_rays)->DenseRange(sphere_100k, soup_1m)->Unit(benchmark::kMillisecond);
BENCHMARK(build)->Arg(pile_1m)->Unit(benchmark::kMillisecond);
BENCHMARK(coherent_primary_rays)->Arg(pile_1m)->Unit(benchmark::kMillisecond);
BENCHMARK(build)->DenseRange(fan_10k, fan_300k)->Unit(benchmark::kMillisecond);
BENCHMARK(fan_primary_rays)->DenseRange(fan_10k, fan_300k)->Unit(benchmark::kMillisecond);
BENCHMARK(incoherent_random_rays)->DenseRange(sphere_100k, soup_1m)->Unit(benchmark::kMillisecond);
BENCHMARK(incoherent_occlusion_rays)->DenseRange(sphere_100k, soup_1m)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace pelarn::bench
