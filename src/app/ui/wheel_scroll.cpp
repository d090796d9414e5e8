/*
 * Moves the nearest scrolled ancestor one unit per wheel event and, independently, turns off GTK's
 * overlay scroll bars through functions looked up by name at run time.
 */
#include "app/ui/wheel_scroll.h"

#include <wx/event.h>
#include <wx/scrolwin.h>

#include "util/toolkit_symbol.h"

namespace pelarn {

bool scroll_by_wheel(wxWindow* window, const wxMouseEvent& wheel)
{
    wxScrolledWindow* scrolled = nullptr;
    for (wxWindow* w = window; w && !scrolled; w = w->GetParent()) scrolled = dynamic_cast<wxScrolledWindow*>(w);
    if (!scrolled) return false;
    int x = 0;
    int y = 0;
    scrolled->GetViewStart(&x, &y);
    // Only the sign counts: with the view at row 5, rotations of 120 and 240 both lead to row 4.
    const int step = wheel.GetWheelRotation() > 0 ? -1 : 1;
    if (wheel.ControlDown())
        scrolled->Scroll(x + step, y);
    else
        scrolled->Scroll(x, y + step);
    // True even at the end of the range, where nothing moves: the application's filter then still
    // consumes the event.
    return true;
}

void keep_scroll_bars_shown()
{
    using settings_call = void* (*)();
    using set_call = void (*)(void*, const char*, ...);
    using find_call = void* (*)(void*, const char*);
    const auto settings = toolkit_symbol<settings_call>("gtk_settings_get_default");
    const auto set = toolkit_symbol<set_call>("g_object_set");
    const auto find_property = toolkit_symbol<find_call>("g_object_class_find_property");
    if (!settings || !set || !find_property) return;
    // Null when GTK has no default screen.
    void* object = settings();
    // GObject's class is the first field of every instance.
    if (!object || !find_property(*static_cast<void**>(object), "gtk-overlay-scrolling")) return;
    set(object, "gtk-overlay-scrolling", 0, nullptr);
}

} // namespace pelarn
