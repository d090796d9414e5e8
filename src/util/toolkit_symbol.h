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

} // namespace pelarn
