// A function of the GUI toolkit (GTK, GDK, GLib), found among the symbols the
// toolkit's libraries already loaded into the process. The program builds without
// the toolkit's headers: the few calls it makes itself are looked up by name.
// Null when the toolkit in use has no such function (another toolkit, or an older
// one): callers then leave the toolkit's own behaviour alone.
#pragma once
#include <dlfcn.h>

namespace pelarn {

template <typename Function>
Function toolkit_symbol(const char* name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_DEFAULT, name));
}

// GDK's window of a toolkit widget (a window's handle): null before the widget is
// realized, or where the toolkit has no such call.
inline void* toolkit_window_of(void* widget)
{
    static const auto window_of = toolkit_symbol<void* (*)(void*)>("gtk_widget_get_window");
    return window_of && widget ? window_of(widget) : nullptr;
}

} // namespace pelarn
