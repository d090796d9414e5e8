// How a file or folder name crosses between a script and the program: as Python's
// own file names cross (os.fsdecode and os.fsencode; the interpreter runs in UTF-8
// mode, so UTF-8 with surrogate escapes). A name whose bytes are not UTF-8 (a
// texture found on an old disk) reads as a str like any other and goes back as the
// same bytes; pybind11's own std::string conversion refuses it with
// UnicodeDecodeError one way and UnicodeEncodeError the other.
//
// Every bound function takes and returns `script_path` where its value is a file
// name, and every call into a script hands a name over through `path_to_python`.
// Like open(), an argument may be a str, bytes or an os.PathLike.
#pragma once
#include <string>

#include "python/script_integer_caster.h"

namespace pelarn::py {

struct script_path {
    std::string bytes;
};

// The str that a file name gives a script.
inline pybind11::object path_to_python(const std::string& path)
{
    PyObject* text = PyUnicode_DecodeFSDefaultAndSize(path.data(), static_cast<Py_ssize_t>(path.size()));
    if (!text) throw pybind11::error_already_set();
    return pybind11::reinterpret_steal<pybind11::object>(text);
}

} // namespace pelarn::py

namespace pybind11::detail {

template <>
struct type_caster<pelarn::py::script_path> {
    PYBIND11_TYPE_CASTER(pelarn::py::script_path, const_name("str"));

    bool load(handle source, bool /*convert*/)
    {
        PyObject* bytes = nullptr;
        if (!PyUnicode_FSConverter(source.ptr(), &bytes)) {
            // Another type: the overload search goes on. A name holding a NUL byte
            // names no file: its ValueError reaches the script, as from open().
            if (!PyErr_ExceptionMatches(PyExc_TypeError)) throw error_already_set();
            PyErr_Clear();
            return false;
        }
        value.bytes.assign(PyBytes_AS_STRING(bytes), static_cast<std::size_t>(PyBytes_GET_SIZE(bytes)));
        Py_DECREF(bytes);
        return true;
    }

    static handle cast(const pelarn::py::script_path& source, return_value_policy, handle)
    {
        return pelarn::py::path_to_python(source.bytes).release();
    }
};

} // namespace pybind11::detail
