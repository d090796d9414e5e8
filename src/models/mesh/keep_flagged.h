// Filtering an element array by one bit of a per-element flag, and the numbering of
// the kept elements: how dividing and deleting remove elements while keeping the
// order of the others.
#pragma once
#include <cstddef>
#include <stdexcept>
#include <vector>

#include "models/mesh_records.h"
#include "util/error.h"

namespace pelarn {

// Keeps, in order, the elements whose flag has the bit; one flag per element.
template <class Element>
void keep_flagged(std::vector<Element>& elements, const std::vector<int>& flags, int bit)
{
    if (flags.size() != elements.size()) PELARN_THROW(std::invalid_argument, "not same size!");
    std::size_t kept = 0;
    for (std::size_t i = 0; i < elements.size(); ++i) {
        if (flags[i] & bit) elements[kept++] = elements[i];
    }
    elements.resize(kept);
}

// The new index of every element that keep_flagged keeps (0, 1, 2, ... in order);
// -1 for the others.
inline std::vector<int> flagged_index_map(const std::vector<int>& flags, int bit)
{
    std::vector<int> map(flags.size(), -1);
    int next = 0;
    for (std::size_t i = 0; i < flags.size(); ++i) {
        if (flags[i] & bit) map[i] = next++;
    }
    return map;
}

// Points the kept edges and faces at the new vertex and edge indices.
inline void renumber_kept(std::vector<edge>& edges, std::vector<face>& faces, const std::vector<int>& vertex_index,
                          const std::vector<int>& edge_index)
{
    for (edge& e : edges) {
        for (int& v : e.vertex_indices) v = vertex_index[v];
    }
    for (face& f : faces) {
        for (int k = 0; k < f.angle_count; ++k) {
            f.vertex_indices[k] = vertex_index[f.vertex_indices[k]];
            f.edge_indices[k] = edge_index[f.edge_indices[k]];
        }
    }
}

} // namespace pelarn
