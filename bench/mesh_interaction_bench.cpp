// What a click and a drag cost on a large mesh: the software hit test (every vertex
// projected once, then vertices, edges and faces tested) and a one-step move bracket
// (snapshot, one mover step with normals and display mesh, the diff at the end). A
// grid of 999 x 999 quads has one million vertices; the 99 grid shows whether the
// time grows linearly (compare with a hundredth of the large one).
#include <benchmark/benchmark.h>

#include "models/mover.h"
#include "models/polygon_mesh.h"
#include "models/polygon_mesh_elements.h"
#include "models/view/model_view.h"

namespace {

using pelarn::polygon_mesh;
using pelarn::vector;

// An n x n grid of quads in the xy plane, corners at integers.
void fill_mesh_grid(polygon_mesh& mesh, int n)
{
    pelarn::polygon_mesh_elements e(&mesh);
    const int row = n + 1;
    e.vertices().reserve(static_cast<std::size_t>(row) * row);
    for (int y = 0; y <= n; ++y) {
        for (int x = 0; x <= n; ++x) e.vertices().emplace_back(vector(static_cast<float>(x), static_cast<float>(y), 0));
    }
    e.faces().reserve(static_cast<std::size_t>(n) * n);
    for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; ++x) {
            const int v = y * row + x;
            e.faces().emplace_back(v, v + 1, v + row + 1, v + row, nullptr, false);
        }
    }
    mesh.build_edges({});
}

class shift_mover : public pelarn::mover {
public:
    explicit shift_mover(const vector& by) : by_(by) {}
    vector moved_position(const vector& start) const override { return start + by_; }

private:
    vector by_;
};

// A click in the middle of a face, farther than the pick range from every vertex and
// edge: the test runs through all three element loops before it takes the face.
void BM_hit_test(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    polygon_mesh mesh;
    fill_mesh_grid(mesh, n);
    pelarn::model_view view;
    view.set_client_size(1200, 1200);
    pelarn::model_view::set_mm_per_pixel(0.1f);
    pelarn::model_view::set_center(vector(n / 2.0f, n / 2.0f, 0));
    // Ten pixels per unit around the window centre (600, 600), which shows the centre
    // of the middle face (n odd): 5 pixels from its edges, beyond a range of 3.
    const pelarn::screen_point click(600, 600);
    int id = -1;
    for (auto _ : state) {
        const bool hit = mesh.hit_test(click, 3, 7, view, &id, nullptr, nullptr);
        benchmark::DoNotOptimize(hit);
    }
    state.counters["vertices"] = static_cast<double>(mesh.vertex_count());
    state.counters["hit_face"] = mesh.is_face_id(id) ? 1.0 : 0.0;
}
BENCHMARK(BM_hit_test)->Arg(99)->Arg(999)->Unit(benchmark::kMillisecond);

// begin_move, one step moving every vertex, end_move: the whole of a drag of one step.
void BM_one_step_move(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    polygon_mesh mesh;
    fill_mesh_grid(mesh, n);
    mesh.select_all_elements(true, 1);
    float z = 0.0f;
    for (auto _ : state) {
        z += 1.0f;
        shift_mover m(vector(0, 0, z));
        mesh.begin_move();
        mesh.move_elements(m, true);
        mesh.end_move();
    }
    state.counters["vertices"] = static_cast<double>(mesh.vertex_count());
}
BENCHMARK(BM_one_step_move)->Arg(99)->Arg(999)->Unit(benchmark::kMillisecond);

// One step alone, inside an open move: what every mouse motion of a drag costs.
void BM_move_step(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    polygon_mesh mesh;
    fill_mesh_grid(mesh, n);
    mesh.select_all_elements(true, 1);
    mesh.begin_move();
    float z = 0.0f;
    for (auto _ : state) {
        z += 1.0f;
        shift_mover m(vector(0, 0, z));
        mesh.move_elements(m, true);
    }
    mesh.end_move();
    state.counters["vertices"] = static_cast<double>(mesh.vertex_count());
}
BENCHMARK(BM_move_step)->Arg(99)->Arg(999)->Unit(benchmark::kMillisecond);

} // namespace
