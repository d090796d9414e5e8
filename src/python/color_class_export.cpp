// Script classes `color` (float channels) and `byte_color` (channels 0..255 that
// wrap modulo 256). Byte colours divided by zero raise ZeroDivisionError; their
// scaling by a number truncates toward zero and wraps.
#include <cmath>

#include <pybind11/operators.h>

#include "core/color.h"
#include "python/script_guards.h"
#include "python/script_integer_caster.h"
#include "python/scripting_modules.h"
#include "python/value_class_arithmetic.h"
#include "python/value_class_support.h"
#include "util/error.h"

namespace pelarn::py::color_class_detail {

// A channel given to the constructor or by item assignment: any integer, as the
// integer parameters take it, of which the low 8 bits are kept.
struct low_byte {
    // Starts at 0 because the type caster default-constructs its low_byte before load fills it.
    unsigned char value = 0;
};

} // namespace pelarn::py::color_class_detail

namespace pybind11::detail {

// Lets a bound function take low_byte as a parameter type. The specialization has to stand before
// the first binding that uses low_byte, or pybind11 would treat the struct as an unregistered
// class.
template <> class type_caster<pelarn::py::color_class_detail::low_byte> {
public:
    // Returning false tells pybind11 that this overload does not fit; it then tries the next one
    // and finally raises TypeError. The convert flag is ignored, so both of its passes accept the
    // same values.
    bool load(handle source, bool /*convert*/)
    {
        const object number = pelarn::py::script_integer_object(source);
        if (!number) return false;
        // The mask variant reduces modulo 2^64 instead of raising OverflowError, so integers of
        // any size and sign work: -1 gives all ones and 2**70 + 5 gives 5.
        const unsigned long long bits = PyLong_AsUnsignedLongLongMask(number.ptr());
        // Every return value is a possible result, so only the error indicator shows a failure. It
        // must be cleared, since pybind11 goes on to other overloads and a pending Python error
        // would surface there.
        if (PyErr_Occurred()) {
            PyErr_Clear();
            return false;
        }
        // 300 is 0x12C, whose low byte 0x2C is 44; -1 becomes 255.
        value.value = static_cast<unsigned char>(bits & 0xFFu);
        return true;
    }
    static handle cast(pelarn::py::color_class_detail::low_byte source, return_value_policy, handle)
    {
        return PyLong_FromLong(source.value);
    }
    // The macro declares the member named value that load fills, hence value.value above, and
    // makes signatures in the help text show int.
    PYBIND11_TYPE_CASTER(pelarn::py::color_class_detail::low_byte, const_name("int"));
};

} // namespace pybind11::detail

namespace pelarn::py {

namespace color_class_detail {

namespace pb = pybind11;

int color_index(int i) { return component_index(i, 3, "invalid item index for color"); }
int byte_color_index(int i) { return component_index(i, 3, "invalid item index for byte_color"); }

// A channel scaled by a number: truncated toward zero, then wrapped modulo 256.
unsigned char scaled_channel(double scaled)
{
    // Has to come first: fmod of an infinity is NaN, and converting NaN to unsigned char is
    // undefined.
    if (!std::isfinite(scaled)) PELARN_THROW(std::invalid_argument, "not a finite number");
    // fmod keeps the sign of its first argument, so negative results need the 256 added. 200 * 1.5
    // = 300 gives 44; -2.7 truncates to -2 and gives 254. The result is then a whole number from 0
    // to 255, which the cast keeps exactly.
    double wrapped = std::fmod(std::trunc(scaled), 256.0);
    if (wrapped < 0) wrapped += 256.0;
    return static_cast<unsigned char>(wrapped);
}

// The products are formed in double, so nothing wraps before scaled_channel: (100, 200, 10) times
// 2 gives (200, 144, 20). An infinite factor is refused even for black, because 0 times infinity
// is NaN.
byte_color scaled(const byte_color& c, double factor)
{
    return byte_color(scaled_channel(c.r * factor), scaled_channel(c.g * factor), scaled_channel(c.b * factor));
}

// Negative zero also equals 0.0 and is refused here. A NaN divisor passes this test but fails in
// scaled_channel, while an infinite one gives black.
byte_color divided(const byte_color& c, double divisor)
{
    if (divisor == 0.0) PELARN_THROW(zero_division_error, "byte_color division by zero");
    return byte_color(scaled_channel(c.r / divisor), scaled_channel(c.g / divisor), scaled_channel(c.b / divisor));
}

// One zero channel in b refuses the whole division, even if the other two could be divided,
// because integer division by zero is undefined in C++ and raises no exception to translate.
byte_color divided(const byte_color& a, const byte_color& b)
{
    if (b.r == 0 || b.g == 0 || b.b == 0) PELARN_THROW(zero_division_error, "byte_color division by zero");
    return a / b;
}

void export_color(pb::module_& m)
{
    script_class<color> c(m, "color");
    // pybind11 tries overloads of one name in the order they were defined, so the color-by-color *
    // and / added below come after any the helper defines under the same names.
    def_float_value_arithmetic(c);
    c.def(pb::init<float, float, float>(), pb::arg("r"), pb::arg("g"), pb::arg("b"),
          "Create a color initialized by given r,g,b.")
        .def(pb::init<const color&>(), pb::arg("other"), "Create a copy of the given color.")
        .def(pb::init<>(), "Create a color initialized by black.")
        .def_readwrite("r", &color::r, "Red value.")
        .def_readwrite("g", &color::g, "Green value.")
        .def_readwrite("b", &color::b, "Blue value.")
        .def_property_readonly_static("white", [](pb::object) { return color::white(); })
        .def_property_readonly_static("black", [](pb::object) { return color::black(); })
        .def_property_readonly_static("gray", [](pb::object) { return color::gray(); })
        .def_property_readonly_static("red", [](pb::object) { return color::red(); })
        .def_property_readonly_static("green", [](pb::object) { return color::green(); })
        .def_property_readonly_static("blue", [](pb::object) { return color::blue(); })
        .def_property_readonly_static("yellow", [](pb::object) { return color::yellow(); })
        .def_property_readonly_static("cyan", [](pb::object) { return color::cyan(); })
        .def_property_readonly_static("purple", [](pb::object) { return color::purple(); })
        .def("set", &color::set, pb::arg("r"), pb::arg("g"), pb::arg("b"), "Set r,g,b values at once.")
        .def("normalize", &color::normalize, "Set r,g,b values into range [0, 1].")
        .def(pb::self * pb::self)
        .def(pb::self / pb::self)
        .def("__getitem__", [](const color& v, int i) { return v[color_index(i)]; })
        .def("__setitem__", [](color& v, int i, float value) { v[color_index(i)] = value; })
        .def("__repr__", [](const color& v) { return components_text("pelarn.color", {v.r, v.g, v.b}); })
        .def("__str__", [](const color& v) { return components_text("", {v.r, v.g, v.b}); });
}

// The channel is a template argument, so the lambdas need no capture and one body serves r, g and
// b. Properties are stricter than items: c.r = 300 raises OverflowError, while c[0] = 300 stores
// 44.
template <unsigned char byte_color::*channel>
void add_channel_property(script_class<byte_color>& c, const char* name, const char* doc)
{
    c.def_property(
        name, [](const byte_color& v) { return int(v.*channel); },
        // Outside 0..255 the conversion refuses it with OverflowError.
        [](byte_color& v, unsigned char n) { v.*channel = n; }, doc);
}

void export_byte_color(pb::module_& m)
{
    script_class<byte_color> c(m, "byte_color");
    // The low_byte parameters make the constructor wrap instead of refusing: byte_color(300, -1,
    // 5) holds (44, 255, 5).
    c.def(pb::init([](low_byte r, low_byte g, low_byte b) { return byte_color(r.value, g.value, b.value); }),
          pb::arg("r"), pb::arg("g"), pb::arg("b"), "Create a byte_color initialized by given r,g,b.")
        .def(pb::init<const byte_color&>(), pb::arg("other"), "Create a copy of the given byte_color.")
        .def(pb::init<>(), "Create a byte_color initialized by black.");
    add_channel_property<&byte_color::r>(c, "r", "Red value.");
    add_channel_property<&byte_color::g>(c, "g", "Green value.");
    add_channel_property<&byte_color::b>(c, "b", "Blue value.");
    // Python 3's / is true division; for whole-number channels both / and // give
    // the truncated quotient.
    const auto by_number = [](const byte_color& a, double s) { return divided(a, s); };
    // divided is overloaded, so its bare name could not be passed to def; each lambda selects one
    // overload, and / and // share them. Truncation differs from Python's floor for negative
    // divisors: 100 by -3 gives -33, stored as 223, not -34.
    const auto by_color = [](const byte_color& a, const byte_color& b) { return divided(a, b); };
    // pybind11 passes the class to a static property's getter, hence the unused pb::object; the
    // lambdas return by value, so altering a color read from white does not change the constant.
    // With is_operator, an operand that fits no overload yields NotImplemented rather than an
    // immediate TypeError, which lets Python try the other operand's method.
    c.def_property_readonly_static("white", [](pb::object) { return byte_color::white(); })
        .def_property_readonly_static("black", [](pb::object) { return byte_color::black(); })
        .def_property_readonly_static("gray", [](pb::object) { return byte_color::gray(); })
        .def_property_readonly_static("red", [](pb::object) { return byte_color::red(); })
        .def_property_readonly_static("green", [](pb::object) { return byte_color::green(); })
        .def_property_readonly_static("blue", [](pb::object) { return byte_color::blue(); })
        .def_property_readonly_static("yellow", [](pb::object) { return byte_color::yellow(); })
        .def_property_readonly_static("cyan", [](pb::object) { return byte_color::cyan(); })
        .def_property_readonly_static("purple", [](pb::object) { return byte_color::purple(); })
        .def(
            "set",
            // All three are converted (and checked) before any is stored.
            [](byte_color& v, unsigned char r, unsigned char g, unsigned char b) { v.set(r, g, b); },
            pb::arg("r"), pb::arg("g"), pb::arg("b"), "Set r,g,b values at once.")
        .def("normalize", &byte_color::normalize, "Set r,g,b values into range [0, 1].")
        .def(+pb::self)
        .def(-pb::self)
        .def(pb::self + pb::self)
        .def(pb::self - pb::self)
        .def("__mul__", [](const byte_color& a, double s) { return scaled(a, s); }, pb::is_operator())
        .def("__mul__", [](const byte_color& a, const byte_color& b) { return a * b; }, pb::is_operator())
        .def("__rmul__", [](const byte_color& a, double s) { return scaled(a, s); }, pb::is_operator())
        .def("__truediv__", by_number, pb::is_operator())
        .def("__truediv__", by_color, pb::is_operator())
        .def("__floordiv__", by_number, pb::is_operator())
        .def("__floordiv__", by_color, pb::is_operator())
        .def(pb::self == pb::self)
        .def(pb::self != pb::self)
        .def("__getitem__", [](const byte_color& v, int i) { return int(v[byte_color_index(i)]); })
        .def("__setitem__", [](byte_color& v, int i, low_byte n) { v[byte_color_index(i)] = n.value; })
        .def("__repr__", [](const byte_color& v) { return components_text("pelarn.byte_color", {double(v.r), double(v.g), double(v.b)}); })
        .def("__str__", [](const byte_color& v) { return components_text("", {double(v.r), double(v.g), double(v.b)}); });
}

PELARN_SCRIPT_REGISTRAR(api, api_order::values + 3, export_color)
PELARN_SCRIPT_REGISTRAR(api, api_order::values + 4, export_byte_color)

} // namespace color_class_detail

} // namespace pelarn::py
