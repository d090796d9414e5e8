#include "python/gui/window_deletion.h"

#include <vector>

#include <wx/app.h>
#include <wx/weakref.h>
#include <wx/window.h>

#include "python/gui/py_window.h"

namespace pelarn::py::gui {

namespace window_deletion_detail {

std::vector<wxWeakRef<wxWindow>>& waiting()
{
    static std::vector<wxWeakRef<wxWindow>> list;
    return list;
}

// Children first, so a handler connected to a child's end sees its parent still set.
void announce_subtree(wxWindow* window)
{
    for (wxWindow* child : window->GetChildren()) announce_subtree(child);
    if (auto* events = dynamic_cast<py_window_events*>(window)) events->detach();
    py_window_destroyed()(window);
}

void on_deletion_idle(wxIdleEvent& event)
{
    // No request for more idle time while a handler keeps an emission open (say, in
    // a modal dialog): the next idle after it returns does the work.
    destroy_deleted_windows();
    event.Skip();
}

} // namespace window_deletion_detail

void delete_script_window(wxWindow* window)
{
    window_deletion_detail::announce_subtree(window);
    window->Hide();
    static bool idle_bound = false;
    if (!idle_bound && wxTheApp) {
        idle_bound = true;
        wxTheApp->Bind(wxEVT_IDLE, &window_deletion_detail::on_deletion_idle);
    }
    window_deletion_detail::waiting().emplace_back(window);
}

int destroy_deleted_windows()
{
    auto& waiting = window_deletion_detail::waiting();
    if (window_emission_scope::active()) return static_cast<int>(waiting.size());
    // Destroying may run handlers that delete more windows: take the list first.
    std::vector<wxWeakRef<wxWindow>> now;
    now.swap(waiting);
    for (auto& window : now)
        if (window) window->Destroy();
    return static_cast<int>(waiting.size());
}

} // namespace pelarn::py::gui
