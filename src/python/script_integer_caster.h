// How a script's number reaches a C++ integer or floating-point parameter, in every
// module.
//
// Integers: a Python
// int, a bool or an object that stands for an integer (__index__, as numpy's
// integers have), and nothing else. A float, a Decimal or a Fraction is refused with
// the TypeError of a wrong type, though each has __int__: pybind11's own conversion
// would fall back on that and take Decimal('1.5') as 1. An int outside the
// parameter's range raises OverflowError naming the range; pybind11 itself only
// declines such an argument, so the call would end in the TypeError of a wrong type.
//
// Floating-point numbers: what pybind11's own conversion takes, with the same value
// and the same refusals, but a Python int (a bool too) is taken already in the round
// without conversions. pybind11 tries a name's overloads first without conversions
// and then again with them, so a float parameter given an int, the most natural way
// to write `v.x = 1`, used to fail every overload of its name once (refusals
// included) before the round with conversions took it: twice the time of the same
// call given a float. Only ints: an object that merely stands for an integer (an
// enum, a numpy integer) would run its own code twice, and an overload taking that
// object's class may follow. An int taken in the first round where a later overload
// takes the same call without conversions (an int or bool parameter, an object) would
// change the overload chosen: a test walks every bound overload set for that
// (script_reference_page_test).
//
// Rule: every source that binds or casts with pybind11 includes this header in place
// of <pybind11/pybind11.h>, before anything instantiates a conversion: the
// conversions below replace pybind11's own for these types, and a source that saw
// pybind11's would be compiled with the other conversion. An overflow ends the
// search for an overload at once, as an argument of a matching kind that cannot be
// converted. The same sources bind through python/script_binding.h, included at the
// end.
#pragma once
#include <limits>
#include <string>
#include <type_traits>

#include <pybind11/pybind11.h>

#include "python/script_guards.h"
#include "util/error.h"

namespace pelarn::py {

// The Python int that a script's argument gives an integer parameter under the rule
// above; a null object when the argument is no integer (the overload search goes on).
// Parameters that take an integer of any size (and keep part of it) start here too.
inline pybind11::object script_integer_object(pybind11::handle source)
{
    namespace pb = pybind11;
    PyObject* object = source.ptr();
    if (!object || PyFloat_Check(object)) return pb::object();
    pb::object number;
    if (PyLong_Check(object))
        number = pb::reinterpret_borrow<pb::object>(source);
    else if (PyIndex_Check(object))
        number = pb::reinterpret_steal<pb::object>(PyNumber_Index(object));
    if (!number) PyErr_Clear();
    return number;
}

template <typename T>
class script_integer_caster {
public:
    bool load(pybind11::handle source, bool /*convert*/)
    {
        namespace pb = pybind11;
        const pb::object number = script_integer_object(source);
        if (!number) return false;
        int overflow = 0;
        const long long wide = PyLong_AsLongLongAndOverflow(number.ptr(), &overflow);
        if (wide == -1 && PyErr_Occurred()) {
            PyErr_Clear();
            return false;
        }
        if (overflow == 0 && in_range(wide)) {
            value = static_cast<T>(wide);
            return true;
        }
        // The upper half of a 64-bit unsigned type (unsigned long, std::size_t too).
        constexpr bool wider_than_long_long = static_cast<unsigned long long>(std::numeric_limits<T>::max()) >
                                              static_cast<unsigned long long>(std::numeric_limits<long long>::max());
        if (overflow > 0 && wider_than_long_long) {
            const unsigned long long large = PyLong_AsUnsignedLongLong(number.ptr());
            if (!PyErr_Occurred()) {
                value = static_cast<T>(large);
                return true;
            }
            PyErr_Clear();
        }
        const std::string shown = pb::str(number).cast<std::string>();
        PELARN_THROW(integer_overflow_error, shown + " is outside the range of the integer argument (" +
                                                  std::to_string(std::numeric_limits<T>::min()) + " to " +
                                                  std::to_string(std::numeric_limits<T>::max()) + ")");
    }

    static pybind11::handle cast(T source, pybind11::return_value_policy, pybind11::handle)
    {
        if constexpr (std::is_signed_v<T>)
            return PyLong_FromLongLong(static_cast<long long>(source));
        else
            return PyLong_FromUnsignedLongLong(static_cast<unsigned long long>(source));
    }

    PYBIND11_TYPE_CASTER(T, pybind11::detail::const_name("int"));

private:
    static bool in_range(long long wide)
    {
        if constexpr (std::is_signed_v<T>)
            return wide >= static_cast<long long>(std::numeric_limits<T>::min()) &&
                   wide <= static_cast<long long>(std::numeric_limits<T>::max());
        else
            return wide >= 0 && static_cast<unsigned long long>(wide) <= std::numeric_limits<T>::max();
    }
};

// Item `position` of an indexing key (the x of image[x, y], the i of m[i, j]) as an
// integer parameter of type T takes it: a number out of T's range raises the same
// OverflowError, so a key and a method's argument agree; an item that is no integer
// raises Python's own TypeError (or what its __index__ raised).
template <typename T>
T script_key_item(pybind11::handle key, int position)
{
    namespace pb = pybind11;
    const pb::object item = pb::reinterpret_borrow<pb::object>(key)[pb::int_(position)];
    script_integer_caster<T> caster;
    if (!caster.load(item, false)) {
        const pb::object index = pb::reinterpret_steal<pb::object>(PyNumber_Index(item.ptr()));
        if (!index) throw pb::error_already_set();
        throw pb::type_error("an index must be an integer");
    }
    return static_cast<T&>(caster);
}

template <typename T>
class script_float_caster {
public:
    bool load(pybind11::handle source, bool convert)
    {
        PyObject* object = source.ptr();
        if (!object) return false;
        if (!convert && !PyFloat_Check(object) && !PyLong_Check(object)) return false;
        // pybind11's conversion: the number's own float value, else (an int too large
        // for a double raised OverflowError) none.
        double number = PyFloat_AsDouble(object);
        if (number == -1.0 && PyErr_Occurred()) {
            PyErr_Clear();
            if (!PyNumber_Check(object)) return false;
            const pybind11::object converted = pybind11::reinterpret_steal<pybind11::object>(PyNumber_Float(object));
            PyErr_Clear();
            if (!converted || !PyFloat_Check(converted.ptr())) return false;
            number = PyFloat_AS_DOUBLE(converted.ptr());
        }
        value = static_cast<T>(number);
        return true;
    }

    static pybind11::handle cast(T source, pybind11::return_value_policy, pybind11::handle)
    {
        return PyFloat_FromDouble(static_cast<double>(source));
    }

    PYBIND11_TYPE_CASTER(T, pybind11::detail::const_name("float"));
};

} // namespace pelarn::py

namespace pybind11::detail {

template <> class type_caster<float> : public pelarn::py::script_float_caster<float> {};
template <> class type_caster<double> : public pelarn::py::script_float_caster<double> {};

template <> class type_caster<signed char> : public pelarn::py::script_integer_caster<signed char> {};
template <> class type_caster<unsigned char> : public pelarn::py::script_integer_caster<unsigned char> {};
template <> class type_caster<short> : public pelarn::py::script_integer_caster<short> {};
template <> class type_caster<unsigned short> : public pelarn::py::script_integer_caster<unsigned short> {};
template <> class type_caster<int> : public pelarn::py::script_integer_caster<int> {};
template <> class type_caster<unsigned int> : public pelarn::py::script_integer_caster<unsigned int> {};
template <> class type_caster<long> : public pelarn::py::script_integer_caster<long> {};
template <> class type_caster<unsigned long> : public pelarn::py::script_integer_caster<unsigned long> {};
template <> class type_caster<long long> : public pelarn::py::script_integer_caster<long long> {};
template <> class type_caster<unsigned long long> : public pelarn::py::script_integer_caster<unsigned long long> {};

} // namespace pybind11::detail

#include "python/script_binding.h"
