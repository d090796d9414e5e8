// The operators the float value classes (vector, uv, color) share: unary + and -,
// sums and differences, scaling by a number from either side and division by a
// number (Python 3's __truediv__), exact == and !=. Included by binding files only.
#pragma once
#include <pybind11/operators.h>

#include "python/script_integer_caster.h"

namespace pelarn::py {

template <class T>
void def_float_value_arithmetic(script_class<T>& c)
{
    namespace pb = pybind11;
    c.def(+pb::self)
        .def(-pb::self)
        .def(pb::self + pb::self)
        .def(pb::self - pb::self)
        .def(pb::self * float())
        .def(float() * pb::self)
        .def(pb::self / float())
        .def(pb::self == pb::self)
        .def(pb::self != pb::self);
}

} // namespace pelarn::py
