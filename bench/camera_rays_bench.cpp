// Eye-ray directions per second per thread: the call every rendering thread makes for
// every sample, for the scene's camera model and the view camera, over a 640 x 480
// film with 2 x 2 sub-samples, on 1 to 8 threads at once. The counter
// calls_per_second_per_thread is the rate of one thread; a rate that drops as threads
// are added shows the calls contending for something they share.
#include <benchmark/benchmark.h>

#include "models/camera.h"
#include "models/model_view_camera_impl.h"

namespace {

using pelarn::camera;
using pelarn::model_view_camera_impl;
using pelarn::rendering_camera;
using pelarn::vector;

constexpr int film_width = 640;
constexpr int film_height = 480;
constexpr int sub_samples = 2;

// Walks the film sample by sample as a render does, asking for every direction.
void sweep_film(benchmark::State& state, const rendering_camera& cam)
{
    const float scale = rendering_camera::film_height / static_cast<float>(film_height);
    int px = 0;
    int py = 0;
    int sub = 0;
    for (auto _ : state) {
        const float sx = (static_cast<float>(sub % sub_samples) + 0.5f) / sub_samples;
        const float sy = (static_cast<float>(sub / sub_samples) + 0.5f) / sub_samples;
        const float x = (static_cast<float>(px) - film_width / 2.0f + sx) * scale;
        const float y = (static_cast<float>(film_height - py - 1) - film_height / 2.0f + sy) * scale;
        benchmark::DoNotOptimize(cam.ray_direction(x, y));
        if (++sub == sub_samples * sub_samples) {
            sub = 0;
            if (++px == film_width) {
                px = 0;
                if (++py == film_height) py = 0;
            }
        }
    }
    // Summed over the threads and divided by their count: the rate of one thread.
    state.counters["calls_per_second_per_thread"] = benchmark::Counter(
        static_cast<double>(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kAvgThreads);
}

camera& shared_camera(bool orthogonal)
{
    static camera perspective_camera;
    static camera orthogonal_camera;
    camera& c = orthogonal ? orthogonal_camera : perspective_camera;
    static const bool prepared = [] {
        for (camera* c : {&perspective_camera, &orthogonal_camera}) {
            c->set_pos_local(vector(120, 80, 300));
            c->set_focus_local(vector(0, 10, 0));
            c->set_roll(12.0f);
            c->update();
        }
        orthogonal_camera.set_orthogonal(true);
        return true;
    }();
    (void)prepared;
    return c;
}

void camera_model_ray_direction(benchmark::State& state)
{
    sweep_film(state, shared_camera(state.range(0) != 0));
}
BENCHMARK(camera_model_ray_direction)->ArgName("orthogonal")->Arg(0)->Arg(1)->ThreadRange(1, 8)->UseRealTime();

void view_camera_ray_direction(benchmark::State& state)
{
    static model_view_camera_impl cam;
    static const bool prepared = [] {
        cam.set_pos(vector(120, 80, 300));
        cam.update();
        return true;
    }();
    (void)prepared;
    sweep_film(state, cam);
}
BENCHMARK(view_camera_ray_direction)->ThreadRange(1, 8)->UseRealTime();

} // namespace
