// Helpers for the window tests that run inside the test wxApp under Xvfb.
#pragma once
#include <chrono>
#include <functional>
#include <ostream>
#include <string>
#include <thread>

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/choice.h>
#include <wx/debug.h>
#include <wx/evtloop.h>
#include <wx/gdicmn.h>
#include <wx/image.h>
#include <wx/scrolwin.h>
#include <wx/string.h>

#include "util/toolkit_symbol.h"

// Readable test output for the toolkit's geometry types.
inline void PrintTo(const wxPoint& p, std::ostream* os) { *os << "(" << p.x << ", " << p.y << ")"; }
inline void PrintTo(const wxSize& s, std::ostream* os) { *os << s.x << " x " << s.y; }
inline void PrintTo(const wxRect& r, std::ostream* os)
{
    *os << "(" << r.x << ", " << r.y << ", " << r.width << ", " << r.height << ")";
}
inline void PrintTo(const wxString& s, std::ostream* os) { *os << '"' << s.utf8_str().data() << '"'; }

namespace pelarn::test {

// The screen's pixels in the rectangle (screen coordinates) as the X server holds
// them: what windows show. Empty without an X server.
wxImage read_screen(const wxRect& area);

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

// Whether the toolkit shows the list of a choice (a GTK combo box's own pop-up).
inline bool list_shown(wxChoice* choice)
{
    static const auto get = toolkit_symbol<void (*)(void*, const char*, ...)>("g_object_get");
    int shown = 0;
    get(choice->GetHandle(), "popup-shown", &shown, nullptr);
    return shown != 0;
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

// Why a shown control of a scrolled window is not all in sight, if it is not: it
// must lie whole in the window's visible area, or beyond an edge of it with the
// scroll bar of that direction on screen (taking its room from the area) and
// reaching it; and no window between the two may cut it. Empty when it is in sight.
inline std::string out_of_sight(wxScrolledWindow& scrolled, wxWindow& control)
{
    const wxRect rect = control.GetScreenRect();
    for (wxWindow* p = control.GetParent(); p && p != &scrolled; p = p->GetParent())
        if (!wxRect(p->ClientToScreen(wxPoint(0, 0)), p->GetClientSize()).Contains(rect)) return "cut by its parent";
    const wxRect visible(scrolled.ClientToScreen(wxPoint(0, 0)), scrolled.GetClientSize());
    if (visible.Contains(rect)) return "";
    const wxPoint in_content = rect.GetBottomRight() - scrolled.ClientToScreen(wxPoint(0, 0))
                             + scrolled.CalcUnscrolledPosition(wxPoint(0, 0));
    const bool beside = rect.x < visible.x || rect.GetRight() > visible.GetRight();
    const bool below = rect.y < visible.y || rect.GetBottom() > visible.GetBottom();
    if (beside && (scrolled.GetClientSize().y >= scrolled.GetSize().y || in_content.x >= scrolled.GetVirtualSize().x))
        return "beyond the side, no scroll bar reaches it";
    if (below && (scrolled.GetClientSize().x >= scrolled.GetSize().x || in_content.y >= scrolled.GetVirtualSize().y))
        return "beyond the bottom, no scroll bar reaches it";
    return "";
}

} // namespace pelarn::test
