// What a failed check of the toolkit does in the program. Debian's toolkit keeps its
// debug checks, and its own handler opens a modal "Assert failure" box: a script
// call, and with it the program, would wait for someone to answer it.
//
// Rules:
// - The program's handler never opens a window: a failed check is reported as a
//   warning (standard error and the window log, see util/warnings.h).
// - When the check failed inside a call from a script, the script gets it as a
//   Python exception once the call returns: the handler sets RuntimeError
//   "toolkit check failed: ..." as the pending error, which Python raises as the
//   cause of the call's SystemError. Nothing may throw through the toolkit's frames,
//   which include C code.
// - Bound functions still check a script's values before they reach the toolkit
//   and raise ValueError themselves: a failed check may leave the toolkit's object
//   half changed. The handler is the net under those checks.
//
// Header only: the application object installs it, and its tests use it.
#pragma once
#include <Python.h>

#include <string>

#include <wx/debug.h>
#include <wx/string.h>

#include "python/script_guards.h"
#include "util/string_functions.h"
#include "util/warnings.h"

namespace pelarn::py::gui {

// What the handler does with one failed check, given its text. Any thread.
inline void report_toolkit_check(const std::string& text)
{
    const std::string report = "toolkit check failed: " + text;
    warn(report);
    // A script call in progress on this thread: Python code is running and no error
    // is pending yet (the first failure of a call is the one the script hears of).
    if (!Py_IsInitialized() || !on_script_thread() || !PyGILState_Check()) return;
    if (!PyEval_GetFrame() || PyErr_Occurred()) return;
    PyErr_SetString(PyExc_RuntimeError, report.c_str());
}

namespace toolkit_assertions_detail {

// The file, line and function say where the toolkit's check sits; the condition and
// message say what failed.
inline void on_toolkit_assert(const wxString& file, const int line, const wxString& function,
                              const wxString& condition, const wxString& message)
{
    // wxFAIL gives the text "Assert failure" as its condition: no condition at all.
    const bool plain_failure = condition == wxT("\"Assert failure\"");
    std::string text = to_std_string(message.empty() ? condition : message);
    if (!message.empty() && !condition.empty() && !plain_failure) text += " (" + to_std_string(condition) + ")";
    text += " in " + to_std_string(function) + " at " + to_std_string(file) + ":" + std::to_string(line);
    report_toolkit_check(text);
}

} // namespace toolkit_assertions_detail

// Installs the handler for the whole process.
inline void install_toolkit_assert_handler() { wxSetAssertHandler(&toolkit_assertions_detail::on_toolkit_assert); }

} // namespace pelarn::py::gui
