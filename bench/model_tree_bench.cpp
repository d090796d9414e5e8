// Clearing a document full of models: every model leaves its parent on the one
// document event that announces the clear, so the time must grow linearly with the
// number of models. Compare the 10,000-model time with ten times the 1,000-model one.
// The counter "event_ms" is the part spent while the document announces the clear
// (where the models unlink themselves); the rest is the deletion of the items.
//
// Deleting a model with many descendants, then undoing and redoing the deletion:
// each model leaves the document's list and comes back at its end, so these too must
// grow linearly, for a group of n children and for a chain n deep, with the rest of
// the document (as many models again) before the deleted ones. The counters split
// the time into "delete_ms", "undo_ms" and "redo_ms".
#include <chrono>

#include <benchmark/benchmark.h>

#include "core/document.h"
#include "core/history.h"
#include "models/group_model.h"
#include "models/model_tree_operations.h"
#include "models/root_model.h"

namespace {

using pelarn::document;
using pelarn::group_model;
using pelarn::history;
using pelarn::matrix;
using pelarn::model;
using pelarn::vector;

constexpr int children_per_group = 10;

model* add_group(model* parent)
{
    auto* g = new group_model();
    document::instance().add_data(g);
    parent->add_child(g);
    return g;
}

// `count` groups: directly below the root when flat, otherwise a tree in which every
// group holds up to ten children, filled breadth first.
void build(int count, bool flat)
{
    history::instance().suspend();
    std::vector<model*> parents{model::root()};
    std::size_t next_parent = 0;
    for (int i = 0; i < count; ++i) {
        model* parent = flat ? model::root() : parents[next_parent];
        model* g = add_group(parent);
        if (!flat) {
            parents.push_back(g);
            if (parent->child_count() == children_per_group) ++next_parent;
        }
    }
    history::instance().resume();
}

void clear_document(benchmark::State& state, bool flat)
{
    // A placed root makes every unlinking convert matrices, as a real scene does.
    matrix placed;
    placed.translate(vector(1, 2, 3));
    model::root()->set_transform_matrix(placed);
    // Connected after the models' own listener, so it runs once they have unlinked.
    std::chrono::steady_clock::time_point announced;
    boost::signals2::scoped_connection c = document::instance().data_list_changed.connect(
        [&](const pelarn::collection_changed_args<pelarn::document_data*>&) {
            announced = std::chrono::steady_clock::now();
        });
    double event_ms = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        build(static_cast<int>(state.range(0)), flat);
        history::instance().clear();
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        document::instance().clear_data();
        state.PauseTiming();
        event_ms += std::chrono::duration<double, std::milli>(announced - start).count();
        history::instance().clear();
        state.ResumeTiming();
    }
    state.SetComplexityN(state.range(0));
    state.counters["event_ms"] = benchmark::Counter(event_ms / static_cast<double>(state.iterations()));
}

void clear_flat_document(benchmark::State& state)
{
    clear_document(state, true);
}
BENCHMARK(clear_flat_document)->Arg(1000)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond)->Complexity();

void clear_nested_document(benchmark::State& state)
{
    clear_document(state, false);
}
BENCHMARK(clear_nested_document)->Arg(1000)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond)->Complexity();

// The models of the deleted subtree: below one group when flat, else a chain.
model* build_subtree(int count, bool flat)
{
    model* top = add_group(model::root());
    model* parent = top;
    for (int i = 1; i < count; ++i) {
        model* g = add_group(parent);
        if (!flat) parent = g;
    }
    return top;
}

double milliseconds_since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void delete_undo_redo(benchmark::State& state, bool flat)
{
    const int count = static_cast<int>(state.range(0));
    double delete_ms = 0.0;
    double undo_ms = 0.0;
    double redo_ms = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        history::instance().set_capacity(30);
        build(count, true);
        history::instance().suspend();
        model* top = build_subtree(count, flat);
        history::instance().resume();
        history::instance().clear();
        state.ResumeTiming();
        auto start = std::chrono::steady_clock::now();
        pelarn::delete_model(top);
        delete_ms += milliseconds_since(start);
        start = std::chrono::steady_clock::now();
        history::instance().undo();
        undo_ms += milliseconds_since(start);
        start = std::chrono::steady_clock::now();
        history::instance().redo();
        redo_ms += milliseconds_since(start);
        state.PauseTiming();
        document::instance().clear_data();
        history::instance().clear();
        state.ResumeTiming();
    }
    const double runs = static_cast<double>(state.iterations());
    state.SetComplexityN(state.range(0));
    state.counters["delete_ms"] = benchmark::Counter(delete_ms / runs);
    state.counters["undo_ms"] = benchmark::Counter(undo_ms / runs);
    state.counters["redo_ms"] = benchmark::Counter(redo_ms / runs);
}

void delete_wide_group(benchmark::State& state)
{
    delete_undo_redo(state, true);
}
BENCHMARK(delete_wide_group)->Arg(2500)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity();

void delete_deep_chain(benchmark::State& state)
{
    delete_undo_redo(state, false);
}
BENCHMARK(delete_deep_chain)->Arg(2500)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity();

} // namespace
