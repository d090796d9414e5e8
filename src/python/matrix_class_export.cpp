// Script class `matrix`: a 4x4 transform held by copy, elements read and written
// with a two-integer key (m[i, j]), transforms that pre-multiply.

#include "core/matrix.h"
#include "python/script_integer_caster.h"
#include "python/scripting_modules.h"
#include "python/value_class_arithmetic.h"
#include "util/error.h"

namespace pelarn::py {

namespace matrix_class_detail {

namespace pb = pybind11;

// Rows and columns of keys and of column_vector and row_vector: 0..3.
int matrix_index(int i)
{
    // Valid values are 0 to 3, so 4 and -1 both fail: a negative index does not count from the end
    // as it does in a Python list. pybind11 turns std::out_of_range into IndexError for the
    // script.
    if (i < 0 || i > 3) PELARN_THROW(std::out_of_range, "invalid index for matrix");
    // Handing the index back unchanged lets callers wrap the check around the argument itself, so
    // the matrix is not touched when the check fails.
    return i;
}

// Items 0 and 1 of any key that supports item access, each an integer as an int
// argument is (TypeError, or OverflowError beyond the int range). Further items are
// not looked at.
float& element(matrix& m, const pb::handle& key)
{
    // Both items are converted before either is range-checked. A key such as m[9, "a"] therefore
    // fails on the type of its second item, not on the 9.
    const int i = script_key_item<int>(key, 0);
    const int j = script_key_item<int>(key, 1);
    // The result refers to the element inside m, so it is valid only as long as m is. One function
    // can thus serve both reading and writing: for m[1, 2] = 5 the key gives i = 1 and j = 2, and
    // the 5 is assigned through the reference to m(1, 2). This is also why the reading lambda
    // takes a non-const matrix.
    return m(matrix_index(i), matrix_index(j));
}

// Binds the class in one chain of definitions. Where a name is defined twice, as with
// column_vector, row_vector and linear_transform, pybind11 picks the overload by trying them in
// the order of definition. For column_vector the number of arguments decides: column_vector(2)
// reads, column_vector(2, v) writes. For linear_transform it is the argument's type, with the
// matrix form tried before the vector form.
void export_matrix(pb::module_& m)
{
    // The class object has a name because two steps add to it: the arithmetic helper and the chain
    // below.
    script_class<matrix> c(m, "matrix");
    // This runs before the two products at the end of the chain. Operators are overloads too, so
    // whatever the helper registers under the same operator is tried ahead of them; moving the
    // call changes that order.
    def_float_value_arithmetic(c);
    // The lambdas for identity and zero return by value, so each read gives a fresh matrix and
    // changing it leaves the next read unaffected. The vectors read through column_vector and
    // row_vector are copies as well: to change the matrix, a script must pass the vector back. The
    // transform lambdas from translate to transform_of drop any result, so they give None in
    // Python, while methods bound by member pointer pass on what the member returns. In the first
    // product, vector() only names the operand's type; its value is not used.
    c.def(pb::init<const matrix&>(), pb::arg("other"), "Create a copy of the given matrix.")
        .def(pb::init<>(), "Create a matrix initialized by identity.")
        .def_property_readonly_static("identity", [](pb::object) { return matrix::identity(); })
        .def_property_readonly_static("zero", [](pb::object) { return matrix::zero(); })
        .def("__getitem__", [](matrix& a, const pb::object& key) { return element(a, key); })
        .def("__setitem__", [](matrix& a, const pb::object& key, float value) { element(a, key) = value; })
        .def(
            "column_vector",
            [](matrix& a, int j, const vector& v) { a.set_column_vector(matrix_index(j), v); },
            pb::arg("j"), pb::arg("vec"), "Set the 'j'th column vector")
        .def(
            "column_vector", [](const matrix& a, int j) { return a.column_vector(matrix_index(j)); },
            pb::arg("j"), "Get the 'j'th column vector.")
        .def(
            "row_vector", [](matrix& a, int i, const vector& v) { a.set_row_vector(matrix_index(i), v); },
            pb::arg("i"), pb::arg("vec"), "Set the 'i'th column vector.")
        .def(
            "row_vector", [](const matrix& a, int i) { return a.row_vector(matrix_index(i)); }, pb::arg("i"),
            "Get the 'i'th column vector.")
        .def_property_readonly("determinant", &matrix::determinant, "Determinant of the matrix.")
        .def_property_readonly("is_regular", &matrix::is_regular, "Is regular matrix?")
        .def_property_readonly("is_affine", &matrix::is_affine,
                               "Does this matrix performs affine transform? (Linear transform and translation)")
        .def_property_readonly("is_linear", &matrix::is_linear,
                               "Does this matrix performs linear transform only? (not affine transform)")
        .def_property_readonly("linear_component", &matrix::linear_component,
                               "Get a matrix of linear component of this matrix.")
        .def_property_readonly("translation_component", &matrix::translation_component,
                               "Get a matrix of translation component of this matrix.")
        .def("normalize_columns", &matrix::normalize_columns, "Normalize all column vectors.")
        .def("normalize_rows", &matrix::normalize_rows, "Normalize all row vectors.")
        .def("invert", &matrix::invert, "Invert the matrix.")
        .def("get_inverted", &matrix::get_inverted, "Get inversion matrix withoud changing this matrix.")
        .def("translate", [](matrix& a, const vector& v) { a.translate(v); }, pb::arg("v"),
             "Add translation transform to the matrix.")
        .def("rotate", [](matrix& a, const vector& axis, float angle) { a.rotate(axis, angle); }, pb::arg("axis"),
             pb::arg("angle"), "Add rotation transform to the matrix.")
        .def("rotate_xy", [](matrix& a, float angle) { a.rotate_xy(angle); }, pb::arg("angle"),
             "Add XY rotation transform to the matrix.")
        .def("rotate_yz", [](matrix& a, float angle) { a.rotate_yz(angle); }, pb::arg("angle"),
             "Add YZ rotation transform to the matrix.")
        .def("rotate_zx", [](matrix& a, float angle) { a.rotate_zx(angle); }, pb::arg("angle"),
             "Add ZX rotation tnransform to the matrix.")
        .def("rotate_at", [](matrix& a, const vector& axis, float angle, const vector& at) { a.rotate_at(axis, angle, at); },
             pb::arg("axis"), pb::arg("angle"), pb::arg("at"), "Add rotation transform around 'at' to the matrix.")
        .def("rotate_xy_at", [](matrix& a, float angle, const vector& at) { a.rotate_xy_at(angle, at); },
             pb::arg("angle"), pb::arg("at"), "Add XY rotation transform around 'at' to the matrix.")
        .def("rotate_yz_at", [](matrix& a, float angle, const vector& at) { a.rotate_yz_at(angle, at); },
             pb::arg("angle"), pb::arg("at"), "Add YZ rotation transform around 'at' to the matrix.")
        .def("rotate_zx_at", [](matrix& a, float angle, const vector& at) { a.rotate_zx_at(angle, at); },
             pb::arg("angle"), pb::arg("at"), "Add ZX rotation transform around 'at' to the matrix.")
        .def("scale", [](matrix& a, const vector& dir, float ratio) { a.scale(dir, ratio); }, pb::arg("dir"),
             pb::arg("ratio"), "Add scale translation to the matrix.")
        .def("scale_at", [](matrix& a, const vector& dir, float ratio, const vector& at) { a.scale_at(dir, ratio, at); },
             pb::arg("dir"), pb::arg("ratio"), pb::arg("at"), "scale_at(dir, ratio, at)Add scale translation to the matrix.")
        .def("equally_scale", [](matrix& a, float ratio) { a.equally_scale(ratio); }, pb::arg("ratio"),
             "Add scale translation to the matrix.")
        .def("equally_scale_at", [](matrix& a, float ratio, const vector& at) { a.equally_scale_at(ratio, at); },
             pb::arg("ratio"), pb::arg("at"), "Add scale translation to the matrix.")
        .def("look_at",
             [](matrix& a, const vector& camera_pos, const vector& focus, const vector& up) { a.look_at(camera_pos, focus, up); },
             pb::arg("camera_pos"), pb::arg("focus"), pb::arg("up"),
             "Add camera transform of looking at 'focus' from 'camera_pos' with 'up' vector.")
        .def("transform_of", [](matrix& a, const vector& from, const vector& to) { a.transform_of(from, to); },
             pb::arg("from"), pb::arg("to"), "Add transform which moves vector 'from' to 'to' by rotation and scaling.")
        .def("linear_transform", [](const matrix& a, const matrix& b) { return a.linear_transform(b); }, pb::arg("A"),
             "Transform the given matrix only by linear component of this matrix.")
        .def("linear_transform", [](const matrix& a, const vector& v) { return a.linear_transform(v); }, pb::arg("v"),
             "Transform the given vector only by the linear component of this matrix.")
        .def(pb::self * vector())
        .def(pb::self * pb::self);
}

// pybind11 writes argument types into a method's signature text when the method is defined. A
// class such as vector appears there under its Python name only if it is registered before this
// export runs, so the order number matters for help texts.
PELARN_SCRIPT_REGISTRAR(api, api_order::values + 1, export_matrix)

} // namespace matrix_class_detail

} // namespace pelarn::py
