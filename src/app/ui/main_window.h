// The program's one top-level frame: the docking area with the nine dock windows,
// the menu bar, the main shortcut keys, and a title naming the open document.
//
// It remembers its normal (neither maximized nor iconized) position and size, and
// whether it was maximized, for the next start, restores and saves the window layout, shows a progress dialog
// while the document reads or writes a file, accepts dropped files and asks to save
// a modified document before it closes. A close never loses changes silently: when
// the user asks to save and the save is cancelled or fails, the window stays open.
#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <wx/frame.h>

#include "commands/command_targets.h"
#include "core/shortcut_keys.h"
#include "util/disconnector.h"

class wxCloseEvent;
class wxDropFilesEvent;
class wxMenu;
class wxMaximizeEvent;
class wxMenuItem;
class wxMoveEvent;
class wxSizeEvent;
class wxUpdateUIEvent;

namespace pelarn {

class dialog_placement;
class message_box_fitting;
class dock_manager;
class event_args;
class progress_dialog;
class property_event_args;
class py_menu;
class shortcut_manager;
class window_lock;

// The commands reach it as their main_window_services: it installs itself while it lives.
class main_window : public wxFrame, public main_window_services {
public:
    static constexpr int default_x = 40;
    static constexpr int default_y = 40;
    static constexpr int default_width = 800;
    static constexpr int default_height = 600;

    // Menu ids (see the menu bar).
    enum {
        id_first_dock_toggle = 19,
        id_last_dock_toggle = 29,
        id_set_default_layout = 30,
        id_help = 55,
        id_about = 56,
        id_recent_files = 57,
        id_first_recent_file = 100,
        id_last_recent_file = 132,
        id_first_script_item = 10000,
        id_last_script_item = 20000,
    };

    main_window();
    ~main_window() override;

    // Names the window and adds it with its title to the docking area.
    void add_window(wxWindow* window, const wxString& title, const std::string& name);
    // The saved geometry and layout, over the default layout; once, after the dock
    // windows were added.
    void load_layout();
    // The built-in layout at the default position and size.
    void set_default_layout() override;
    // The first show lays the frame out at its own size, not at the toolkit's
    // placeholder while the window manager is asked for the border.
    bool Show(bool show = true) override;

    wxWindow* window() override { return this; }
    // The first dock window with the name; null when there is none.
    wxWindow* find_window(const std::string& name) const override;
    // std::invalid_argument "unknown window" for a name no dock window has.
    bool is_window_shown(const std::string& name) const override;
    void show_window(const std::string& name, bool show) override;

    // Locks every dock window but those listed (a render locks the windows but its
    // own panel), and the other windows beside the frame, such as the dialogs of
    // scripts, whose handlers change the document too: those open now and those
    // first shown until the windows are enabled again (window_lock). Enabling gives
    // back what the lock took; `leave_alone` is then not used.
    void enable_windows(bool enable, const std::vector<wxWindow*>& leave_alone);
    void enable_menus(bool enable);

    // "<file name> - pelarn", or "Untitled - pelarn" for a document without a file.
    void update_title();

    // One of the six named menus ("file", "edit", "view", "mesh", "skeleton",
    // "extension"); null for any other name.
    py_menu* find_menu(const std::string& name) const;
    // The built-in keys of the main window, in registration order.
    static const std::vector<shortcut_key>& default_shortcut_keys();

    dock_manager& docks() const { return *docks_; }
    shortcut_manager& shortcuts() const { return *shortcuts_; }
    wxMenu* recent_files_menu() const { return recent_files_menu_; }
    progress_dialog* current_progress_dialog() const { return progress_; }
    wxPoint remembered_position() const { return wxPoint(x_, y_); }
    wxSize remembered_size() const { return wxSize(w_, h_); }

    // The steps the menus, the close sequence and dropped files share.
    // Saves the document, asking for a file when it has none (or when `always_ask`).
    // False when the user cancelled or the save failed (the error was shown).
    bool save_document(bool always_ask);
    // Asks to save a modified document. False when the user cancelled, or answered
    // Yes and the save did not happen: the document must then not be replaced.
    bool confirm_replacing_document();
    // Opens the path as the document and offers the settings dialog after a file of
    // another format; errors are shown.
    void open_document(const std::string& path);
    // Imports the files in order as one undo step; stops at the first failure.
    void import_files(const std::vector<std::string>& paths);
    // Opens the recent file at the index, asking to save first; beyond the list, nothing.
    void open_recent_file(int index);
    // What a drop does after the user chose: open the first file (true) or import them all.
    void handle_dropped_files(const std::vector<std::string>& paths, bool open_first);

    // "<type for user> (*.<type>)|*.<type>" for every handler that saves, then all files.
    static wxString save_wildcard();
    // Rebuilds the recent-files submenu from the document's list.
    void rebuild_recent_files_menu();

private:
    void build_menu_bar();
    void register_default_shortcuts();

    void on_close(wxCloseEvent& event);
    void on_move(wxMoveEvent& event);
    void on_size(wxSizeEvent& event);
    void on_maximize(wxMaximizeEvent& event);
    void on_menu(wxCommandEvent& event);
    void on_update_menu(wxUpdateUIEvent& event);
    void on_drop_files(wxDropFilesEvent& event);
    void on_document_reset(event_args);
    void on_document_property(const property_event_args& e);
    // Holds the model views' drawing while a file operation runs.
    void hold_painting_for_file_operation(bool hold);

    bool is_normal_state() const;
    void apply_default_geometry();
    // Whether a move or size event gives the normal position and size to remember.
    bool event_geometry_is_normal();
    // The client area of the frame's display: what a maximized frame covers.
    wxRect maximized_area() const;
    int ask_to_save() const;

    std::unique_ptr<dock_manager> docks_;
    std::unique_ptr<shortcut_manager> shortcuts_;
    std::string layout_path_;
    progress_dialog* progress_ = nullptr;
    // The windows beside the frame that a render locks.
    std::unique_ptr<window_lock> lock_;
    // While the frame lives, the dialogs open centred on their parents.
    std::unique_ptr<dialog_placement> placement_;
    std::unique_ptr<message_box_fitting> box_fitting_;
    bool painting_held_ = false;
    // Set from a start that restores the maximized state until the frame reports it,
    // or is shown at another size than the client area's.
    bool maximizing_ = false;
    // Set by the first close request that goes on (past the save question): the
    // window is going, and a second request (a second click on the close box while
    // the window is slow to go) must not ask about, or save, the emptied document.
    bool closing_ = false;
    // Whether the frame was maximized when the close went on.
    bool maximized_at_close_ = false;
    // Set by Set default layout on a maximized frame until the frame is back in the
    // normal state, where the default geometry is given again.
    bool default_geometry_pending_ = false;
    int x_ = default_x;
    int y_ = default_y;
    int w_ = default_width;
    int h_ = default_height;
    std::string shortcut_path_;
    std::map<std::string, py_menu*> menus_;
    wxMenu* recent_files_menu_ = nullptr;
    std::vector<wxMenuItem*> registered_items_;
    // Declared last: cut before the members the handlers use go.
    disconnector connections_;

    wxDECLARE_EVENT_TABLE();
};

} // namespace pelarn
