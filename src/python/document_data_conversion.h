// The body of `to_python_as`: a new Python object of the accessor class, holding an
// accessor built from the item cast to its class. Included by binding files only.
#pragma once
#include <pybind11/pybind11.h>

#include "python/object_to_python.h"

namespace pelarn::py {

template <class Proxy, class Item>
pybind11::object to_python_as(pelarn::object* source)
{
    return pybind11::cast(Proxy(dynamic_cast<Item*>(source)));
}

} // namespace pelarn::py
