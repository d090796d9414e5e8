// The cost of one call from a script into the program: a value class (vector) and a
// document item accessor, against a loop that does nothing and a plain Python
// attribute read; and one trivial function bound with and without the guard every
// bound function runs under (python/script_binding.h), for that guard's cost. Each
// benchmark runs a compiled Python loop of `calls_per_run` calls; "per_call" is the
// time of one loop step (subtract the empty loop for the call alone). Goal: under 1
// microsecond per call.
#include <benchmark/benchmark.h>

#include <pybind11/embed.h>
#include <wx/init.h>

#include <chrono>
#include <string>

#include "core/document.h"
#include "core/document_data.h"
#include "core/history.h"
#include "python/document_data_proxy.h"
#include "python/python_interpreter.h"
#include "python/script_integer_caster.h"
#include "python_bench_loop.h"

namespace pelarn {

namespace python_call_bench_detail {

namespace pb = pybind11;

constexpr int calls_per_run = 1000;

class bench_item : public document_data {
public:
    PELARN_DECLARE_TYPE();
    document_data* clone() const override { return new bench_item(*this); }
};

PELARN_REGISTER_TYPE(bench_item)

// One property read two ways: pybind11's own accessor, and the program's, behind the
// function that refuses a wrong self. Both under the guard.
struct probe_bare {
    double value = 1.0;
};
struct probe_script {
    double value = 1.0;
};

// The namespace every loop runs in: r, v, w, o, item, curve, pb, ps and the functions
// called.
PyObject* loop_namespace()
{
    static PyObject* globals = [] {
        static wxInitializer wx_base;  // the folder lookups need wxBase
        python_interpreter::instance().start();
        auto* item = new bench_item;
        document::instance().add_data(item);
        pb::dict d;
        d["__builtins__"] = pb::module_::import("builtins");
        d["r"] = pb::module_::import("builtins").attr("range")(calls_per_run);
        pb::module_ api = pb::module_::import("pelarn_api");
        d["v"] = api.attr("vector")(1, 2, 3);
        d["w"] = api.attr("vector")(4, 5, 6);
        d["h"] = api.attr("get_history")();
        d["item"] = pb::cast(py::document_data_proxy(item));
        pb::exec("class plain:\n    x = 1.0\no = plain()\n", d);
        d["bare"] = pb::cpp_function([](int x) { return x + 1; });
        // The bare function with a second overload that never matches: what a chain of
        // overloads costs a call that the first one takes.
        const pb::cpp_function first([](int x) { return x + 1; }, pb::name("overloaded"));
        d["bare_overloaded"] = pb::cpp_function([](const std::string& x) { return x; }, pb::name("overloaded"),
                                                pb::sibling(first));
        d["guarded"] = py::script_function([](int x) { return x + 1; });
        d["guarded_float"] = py::script_function([](double x) { return x + 1; });
        pb::module_ scratch = pb::reinterpret_steal<pb::module_>(PyModule_New("bench_probe"));
        pb::class_<probe_bare>(scratch, "probe_bare")
            .def(pb::init<>())
            .def_property_readonly("value", pb::cpp_function(pb::method_adaptor<probe_bare>(
                                                                 [](const probe_bare& p) { return p.value; }),
                                                             py::toolkit_checked()));
        py::script_class<probe_script>(scratch, "probe_script")
            .def(pb::init<>())
            .def_property_readonly("value", [](const probe_script& p) { return p.value; });
        d["pb"] = scratch.attr("probe_bare")();
        d["ps"] = scratch.attr("probe_script")();
        d["vector"] = api.attr("vector");
        d["curve"] = api.attr("tone_curve")();
        return d.release().ptr();
    }();
    return globals;
}

void run_loop(benchmark::State& state, const char* body)
{
    const std::string source = std::string("for _ in r:\n    ") + body + "\n";
    bench::run_python(state, loop_namespace(), source.c_str());
    state.counters["per_call"] = benchmark::Counter(static_cast<double>(state.iterations()) * calls_per_run,
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void empty_loop(benchmark::State& state) { run_loop(state, "pass"); }
void plain_python_attribute(benchmark::State& state) { run_loop(state, "o.x"); }
void vector_component(benchmark::State& state) { run_loop(state, "v.x"); }
void vector_length(benchmark::State& state) { run_loop(state, "v.length"); }
void vector_sum(benchmark::State& state) { run_loop(state, "v + w"); }
void vector_scaled(benchmark::State& state) { run_loop(state, "v * 2.0"); }
void item_name(benchmark::State& state) { run_loop(state, "item.name"); }
void item_is_alive(benchmark::State& state) { run_loop(state, "item.is_alive"); }
void history_grouping(benchmark::State& state) { run_loop(state, "h.grouping"); }
void trivial_call_bare(benchmark::State& state) { run_loop(state, "bare(1)"); }
void trivial_call_bare_overloaded(benchmark::State& state) { run_loop(state, "bare_overloaded(1)"); }
void trivial_call_guarded(benchmark::State& state) { run_loop(state, "guarded(1)"); }
// Calls whose arguments are converted (an int for a float): the library first tries
// every overload without conversions.
void float_call_given_float(benchmark::State& state) { run_loop(state, "guarded_float(1.0)"); }
void float_call_given_int(benchmark::State& state) { run_loop(state, "guarded_float(1)"); }
void vector_made_of_floats(benchmark::State& state) { run_loop(state, "vector(1.0, 2.0, 3.0)"); }
void vector_made_of_ints(benchmark::State& state) { run_loop(state, "vector(1, 2, 3)"); }

// The same member given exact types and given ints, timed in turn in one benchmark:
// "ratio" is the time of the call given ints over that given exact types, so a change
// that makes conversions dear (an exception thrown on each, as the refusal of a
// missing self once did) shows whatever the machine's speed. The refused call's ratio
// is over the exact call.
double loop_seconds(PyObject* code)
{
    const auto start = std::chrono::steady_clock::now();
    PyObject* result = PyEval_EvalCode(code, loop_namespace(), loop_namespace());
    const auto end = std::chrono::steady_clock::now();
    if (!result) PyErr_Print();
    Py_XDECREF(result);
    return std::chrono::duration<double>(end - start).count();
}

void exact_against_converted(benchmark::State& state, const char* exact, const char* converted)
{
    loop_namespace();  // starts the interpreter when this row runs first
    auto compile = [](const char* body) {
        const std::string source = std::string("for _ in r:\n    ") + body + "\n";
        return Py_CompileString(source.c_str(), "<bench>", Py_file_input);
    };
    PyObject* exact_code = compile(exact);
    PyObject* converted_code = compile(converted);
    double exact_seconds = 0, converted_seconds = 0;
    for (auto _ : state) {
        exact_seconds += loop_seconds(exact_code);
        converted_seconds += loop_seconds(converted_code);
    }
    Py_DECREF(exact_code);
    Py_DECREF(converted_code);
    const double calls = static_cast<double>(state.iterations()) * calls_per_run;
    state.counters["exact_ns"] = exact_seconds / calls * 1e9;
    state.counters["other_ns"] = converted_seconds / calls * 1e9;
    state.counters["ratio"] = converted_seconds / exact_seconds;
}

void setter_given_int(benchmark::State& state) { exact_against_converted(state, "v.x = 1.0", "v.x = 1"); }
void method_given_ints(benchmark::State& state)
{
    exact_against_converted(state, "v.set(1.0, 2.0, 3.0)", "v.set(1, 2, 3)");
}
// Two real overloads (a float, then a colour): an int is taken by the first.
void overloaded_method_given_int(benchmark::State& state)
{
    exact_against_converted(state, "curve.value(0.0)", "curve.value(0)");
}
// A property read through pybind11's own accessor ("exact") and through the program's,
// which refuses a wrong self first ("other"): what the refusal costs a read.
void property_behind_refusal(benchmark::State& state) { exact_against_converted(state, "pb.value", "ps.value"); }
void method_refused(benchmark::State& state)
{
    exact_against_converted(state, "v.set(1.0, 2.0, 3.0)", "try: v.set('x')\n    except TypeError: pass");
}

BENCHMARK(empty_loop);
BENCHMARK(plain_python_attribute);
BENCHMARK(vector_component);
BENCHMARK(vector_length);
BENCHMARK(vector_sum);
BENCHMARK(vector_scaled);
BENCHMARK(item_name);
BENCHMARK(item_is_alive);
BENCHMARK(history_grouping);
BENCHMARK(trivial_call_bare);
BENCHMARK(trivial_call_bare_overloaded);
BENCHMARK(trivial_call_guarded);
BENCHMARK(float_call_given_float);
BENCHMARK(float_call_given_int);
BENCHMARK(vector_made_of_floats);
BENCHMARK(vector_made_of_ints);
BENCHMARK(setter_given_int);
BENCHMARK(method_given_ints);
BENCHMARK(overloaded_method_given_int);
BENCHMARK(method_refused);
BENCHMARK(property_behind_refusal);

} // namespace python_call_bench_detail

} // namespace pelarn
