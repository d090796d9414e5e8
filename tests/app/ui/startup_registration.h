// The static objects and file handlers that start-up registers, registered once per
// test program: every fixture that builds a main window needs them, and registering
// a static object twice is refused.
#pragma once
#include "app/application_startup.h"

namespace pelarn::test {

inline void register_startup_objects_once()
{
    static const bool registered = [] {
        register_static_objects();
        register_file_handlers();
        // The renderer's effects, so the Effects page lists them as the program's does.
        register_rendering_effects();
        return true;
    }();
    (void)registered;
}

} // namespace pelarn::test
