// How the name of a document item or a joint crosses between a script and the
// program. Names are kept as the bytes they were given (an object read from a
// Shift-JIS MQO file keeps the bytes of its name), and they cross as file names do
// (script_path.h): a script sees UTF-8 text with each byte that is not part of UTF-8
// as its surrogate escape U+DC80..U+DCFF (as os.fsdecode gives it), and that str set
// back gives the same bytes. A bytes or bytearray object gives its bytes, as before.
//
// A str that would not read back as itself is refused with ValueError naming the
// problem (pybind11's own conversion gives the TypeError of a wrong argument type):
// a surrogate that stands for no byte (U+D800, or U+DC41, which would be ASCII), and
// escapes that together spell UTF-8 ('\udcc3\udca9' is 'é' in bytes), which Python's
// own surrogateescape takes, but the name would then read as 'é'.
#pragma once
#include <cstdio>
#include <string>

#include "python/script_integer_caster.h"
#include "python/script_path.h"
#include "util/error.h"

namespace pelarn::py {

struct script_name {
    std::string bytes;
};

namespace script_name_detail {

// "U+D800" for the message.
inline std::string code_point_text(Py_UCS4 c)
{
    char text[16];
    std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(c));
    return text;
}

// The first surrogate of the str that stands for no byte, or 0 when there is none.
inline Py_UCS4 first_lone_surrogate(PyObject* text)
{
    const Py_ssize_t length = PyUnicode_GET_LENGTH(text);
    for (Py_ssize_t i = 0; i < length; ++i) {
        const Py_UCS4 c = PyUnicode_READ_CHAR(text, i);
        if (c >= 0xD800 && c <= 0xDFFF && !(c >= 0xDC80 && c <= 0xDCFF)) return c;
    }
    return 0;
}

} // namespace script_name_detail

// The str that a name gives a script: that of a file name of the same bytes.
inline pybind11::object name_to_python(const std::string& name)
{
    return path_to_python(name);
}

// The bytes of a script's str under the rule above; ValueError for a str it refuses.
inline std::string name_from_python(pybind11::handle text)
{
    using namespace script_name_detail;
    Py_ssize_t size = 0;
    // Nearly every name: a str without surrogates, whose UTF-8 Python keeps.
    if (const char* utf8 = PyUnicode_AsUTF8AndSize(text.ptr(), &size))
        return std::string(utf8, static_cast<std::size_t>(size));
    PyErr_Clear();
    if (const Py_UCS4 lone = first_lone_surrogate(text.ptr()))
        throw pybind11::value_error(PELARN_ERROR_TEXT(
            "a name cannot hold the lone surrogate " + code_point_text(lone) +
            ": only U+DC80..U+DCFF, which stand for bytes that are not UTF-8"));
    PyObject* encoded = PyUnicode_EncodeFSDefault(text.ptr());
    if (!encoded) throw pybind11::error_already_set();
    std::string bytes(PyBytes_AS_STRING(encoded), static_cast<std::size_t>(PyBytes_GET_SIZE(encoded)));
    Py_DECREF(encoded);
    if (!name_to_python(bytes).equal(text))
        throw pybind11::value_error(PELARN_ERROR_TEXT(
            "a name cannot hold surrogate escapes of bytes that are UTF-8 text: give the text itself"));
    return bytes;
}

} // namespace pelarn::py

namespace pybind11::detail {

template <>
struct type_caster<pelarn::py::script_name> {
    PYBIND11_TYPE_CASTER(pelarn::py::script_name, const_name("str"));

    bool load(handle source, bool /*convert*/)
    {
        if (PyBytes_Check(source.ptr())) {
            value.bytes.assign(PyBytes_AS_STRING(source.ptr()),
                               static_cast<std::size_t>(PyBytes_GET_SIZE(source.ptr())));
            return true;
        }
        if (PyByteArray_Check(source.ptr())) {
            value.bytes.assign(PyByteArray_AS_STRING(source.ptr()),
                               static_cast<std::size_t>(PyByteArray_GET_SIZE(source.ptr())));
            return true;
        }
        if (!PyUnicode_Check(source.ptr())) return false;
        value.bytes = pelarn::py::name_from_python(source);
        return true;
    }

    static handle cast(const pelarn::py::script_name& source, return_value_policy, handle)
    {
        return pelarn::py::name_to_python(source.bytes).release();
    }
};

} // namespace pybind11::detail
