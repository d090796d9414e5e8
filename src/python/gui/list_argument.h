// An argument that scripts must pass as a Python list. The binding library's own
// conversion to a std::vector takes any sequence (a tuple, a range, a custom
// sequence); the item controls take their items and indices from a list only, and
// anything else fails the argument match like any wrong type: the library's TypeError
// that lists the accepted signatures, before a window is made or changed.
//
// Included by binding files only: it names pybind11.
#pragma once
#include <utility>
#include <vector>

#include <pybind11/stl.h>

#include "python/script_integer_caster.h"

namespace pelarn::py::gui {

template <class T>
struct list_argument {
    std::vector<T> values;
};

} // namespace pelarn::py::gui

namespace pybind11::detail {

template <class T>
struct type_caster<pelarn::py::gui::list_argument<T>> {
    using elements = make_caster<std::vector<T>>;

public:
    PYBIND11_TYPE_CASTER(pelarn::py::gui::list_argument<T>, const_name("list[") + make_caster<T>::name + const_name("]"));

    bool load(handle source, bool convert)
    {
        if (!PyList_Check(source.ptr())) return false;
        elements converted;
        if (!converted.load(source, convert)) return false;
        value.values = std::move(static_cast<std::vector<T>&>(converted));
        return true;
    }

    static handle cast(const pelarn::py::gui::list_argument<T>& source, return_value_policy policy, handle parent)
    {
        return elements::cast(source.values, policy, parent);
    }
};

} // namespace pybind11::detail
