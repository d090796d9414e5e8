#include "python/script_guards.h"

#include <cmath>
#include <thread>

#include <Python.h>

#include "core/color.h"
#include "core/trs_transform.h"
#include "core/vector.h"
#include "rendering/pelarn_renderer.h"
#include "util/error.h"

namespace pelarn::py {

namespace script_guards_detail {
std::thread::id script_thread;
int callback_depth = 0;
} // namespace script_guards_detail

void set_script_thread() { script_guards_detail::script_thread = std::this_thread::get_id(); }

bool on_script_thread()
{
    // Before Python starts no script can call; C++ callers of the accessors pass.
    const std::thread::id script = script_guards_detail::script_thread;
    return script == std::thread::id() || std::this_thread::get_id() == script;
}

void require_script_thread()
{
    if (!on_script_thread())
        PELARN_THROW(std::runtime_error, "the program can be called from the main thread only");
}

script_callback_scope::script_callback_scope() { ++script_guards_detail::callback_depth; }

script_callback_scope::~script_callback_scope() { --script_guards_detail::callback_depth; }

bool document_busy() { return script_guards_detail::callback_depth > 0; }

void require_document_not_busy()
{
    if (document_busy()) PELARN_THROW(std::runtime_error, "document busy");
    require_renderer_idle();
}

void require_renderer_idle()
{
    const pelarn_renderer* renderer = find_renderer();
    if (renderer && renderer->is_busy()) PELARN_THROW(std::runtime_error, "renderer busy");
}

float require_finite(float value)
{
    if (!std::isfinite(value)) PELARN_THROW(std::invalid_argument, "not a finite number");
    return value;
}

const vector& require_finite(const vector& value)
{
    require_finite(value.x);
    require_finite(value.y);
    require_finite(value.z);
    return value;
}

const color_t<float>& require_finite(const color_t<float>& value)
{
    require_finite(value.r);
    require_finite(value.g);
    require_finite(value.b);
    return value;
}

const trs_transform& require_finite(const trs_transform& value)
{
    require_finite(value.translation);
    require_finite(value.scale);
    require_finite(value.rotation.v);
    require_finite(value.rotation.w);
    return value;
}

int require_enum_range(int value, int first, int last)
{
    if (value < first || value > last) PELARN_THROW(std::invalid_argument, "invalid enum value");
    return value;
}

namespace script_guards_detail {
// Python calls the printer of an error may make beyond the depth it was raised at.
constexpr int printing_headroom = 100;
} // namespace script_guards_detail

void print_python_error()
{
    using script_guards_detail::printing_headroom;
    if (!PyErr_Occurred()) return;
    PyObject* type = nullptr;
    PyObject* value = nullptr;
    PyObject* traceback = nullptr;
    PyErr_Fetch(&type, &value, &traceback);
    PyErr_NormalizeException(&type, &value, &traceback);
    if (traceback && value) PyException_SetTraceback(value, traceback);
    // PyErr_Display writes to sys.stderr and, unlike PyErr_Print, neither handles
    // SystemExit by ending the process nor stores sys.last_*. A handler that recursed
    // to the interpreter's limit is printed at that depth, where the printer itself
    // would fail and dump the bare object instead: it gets room above the limit.
    const int limit = Py_GetRecursionLimit();
    Py_SetRecursionLimit(limit + printing_headroom);
    PyErr_Display(type, value, traceback);
    Py_SetRecursionLimit(limit);
    Py_XDECREF(type);
    Py_XDECREF(value);
    Py_XDECREF(traceback);
    PyErr_Clear();
}

} // namespace pelarn::py
