// The body of `to_python_as`: a new Python object of the accessor class, holding an
// accessor built from the item cast to its class. Included by binding files only.
#pragma once
#include "python/document_data_proxy.h"
#include "python/object_to_python.h"
#include "python/script_integer_caster.h"

namespace pelarn::py {

template <class Proxy, class Item>
pybind11::object to_python_as(pelarn::object* source)
{
    return pybind11::cast(Proxy(dynamic_cast<Item*>(source)));
}

template <class Proxy>
document_data_proxy* find_accessor_as(const pybind11::handle& object)
{
    if (!pybind11::isinstance<Proxy>(object)) return nullptr;
    return &object.cast<Proxy&>();
}

} // namespace pelarn::py
