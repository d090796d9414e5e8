// How element arrays of a polygon mesh cross into and out of scripts: every element
// leaves as a new Python value (a copy of its record) and comes back by value from
// any iterable of `vertex`, `edge` or `face` objects.
//
// Rule: a list handed to a mesh is checked whole before the mesh changes: every face
// has 3 or 4 corners whose vertex indices lie inside the vertex list and differ, every
// edge joins two different vertices of the list, and every face material is one of
// the document's listed materials (a face value can outlive its material: the pointer
// it keeps is only compared, never followed, until it is found in the list). An item
// of the wrong class raises TypeError before anything is converted further.
//
// Included by binding files only: it names pybind11.
#pragma once
#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include <pybind11/pybind11.h>

#include "models/mesh_records.h"

namespace pelarn {
class material;
}

namespace pelarn::py {

// A face as scripts hold it: the record and its corner normals. A mesh keeps the
// corner normals nowhere (they follow from its other normals, see corner_normal), but
// a script reads them from any face and may set them on a face value of its own.
struct script_face : face {
    std::array<vector, 4> vertex_normals{};

    script_face() = default;
    explicit script_face(const face& f) : face(f) {}
};

// A list of `count` new Python values of class T, value i being `make(i)` (a new T).
// The values are made the way a by-value return makes one, minus the two lookups
// pybind11 repeats for every value: the class of T (found once here) and the search of
// its table of live instances for a wrapper of the same address (a fresh copy has
// none). That search, in a table of millions of entries, cost more than the values
// themselves; the table is grown once to its final size for the same reason.
template <class T, class Make>
pybind11::list new_values_to_list(std::size_t count, const Make& make)
{
    namespace detail = pybind11::detail;
    detail::type_info* type = detail::get_type_info(typeid(T), true);
    auto& live = detail::get_internals().registered_instances;
    live.reserve(live.size() + count);
    pybind11::list result(count);
    for (std::size_t i = 0; i < count; ++i) {
        PyObject* made = detail::make_new_instance(type->type);
        auto value = pybind11::reinterpret_steal<pybind11::object>(made);
        auto* wrapper = reinterpret_cast<detail::instance*>(made);
        detail::values_and_holders(wrapper).begin()->value_ptr() = make(i);
        wrapper->owned = true;
        type->init_instance(wrapper, nullptr);
        PyList_SET_ITEM(result.ptr(), i, value.release().ptr());
    }
    return result;
}

// A list of new Python values, one copy of each element.
template <class T>
pybind11::list elements_to_list(const std::vector<T>& elements)
{
    return new_values_to_list<T>(elements.size(), [&elements](std::size_t i) { return new T(elements[i]); });
}
// Faces not part of a mesh yet (a generator's): their corner normals are zero.
pybind11::list elements_to_list(const std::vector<face>& faces);
// A mesh's faces, each with the corner normals the mesh's normals give it.
pybind11::list faces_to_list(const std::vector<vertex>& vertices, const std::vector<edge>& edges,
                             const std::vector<face>& faces);

// The items of an iterable, each checked to be a `T` value; TypeError naming `kind`
// otherwise.
template <class T>
std::vector<pybind11::object> element_objects(const pybind11::handle& items, const char* kind)
{
    std::vector<pybind11::object> objects;
    for (pybind11::handle item : pybind11::iter(items)) {
        if (!pybind11::isinstance<T>(item))
            throw pybind11::type_error("item " + std::to_string(objects.size()) + " is not a " + kind);
        objects.push_back(pybind11::reinterpret_borrow<pybind11::object>(item));
    }
    return objects;
}

// The records of `T` values (a script_face gives its face record).
template <class T, class Record = T>
std::vector<Record> objects_to_elements(const std::vector<pybind11::object>& objects)
{
    std::vector<Record> elements;
    elements.reserve(objects.size());
    for (const pybind11::object& o : objects) elements.push_back(o.cast<const T&>());
    return elements;
}

template <class T, class Record = T>
std::vector<Record> sequence_to_elements(const pybind11::handle& items, const char* kind)
{
    return objects_to_elements<T, Record>(element_objects<T>(items, kind));
}

// The value of a script argument or list item as a T; TypeError "<what> is not a
// <kind>" when it is something else (pybind11's own cast error would be a
// RuntimeError).
template <class T>
T cast_or_type_error(const pybind11::handle& value, const std::string& what, const char* kind)
{
    try {
        return value.cast<T>();
    } catch (const pybind11::cast_error&) {
        throw pybind11::type_error(what + " is not a " + kind);
    }
}

// True when the lists form a mesh (see the rule above; materials are not looked at).
bool is_valid_element_list(const std::vector<vertex>& vertices, const std::vector<face>& faces,
                           const std::vector<edge>& edges);
// std::invalid_argument "invalid polygon_mesh element list" unless they do.
void require_valid_element_list(const std::vector<vertex>& vertices, const std::vector<face>& faces,
                                const std::vector<edge>& edges);
// Is `m` one of the document's listed materials? False for null and whenever the
// material list is not registered.
bool is_listed_material(const material* m);
// std::invalid_argument "unknown face material" for a face whose material is not
// null and not listed.
void require_listed_materials(const std::vector<face>& faces);

} // namespace pelarn::py
