#include "models/mesh_edge_build.h"

#include <algorithm>

namespace pelarn {

void build_face_edges(std::vector<face>& faces, std::size_t vertex_count, std::vector<edge>& edges)
{
    // The edges of each lower end vertex as a list through flat arrays: its first
    // edge, and each edge's higher end and next edge with the same lower end. A list
    // object per vertex would take a heap block for every vertex of a large mesh while
    // it opens; the higher ends beside the links keep the walk off the larger edge
    // records, which a large mesh's cache does not hold.
    struct edge_build_link {
        int hi;
        int next;
    };
    std::vector<int> first_edge_at(vertex_count, -1);
    std::vector<edge_build_link> links;
    // A mesh like a disc has vertices + faces - 1 edges: room for that many spares
    // the copies of a growing list on most meshes.
    const std::size_t likely = vertex_count + faces.size();
    edges.reserve(edges.size() + likely);
    links.reserve(likely);
    for (face& f : faces) {
        const int n = f.angle_count;
        for (int k = 0; k < n; ++k) {
            const int a = f.vertex_indices[k];
            const int b = f.vertex_indices[k + 1 < n ? k + 1 : 0];
            const int lo = std::min(a, b);
            const int hi = std::max(a, b);
            int found = first_edge_at[lo];
            while (found >= 0 && links[static_cast<std::size_t>(found)].hi != hi)
                found = links[static_cast<std::size_t>(found)].next;
            if (found >= 0) {
                f.edge_indices[k] = found;
                continue;
            }
            const int e = static_cast<int>(links.size());
            edges.emplace_back(lo, hi);
            links.push_back({hi, first_edge_at[lo]});
            first_edge_at[lo] = e;
            f.edge_indices[k] = e;
        }
    }
}

} // namespace pelarn
