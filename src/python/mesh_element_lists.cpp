/*
 * Turns mesh element arrays into Python lists and checks arrays before a mesh takes them. The face
 * conversions all build script_face records first, differing in where the corner normals come
 * from, and then give that array to the elements_to_list template. Incoming indices and materials
 * are checked by separate functions, so a caller needs both for the full rule.
 */
#include "python/mesh_element_lists.h"

#include <stdexcept>

#include "materials/material_lists.h"
#include "models/mesh_normals.h"
#include "util/error.h"

namespace pelarn::py {

namespace {

// Script face records for `faces`, corner normal k of face i being `normal(i, k)`.
template <class Normal>
std::vector<script_face> script_faces(const std::vector<face>& faces, const Normal& normal)
{
    // Room for every face is reserved up front, so adding records never moves the array.
    std::vector<script_face> records = element_array_for<script_face>(faces.size());
    for (std::size_t i = 0; i < faces.size(); ++i) {
        script_face& value = records.emplace_back(faces[i]);
        // A triangle's fourth normal stays zero, as script_face initializes it.
        for (int k = 0; k < faces[i].angle_count; ++k) value.vertex_normals[k] = normal(i, k);
    }
    return records;
}

vector no_normal(std::size_t, int) { return vector{}; }

} // namespace

pybind11::list elements_to_list(const std::vector<face>& faces)
{
    return elements_to_list(script_faces(faces, no_normal));
}

pybind11::list elements_to_list(std::vector<face>&& faces)
{
    std::vector<script_face> records = script_faces(faces, no_normal);
    // The generator's array goes before the values are made, so the two do not add up.
    std::vector<face>().swap(faces);
    // The move selects the template that takes the array over; without it the records would be
    // copied.
    return elements_to_list(std::move(records));
}

pybind11::list faces_to_list(const std::vector<vertex>& vertices, const std::vector<edge>& edges,
                             const std::vector<face>& faces)
{
    return elements_to_list(script_faces(
        faces, [&](std::size_t i, int k) { return corner_normal(vertices, edges, faces[i], k); }));
}

bool is_valid_element_list(const std::vector<vertex>& vertices, const std::vector<face>& faces,
                           const std::vector<edge>& edges)
{
    // With no vertices n is 0 and every index fails, so only empty face and edge lists pass.
    const auto n = static_cast<long long>(vertices.size());
    const auto inside = [n](int i) { return i >= 0 && i < n; };
    for (const face& f : faces) {
        if (f.angle_count != 3 && f.angle_count != 4) return false;
        // Needs the count check above to stay within the corner arrays. Each corner is compared
        // with the earlier ones: for (4, 7, 4), k = 2 matches l = 0 and the face is refused.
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
    // A face without a material passes.
    for (const face& f : faces)
        if (f.material && !is_listed_material(f.material)) PELARN_THROW(std::invalid_argument, "unknown face material");
}

} // namespace pelarn::py
