// How a script window is deleted: at once for scripts, at idle for the toolkit.
//
// Rule: `delete_script_window` clears every accessor and window connection of the
// window and of all its descendants at once (they emit `py_window_destroyed`), stops
// their signals from firing, hides the window and destroys it at the next idle time
// at which no script window signal is being emitted. A handler may therefore delete
// its own window, or its parent dialog, and the slots after it still run on a live
// signal. A window that its parent destroys first is simply forgotten.
#pragma once
#include "python/scripting_modules.h"

class wxWindow;

namespace pelarn::py::gui {

PELARN_SCRIPT_EXPORT void delete_script_window(wxWindow* window);

// Destroys the windows waiting for idle now, unless an emission is under way;
// returns how many still wait. The idle handler calls it; tests may too.
PELARN_SCRIPT_EXPORT int destroy_deleted_windows();

} // namespace pelarn::py::gui
