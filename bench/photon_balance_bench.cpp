// Balancing a photon list into its kd-tree, alone and shared with helper threads
// the way a render's workers share it after the photon pass: the serial part of a
// render that grows with the photon count. The argument pairs are the photon count
// and the thread count (the balancing thread and its helpers).
#include <benchmark/benchmark.h>

#include <functional>
#include <random>
#include <thread>
#include <utility>
#include <vector>

#include "models/bounding_box.h"
#include "rendering/bounding_box_measures.h"
#include "rendering/photon.h"
#include "rendering/photon_kd_tree.h"
#include "rendering/shared_work.h"

namespace pelarn::bench {
namespace {

// Photons on the walls of a unit room, as a photon pass leaves them: many share
// one coordinate.
photon_kd_tree room_photons(std::size_t n)
{
    std::mt19937 rng(17);
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    std::uniform_int_distribution<int> wall(0, 5);
    photon_kd_tree list;
    for (std::size_t i = 0; i < n; ++i) {
        vector p(u(rng), u(rng), u(rng));
        const int w = wall(rng);
        (w / 2 == 0 ? p.x : w / 2 == 1 ? p.y : p.z) = static_cast<float>(w % 2);
        photon ph;
        ph.position = p;
        ph.power = color_t<float>(1, 1, 1);
        list.add(ph);
    }
    return list;
}

void balance_photons(benchmark::State& state)
{
    const auto n = static_cast<std::size_t>(state.range(0));
    const int threads = static_cast<int>(state.range(1));
    const photon_kd_tree source = room_photons(n);
    const bounding_box box = make_box(vector(0, 0, 0), vector(1, 1, 1));
    photon_kd_tree list;
    for (auto _ : state) {
        state.PauseTiming();
        // As a render does: the list keeps its storage from one balance to the next.
        list.clear();
        list.append(source);
        shared_work work;
        work.open();
        std::vector<std::thread> helpers;
        for (int i = 1; i < threads; ++i) helpers.emplace_back([&work] { work.help_until_closed(); });
        state.ResumeTiming();
        const photon_kd_tree::job_poster post = [&work](std::function<void()> job) { work.post(std::move(job)); };
        post([&list, &box, &post] { list.begin_balance(box, post); });
        work.run_until_idle();
        post([&list, &post] { list.finish_balance(post, 0.5f); });
        work.run_until_idle();
        state.PauseTiming();
        work.close();
        for (std::thread& h : helpers) h.join();
        state.ResumeTiming();
    }
    benchmark::DoNotOptimize(list.photons().data());
    state.SetItemsProcessed(static_cast<std::int64_t>(n) * state.iterations());
}

BENCHMARK(balance_photons)
    ->ArgsProduct({{50000, 200000}, {1, 2, 4, 8}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
} // namespace pelarn::bench
