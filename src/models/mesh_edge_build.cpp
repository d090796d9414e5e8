#include "models/mesh_edge_build.h"

#include <algorithm>

namespace pelarn {

void build_face_edges(std::vector<face>& faces, std::size_t vertex_count, std::vector<edge>& edges)
{
    const int base = static_cast<int>(edges.size());
    // The edges of each lower end vertex as a list through two flat arrays: its first
    // edge, and each edge's next one with the same lower end. A list object per vertex
    // would take a heap block for every vertex of a large mesh while it opens.
    std::vector<int> first_edge_at(vertex_count, -1);
    std::vector<int> next_edge_at;
    for (face& f : faces) {
        const int n = f.angle_count;
        for (int k = 0; k < n; ++k) {
            const int a = f.vertex_indices[k];
            const int b = f.vertex_indices[k + 1 < n ? k + 1 : 0];
            const int lo = std::min(a, b);
            const int hi = std::max(a, b);
            int found = first_edge_at[lo];
            while (found >= 0 && edges[static_cast<std::size_t>(base + found)].vertex_indices[1] != hi)
                found = next_edge_at[static_cast<std::size_t>(found)];
            if (found >= 0) {
                f.edge_indices[k] = found;
                continue;
            }
            const int e = static_cast<int>(edges.size()) - base;
            edges.emplace_back(lo, hi);
            next_edge_at.push_back(first_edge_at[lo]);
            first_edge_at[lo] = e;
            f.edge_indices[k] = e;
        }
    }
}

} // namespace pelarn
