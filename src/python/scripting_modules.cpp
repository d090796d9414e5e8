#include "python/scripting_modules.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_set>
#include <stdexcept>
#include <vector>

#include <pybind11/embed.h>

#include "python/script_guards.h"
#include "python/script_integer_caster.h"
#include "util/error.h"

namespace pelarn::py {

namespace scripting_modules_detail {

struct registrar_entry {
    script_module module;
    int order;
    int sequence;
    registrar_function function;
};

std::vector<registrar_entry>& registrars()
{
    static std::vector<registrar_entry> list;
    return list;
}

// The error's text as the script reads it. A text that is no valid UTF-8 (a byte of
// a damaged file quoted in it) would give the Python exception no text at all: its
// stray bytes are written as \xNN instead.
void set_script_error(PyObject* type, const char* text)
{
    PyObject* value = PyUnicode_DecodeUTF8(text, static_cast<Py_ssize_t>(std::strlen(text)), "backslashreplace");
    if (!value) {
        PyErr_Clear();
        PyErr_SetNone(type);
        return;
    }
    PyErr_SetObject(type, value);
    Py_DECREF(value);
}

// A call that no overload of a bound function takes is refused by the binding
// library with a TypeError that ends "\nInvoked with: " and the repr of every
// argument, whole: a script that passed a string of 200 kB read a message of as
// many characters, and so did the error pane. No translator is asked for that
// error, and the library raises it inside its one dispatcher, which every bound
// function's call goes through: each function of the modules is routed through
// `dispatch_quoting_excerpts`, which calls that dispatcher and, on such a refusal,
// quotes each argument as an excerpt, as every message quotes a value.
PyCFunctionWithKeywords binding_dispatcher = nullptr;

constexpr std::string_view invoked_with = "\nInvoked with: ";

// The repr of a value as a message quotes it.
std::string repr_excerpt(PyObject* value)
{
    PyObject* repr = PyObject_Repr(value);
    Py_ssize_t size = 0;
    const char* text = repr ? PyUnicode_AsUTF8AndSize(repr, &size) : nullptr;
    std::string excerpt = text ? text_excerpt(std::string_view(text, static_cast<std::size_t>(size)))
                               : std::string("<repr raised Error>");
    if (!text) PyErr_Clear();
    Py_XDECREF(repr);
    return excerpt;
}

// The refusal's text with its arguments quoted as excerpts; empty for any other error.
std::string refusal_with_excerpts(const std::string& message, PyObject* args, PyObject* kwargs)
{
    const std::size_t quoted = message.find(invoked_with);
    if (quoted == std::string::npos || message.find("(): incompatible ") > quoted) return {};
    const bool constructor = message.find("(): incompatible constructor arguments") < quoted;
    std::string text = message.substr(0, quoted + invoked_with.size());
    const Py_ssize_t count = args && PyTuple_Check(args) ? PyTuple_GET_SIZE(args) : 0;
    bool some = false;
    for (Py_ssize_t i = constructor ? 1 : 0; i < count; ++i) {
        if (some) text += ", ";
        some = true;
        text += repr_excerpt(PyTuple_GET_ITEM(args, i));
    }
    if (kwargs && PyDict_Check(kwargs) && PyDict_Size(kwargs) > 0) {
        text += some ? "; kwargs: " : "kwargs: ";
        Py_ssize_t position = 0;
        PyObject* key = nullptr;
        PyObject* value = nullptr;
        bool first = true;
        while (PyDict_Next(kwargs, &position, &key, &value)) {
            if (!first) text += ", ";
            first = false;
            const char* name = PyUnicode_Check(key) ? PyUnicode_AsUTF8(key) : nullptr;
            if (!name) PyErr_Clear();
            text += text_excerpt(name ? name : "?") + "=" + repr_excerpt(value);
        }
    }
    return text;
}

void quote_refused_arguments_as_excerpts(PyObject* args, PyObject* kwargs)
{
    if (!PyErr_ExceptionMatches(PyExc_TypeError)) return;
    PyObject* type = nullptr;
    PyObject* value = nullptr;
    PyObject* traceback = nullptr;
    PyErr_Fetch(&type, &value, &traceback);
    PyErr_NormalizeException(&type, &value, &traceback);
    PyObject* given = value ? PyObject_GetAttrString(value, "args") : nullptr;
    if (given && PyTuple_Check(given) && PyTuple_GET_SIZE(given) == 1 && PyUnicode_Check(PyTuple_GET_ITEM(given, 0))) {
        Py_ssize_t size = 0;
        const char* message = PyUnicode_AsUTF8AndSize(PyTuple_GET_ITEM(given, 0), &size);
        const std::string text =
            message ? refusal_with_excerpts(std::string(message, static_cast<std::size_t>(size)), args, kwargs)
                    : std::string();
        PyObject* shortened =
            text.empty() ? nullptr : Py_BuildValue("(N)", PyUnicode_DecodeUTF8(text.data(), text.size(), "replace"));
        if (shortened) PyObject_SetAttrString(value, "args", shortened);
        Py_XDECREF(shortened);
    }
    Py_XDECREF(given);
    // Whatever failed above leaves the refusal as the library wrote it.
    PyErr_Clear();
    PyErr_Restore(type, value, traceback);
}

PyObject* dispatch_quoting_excerpts(PyObject* self, PyObject* args, PyObject* kwargs)
{
    PyObject* result = binding_dispatcher(self, args, kwargs);
    if (!result) quote_refused_arguments_as_excerpts(args, kwargs);
    return result;
}

void route_members(PyObject* members, std::unordered_set<PyObject*>& seen);

// Routes every bound function reachable from `object` (a function, a class with its
// methods, static methods and properties) through dispatch_quoting_excerpts. Other
// modules are not entered.
void route_bound_functions(PyObject* object, std::unordered_set<PyObject*>& seen)
{
    if (!object || !seen.insert(object).second) return;
    if (PyCFunction_Check(object)) {
        // A bound function's table entry is its own: the dispatcher is swapped in it.
        PyMethodDef* entry = reinterpret_cast<PyCFunctionObject*>(object)->m_ml;
        if (entry->ml_meth == reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(binding_dispatcher)))
            entry->ml_meth = reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(dispatch_quoting_excerpts));
        return;
    }
    if (PyInstanceMethod_Check(object)) {
        route_bound_functions(PyInstanceMethod_GET_FUNCTION(object), seen);
        return;
    }
    auto route_attribute = [&seen, object](const char* name) {
        PyObject* attribute = PyObject_GetAttrString(object, name);
        if (!attribute) {
            PyErr_Clear();
            return;
        }
        route_bound_functions(attribute, seen);
        Py_DECREF(attribute);
    };
    if (PyObject_TypeCheck(object, &PyProperty_Type)) {
        for (const char* accessor : {"fget", "fset", "fdel"}) route_attribute(accessor);
        return;
    }
    if (PyObject_TypeCheck(object, &PyStaticMethod_Type) || PyObject_TypeCheck(object, &PyClassMethod_Type)) {
        route_attribute("__func__");
        return;
    }
    if (PyType_Check(object)) route_members(reinterpret_cast<PyTypeObject*>(object)->tp_dict, seen);
}

void route_members(PyObject* members, std::unordered_set<PyObject*>& seen)
{
    if (!members || !PyDict_Check(members)) return;
    Py_ssize_t position = 0;
    PyObject* key = nullptr;
    PyObject* value = nullptr;
    // The values are collected first: nothing is looked up while the dictionary is walked.
    std::vector<PyObject*> values;
    while (PyDict_Next(members, &position, &key, &value)) {
        Py_INCREF(value);
        values.push_back(value);
    }
    for (PyObject* v : values) {
        route_bound_functions(v, seen);
        Py_DECREF(v);
    }
}

} // namespace scripting_modules_detail

bool add_script_registrar(script_module module, int order, registrar_function function)
{
    auto& list = scripting_modules_detail::registrars();
    list.push_back({module, order, static_cast<int>(list.size()), function});
    return true;
}

void define_script_module(script_module module, pybind11::module_& target)
{
    // Docstrings are part of the interface: no generated signature lines before them.
    pybind11::options options;
    options.disable_function_signatures();
    // One translator for every module, the window library's included; it goes with
    // the interpreter when that is finalised. Errors reach scripts as the standard
    // rule has it: std::out_of_range as IndexError, std::invalid_argument as
    // ValueError, every other standard exception as RuntimeError. The binding library
    // alone would raise ValueError for std::range_error, std::domain_error and
    // std::length_error and OverflowError for std::overflow_error.
    static bool translator_added = false;
    if (!translator_added) {
        translator_added = true;
        pybind11::register_exception_translator([](std::exception_ptr error) {
            using scripting_modules_detail::set_script_error;
            try {
                if (error) std::rethrow_exception(error);
            } catch (const pybind11::builtin_exception&) {
                // The binding library's own errors set their Python exception themselves.
                throw;
            } catch (const zero_division_error& e) {
                set_script_error(PyExc_ZeroDivisionError, e.what());
            } catch (const integer_overflow_error& e) {
                set_script_error(PyExc_OverflowError, e.what());
            } catch (const std::out_of_range& e) {
                set_script_error(PyExc_IndexError, e.what());
            } catch (const std::invalid_argument& e) {
                set_script_error(PyExc_ValueError, e.what());
            } catch (const std::runtime_error& e) {
                set_script_error(PyExc_RuntimeError, e.what());
            } catch (const std::logic_error& e) {
                set_script_error(PyExc_RuntimeError, e.what());
            }
        });
    }
    auto list = scripting_modules_detail::registrars();
    std::sort(list.begin(), list.end(), [](const auto& a, const auto& b) {
        return a.order != b.order ? a.order < b.order : a.sequence < b.sequence;
    });
    for (const auto& entry : list) {
        if (entry.module == module) entry.function(target);
    }
    using namespace scripting_modules_detail;
    if (!binding_dispatcher) {
        const pybind11::cpp_function probe([] {});
        binding_dispatcher = reinterpret_cast<PyCFunctionWithKeywords>(
            reinterpret_cast<void (*)()>(PyCFunction_GetFunction(probe.ptr())));
    }
    std::unordered_set<PyObject*> seen;
    route_members(PyModule_GetDict(target.ptr()), seen);
}

} // namespace pelarn::py

PYBIND11_EMBEDDED_MODULE(pelarn_api, module)
{
    pelarn::py::define_script_module(pelarn::py::script_module::api, module);
}

PYBIND11_EMBEDDED_MODULE(pelarn_gui_api, module)
{
    pelarn::py::define_script_module(pelarn::py::script_module::gui_api, module);
}

PYBIND11_EMBEDDED_MODULE(pelarn_mesh_util_api, module)
{
    pelarn::py::define_script_module(pelarn::py::script_module::mesh_util_api, module);
}
