// The dock window in which the user sees and edits the scene: the option tool bar on
// top, the editor tool bar down the left edge beside a splitter with a 2 x 2 grid of
// panes (one model view each), and the message line with the cursor position at the
// bottom. It owns the shortcut keys of the model views, with their own file in the
// per-user folder, and it alone reads and writes the configuration keys that begin
// with "model_view." (the view type of each slot, the split layout, the class-wide
// view settings): when it is built and when it goes.
//
// Rules it keeps:
// - GTK sizes a window only when it is shown, a dock area lays out in steps, and the
//   splitter keeps its proportions when it grows: a saved sash position is therefore
//   set again at every size the container gets until it is on screen and idle, so no
//   growth from a provisional size can scale it away.
// - A stored view type outside the eight types gives the slot's default, and stored
//   float settings are clamped (models/view/model_view_config.h).
// - A message shown on the message line goes back to the editor's help text at the
//   first timer tick at least 5 s after the last tick that found no message; the ticks
//   are measured on a steady clock, so changing the wall clock neither keeps a message
//   up nor drops it early.
#pragma once
#include <chrono>
#include <string>
#include <vector>

#include <boost/signals2/connection.hpp>
#include <wx/panel.h>
#include <wx/timer.h>

#include "commands/command_targets.h"
#include "commands/shortcut_manager.h"
#include "core/event_args.h"

class wxStaticText;
class wxTextCtrl;

namespace pelarn {

class model_view_pane;
class model_view_window;
class splitter_window;
class tool_bar;

class model_view_container : public wxPanel, public model_view_split_operations {
public:
    // Ids of the option bar's buttons, of the editor buttons and of the message timer.
    enum id : int {
        handle_id = 1,
        smooth_id = 2,
        grid_id = 3,
        hide_back_id = 5,
        texture_id = 6,
        snap_id = 7,
        point_selectable_id = 8,
        line_selectable_id = 9,
        plane_selectable_id = 10,
        message_timer_id = 11,
        first_editor_id = 12,
        last_editor_id = 28,
    };
    static constexpr int message_period_ms = 5000;

    // One button of the editor tool bar: it runs `command` and is held down while the
    // editor named `editor` is the current one.
    struct editor_button {
        int id;
        const char* label;
        const char* help;
        const char* picture;
        const char* command;
        const char* editor;
    };
    static const std::vector<editor_button>& editor_buttons();
    // The built-in keys of the model views, in registration order.
    static const std::vector<shortcut_key>& default_shortcut_keys();

    explicit model_view_container(wxWindow* parent);
    // Saves the settings and the shortcut file.
    ~model_view_container() override;

    // Reads the split layout from the configuration into the splitter; the saved sash
    // waits for the first real size when the container has none yet.
    void restore_split();
    // `pane`: null or one of the four panes; its cell becomes the shown row and column.
    void set_split_layout(bool horizontal, bool vertical, wxWindow* pane);
    // The same for the pane that holds `view` (the split commands).
    void set_split_layout(bool top_bottom, bool left_right, model_view_window* view) override;
    model_view_window* view_at(int row, int column) const;
    model_view_pane* pane_at(int row, int column) const;

    splitter_window* splitter() const { return splitter_; }
    tool_bar* option_tool_bar() const { return option_bar_; }
    tool_bar* editor_tool_bar() const { return editor_bar_; }
    wxTextCtrl* message_line() const { return message_line_; }
    wxStaticText* cursor_text() const { return cursor_text_; }

    // The model views' keys, for the shortcut dialog.
    shortcut_manager& shortcuts() { return shortcuts_; }
    const std::string& shortcut_file() const { return shortcut_file_; }

    bool is_message_shown() const { return message_shown_; }
    void show_message(const wxString& text);
    void clear_message();
    void show_editor_help();
    const wxString& help_text() const { return help_text_; }

    // Handlers, public so tests send them synthetic events.
    void on_tool(wxCommandEvent& event);
    void on_update_ui(wxUpdateUIEvent& event);
    void on_timer(wxTimerEvent& event);
    // The timer step at a given steady-clock time.
    void on_timer_at(std::chrono::steady_clock::time_point now);
    void on_size(wxSizeEvent& event);

private:
    void load_settings();
    void save_settings();
    void build_option_tool_bar();
    void build_editor_tool_bar();
    void build_message_line();
    void register_default_shortcuts();
    void lay_out_children();
    void on_idle(wxIdleEvent& event);
    // The saved sash for a splitter of `client`'s size.
    wxPoint pending_sash_at(const wxSize& client) const;

    void on_view_property_changed(const property_event_args& e);
    void on_manager_property_changed(const property_event_args& e);
    void on_editor_property_changed(const property_event_args& e);
    void subscribe_current_editor();

    tool_bar* option_bar_ = nullptr;
    tool_bar* editor_bar_ = nullptr;
    bool split_initialised_ = false;
    // A saved sash position set again at every size until the window is shown and idle.
    bool split_pending_ = false;
    wxPoint pending_sash_;
    // The splitter's size when `pending_sash_` was saved; 0 where unknown (kept as is).
    wxSize pending_of_;
    shortcut_manager shortcuts_;
    std::string shortcut_file_;
    wxTextCtrl* message_line_ = nullptr;
    wxStaticText* cursor_text_ = nullptr;
    splitter_window* splitter_ = nullptr;
    boost::signals2::scoped_connection editor_connection_;
    boost::signals2::scoped_connection class_connection_;
    boost::signals2::scoped_connection manager_connection_;
    bool message_shown_ = false;
    wxTimer timer_;
    wxString help_text_;
    bool has_quiet_tick_ = false;
    std::chrono::steady_clock::time_point last_quiet_tick_;

    wxDECLARE_EVENT_TABLE();
};

} // namespace pelarn
