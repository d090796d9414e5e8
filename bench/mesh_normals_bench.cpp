// Normals and edges of a large mesh: calc_normals and build_edges are linear passes
// over the arrays, run after every edit, load, undo and redo. A grid of 1000 x 1000
// quads is one million faces; the smaller grids show whether the time grows linearly
// (compare the 1000 time with 100 times the 100 one). Large meshes' normals are worked
// out on several threads: the times are wall-clock times.
#include <benchmark/benchmark.h>

#include "models/mesh_normals.h"
#include "models/polygon_mesh.h"
#include "models/polygon_mesh_elements.h"

namespace {

using pelarn::face;
using pelarn::polygon_mesh;
using pelarn::polygon_mesh_elements;
using pelarn::vector;

// An n x n grid of quads on a gentle wave, so that the normals differ.
void fill_grid(polygon_mesh_elements& e, int n)
{
    const int row = n + 1;
    e.vertices().reserve(static_cast<std::size_t>(row) * row);
    for (int y = 0; y <= n; ++y) {
        for (int x = 0; x <= n; ++x)
            e.vertices().emplace_back(vector(static_cast<float>(x), static_cast<float>(y), 0.01f * ((x * 7 + y * 3) % 11)));
    }
    e.faces().reserve(static_cast<std::size_t>(n) * n);
    for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; ++x) {
            const int v = y * row + x;
            e.faces().emplace_back(v, v + 1, v + row + 1, v + row, nullptr, false);
        }
    }
}

// The timed body: rebuild every edge from the faces, then every normal and crease.
void BM_build_edges_and_calc_normals(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    polygon_mesh mesh;
    polygon_mesh_elements e(&mesh);
    fill_grid(e, n);
    for (auto _ : state) {
        mesh.build_edges({});
        pelarn::calc_normals(e.vertices(), e.edges(), e.faces(), mesh.crease_angle());
        benchmark::DoNotOptimize(e.faces().back().normal);
    }
    state.counters["faces"] = static_cast<double>(mesh.face_count());
    state.counters["edges"] = static_cast<double>(mesh.edge_count());
    // Leave the mesh without recording or rebuilding anything at the end.
    e.set_record(false);
}
BENCHMARK(BM_build_edges_and_calc_normals)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_calc_normals(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    polygon_mesh mesh;
    polygon_mesh_elements e(&mesh);
    fill_grid(e, n);
    mesh.build_edges({});
    for (auto _ : state) {
        pelarn::calc_normals(e.vertices(), e.edges(), e.faces(), mesh.crease_angle());
        benchmark::DoNotOptimize(e.faces().back().normal);
    }
    e.set_record(false);
}
BENCHMARK(BM_calc_normals)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same on one thread, face by face: what calc_normals shares out over threads.
void BM_calc_normals_one_thread(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    polygon_mesh mesh;
    polygon_mesh_elements e(&mesh);
    fill_grid(e, n);
    mesh.build_edges({});
    for (auto _ : state) {
        pelarn::mesh_normal_steps::calc_normals_serial(e.vertices(), e.edges(), e.faces(), mesh.crease_angle());
        benchmark::DoNotOptimize(e.faces().back().normal);
    }
    e.set_record(false);
}
BENCHMARK(BM_calc_normals_one_thread)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_build_edges(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    polygon_mesh mesh;
    polygon_mesh_elements e(&mesh);
    fill_grid(e, n);
    for (auto _ : state) {
        mesh.build_edges({});
        benchmark::DoNotOptimize(e.edges().back());
    }
    e.set_record(false);
}
BENCHMARK(BM_build_edges)->Arg(1000)->Unit(benchmark::kMillisecond);

} // namespace
