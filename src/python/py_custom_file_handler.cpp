/*
 * Forwards file operations to a Python object through one template, which runs a small lambda
 * under the interpreter lock and reports success as a bool. The callers turn a false into their
 * own kind of failure: an empty string, false or an exception. No result is cached between calls.
 */
#include "python/py_custom_file_handler.h"

#include <stdexcept>

#include "python/script_guards.h"
#include "python/script_integer_caster.h"
#include "python/script_path.h"
#include "util/error.h"

namespace pelarn::py {

namespace py_custom_file_handler_detail {

namespace pb = pybind11;

// Runs `body` with the document marked busy; false (the error printed) when Python
// failed, or when there is no object or interpreter to ask.
template <class Body>
bool run_script_code(PyObject* handler, Body&& body)
{
    // Must come before the lock is taken, since the GIL cannot be acquired without a running
    // interpreter.
    if (!handler || !Py_IsInitialized()) return false;
    pb::gil_scoped_acquire gil;
    // Declared outside the try block, so the error printing below also runs with the busy mark and
    // the lock held.
    const script_callback_scope busy;
    try {
        body(pb::handle(handler));
        return true;
    } catch (pb::error_already_set& e) {
        // Puts the caught error back as Python's current error, where the printing can find it.
        e.restore();
        print_python_error();
    } catch (const pb::cast_error& e) {
        // A failed cast is a plain C++ exception with no Python error set, so one is made here.
        // Other C++ exceptions pass through to the caller.
        PyErr_SetString(PyExc_TypeError, e.what());
        print_python_error();
    }
    return false;
}

} // namespace py_custom_file_handler_detail

py_custom_file_handler::py_custom_file_handler(PyObject* handler) : handler_(handler) {}

py_custom_file_handler::~py_custom_file_handler() = default;

std::string py_custom_file_handler::text_attribute(const char* name) const
{
    std::string value;
    const bool ok = py_custom_file_handler_detail::run_script_code(
        handler_.get(), [&](pybind11::handle h) { value = h.attr(name).cast<std::string>(); });
    return ok ? value : std::string();
}

bool py_custom_file_handler::flag_attribute(const char* name) const
{
    bool value = false;
    const bool ok = py_custom_file_handler_detail::run_script_code(
        handler_.get(), [&](pybind11::handle h) { value = h.attr(name).cast<bool>(); });
    return ok && value;
}

std::string py_custom_file_handler::file_type() const { return text_attribute("file_type"); }
std::string py_custom_file_handler::file_type_for_user() const { return text_attribute("file_type_for_user"); }
bool py_custom_file_handler::load_supported() const { return flag_attribute("load_supported"); }
bool py_custom_file_handler::save_supported() const { return flag_attribute("save_supported"); }

void py_custom_file_handler::save(const std::string& path)
{
    const bool ok = py_custom_file_handler_detail::run_script_code(
        handler_.get(), [&](pybind11::handle h) { h.attr("save")(path_to_python(path)); });
    // Thrown only after the template has returned, so the lock and the busy mark are already
    // released.
    if (!ok) PELARN_THROW(std::runtime_error, "Failed to save `" + path_excerpt(path) + "`");
}

void py_custom_file_handler::load(const std::string& path, bool importing)
{
    const bool ok = py_custom_file_handler_detail::run_script_code(
        handler_.get(), [&](pybind11::handle h) { h.attr("load")(path_to_python(path), pybind11::bool_(importing)); });
    if (!ok) PELARN_THROW(std::runtime_error, "Failed to load `" + path_excerpt(path) + "`");
}

} // namespace pelarn::py
