#include "python/scripting_modules.h"

#include <algorithm>
#include <cstring>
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
    // Every name's overloads are in place once the registrars have run: then each
    // gets the overload that refuses a call none takes (python/script_binding.h).
    script_binding_detail::module_definition definition;
    for (const auto& entry : list) {
        if (entry.module == module) entry.function(target);
    }
    definition.finish();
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
