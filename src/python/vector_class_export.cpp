// Script classes `vector` and `uv`: values held by copy, 32-bit float arithmetic of
// the core types, item access by component index.
#include <pybind11/operators.h>

#include "core/uv.h"
#include "core/vector.h"
#include "python/script_integer_caster.h"
#include "python/scripting_modules.h"
#include "python/value_class_arithmetic.h"
#include "python/value_class_support.h"

namespace pelarn::py {

namespace vector_class_detail {

namespace pb = pybind11;

// No iterator is bound for the class, so Python unpacks `x, y, z = v` by asking for items 0, 1, 2
// and 3. The last request fails here with an IndexError, which Python takes as the end. `v[-1]`
// raises as well.
int vector_index(int i) { return component_index(i, 3, "invalid item index for vector"); }
int uv_index(int i) { return component_index(i, 2, "invalid item index for uv"); }

void export_vector(pb::module_& m)
{
    // Overloads are tried in registration order: the last form of the interface
    // first, as scripts written for the interface expect.
    script_class<vector> c(m, "vector");
    // Registers `v * 2` before the vector-by-vector product further down. With a vector on the
    // right, the conversion to float fails and pybind11 goes on to that later overload.
    def_float_value_arithmetic(c);
    // Assignment in Python only binds another name to the same object, so scripts need the copy
    // constructor to get an independent value. The static properties return a fresh value on each
    // read, so `vector.zero.x = 1` does not alter the constant. Text forms widen each float to
    // double, but six digits hide the difference: a stored 0.1f prints as 0.1.
    c.def(pb::init<const vector&>(), pb::arg("other"), "Create a copy of given vector.")
        .def(pb::init<float, float, float>(), pb::arg("x"), pb::arg("y"), pb::arg("z"),
             "Create a new vector of given x,y,z.")
        .def(pb::init<>(), "Create a new vector initialized by zero.")
        .def_readwrite("x", &vector::x, "X value.")
        .def_readwrite("y", &vector::y, "Y value.")
        .def_readwrite("z", &vector::z, "Z value.")
        .def_property_readonly_static("zero", [](pb::object) { return vector::zero(); })
        .def_property_readonly_static("x_dir", [](pb::object) { return vector::x_dir(); })
        .def_property_readonly_static("y_dir", [](pb::object) { return vector::y_dir(); })
        .def_property_readonly_static("z_dir", [](pb::object) { return vector::z_dir(); })
        .def_property_readonly("length", &vector::length, "Get sqrt(x * x + y * y + z * z)")
        .def_property_readonly("length2", &vector::length2, "Get x * x + y * y + z * z")
        .def_property_readonly("length_xy", &vector::length_xy, "Get sqrt(x * x + y * y)")
        .def_property_readonly("length_xy2", &vector::length_xy2, "Get x * x + y * y")
        .def_property_readonly("length_yz", &vector::length_yz, "Get sqrt(y * y + z * z)")
        .def_property_readonly("length_yz2", &vector::length_yz2, "Get y * y + z * z")
        .def_property_readonly("length_zx", &vector::length_zx, "Get sqrt(z * z + x * x)")
        .def_property_readonly("length_zx2", &vector::length_zx2, "Get z * z + x * x")
        .def("set", &vector::set, "Set x, y, z at once.")
        .def("normalize", &vector::normalize, "Normalize the vector.")
        .def("get_normalized", &vector::get_normalized, "Get a normalized vector without changing self.")
        .def_static("dot_product", [](const vector& a, const vector& b) { return dot_product(a, b); },
                    "Get dot product of two vectors 'a' and 'b'.")
        .def_static("cross_product", [](const vector& a, const vector& b) { return cross_product(a, b); },
                    "Get cross product of tow vectors 'a' and 'b'.")
        .def(pb::self * pb::self)
        .def("__getitem__", [](const vector& v, int i) { return v[vector_index(i)]; })
        .def("__setitem__", [](vector& v, int i, float value) { v[vector_index(i)] = value; })
        .def("__repr__", [](const vector& v) { return components_text("pelarn.vector", {v.x, v.y, v.z}); })
        .def("__str__", [](const vector& v) { return components_text("", {v.x, v.y, v.z}); });
}

// Follows the same plan as export_vector, with two components. None of its bindings mention
// vector, so neither class needs the other to be registered first.
void export_uv(pb::module_& m)
{
    script_class<uv> c(m, "uv");
    // The shared operators bring division by a number. The uv-by-uv product and quotient are added
    // below, so `a / 2` matches the first overload and `a / b` falls through to the second; vector
    // has no such quotient.
    def_float_value_arithmetic(c);
    // The three constructors take two, one and no arguments, so their order cannot change which
    // one a call picks. In `__setitem__` the index is checked before it is used to reach the
    // component: `w[2] = 1.0` raises and leaves both components as they were.
    c.def(pb::init<float, float>(), pb::arg("u"), pb::arg("v"), "Create a UV of given 'u' and 'v'.")
        .def(pb::init<const uv&>(), pb::arg("other"), "Create a copy of the given UV.")
        .def(pb::init<>(), "Create a zero UV.")
        .def_readwrite("u", &uv::u, "U value.")
        .def_readwrite("v", &uv::v, "V value.")
        .def_property_readonly_static("zero", [](pb::object) { return uv::zero(); })
        .def_property_readonly_static("u_dir", [](pb::object) { return uv::u_dir(); })
        .def_property_readonly_static("v_dir", [](pb::object) { return uv::v_dir(); })
        .def("set", &uv::set, pb::arg("u"), pb::arg("v"), "Set U and V value at once.")
        .def("normalize", &uv::normalize, "Set U and V value into the range [0, 1].")
        .def("get_normalized", &uv::get_normalized, "Get a normalized UV wihtout changing the original one.")
        .def_static("dot_product", [](const uv& a, const uv& b) { return dot_product(a, b); }, pb::arg("a"),
                    pb::arg("b"), "Returns a.u * a.u + b.v * b.v .")
        .def(pb::self * pb::self)
        .def(pb::self / pb::self)
        .def("__getitem__", [](const uv& w, int i) { return w[uv_index(i)]; })
        .def("__setitem__", [](uv& w, int i, float value) { w[uv_index(i)] = value; })
        .def("__repr__", [](const uv& w) { return components_text("pelarn.uv", {w.u, w.v}); })
        .def("__str__", [](const uv& w) { return components_text("", {w.u, w.v}); });
}

// The two positions leave one between them, so a class registered at `values + 1` falls after
// vector and before uv.
PELARN_SCRIPT_REGISTRAR(api, api_order::values, export_vector)
PELARN_SCRIPT_REGISTRAR(api, api_order::values + 2, export_uv)

} // namespace vector_class_detail

} // namespace pelarn::py
