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
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "models/mesh_records.h"
#include "python/script_integer_caster.h"
#include "util/huge_page_allocator.h"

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

// One array of records shared by the values of a list that elements_to_list made:
// each value's record is one element of the array, which goes when the last of those
// values does. A list of a million values then costs the array and the Python
// objects, instead of a block of its own for every record besides (plus the copy
// into it and its entry in pybind11's table of live instances): fresh memory, at a
// page fault per 4 KiB, was most of what such a list cost.
//
// The count of values changes only with the GIL held (the interpreter makes and
// destroys the values), so it is a plain count.
class element_storage {
public:
    virtual ~element_storage() = default;
    void add_user() { ++users_; }
    void release()
    {
        if (--users_ == 0) delete this;
    }

private:
    std::size_t users_ = 0;
};

template <class T>
class element_array final : public element_storage {
public:
    explicit element_array(std::vector<T> records) : records(std::move(records)) {}
    std::vector<T> records;
};

// How a `vertex`, `edge` or `face` value lets go of its record: a value made alone (a
// constructor, a by-value result) owns its record; one made by elements_to_list
// leaves it to the shared array.
template <class T>
struct element_release {
    element_storage* storage = nullptr;
    void operator()(T* record) const noexcept
    {
        if (storage)
            storage->release();
        else
            delete record;
    }
};

// The holder of the three element classes: as small as a plain unique_ptr plus one
// pointer, so it still fits inside the Python object.
template <class T>
using element_holder = std::unique_ptr<T, element_release<T>>;

// An empty array with room for `count` records, on huge pages where the system gives
// them: a large array is written once right after, and one fault per 2 MiB costs far
// less than one per 4 KiB.
template <class T>
std::vector<T> element_array_for(std::size_t count)
{
    std::vector<T> records;
    records.reserve(count);
    advise_huge_pages(records.data(), count * sizeof(T));
    return records;
}

// A list of new Python values, one for each record of `records` (taken over: the
// values' records are its elements, changed in place by the values' setters). The
// values are made directly, minus what pybind11 repeats for every value: the lookups
// of the class of T and of its layout (done once here), a block and a copy for each
// record, and the entry in its table of live instances (looked up only to find the
// Python object of a C++ pointer handed out by reference, which these records never
// are).
template <class T>
pybind11::list elements_to_list(std::vector<T>&& records)
{
    namespace detail = pybind11::detail;
    PyTypeObject* type = detail::get_type_info(typeid(T), true)->type;
    // pybind11's simple layout: a class without Python-side bases whose holder fits
    // in the object (as the element classes are), set up as allocate_layout would.
    const std::vector<detail::type_info*>& bound = detail::all_type_info(type);
    const bool simple = bound.size() == 1 && bound.front()->holder_size_in_ptrs <= detail::instance_simple_holder_in_ptrs();
    auto* storage = new element_array<T>(std::move(records));
    // This function's own use, so that a failure halfway frees the array with the
    // last value made.
    storage->add_user();
    struct release_on_exit {
        element_storage* storage;
        ~release_on_exit() { storage->release(); }
    } const own{storage};
    std::vector<T>& elements = storage->records;
    pybind11::list result(elements.size());
    for (std::size_t i = 0; i < elements.size(); ++i) {
        PyObject* made = type->tp_alloc(type, 0);
        if (!made) throw pybind11::error_already_set();
        auto* wrapper = reinterpret_cast<detail::instance*>(made);
        if (simple)
            wrapper->simple_layout = true;  // the other fields are zero, as allocated
        else
            wrapper->allocate_layout();
        detail::value_and_holder value = simple ? detail::value_and_holder(wrapper, bound.front(), 0, 0)
                                                : *detail::values_and_holders(wrapper).begin();
        T* record = &elements[i];
        value.value_ptr() = record;
        new (std::addressof(value.holder<element_holder<T>>())) element_holder<T>(record, element_release<T>{storage});
        storage->add_user();
        value.set_holder_constructed();
        wrapper->owned = true;
        PyList_SET_ITEM(result.ptr(), i, made);
    }
    return result;
}

// The same for records that stay where they are (a mesh's own): a copy is taken over.
template <class T>
pybind11::list elements_to_list(const std::vector<T>& records)
{
    std::vector<T> copy = element_array_for<T>(records.size());
    copy.assign(records.begin(), records.end());
    return elements_to_list(std::move(copy));
}
// Faces not part of a mesh yet (a generator's): their corner normals are zero. These
// overloads make `face` values of scripts, which are script_face records.
pybind11::list elements_to_list(std::vector<face>&& faces);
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
