// Script classes `vertex`, `edge` and `face`, value copies of the element records of
// a polygon mesh, and the enumeration `visibility`.
//
// Rule: a value never reaches back into a mesh; scripts hand whole lists to a mesh.
// Corner indices are checked against the face's corner count (IndexError), and a
// list form is stored only after all its items converted, so a failed call leaves
// the value as it was. A face's material is shown only while it is one of the
// document's listed materials: a copy made before the material was deleted keeps a
// pointer that is compared, never followed.

#include <array>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/uv.h"
#include "core/vector.h"
#include "materials/material.h"
#include "models/mesh_records.h"
#include "python/mesh_element_lists.h"
#include "python/object_to_python.h"
#include "python/document_data_proxy.h"
#include "python/script_guards.h"
#include "python/script_integer_caster.h"
#include "python/scripting_modules.h"
#include "python/value_class_support.h"
#include "util/error.h"

namespace pelarn::py {

namespace mesh_element_detail {

namespace pb = pybind11;

// Shared by the reading and the writing form of vertex_index, so both fail with the same text.
constexpr const char* bad_edge_index = "invalid vertex index for edge";
constexpr const char* bad_corner = "invalid index for face";

// The limit is the face's present corner count, not the size of its arrays. On a triangle, index 3
// is refused although room for a fourth corner exists; after angle_count is set to 4 the same
// index passes.
int corner(const face& f, int i) { return component_index(i, f.angle_count, bad_corner); }

// Item k of a list form as a T; TypeError for an item of another type.
template <class T>
T list_item(const pb::handle& items, int k)
{
    // Uses Python's own item access with an integer key, so any object that answers items[k] will
    // do, not only a list. An error raised by that access goes on to the script unchanged.
    const pb::object item = items[pb::int_(k)];
    // A failed conversion names the position, as in "item 2 is not a value of the right type".
    return cast_or_type_error<T>(item, "item " + std::to_string(k), "value of the right type");
}

// The corner-count items of a list form, converted before anything is stored.
template <class T>
std::vector<T> corner_values(const face& f, const pb::handle& items)
{
    // A message of its own without the source prefix: scripts match it as it is.
    if (pb::len(items) < static_cast<std::size_t>(f.angle_count)) throw std::invalid_argument("Too short list for the face");
    // Only a list that is too short is refused. Items past the corner count are not read: five
    // items given to a triangle store items 0, 1 and 2.
    std::vector<T> values;
    for (int k = 0; k < f.angle_count; ++k) values.push_back(list_item<T>(items, k));
    return values;
}

// The setter of a list form: all items converted first, then stored.
template <class T, std::size_t N>
void store_corners(const face& f, std::array<T, N>& target, const pb::handle& items)
{
    // An exception during conversion leaves here before target is touched, which is what keeps a
    // failed assignment from storing half a list.
    const std::vector<T> values = corner_values<T>(f, items);
    // Writes slots 0 to angle_count - 1 and no more. On a triangle slot 3 keeps its earlier
    // content, which shows again if the face is later made a quadrangle. The copy has no bounds
    // check of its own, so it relies on the corner count never exceeding N.
    std::copy(values.begin(), values.end(), target.begin());
}

// Builds a new Python list of copies at every read. In a script, f.vertex_indices[0] = 7 therefore
// changes only that temporary list; the face changes when a whole list is assigned or the indexed
// form vertex_index(0, 7) is called.
template <class T, std::size_t N>
pb::list corner_list(const face& f, const std::array<T, N>& values)
{
    pb::list result;
    for (int k = 0; k < f.angle_count; ++k) result.append(values[k]);
    return result;
}

// Gives the form of a constructor call, for example pelarn.face(4, 5, 6) for a triangle. Only the
// vertex indices appear, so faces that differ in UVs, material or selection can have the same
// text.
std::string face_text(const face& f)
{
    std::string text = "pelarn.face(";
    // The separator goes before each corner but the first, so no trailing comma has to be removed.
    for (int k = 0; k < f.angle_count; ++k) text += (k ? ", " : "") + std::to_string(f.vertex_indices[k]);
    return text + ")";
}

// A null material and one no longer listed both read as None. Reading does not clear the pointer
// kept in the face.
pb::object face_material(const face& f)
{
    // The thread check comes before the document's material list is consulted.
    require_script_thread();
    // The list test must stay ahead of object_to_python: it only compares the pointer, whereas the
    // conversion is handed the material itself and needs one that still exists.
    return is_listed_material(f.material) ? object_to_python(f.material) : pb::none();
}

// None takes the material away; a material accessor gives the face its material,
// which must be alive and listed.
void set_face_material(face& f, const pb::object& value)
{
    // Clearing needs no look at the old pointer, so it also works on a face whose material has
    // been deleted.
    if (value.is_none()) {
        f.material = nullptr;
        return;
    }
    document_data_proxy* accessor = accessor_of(value);
    // The cast gives null both when the accessor has no real object and when the object is not a
    // material. Together with a value that is no accessor at all, these cases end in the same
    // TypeError.
    auto* m = accessor ? dynamic_cast<material*>(accessor->real_object()) : nullptr;
    if (!accessor || !m) throw pb::type_error("a material accessor or None is expected");
    // A material that exists but is not in the document's list is refused with ValueError. The
    // assignment comes last, so after any of these errors the face still has its former material.
    if (!is_listed_material(m)) PELARN_THROW(std::invalid_argument, "unknown face material");
    f.material = m;
}

void export_vertex(pb::module_& m)
{
    // The holder type must be element_holder, because a vertex value may own its record or use one
    // element of an array shared by a whole list. The constructors here make the owning kind. The
    // text form shows the position only.
    script_class<vertex, element_holder<vertex>>(m, "vertex")
        .def(pb::init<>(), "Create a vertex.")
        .def(pb::init<const vector&>(), pb::arg("pos"), "Create a vertex at the given position.")
        .def(pb::init([](float x, float y, float z) { return vertex(vector(x, y, z)); }), pb::arg("x"), pb::arg("y"),
             pb::arg("z"), "Create a vertex at the given x, y, z")
        .def_readwrite("pos", &vertex::pos, "Vertex position in local coordinate.")
        .def_readonly("orgpos", &vertex::orgpos, "Vertex position before moved by skin transformation.")
        .def_readwrite("normal", &vertex::normal, "Vertex normal.")
        .def_readwrite("select", &vertex::select, "Vertex selection.")
        .def_readwrite("fix", &vertex::fix, "Is the vertex position fixed?")
        .def_readwrite("visibility", &vertex::visibility, "Vertex visibility.")
        .def("__repr__", [](const vertex& v) { return components_text("pelarn.vertex", {v.pos.x, v.pos.y, v.pos.z}); });
}

void export_edge(pb::module_& m)
{
    // An edge value is not compared with any mesh: edge(5, 5) can be made, and is turned down only
    // when is_valid_element_list sees it. The two forms of vertex_index differ in argument count:
    // vertex_index(0) reads, vertex_index(0, 7) writes.
    script_class<edge, element_holder<edge>>(m, "edge")
        .def(pb::init<>(), "Create an edge.")
        .def(pb::init<int, int>(), "Create an edge of given two vertex indices.")
        .def("vertex_index", [](const edge& e, int i) { return e.vertex_indices[component_index(i, 2, bad_edge_index)]; },
             "Get a vertex index of the edge. 'i' is 0 or 1.")
        .def("vertex_index",
             [](edge& e, int i, int value) { e.vertex_indices[component_index(i, 2, bad_edge_index)] = value; },
             "Set a vertex index of the edge.")
        .def_property(
            "vertex_indices",
            [](const edge& e) {
                pb::list result;
                result.append(e.vertex_indices[0]);
                result.append(e.vertex_indices[1]);
                return result;
            },
            [](edge& e, const pb::object& items) {
                // Item access raises IndexError for a short sequence before anything is stored.
                const int first = list_item<int>(items, 0);
                // Both items are converted before the assignment below, so [1, "a"] leaves the two
                // old indices in place. Items after the second are ignored.
                const int second = list_item<int>(items, 1);
                e.vertex_indices = {{first, second}};
            },
            "Vertex index list.")
        .def_readwrite("normal", &edge::normal, "Edge normal.")
        .def_readwrite("select", &edge::select, "Edge selection.")
        .def_readonly("crease", &edge::crease, "Is a crease edge?")
        .def("__repr__", [](const edge& e) {
            return "pelarn.edge(" + std::to_string(e.vertex_indices[0]) + ", " + std::to_string(e.vertex_indices[1]) + ")";
        });
}

void export_face(pb::module_& m)
{
    // The bound type is script_face, not face, because corner normals are stored only there. The
    // helpers above take a plain face and work on its base part; the corner normals go through the
    // same templates as the other per-corner arrays.
    script_class<script_face, element_holder<script_face>>(m, "face")
        .def(pb::init<>(), "Create a default triangle face.")
        .def(pb::init([](int i0, int i1, int i2) { return script_face(face(i0, i1, i2, nullptr, false)); }),
             "Create a triangle face of given vertex indices.")
        .def(pb::init([](int i0, int i1, int i2, int i3) { return script_face(face(i0, i1, i2, i3, nullptr, false)); }),
             "Create a quadrangle face of given vertex indices.")
        .def_property(
            "angle_count", [](const script_face& f) { return f.angle_count; },
            [](script_face& f, int count) {
                // Loops and index checks throughout these bindings trust angle_count, and the
                // corner arrays are of fixed size. Any other count must be stopped before it is
                // stored.
                if (count != 3 && count != 4) PELARN_THROW(std::invalid_argument, "face angle count must be 3 or 4!");
                // Only the count changes; the slots are neither filled nor cleared. A quadrangle
                // (0, 1, 2, 3) set to 3 lists [0, 1, 2], and set back to 4 it lists [0, 1, 2, 3]
                // again.
                f.angle_count = count;
            },
            "Face angle count.")
        .def_property_readonly(
            "angles",
            [](const script_face& f) {
                pb::list result;
                for (int k = 0; k < f.angle_count; ++k) result.append(k);
                return result;
            },
            "Get a new angle index list. [0, 1, 2] or [0, 1, 2, 3].")
        .def("vertex_index", [](const script_face& f, int i) { return f.vertex_indices[corner(f, i)]; }, pb::arg("i"),
             "Get i'th vertex index.")
        .def("vertex_index", [](script_face& f, int i, int vi) { f.vertex_indices[corner(f, i)] = vi; }, pb::arg("i"),
             pb::arg("vi"), "Set i'th vertex index to 'vi'.")
        .def_property(
            "vertex_indices", [](const script_face& f) { return corner_list(f, f.vertex_indices); },
            [](script_face& f, const pb::object& items) { store_corners(f, f.vertex_indices, items); },
            "Vertex index list.")
        .def("edge_index", [](const script_face& f, int i) { return f.edge_indices[corner(f, i)]; }, pb::arg("i"),
             "Get i'th edge index.")
        .def("edge_index", [](script_face& f, int i, int ei) { f.edge_indices[corner(f, i)] = ei; }, pb::arg("i"),
             pb::arg("ei"), "Set i'th edge index to 'ei'.")
        .def_property(
            "edge_indices", [](const script_face& f) { return corner_list(f, f.edge_indices); },
            [](script_face& f, const pb::object& items) { store_corners(f, f.edge_indices, items); },
            "Edge index list.")
        .def("uv", [](const script_face& f, int i) { return f.uv_list[corner(f, i)]; }, pb::arg("i"), "Get i'th UV.")
        .def("uv", [](script_face& f, int i, const uv& value) { f.uv_list[corner(f, i)] = value; }, pb::arg("i"),
             pb::arg("value"), "Set i'th UV to 'value'.")
        .def_property(
            "uv_list", [](const script_face& f) { return corner_list(f, f.uv_list); },
            [](script_face& f, const pb::object& items) { store_corners(f, f.uv_list, items); }, "UV list.")
        .def("uv_select", [](const script_face& f, int i) { return f.uv_selected(corner(f, i)); }, pb::arg("i"),
             "Get i'th UV selection.")
        .def("uv_select", [](script_face& f, int i, bool select) { f.set_uv_selected(corner(f, i), select); },
             pb::arg("i"), pb::arg("select"), "Set i'th UV selection to 'select'")
        .def_readwrite("normal", &face::normal, "Face normal")
        .def("vertex_normal", [](const script_face& f, int i) { return f.vertex_normals[corner(f, i)]; }, pb::arg("i"),
             "Get i'th vertex normal.")
        .def("vertex_normal", [](script_face& f, int i, const vector& value) { f.vertex_normals[corner(f, i)] = value; },
             pb::arg("i"), pb::arg("value"), "Set i'th vertex normal.")
        .def_property(
            "vertex_normals", [](const script_face& f) { return corner_list(f, f.vertex_normals); },
            [](script_face& f, const pb::object& items) { store_corners(f, f.vertex_normals, items); },
            "Vertex normal list.")
        .def_property(
            "material", [](const script_face& f) { return face_material(f); },
            [](script_face& f, const pb::object& value) { set_face_material(f, value); }, "Face material.")
        .def_readwrite("select", &face::select, "Face selection.")
        .def("reverse", [](script_face& f) { f.reverse(); }, "Reverse front and back.")
        .def("__repr__", [](const script_face& f) { return face_text(f); });

    // The vertex property of this type is defined earlier, in export_vertex. That works because
    // pybind11 looks up a type when a value is converted, not when the property is defined. The
    // enumeration has to be registered before a script first reads the property.
    script_enum<visibility>(m, "visibility", pb::arithmetic())
        .value("shown", visibility::shown)
        .value("hidden", visibility::hidden)
        .value("back", visibility::back);
}

void export_mesh_elements(pb::module_& m)
{
    export_vertex(m);
    export_edge(m);
    // Also registers the visibility enumeration, which vertex values need, so this call cannot be
    // dropped even if only vertices are wanted.
    export_face(m);
}

PELARN_SCRIPT_REGISTRAR(api, api_order::polygon_mesh + 1, export_mesh_elements)

} // namespace mesh_element_detail

} // namespace pelarn::py
