#include "app/ui/window_lock.h"

#include <utility>

#include <wx/dialog.h>
#include <wx/toplevel.h>

namespace pelarn {

window_lock::window_lock(wxWindow* frame, std::function<bool(wxWindow*)> holds_dock_window)
    : frame_(frame), holds_dock_window_(std::move(holds_dock_window))
{
}

window_lock::~window_lock()
{
    if (locked_) wxEvtHandler::RemoveFilter(this);
}

void window_lock::lock()
{
    if (locked_) return;
    locked_ = true;
    for (wxWindow* top : wxTopLevelWindows) lock_window(top);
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

void window_lock::lock_window(wxWindow* top)
{
    const auto* dialog = wxDynamicCast(top, wxDialog);
    // A modal dialog counts as modal from before it is shown.
    if (top == frame_ || !top->IsShown() || !top->IsEnabled() || (dialog && dialog->IsModal()) ||
        holds_dock_window_(top))
        return;
    top->Disable();
    locked_windows_.emplace_back(top);
}

int window_lock::FilterEvent(wxEvent& event)
{
    if (event.GetEventType() == wxEVT_SHOW && static_cast<wxShowEvent&>(event).IsShown()) {
        auto* window = wxDynamicCast(event.GetEventObject(), wxWindow);
        if (window && window->IsTopLevel()) lock_window(window);
    }
    return Event_Skip;
}

} // namespace pelarn
