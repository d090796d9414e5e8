// Script classes `quaternion` and `joint_transform`. Their vector and quaternion
// parts are read as objects that refer into the owner (changing `q.v.x` changes
// `q`); the owner is kept alive while such a part exists.
#include <pybind11/operators.h>

#include "core/quaternion.h"
#include "core/trs_transform.h"
#include "python/script_integer_caster.h"
#include "python/scripting_modules.h"
#include "python/value_class_support.h"

namespace pelarn::py {

namespace quaternion_class_detail {

namespace pb = pybind11;

// Adds part by part and leaves the length as it comes out: (1, 0, 0, 0) + (1, 0, 0, 0) is (2, 0,
// 0, 0), so the sum of two unit quaternions usually has to be normalized before it serves as a
// rotation.
quaternion sum(const quaternion& a, const quaternion& b) { return quaternion(a.w + b.w, a.v + b.v); }
// `a` is the left operand, because Python calls `__sub__` on the object to the left of the sign:
// with w parts 1 and 3 the result has w = -2.
quaternion difference(const quaternion& a, const quaternion& b) { return quaternion(a.w - b.w, a.v - b.v); }

// Shared by `__repr__` and `__str__`, which differ only in the prefix they pass, so a change to
// the number layout shows in both.
std::string quaternion_text(const char* prefix, const quaternion& q)
{
    // The real part goes first, the same order as the constructor that takes four floats, so the
    // printed numbers can be passed back to it as they stand.
    return components_text(prefix, {q.w, q.v.x, q.v.y, q.v.z});
}

// Binds the class through three kinds of callable: members of `quaternion` itself, operators that
// pybind11 builds from the C++ ones (the `pb::self` lines), and the helpers above or small lambdas
// for the rest. Division by a quaternion is one of the lambdas: it multiplies by the inverse on
// the right, so (a / b) * b gives back a up to rounding. The side matters because quaternion
// products do not commute.
void export_quaternion(pb::module_& m)
{
    // pybind11 tries overloads of one name in the order they are defined here, which counts for
    // the constructors, `rotate` and `__mul__` when one is added or moved. `x`, `y` and `z` read
    // and write the same floats as `v`, so `q.x = 2` shows in `q.v.x`. The getters of `zero` and
    // `identity` take the class object that pybind11 hands to static properties, and return by
    // value: a script that changes the result changes its own copy. Negation flips all four parts,
    // unlike `conjugate`: (1, 2, 3, 4) becomes (-1, -2, -3, -4), which stands for the same
    // rotation when the length is 1.
    script_class<quaternion>(m, "quaternion")
        .def(pb::init([](const vector& v) { return quaternion(0.0f, v); }), pb::arg("v"),
             "Create a quaternion from a vector.")
        .def(pb::init<float, const vector&>(), pb::arg("w"), pb::arg("v"),
             "Create a quaternion of real part 'w'(float) and imaginary part 'v'(vector).")
        .def(pb::init<float, float, float, float>(), pb::arg("w"), pb::arg("x"), pb::arg("y"), pb::arg("z"),
             "Create a quaternion of given 'w, x, y, z'")
        .def(pb::init<const quaternion&>(), pb::arg("other"), "Create a copy of the given quaternion.")
        .def(pb::init<>(), "Create zero quaternion.")
        .def_readwrite("w", &quaternion::w, "Real part (float).")
        .def_readwrite("v", &quaternion::v, "Imaginary part (vector).")
        .def_property("x", [](const quaternion& q) { return q.v.x; }, [](quaternion& q, float x) { q.v.x = x; },
                      "First imaginary part.")
        .def_property("y", [](const quaternion& q) { return q.v.y; }, [](quaternion& q, float y) { q.v.y = y; },
                      "Second imaginary part.")
        .def_property("z", [](const quaternion& q) { return q.v.z; }, [](quaternion& q, float z) { q.v.z = z; },
                      "Third imaginary part.")
        .def_property_readonly_static("zero", [](pb::object) { return quaternion::zero(); })
        .def_property_readonly_static("identity", [](pb::object) { return quaternion::identity(); })
        .def_property_readonly("abs", &quaternion::abs, "Absolute value.")
        .def_property_readonly("abs2", &quaternion::abs2, "Squared absolute value.")
        .def_property_readonly("conjugate", &quaternion::conjugate, "Conjugate value.")
        .def("normalize", &quaternion::normalize, "Divide by absolute value.")
        .def("get_normalized", &quaternion::get_normalized,
             "Get a normalized quaternion without changing the original one.")
        .def("invert", &quaternion::invert, "Invert the quaternion.")
        .def("get_inverted", &quaternion::get_inverted, "Get a inverse of the quaternion without changing it.")
        .def("rotate", [](const quaternion& self, const vector& v) { return self.rotate(v); }, pb::arg("v"),
             "Returns the result vector of the rotation of the given vector 'v' by 'self'.")
        .def("rotate", [](const quaternion& self, const quaternion& q) { return self.rotate(q); }, pb::arg("q"),
             "Returns the result quaternion of the rotation of the given quaternion 'q' by 'self'.")
        .def_static(
            "dot_product", [](const quaternion& p, const quaternion& q) { return p.w * q.w + dot_product(p.v, q.v); },
            pb::arg("p"), pb::arg("q"), "Returns dot product of the given two quaternion.")
        .def_static("slerp", &quaternion::slerp, pb::arg("p"), pb::arg("q"), pb::arg("t"),
                    "Returns the result of spherical linear interpolation of the given two quaternion 'p' and 'q' "
                    "and interpolation coefficient 't'.")
        .def_static("from_vector", [](const vector& v) { return quaternion(0.0f, v); }, pb::arg("v"),
                    "Returns quaternion(0, v).")
        .def_static("from_rotation", &quaternion::from_rotation, pb::arg("angle"), pb::arg("axis"),
                    "Returns a quaternion which performs 'angle' rotation around the vector 'axis'.")
        .def("to_rotation_matrix", &quaternion::to_rotation_matrix,
             "Returns a matrix which performs same rotation of the quaternion 'self'.")
        .def_static("from_rotation_matrix", &quaternion::from_rotation_matrix, pb::arg("m"),
                    "Returns a quaternion which performs same rotation of the given matrix 'm' if it is a rotation "
                    "matrix.")
        .def("__pos__", [](const quaternion& a) { return a; })
        .def("__neg__", [](const quaternion& a) { return quaternion(-a.w, -a.v); })
        .def("__add__", &sum, pb::is_operator())
        .def("__sub__", &difference, pb::is_operator())
        .def(pb::self * float())
        .def(pb::self * pb::self)
        .def(float() * pb::self)
        .def(pb::self / float())
        .def("__truediv__", [](const quaternion& a, const quaternion& b) { return a * b.get_inverted(); },
             pb::is_operator())
        .def(pb::self == pb::self)
        .def(pb::self != pb::self)
        .def("__repr__", [](const quaternion& q) { return quaternion_text("pelarn.quaternion", q); })
        .def("__str__", [](const quaternion& q) { return quaternion_text("", q); });
}

// Translation, rotation and scale are the only state a script can set. The four matrix properties
// have no setter, so assigning to one raises AttributeError; a script changes the transform
// through its parts and reads the matrix again.
void export_joint_transform(pb::module_& m)
{
    // The constructor takes its arguments in the order translation, rotation, scale; translation
    // and scale are both vectors, so swapping them raises no error. Because the parts refer into
    // the owner, `t.rotation.w = 0.5` changes `t` itself, and a script that wants to keep the old
    // value has to copy the part first, for example with `quaternion(t.rotation)`.
    script_class<trs_transform>(m, "joint_transform")
        .def(pb::init<const vector&, const quaternion&, const vector&>(), pb::arg("translation"), pb::arg("rotation"),
             pb::arg("scale"), "Create a transform of the given parameters.")
        .def(pb::init<const trs_transform&>(), pb::arg("other"), "Create a copy of the given transform.")
        .def(pb::init<>(), "Create a transform which performs nothing.")
        .def_readwrite("translation", &trs_transform::translation, "Translation component.")
        .def_readwrite("rotation", &trs_transform::rotation, "Rotation component.")
        .def_readwrite("scale", &trs_transform::scale, "Scale component.")
        .def_property_readonly("matrix", &trs_transform::matrix,
                               "Get a new matrix which performs the same transformation of 'self'.")
        .def_property_readonly("translation_matrix", &trs_transform::translation_matrix,
                               "Get a new matrix which performs the translation only.")
        .def_property_readonly("rotation_matrix", &trs_transform::rotation_matrix,
                               "Get a new matrix which performs the rotation only.")
        .def_property_readonly("scale_matrix", &trs_transform::scale_matrix,
                               "Get a new matrix which performs the scale only.")
        .def(pb::self == pb::self)
        .def(pb::self != pb::self)
        .def(pb::self * pb::self);
}

// `quaternion` has the lower order value, 5 against 6 past the same base, because
// `joint_transform` uses it in its constructor and its `rotation` property. pybind11 writes a
// signature's text when the function is defined, and a class not yet registered then appears in it
// under its C++ name.
PELARN_SCRIPT_REGISTRAR(api, api_order::values + 5, export_quaternion)
PELARN_SCRIPT_REGISTRAR(api, api_order::values + 6, export_joint_transform)

} // namespace quaternion_class_detail

} // namespace pelarn::py
