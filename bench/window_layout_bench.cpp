// Reading the window layout file: the built-in default layout, and hostile files
// nested many levels deep, which must stay linear in their size (the program
// reads "layout.xml" at every start).
#include <stdexcept>
#include <string>

#include <benchmark/benchmark.h>
#include <wx/init.h>

#include "core/window_layout.h"
#include "util/xml_initializer.h"

namespace {

// Times three jobs: parsing the default layout, parsing a layout with deeply nested elements, and
// writing the parsed default layout back to text. Each benchmark calls layout_bench_env() before
// its loop, so the one-time library setup stays out of the measured time and is shared by them
// all.
struct layout_bench_environment {
    wxInitializer wx_base;
    pelarn::xml_initializer xml;
};

layout_bench_environment& layout_bench_env()
{
    static layout_bench_environment e;
    return e;
}

// Each level adds seven bytes, three for the opening tag and four for the closing one, so the text
// grows linearly with depth: depth 2 puts <x><x></x></x> inside the window.
std::string nested_window_text(int depth)
{
    std::string text = "<pelarn-window-layout><main-window><group><window visible=\"1\">";
    for (int i = 0; i < depth; ++i) text += "<x>";
    for (int i = 0; i < depth; ++i) text += "</x>";
    return text + "</window></group></main-window></pelarn-window-layout>";
}

void read_default_layout(benchmark::State& state)
{
    layout_bench_env();
    for (auto _ : state) benchmark::DoNotOptimize(pelarn::read_window_layout(pelarn::default_window_layout_text));
}
BENCHMARK(read_default_layout);

void read_deeply_nested_layout(benchmark::State& state)
{
    layout_bench_env();
    const std::string text = nested_window_text(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        // A refusal is caught inside the loop, so its cost is timed too.
        try {
            benchmark::DoNotOptimize(pelarn::read_window_layout(text));
        } catch (const std::runtime_error&) {
        }
    }
    state.SetComplexityN(state.range(0));
}
// Runs at depths 4096, 16384, 65536 and 262144.
BENCHMARK(read_deeply_nested_layout)->RangeMultiplier(4)->Range(1 << 12, 1 << 18)->Complexity()->Unit(benchmark::kMillisecond);

void write_default_layout(benchmark::State& state)
{
    layout_bench_env();
    const pelarn::window_layout layout = pelarn::read_window_layout(pelarn::default_window_layout_text);
    for (auto _ : state) benchmark::DoNotOptimize(pelarn::write_window_layout(layout));
}
BENCHMARK(write_default_layout);

} // namespace
