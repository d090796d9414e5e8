// What a failed check of the toolkit does in the program. Debian's toolkit keeps its
// debug checks, and its own handler opens a modal "Assert failure" box: a script
// call, and with it the program, would wait for someone to answer it.
//
// Rules:
// - The program's handler never opens a window: a failed check is reported as a
//   warning (standard error and the window log, see util/warnings.h).
// - When the check failed inside a call from a script, the script gets it as
//   RuntimeError "toolkit check failed: ..." once the call returns, and the warning
//   is written once for the call, however often the check fails in it. The handler
//   only records the failure: nothing may throw through the toolkit's frames, which
//   include C code. The guard every bound function runs under raises it
//   (python/script_binding.h says why there and not here).
// - Bound functions still check a script's values before they reach the toolkit
//   and raise ValueError themselves: a failed check may leave the toolkit's object
//   half changed. The handler is the net under those checks.
//
// Header only: the application object installs it, and its tests use it.
#pragma once
#include <string>

#include <wx/debug.h>
#include <wx/string.h>

#include "python/script_integer_caster.h"
#include "util/error.h"
#include "util/string_functions.h"

namespace pelarn::py::gui {

// What the handler does with one failed check, given its text. Any thread.
inline void report_toolkit_check(const std::string& text) { toolkit_check_scope::report("toolkit check failed: " + text); }

namespace toolkit_assertions_detail {

// The file, line and function say where the toolkit's check sits; the condition and
// message say what failed.
inline void on_toolkit_assert(const wxString& file, const int line, const wxString& function,
                              const wxString& condition, const wxString& message)
{
    // wxFAIL gives the text "Assert failure" as its condition: no condition at all.
    const bool plain_failure = condition == wxT("\"Assert failure\"");
    // The message may quote a script's value: both are excerpts.
    std::string text = text_excerpt(to_std_string(message.empty() ? condition : message));
    if (!message.empty() && !condition.empty() && !plain_failure) text += " (" + text_excerpt(to_std_string(condition)) + ")";
    text += " in " + to_std_string(function) + " at " + to_std_string(file) + ":" + std::to_string(line);
    report_toolkit_check(text);
}

} // namespace toolkit_assertions_detail

// Installs the handler for the whole process.
inline void install_toolkit_assert_handler() { wxSetAssertHandler(&toolkit_assertions_detail::on_toolkit_assert); }

} // namespace pelarn::py::gui
