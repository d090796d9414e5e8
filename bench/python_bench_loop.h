// The timing loop of the Python benchmarks: one compiled script run per iteration in
// a namespace the benchmark prepared. Header only: each benchmark is its own program.
#pragma once
#include <benchmark/benchmark.h>

#include <Python.h>

#include <functional>

namespace pelarn::bench {

// Runs `source` once per iteration in `globals`; `between` (if any) runs after each
// iteration outside the timing. A script that fails to compile or raises prints its
// error and ends the benchmark with an error.
inline void run_python(benchmark::State& state, PyObject* globals, const char* source,
                       const std::function<void()>& between = {})
{
    PyObject* code = Py_CompileString(source, "<bench>", Py_file_input);
    if (!code) {
        PyErr_Print();
        state.SkipWithError("does not compile");
        return;
    }
    for (auto _ : state) {
        PyObject* result = PyEval_EvalCode(code, globals, globals);
        if (!result) {
            PyErr_Print();
            state.SkipWithError("raised");
            break;
        }
        Py_DECREF(result);
        if (between) {
            state.PauseTiming();
            between();
            state.ResumeTiming();
        }
    }
    Py_DECREF(code);
}

} // namespace pelarn::bench
