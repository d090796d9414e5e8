// Helpers for the window tests that run inside the test wxApp under Xvfb.
#pragma once
#include <chrono>
#include <functional>
#include <ostream>
#include <thread>

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/debug.h>
#include <wx/evtloop.h>
#include <wx/gdicmn.h>
#include <wx/string.h>

// Readable test output for the toolkit's geometry types.
inline void PrintTo(const wxPoint& p, std::ostream* os) { *os << "(" << p.x << ", " << p.y << ")"; }
inline void PrintTo(const wxSize& s, std::ostream* os) { *os << s.x << " x " << s.y; }
inline void PrintTo(const wxRect& r, std::ostream* os)
{
    *os << "(" << r.x << ", " << r.y << ", " << r.width << ", " << r.height << ")";
}
inline void PrintTo(const wxString& s, std::ostream* os) { *os << '"' << s.utf8_str().data() << '"'; }

namespace pelarn::test {

// Debian's wx keeps its debug asserts and would pop up a dialog: make every
// assert a test failure instead.
inline void fail_on_wx_asserts()
{
    wxSetAssertHandler([](const wxString& file, int line, const wxString& func,
                          const wxString& cond, const wxString& msg) {
        ADD_FAILURE() << "wx assert at " << file.utf8_str().data() << ":" << line << " in "
                      << func.utf8_str().data() << ": " << cond.utf8_str().data() << " "
                      << msg.utf8_str().data();
    });
}

// Lets the event loop deliver what is pending (posted events, paints, sizes, idle).
inline void pump_events(int rounds = 5)
{
    for (int i = 0; i < rounds; ++i) {
        wxTheApp->Yield(true);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// Pumps events until the condition holds or the time is up; returns the condition.
inline bool pump_until(const std::function<bool()>& condition, int timeout_ms = 3000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        pump_events(1);
    }
    return true;
}

} // namespace pelarn::test
