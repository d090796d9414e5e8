// What an MQO file of many bad slots costs to import, against the same file with good
// ones: the reader must stay linear in the number of bad items, within a few times
// the good file, and say a bounded number of warning lines. Each row imports the file
// through the document, as the program does, and closes it; warnings go to standard
// error as in the command-line program (redirect it) and are counted by a receiver,
// as the window's log would receive them.
//   faces/bad/N    N triangles, each "COL(1.0 1.0 1.0)": no whole numbers
//   faces/good/N   the same triangles with "COL(1 1 1)"
//   facets/bad/N   one object line of N items "facet x"
//   facets/good/N  one object line of N items "facet 30"
// Counters: messages (warnings given) and lines (lines of text in them).
// Run: taskset -c 2 build/bench/mqo_import_bench 2>/dev/null
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/document.h"
#include "core/history.h"
#include "util/warnings.h"

#include "headless_startup.h"

namespace {

namespace fs = std::filesystem;

fs::path mqo_bench_scratch(const std::string& name)
{
    static const fs::path folder = [] {
        fs::path f = fs::temp_directory_path() / ("pelarn_mqo_bench_" + std::to_string(::getpid()));
        fs::create_directories(f);
        return f;
    }();
    return folder / name;
}

// N triangles over three vertices, each with the colour group `color`.
std::string mqo_faces_text(int faces, const char* color)
{
    std::string text = "Metasequoia Document\nFormat Text Ver 1.0\n\nObject \"o\" {\n\tvertex 3 {\n\t\t0 0 0\n"
                       "\t\t1 0 0\n\t\t0 1 0\n\t}\n\tface " +
                       std::to_string(faces) + " {\n";
    text.reserve(text.size() + static_cast<std::size_t>(faces) * 40);
    for (int i = 0; i < faces; ++i) text += std::string("\t\t3 V(0 1 2) ") + color + "\n";
    return text + "\t}\n}\nEof\n";
}

// One object line of N items "facet <value>", and one triangle.
std::string mqo_facets_text(int items, const char* value)
{
    std::string text = "Metasequoia Document\nFormat Text Ver 1.0\n\nObject \"o\" {\n\t";
    text.reserve(text.size() + static_cast<std::size_t>(items) * 10);
    for (int i = 0; i < items; ++i) text += std::string("facet ") + value + " ";
    return text + "\n\tvertex 3 {\n\t\t0 0 0\n\t\t1 0 0\n\t\t0 1 0\n\t}\n\tface 1 {\n\t\t3 V(0 1 2)\n\t}\n}\nEof\n";
}

void mqo_import_rows(benchmark::State& state, const std::string& text)
{
    pelarn::bench::start_headless_once();
    const std::string path = mqo_bench_scratch("in.mqo").string();
    std::ofstream(path, std::ios::binary) << text;
    long long messages = 0;
    long long lines = 0;
    pelarn::set_warning_receiver([&](const std::string& warning) {
        ++messages;
        lines += 1 + std::count(warning.begin(), warning.end(), '\n');
    });
    pelarn::document& doc = pelarn::document::instance();
    for (auto _ : state) {
        doc.import_other_file(path);
        state.PauseTiming();
        doc.init();
        pelarn::history::instance().clear();
        state.ResumeTiming();
    }
    pelarn::set_warning_receiver({});
    state.counters["messages"] = benchmark::Counter(static_cast<double>(messages) / state.iterations());
    state.counters["lines"] = benchmark::Counter(static_cast<double>(lines) / state.iterations());
    fs::remove(path);
}

void faces_bad(benchmark::State& state)
{
    mqo_import_rows(state, mqo_faces_text(static_cast<int>(state.range(0)), "COL(1.0 1.0 1.0)"));
}
void faces_good(benchmark::State& state)
{
    mqo_import_rows(state, mqo_faces_text(static_cast<int>(state.range(0)), "COL(1 1 1)"));
}
void facets_bad(benchmark::State& state)
{
    mqo_import_rows(state, mqo_facets_text(static_cast<int>(state.range(0)), "x"));
}
void facets_good(benchmark::State& state)
{
    mqo_import_rows(state, mqo_facets_text(static_cast<int>(state.range(0)), "30"));
}

BENCHMARK(faces_bad)->Name("faces/bad")->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(faces_good)->Name("faces/good")->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(facets_bad)->Name("facets/bad")->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(facets_good)->Name("facets/good")->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace
