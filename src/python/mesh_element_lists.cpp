#include "python/mesh_element_lists.h"

#include <stdexcept>

#include "materials/material_lists.h"
#include "models/mesh_normals.h"
#include "util/error.h"

namespace pelarn::py {

pybind11::list elements_to_list(const std::vector<face>& faces)
{
    return new_values_to_list<script_face>(faces.size(), [&faces](std::size_t i) { return new script_face(faces[i]); });
}

pybind11::list faces_to_list(const std::vector<vertex>& vertices, const std::vector<edge>& edges,
                             const std::vector<face>& faces)
{
    return new_values_to_list<script_face>(faces.size(), [&](std::size_t i) {
        const face& f = faces[i];
        auto* value = new script_face(f);
        for (int k = 0; k < f.angle_count; ++k) value->vertex_normals[k] = corner_normal(vertices, edges, f, k);
        return value;
    });
}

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
