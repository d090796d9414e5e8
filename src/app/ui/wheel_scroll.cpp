#include "app/ui/wheel_scroll.h"

#include <wx/event.h>
#include <wx/scrolwin.h>

namespace pelarn {

bool scroll_by_wheel(wxWindow* window, const wxMouseEvent& wheel)
{
    wxScrolledWindow* scrolled = nullptr;
    for (wxWindow* w = window; w && !scrolled; w = w->GetParent()) scrolled = dynamic_cast<wxScrolledWindow*>(w);
    if (!scrolled) return false;
    int x = 0;
    int y = 0;
    scrolled->GetViewStart(&x, &y);
    const int step = wheel.GetWheelRotation() > 0 ? -1 : 1;
    if (wheel.ControlDown())
        scrolled->Scroll(x + step, y);
    else
        scrolled->Scroll(x, y + step);
    return true;
}

} // namespace pelarn
