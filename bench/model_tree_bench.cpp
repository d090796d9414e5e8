// Clearing a document full of models: every model leaves its parent on the one
// document event that announces the clear, so the time must grow linearly with the
// number of models. Compare the 10,000-model time with ten times the 1,000-model one.
#include <benchmark/benchmark.h>

#include "core/document.h"
#include "core/history.h"
#include "models/group_model.h"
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
    for (auto _ : state) {
        state.PauseTiming();
        build(static_cast<int>(state.range(0)), flat);
        history::instance().clear();
        state.ResumeTiming();
        document::instance().clear_data();
        state.PauseTiming();
        history::instance().clear();
        state.ResumeTiming();
    }
    state.SetComplexityN(state.range(0));
}

void clear_flat_document(benchmark::State& state)
{
    clear_document(state, true);
}
BENCHMARK(clear_flat_document)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity();

void clear_nested_document(benchmark::State& state)
{
    clear_document(state, false);
}
BENCHMARK(clear_nested_document)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity();

} // namespace
