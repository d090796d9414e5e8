/*
 * Visibility tests, corner lookups, construction and turning over for the edge and face records.
 * The records hold only offsets, so the vertex array passed in must be the one they index. The
 * lookups and tests stop at angle_count, which keeps a triangle's unused fourth entry out of every
 * answer.
 */
#include "models/mesh_records.h"

#include <utility>

namespace pelarn {

bool edge::is_visible(const std::vector<vertex>& vertices, bool strict) const
{
    for (int v : vertex_indices) {
        const visibility state = vertices[v].visibility;
        if (strict ? state != visibility::shown : state == visibility::hidden) return false;
    }
    return true;
}

// Leaves the edge indices at zero; they must be filled in before anything reads them.
face::face(int v0, int v1, int v2, pelarn::material* m, bool selected)
    : vertex_indices{{v0, v1, v2, 0}}, angle_count(3), select(selected), material(m)
{
}

face::face(int v0, int v1, int v2, int v3, pelarn::material* m, bool selected)
    : vertex_indices{{v0, v1, v2, v3}}, angle_count(4), select(selected), material(m)
{
}

face::face(int count, const int* vertex_indices_in, const int* edge_indices_in, const pelarn::uv* uvs,
           pelarn::material* m, bool selected)
    : angle_count(count), select(selected), material(m)
{
    // `count` must be 3 or 4: the arrays have four entries and nothing checks it here.
    for (int k = 0; k < count; ++k) {
        vertex_indices[k] = vertex_indices_in[k];
        edge_indices[k] = edge_indices_in[k];
        uv_list[k] = uvs[k];
    }
}

bool face::is_visible(const std::vector<vertex>& vertices, bool strict) const
{
    for (int k = 0; k < angle_count; ++k) {
        const visibility state = vertices[vertex_indices[k]].visibility;
        if (strict ? state != visibility::shown : state == visibility::hidden) return false;
    }
    return true;
}

int face::corner_of_vertex(int vertex_index) const
{
    for (int k = 0; k < angle_count; ++k) {
        if (vertex_indices[k] == vertex_index) return k;
    }
    return -1;
}

int face::corner_of_edge(int edge_index) const
{
    for (int k = 0; k < angle_count; ++k) {
        if (edge_indices[k] == edge_index) return k;
    }
    return -1;
}

void face::reverse()
{
    std::swap(vertex_indices[0], vertex_indices[2]);
    // A quad a b c d becomes c b a d. Its edges ab, bc, cd, da must then read cb, ba, ad, dc,
    // hence the swaps 0-1 and 2-3; a triangle's third edge stays put.
    std::swap(edge_indices[0], edge_indices[1]);
    if (angle_count == 4) std::swap(edge_indices[2], edge_indices[3]);
    std::swap(uv_list[0], uv_list[2]);
    // The flags are bits of one byte, so std::swap cannot exchange them.
    const bool selected0 = uv_selected(0);
    set_uv_selected(0, uv_selected(2));
    set_uv_selected(2, selected0);
}

} // namespace pelarn
