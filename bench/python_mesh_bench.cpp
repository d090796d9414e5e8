// A script builds a mesh of 100,000 faces and reads it back. Each benchmark runs one
// script statement per iteration; "calls/s" counts those statements, "elements/s"
// the vertices or faces they move across the boundary.
//
// - generate_and_edit: the rectangle generator (401 x 251 vertices, 400 x 250 quads)
//   and `edit` with its lists: the whole creation of the mesh from a script.
// - edit_from_lists: `edit` alone with lists built once.
// - build_faces_in_python: 100,000 `face` values made by the script itself.
// - read_vertices: `vertices` of the finished mesh (100,651 new vertex values).
// - read_faces: `faces` of the finished mesh.
// - rectangle_million: the rectangle generator alone at 1000 x 1000 divisions
//   (1,002,001 vertices, 1,000,000 quads), the lists dropped again.
// - sphere_million, box_million: the same for two other generators at about a
//   million vertices and a million faces (sphere 1000 x 1001, box 408 x 408 x 408).
// The history is cleared outside the timing: each edit keeps a snapshot for undo.
#include <benchmark/benchmark.h>

#include <pybind11/embed.h>
#include <wx/init.h>

#include <functional>
#include <string>

#include "core/document.h"
#include "core/history.h"
#include "python/python_interpreter.h"
#include "python/script_integer_caster.h"
#include "python_bench_loop.h"

namespace pelarn {

namespace python_mesh_bench_detail {

namespace pb = pybind11;

constexpr int divx = 400;
constexpr int divy = 250;
constexpr int vertex_count = (divx + 1) * (divy + 1);
constexpr int face_count = divx * divy;

PyObject* mesh_namespace()
{
    static PyObject* globals = [] {
        static wxInitializer wx_base;  // the folder lookups need wxBase
        python_interpreter::instance().start();
        pb::dict d;
        d["__builtins__"] = pb::module_::import("builtins");
        pb::exec("import pelarn_api as P, pelarn_mesh_util_api as U\n"
                 "p, s = P.vector(0, 0, 0), P.vector(400, 0, 250)\n"
                 "vs, fs = U.rectangle_mesh(p, s, " + std::to_string(divx) + ", " + std::to_string(divy) + ")\n"
                 "m = P.polygon_mesh.new()\n"
                 "m.edit(vs, fs)\n",
                 d);
        history::instance().clear();
        return d.release().ptr();
    }();
    return globals;
}

void run_statement(benchmark::State& state, const char* statement, int elements_per_call, bool clear_history)
{
    const auto clear = [] { history::instance().clear(); };
    bench::run_python(state, mesh_namespace(), statement, clear_history ? std::function<void()>(clear) : nullptr);
    state.counters["calls/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["elements/s"] = benchmark::Counter(static_cast<double>(state.iterations()) * elements_per_call,
                                                      benchmark::Counter::kIsRate);
}

void generate_and_edit(benchmark::State& state)
{
    run_statement(state, "m.edit(*U.rectangle_mesh(p, s, 400, 250))\n", vertex_count + face_count, true);
}

void edit_from_lists(benchmark::State& state) { run_statement(state, "m.edit(vs, fs)\n", vertex_count + face_count, true); }

void build_faces_in_python(benchmark::State& state)
{
    run_statement(state, "made = [P.face(i, i + 1, i + 402, i + 401) for i in range(100000)]\n", face_count, false);
}

void read_vertices(benchmark::State& state) { run_statement(state, "got = m.vertices\n", vertex_count, false); }
void read_faces(benchmark::State& state) { run_statement(state, "got = m.faces\n", face_count, false); }

void rectangle_million(benchmark::State& state)
{
    run_statement(state, "got = U.rectangle_mesh(p, s, 1000, 1000)\ngot = None\n", 1001 * 1001 + 1000 * 1000, false);
}

// A generator call at about a million vertices, its lists dropped again; the
// elements are counted by the script itself.
void generate_million(benchmark::State& state, const std::string& call)
{
    const std::string statement = "got = U." + call + "\nelements = len(got[0]) + len(got[1])\ngot = None\n";
    run_statement(state, statement.c_str(), 0, false);
    const long elements = pb::reinterpret_borrow<pb::dict>(mesh_namespace())["elements"].cast<long>();
    state.counters["elements/s"] = benchmark::Counter(static_cast<double>(state.iterations()) * static_cast<double>(elements),
                                                      benchmark::Counter::kIsRate);
}

void sphere_million(benchmark::State& state) { generate_million(state, "sphere_mesh(p, s, 1000, 1001)"); }
void box_million(benchmark::State& state) { generate_million(state, "box_mesh(p, s, 408, 408, 408)"); }

BENCHMARK(generate_and_edit)->Unit(benchmark::kMillisecond);
BENCHMARK(edit_from_lists)->Unit(benchmark::kMillisecond);
BENCHMARK(build_faces_in_python)->Unit(benchmark::kMillisecond);
BENCHMARK(read_vertices)->Unit(benchmark::kMillisecond);
BENCHMARK(read_faces)->Unit(benchmark::kMillisecond);
BENCHMARK(rectangle_million)->Unit(benchmark::kMillisecond);
BENCHMARK(sphere_million)->Unit(benchmark::kMillisecond);
BENCHMARK(box_million)->Unit(benchmark::kMillisecond);

} // namespace python_mesh_bench_detail

} // namespace pelarn
