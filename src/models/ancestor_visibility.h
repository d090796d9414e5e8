// Whether models are shown through all their ancestors, for a pass over many models.
// Asked model by model (model::ancestor_visible) a chain of nested models is walked
// once per model, which grows with the square of its depth; this walks each model
// once for the whole pass.
#pragma once
#include <cstddef>
#include <unordered_map>

namespace pelarn {

class model;

class ancestor_visibility {
public:
    // The model and every ancestor are visible, as model::ancestor_visible says.
    // Valid while no visibility or link changes.
    bool operator()(const model* m);

    // How many models have been looked at so far: the work, for tests to bound.
    std::size_t models_visited() const { return visited_; }

private:
    std::unordered_map<const model*, bool> known_;
    std::size_t visited_ = 0;
};

} // namespace pelarn
