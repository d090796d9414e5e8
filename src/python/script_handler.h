// The slot through which a program signal calls a script's callable.
//
// Rule: a handler's error never leaves the call. A Python exception (SystemExit
// included) is printed to sys.stderr, the captured error output while a script runs,
// and the signal goes on with its next slot; so does any other exception met while
// converting the arguments. While the handler runs the document counts as busy (see
// script_guards.h). After the interpreter has released its references at exit, or
// when called off the interpreter's thread, the slot does nothing.
//
// Included by binding files only: it names pybind11.
#pragma once
#include <exception>
#include <utility>

#include "python/script_guards.h"
#include "python/script_integer_caster.h"
#include "python/script_reference.h"

namespace pelarn::py {

class script_handler {
public:
    explicit script_handler(const pybind11::handle& callable) : callable_(callable.ptr()) {}

    // `make_arguments` builds the pybind11::tuple of arguments; it runs inside the
    // guarded block, so a failing conversion is reported like a failing handler.
    template <class MakeArguments>
    void operator()(MakeArguments&& make_arguments) const
    {
        call(std::forward<MakeArguments>(make_arguments), true);
    }

    // The same without marking the document busy: for commands, which are user
    // actions that may start a new document, not callbacks inside an operation.
    template <class MakeArguments>
    void call_as_command(MakeArguments&& make_arguments) const
    {
        call(std::forward<MakeArguments>(make_arguments), false);
    }

private:
    template <class MakeArguments>
    void call(MakeArguments&& make_arguments, bool inside_operation) const
    {
        if (!callable_ || !on_script_thread() || !Py_IsInitialized()) return;
        pybind11::gil_scoped_acquire gil;
        if (inside_operation) {
            script_callback_scope busy;
            invoke(make_arguments);
        } else {
            invoke(make_arguments);
        }
    }

    template <class MakeArguments>
    void invoke(MakeArguments& make_arguments) const
    {
        try {
            pybind11::tuple arguments = make_arguments();
            pybind11::handle(callable_.get())(*arguments);
        } catch (pybind11::error_already_set& e) {
            e.restore();
            print_python_error();
        } catch (const std::exception& e) {
            PyErr_SetString(PyExc_RuntimeError, e.what());
            print_python_error();
        }
    }

    script_reference callable_;
};

} // namespace pelarn::py
