// Module `pelarn_mesh_util_api`: the seven primitive generators of the mesh editor
// for scripts, each giving a tuple (vertex list, face list) of new values.
//
// Rule: the division counts are checked in argument order (1..10000 each) before
// anything is made. A shape within those limits can still need more memory than the
// process may take (a 10000 x 10000 sphere is 10^8 faces, about 40 GB as records and
// Python values): the element counts are worked out first and such a shape raises
// MemoryError at once, instead of the process thrashing or being killed while it
// fills the lists. An allocation that fails later raises MemoryError too.

#include <algorithm>
#include <climits>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "core/vector.h"
#include "models/mesh_records.h"
#include "models/primitive_generators.h"
#include "python/mesh_element_lists.h"
#include "python/script_guards.h"
#include "python/script_integer_caster.h"
#include "python/scripting_modules.h"
#include "util/error.h"
#include "util/memory_budget.h"

namespace pelarn::py {

namespace py_mesh_util_detail {

namespace pb = pybind11;

constexpr int max_division = 10000;
// What one element costs as a Python value beyond its record: the object (which
// shares the generated array as its record) and its list slot, with allocator overhead.
constexpr std::uint64_t python_value_bytes = 80;

int checked_division(int count)
{
    if (count <= 0) PELARN_THROW(std::invalid_argument, "invalid division argument");
    if (count > max_division) PELARN_THROW(std::invalid_argument, "too large division argument");
    return count;
}

// MemoryError unless `vertex_count` vertices and `face_count` faces (upper bounds of
// what the generator makes) fit in the memory the process may still take (the
// system's and its control group's, util/memory_budget.h), each as its record in the
// generated array and its Python value (a face's value has a record of its own, made
// from the generated one before that goes).
void require_memory_for(std::uint64_t vertex_count, std::uint64_t face_count)
{
    const std::uint64_t bytes = vertex_count * (sizeof(vertex) + python_value_bytes) +
                                face_count * (sizeof(face) + sizeof(script_face) + python_value_bytes);
    std::string message = "not enough memory for a mesh of " + std::to_string(vertex_count) + " vertices and " +
                          std::to_string(face_count) + " faces";
    if (vertex_count <= INT_MAX && face_count <= INT_MAX) {
        try {
            require_memory(bytes, "it");
            return;
        } catch (const std::runtime_error& e) {
            message += ": " + message_of_error_text(e.what());
        }
    }
    PyErr_SetString(PyExc_MemoryError, message.c_str());
    throw pb::error_already_set();
}

using generator = std::function<void(std::vector<vertex>&, std::vector<face>&)>;

pb::tuple generate(std::uint64_t vertex_count, std::uint64_t face_count, const generator& make)
{
    require_script_thread();
    require_memory_for(vertex_count, face_count);
    // Room for the whole shape at once: grown step by step, the arrays would be
    // copied into fresh memory again and again, and fresh memory is what a large
    // shape costs most. The vertex array becomes the records of the values returned;
    // the faces are copied once into script face records, which add corner normals.
    std::vector<vertex> vertices = element_array_for<vertex>(static_cast<std::size_t>(vertex_count));
    std::vector<face> faces = element_array_for<face>(static_cast<std::size_t>(face_count));
    make(vertices, faces);
    pb::list vertex_list = elements_to_list(std::move(vertices));
    return pb::make_tuple(vertex_list, elements_to_list(std::move(faces)));
}

using u64 = std::uint64_t;

pb::tuple rectangle(const vector& pos, const vector& size, int divx, int divy)
{
    const u64 x = checked_division(divx), y = checked_division(divy);
    return generate((x + 1) * (y + 1), x * y, [&](auto& v, auto& f) { rectangle_mesh(v, f, pos, size, divx, divy); });
}

pb::tuple box(const vector& pos, const vector& size, int divx, int divy, int divz)
{
    const u64 x = checked_division(divx), y = checked_division(divy), z = checked_division(divz);
    return generate(2 * (x + 1) * (z + 1) + 2 * (y + 1) * (x + z), 2 * x * z + 2 * y * (x + z),
                    [&](auto& v, auto& f) { box_mesh(v, f, pos, size, divx, divy, divz); });
}

pb::tuple circle(const vector& pos, const vector& size, int divx, int divz)
{
    const u64 x = checked_division(divx), z = checked_division(divz);
    return generate(1 + x * z, x * z, [&](auto& v, auto& f) { circle_mesh(v, f, pos, size, divx, divz); });
}

pb::tuple sphere(const vector& pos, const vector& size, int divx, int divy)
{
    const u64 x = checked_division(divx), y = std::max<u64>(checked_division(divy), 2);
    return generate(2 + x * y, x * y, [&](auto& v, auto& f) { sphere_mesh(v, f, pos, size, divx, divy); });
}

pb::tuple cylinder(const vector& pos, const vector& size, int divx, int divy, int divz)
{
    const u64 x = checked_division(divx), y = checked_division(divy), z = checked_division(divz);
    return generate(2 + 2 * x * z + x * (y + 1), 2 * x * z + x * y,
                    [&](auto& v, auto& f) { cylinder_mesh(v, f, pos, size, divx, divy, divz); });
}

pb::tuple corn(const vector& pos, const vector& size, int divx, int divy, int divz)
{
    const u64 x = checked_division(divx), y = checked_division(divy), z = checked_division(divz);
    return generate(2 + x * (y + z), x * (y + z), [&](auto& v, auto& f) { corn_mesh(v, f, pos, size, divx, divy, divz); });
}

pb::tuple ring(const vector& pos, const vector& size, int divx, int divy)
{
    const u64 x = checked_division(divx), y = checked_division(divy);
    return generate(x * y, x * y, [&](auto& v, auto& f) { ring_mesh(v, f, pos, size, divx, divy); });
}

void export_mesh_util(pb::module_& m)
{
    script_def(m, "rectangle_mesh", &rectangle, pb::arg("pos"), pb::arg("size"), pb::arg("divx"), pb::arg("divy"),
          "Create vertex and face lists of rectangle mesh.");
    script_def(m, "box_mesh", &box, pb::arg("pos"), pb::arg("size"), pb::arg("divx"), pb::arg("divy"), pb::arg("divz"),
          "Create vertex and face lists of box mesh.");
    script_def(m, "circle_mesh", &circle, pb::arg("pos"), pb::arg("size"), pb::arg("divx"), pb::arg("divz"),
          "Create vertex and face lists of circle mesh.");
    script_def(m, "sphere_mesh", &sphere, pb::arg("pos"), pb::arg("size"), pb::arg("divx"), pb::arg("divy"),
          "Create vertex and face lists of sphere mesh.");
    script_def(m, "cylinder_mesh", &cylinder, pb::arg("pos"), pb::arg("size"), pb::arg("divx"), pb::arg("divy"),
          pb::arg("divz"), "Create vertex and face lists of cylinder mesh.");
    script_def(m, "corn_mesh", &corn, pb::arg("pos"), pb::arg("size"), pb::arg("divx"), pb::arg("divy"), pb::arg("divz"),
          "Create vertex and face lists of circle corn.");
    script_def(m, "ring_mesh", &ring, pb::arg("pos"), pb::arg("size"), pb::arg("divx"), pb::arg("divy"),
          "Create vertex and face lists of ring mesh.");
}

PELARN_SCRIPT_REGISTRAR(mesh_util_api, 0, export_mesh_util)

} // namespace py_mesh_util_detail

} // namespace pelarn::py
