// The program's log: what the user reads of warnings (a file that lost objects, a
// picture that could not be written) and of failed toolkit checks.
//
// Rule: nothing logged opens a modal box. The toolkit's own log shows warnings in a
// modal box at the next idle time, which stops a running script and swallows the
// next close request while it is up; this log is a window of its own, hidden until
// a warning or an error arrives and then shown without taking the input. Every
// warning of `warn` (util/warnings.h) reaches it after standard error.
//
// Header only: the application object and its tests are its only users.
#pragma once
#include <string>

#include <wx/frame.h>
#include <wx/intl.h>
#include <wx/log.h>

#include "util/warnings.h"

namespace pelarn {

class program_log : public wxLogWindow {
public:
    program_log() : wxLogWindow(nullptr, _("Log"), false, false) {}

protected:
    void DoLogTextAtLevel(wxLogLevel level, const wxString& text) override
    {
        wxLogWindow::DoLogTextAtLevel(level, text);
        wxFrame* frame = GetFrame();
        if (level <= wxLOG_Warning && frame && !frame->IsShown()) frame->ShowWithoutActivating();
    }
};

namespace program_log_detail {

struct installed_log {
    program_log* log = nullptr;
};

inline installed_log& installed()
{
    static installed_log state;
    return state;
}

} // namespace program_log_detail

// Null when none is installed.
inline program_log* installed_program_log() { return program_log_detail::installed().log; }

// Makes the log the toolkit's log target and the receiver of warnings, on the GUI
// thread; `remove_program_log` restores the previous target. The toolkit's log
// window makes itself the target when it is made and puts the previous one back
// when it is deleted.
inline void install_program_log()
{
    program_log_detail::installed_log& state = program_log_detail::installed();
    if (state.log) return;
    state.log = new program_log();
    set_warning_receiver([](const std::string& text) { wxLogWarning("%s", wxString::FromUTF8(text.c_str())); });
}

inline void remove_program_log()
{
    program_log_detail::installed_log& state = program_log_detail::installed();
    if (!state.log) return;
    // Later warnings reach standard error only.
    set_warning_receiver({});
    delete state.log;
    state = program_log_detail::installed_log();
}

} // namespace pelarn
