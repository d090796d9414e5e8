#include "app/ui/window_lock.h"

#include <algorithm>
#include <utility>

#include <wx/dialog.h>
#include <wx/toplevel.h>

namespace pelarn {

namespace {

// A top-level window that is no frame or dialog: the toolkit's pop-ups, opened by a
// control of another window.
bool is_pop_up(wxWindow* top) { return !wxDynamicCast(top, wxTopLevelWindow); }

} // namespace

window_lock::window_lock(wxWindow* frame, std::function<std::vector<wxWindow*>()> dock_windows)
    : frame_(frame), dock_windows_(std::move(dock_windows))
{
}

window_lock::~window_lock()
{
    if (locked_) wxEvtHandler::RemoveFilter(this);
}

void window_lock::lock(const std::vector<wxWindow*>& leave_alone)
{
    if (locked_) return;
    locked_ = true;
    for (wxWindow* w : dock_windows_())
        if (std::find(leave_alone.begin(), leave_alone.end(), w) == leave_alone.end()) disable(w);
    for (wxWindow* top : wxTopLevelWindows) lock_top_level(top);
    // The pop-ups open now are not listed among the top-level windows: they are found
    // below the windows that opened them, which are locked or left by now.
    for (wxWindow* top : wxTopLevelWindows) lock_open_pop_ups(*top);
    // The show event of a window reaches the filters after the toolkit showed it and
    // before it takes any input.
    wxEvtHandler::AddFilter(this);
}

void window_lock::unlock()
{
    if (!locked_) return;
    locked_ = false;
    wxEvtHandler::RemoveFilter(this);
    for (const wxWeakRef<wxWindow>& w : locked_windows_)
        if (w) w->Enable();
    locked_windows_.clear();
}

void window_lock::lock_top_level(wxWindow* top)
{
    if (top == frame_ || !top->IsShown()) return;
    if (is_pop_up(top)) {
        // Shown after the window that opens it was locked or left: the pop-up follows.
        if (top->GetParent() && top->GetParent()->IsEnabled()) return;
    } else {
        const auto* dialog = wxDynamicCast(top, wxDialog);
        // A modal dialog counts as modal from before it is shown.
        if (dialog && dialog->IsModal()) return;
        const std::vector<wxWindow*> docked = dock_windows_();
        if (std::any_of(docked.begin(), docked.end(), [top](wxWindow* w) { return wxGetTopLevelParent(w) == top; }))
            return;
    }
    disable(top);
}

void window_lock::lock_open_pop_ups(wxWindow& parent)
{
    for (wxWindow* child : parent.GetChildren()) {
        if (child->IsTopLevel() && is_pop_up(child)) lock_top_level(child);
        lock_open_pop_ups(*child);
    }
}

void window_lock::disable(wxWindow* window)
{
    if (!window->IsThisEnabled()) return;
    window->Disable();
    locked_windows_.emplace_back(window);
}

int window_lock::FilterEvent(wxEvent& event)
{
    if (event.GetEventType() == wxEVT_SHOW && static_cast<wxShowEvent&>(event).IsShown()) {
        auto* window = wxDynamicCast(event.GetEventObject(), wxWindow);
        if (window && window->IsTopLevel()) lock_top_level(window);
    }
    return Event_Skip;
}

} // namespace pelarn
