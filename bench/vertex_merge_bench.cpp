// What welding near vertices costs on a large mesh: a grid of n x n quads whose quads
// each carry their own four corners (as an unwelded import gives them), so every inner
// grid point is four vertices to weld. n = 500 is one million vertices, welded into
// 251001. The tree alone (build plus one query per vertex) is timed apart from the
// whole merge, which adds the renumbering, the edge rebuild, normals and the undo
// snapshot diff.
#include <benchmark/benchmark.h>

#include "models/mesh/kd_tree.h"
#include "models/polygon_mesh.h"
#include "models/polygon_mesh_elements.h"

namespace {

using pelarn::polygon_mesh;
using pelarn::vector;

void fill_unwelded_grid(polygon_mesh& mesh, int n)
{
    pelarn::polygon_mesh_elements e(&mesh);
    e.vertices().clear();
    e.faces().clear();
    e.vertices().reserve(4 * static_cast<std::size_t>(n) * n);
    e.faces().reserve(static_cast<std::size_t>(n) * n);
    // A small offset per corner keeps the copies apart, well inside the threshold.
    const float jitter = 0.001f;
    for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; ++x) {
            const int v = static_cast<int>(e.vertices().size());
            const float fx = static_cast<float>(x);
            const float fy = static_cast<float>(y);
            e.vertices().emplace_back(vector(fx + jitter, fy, 0));
            e.vertices().emplace_back(vector(fx + 1, fy + jitter, 0));
            e.vertices().emplace_back(vector(fx + 1 - jitter, fy + 1, 0));
            e.vertices().emplace_back(vector(fx, fy + 1 - jitter, 0));
            e.faces().emplace_back(v, v + 1, v + 2, v + 3, nullptr, false);
        }
    }
    mesh.build_edges({});
}

void BM_kd_tree_queries(benchmark::State& state)
{
    polygon_mesh mesh;
    fill_unwelded_grid(mesh, static_cast<int>(state.range(0)));
    std::vector<const pelarn::vertex*> found;
    std::size_t finds = 0;
    for (auto _ : state) {
        const pelarn::vertex_kd_tree tree(mesh.vertices(), &pelarn::vertex_position);
        finds = 0;
        for (const pelarn::vertex& v : mesh.vertices()) {
            found.clear();
            tree.find_near(v.pos, 0.01f, found);
            finds += found.size();
        }
        benchmark::DoNotOptimize(finds);
    }
    state.counters["vertices"] = static_cast<double>(mesh.vertex_count());
    state.counters["finds"] = static_cast<double>(finds);
}
BENCHMARK(BM_kd_tree_queries)->Arg(50)->Arg(500)->Unit(benchmark::kMillisecond);

void BM_merge_near_vertices(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    polygon_mesh mesh;
    int before = 0;
    for (auto _ : state) {
        state.PauseTiming();
        fill_unwelded_grid(mesh, n);
        before = mesh.vertex_count();
        state.ResumeTiming();
        mesh.merge_near_vertices(0.01f, false);
    }
    state.counters["vertices_before"] = static_cast<double>(before);
    state.counters["vertices_after"] = static_cast<double>(mesh.vertex_count());
}
BENCHMARK(BM_merge_near_vertices)->Arg(50)->Arg(500)->Unit(benchmark::kMillisecond);

} // namespace
