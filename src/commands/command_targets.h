// What the built-in commands act on beyond the document: the main window with its dock
// windows, and faces of the windows and tools the commands drive (the script panel, the
// UV view panel, the model view container, the UV editor manager).
//
// The commands know these only through the faces below: each window implements its
// face and the main window (or the UV editor manager) installs itself, so the command
// table is complete before those windows exist and works as soon as they do.
//
// The rule it keeps: a command whose target is missing raises std::logic_error
// "<what> is not available" (through `require_*`), never does nothing in silence and
// never dereferences a null window. Scripts see the exception; a menu or key only
// exists while its window does.
#pragma once
#include <string>

#include "core/uv.h"

class wxWindow;

namespace pelarn {

class gl_bitmap;
class model_view_window;

// The main window as the commands see it. Dock windows are named ("model_view_container",
// "uv_view_panel", "python_panel", ...).
class main_window_services {
public:
    virtual ~main_window_services() = default;
    // The parent of the dialogs the commands create once and keep.
    virtual wxWindow* window() = 0;
    // Null for a name no dock window has.
    virtual wxWindow* find_window(const std::string& name) const = 0;
    virtual bool is_window_shown(const std::string& name) const = 0;
    virtual void show_window(const std::string& name, bool show) = 0;
    virtual void set_default_layout() = 0;

    // The main window installs itself when it is built and removes itself (null) when
    // it goes; null while there is none.
    static void install(main_window_services* services);
    static main_window_services* installed();
};

// The script panel's operations that the "python_edit_" commands run.
class script_panel_operations {
public:
    virtual ~script_panel_operations() = default;
    // The empty path opens a new empty script tab.
    virtual void open_script(const std::string& path) = 0;
    virtual void open() = 0;
    virtual void reload() = 0;
    virtual void save() = 0;
    virtual void save_as() = 0;
    virtual void close() = 0;
    virtual void undo() = 0;
    virtual void redo() = 0;
    virtual void show_search_dialog() = 0;
    virtual void execute() = 0;
};

// The UV view of the UV view panel: its display settings and the off-screen picture.
class uv_view_operations {
public:
    virtual ~uv_view_operations() = default;
    virtual bool handle_shown() const = 0;
    virtual void set_handle_shown(const bool& value) = 0;
    virtual bool grid_shown() const = 0;
    virtual void set_grid_shown(const bool& value) = 0;
    virtual bool back_texture_shown() const = 0;
    virtual void set_back_texture_shown(const bool& value) = 0;
    virtual bool select_separating() const = 0;
    virtual void set_select_separating(const bool& value) = 0;
    // Draws the UV layout of the selected meshes into the bitmap, the rectangle from
    // uv_min to uv_max filling it.
    virtual void render_uv_image(gl_bitmap& bitmap, const uv& uv_min, const uv& uv_max) = 0;
};

// The model view container's split layout.
class model_view_split_operations {
public:
    virtual ~model_view_split_operations() = default;
    // Top/bottom and left/right splits on or off; the pane of `view` (row 0 and column
    // 0 for null) decides which row and column stay shown while a split is off.
    virtual void set_split_layout(bool top_bottom, bool left_right, model_view_window* view) = 0;
};

// The UV editor manager as the start commands see it.
class uv_editor_switch {
public:
    virtual ~uv_editor_switch() = default;
    // Empty when no editor is current.
    virtual std::string current_editor_name() const = 0;
    virtual void set_current_by_name(const std::string& name) = 0;
    // `next_mode` of the current editor; nothing when there is none.
    virtual void next_mode_of_current() = 0;

    static void install(uv_editor_switch* manager);
    static uv_editor_switch* installed();
};

// Each raises std::logic_error "<what> is not available" when the target is missing.
main_window_services& require_main_window();
script_panel_operations& require_script_panel();
uv_view_operations& require_uv_view();
model_view_split_operations& require_model_view_container();
uv_editor_switch& require_uv_editor_manager();

// The parent of the dialogs a command keeps: the main window, else the application's
// top window (null when there is none).
wxWindow* command_dialog_parent();
// The parent of file dialogs and message boxes: the application's top window.
wxWindow* command_top_window();

} // namespace pelarn
