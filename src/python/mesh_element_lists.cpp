#include "python/mesh_element_lists.h"

#include <stdexcept>

#include "materials/material_lists.h"
#include "util/error.h"

namespace pelarn::py {

bool is_valid_element_list(const std::vector<vertex>& vertices, const std::vector<face>& faces,
                           const std::vector<edge>& edges)
{
    const auto n = static_cast<long long>(vertices.size());
    const auto inside = [n](int i) { return i >= 0 && i < n; };
    for (const face& f : faces) {
        if (f.angle_count != 3 && f.angle_count != 4) return false;
        for (int k = 0; k < f.angle_count; ++k) {
            if (!inside(f.vertex_indices[k])) return false;
            for (int l = 0; l < k; ++l)
                if (f.vertex_indices[l] == f.vertex_indices[k]) return false;
        }
    }
    for (const edge& e : edges) {
        if (!inside(e.vertex_indices[0]) || !inside(e.vertex_indices[1])) return false;
        if (e.vertex_indices[0] == e.vertex_indices[1]) return false;
    }
    return true;
}

void require_valid_element_list(const std::vector<vertex>& vertices, const std::vector<face>& faces,
                                const std::vector<edge>& edges)
{
    if (!is_valid_element_list(vertices, faces, edges))
        PELARN_THROW(std::invalid_argument, "invalid polygon_mesh element list");
}

bool is_listed_material(const material* m)
{
    if (!m) return false;
    const material_list* list = find_material_list();
    // index_of compares pointers only, so a freed material's address is never read.
    return list && list->index_of(m) >= 0;
}

void require_listed_materials(const std::vector<face>& faces)
{
    for (const face& f : faces)
        if (f.material && !is_listed_material(f.material)) PELARN_THROW(std::invalid_argument, "unknown face material");
}

} // namespace pelarn::py
