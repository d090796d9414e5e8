// The windowed start-up's window set: the main window with its nine dock windows,
// each under its fixed name and caption, the shortcut links between the panels and
// the views they serve, the saved layout, and the model editors.
//
// The order of the dock windows is fixed: it is the order of the layout file's
// windows and of the View menu's search by name.
#pragma once
#include <string>
#include <vector>

#include <wx/string.h>

namespace pelarn {

class main_window;

struct dock_window_entry {
    const char* name;
    const char* caption;
};

// The nine dock windows in the order they are added.
const std::vector<dock_window_entry>& dock_window_entries();

// Makes the main window, adds the nine dock windows, links their shortcut keys,
// restores the layout and shows the window. The caller makes it the top window.
main_window* create_main_window();

// Adds the model editors to their manager in their fixed order and makes the
// primitive creator current.
void register_model_editors();

} // namespace pelarn
