// The "UV view" dock window: the option tool bar on top (display toggles, snapping
// with its interval, unify, detach, save), the UV tools' tool bar on the left, the UV
// view filling the rest and a status bar with the current tool's help and the uv
// under the pointer. It owns the UV view's shortcut keys ("uvview-shortcut.xml") and
// keeps the view's display settings in the configuration between runs.
//
// It is the face through which the commands reach the UV view (the display toggles
// and the offscreen picture). Its slots on
// the process-wide UV editor manager and on the current tool are scoped connections:
// the panel can go at any time.
#pragma once
#include <memory>
#include <string>

#include <boost/signals2/connection.hpp>
#include <wx/panel.h>

#include "commands/command_targets.h"
#include "core/shortcut_keys.h"
#include "core/event_args.h"

class wxStatusBar;
class wxUpdateUIEvent;

namespace pelarn {

class shortcut_manager;
class tool_bar;
class uv_view_window;

class uv_view_panel : public wxPanel, public uv_view_operations {
public:
    enum tool_id : int {
        handle_id = 0,
        grid_id = 1,
        texture_id = 2,
        hide_unselected_faces_id = 3,
        select_separating_id = 4,
        snap_id = 5,
        unify_id = 6,
        detach_id = 7,
        save_id = 8,
        first_editor_id = 9,
        last_editor_id = 13,
    };

    explicit uv_view_panel(wxWindow* parent);
    ~uv_view_panel() override;

    uv_view_window* view() const { return view_; }
    tool_bar* option_bar() const { return option_bar_; }
    tool_bar* editor_bar() const { return editor_bar_; }
    wxStatusBar* status_bar() const { return status_bar_; }
    shortcut_manager& shortcuts() { return *shortcuts_; }
    // The built-in keys of the UV view, in registration order.
    static const std::vector<shortcut_key>& default_shortcut_keys();

    // The tool type name of an editor tool-bar id; empty for other ids.
    static std::string editor_name_of(int id);

    void on_tool(wxCommandEvent& e);
    void on_update_ui(wxUpdateUIEvent& e);

    // --- the commands' face ---
    bool handle_shown() const override;
    void set_handle_shown(const bool& value) override;
    bool grid_shown() const override;
    void set_grid_shown(const bool& value) override;
    bool back_texture_shown() const override;
    void set_back_texture_shown(const bool& value) override;
    bool select_separating() const override;
    void set_select_separating(const bool& value) override;
    void render_uv_image(gl_bitmap& bitmap, const uv& uv_min, const uv& uv_max) override;

private:
    void build_option_bar();
    void build_editor_bar();
    void register_default_shortcuts();
    void read_settings();
    void write_settings();
    void on_view_property(const property_event_args& e);
    void on_manager_property(const property_event_args& e);
    void follow_current_editor();
    void show_help_text();

    uv_view_window* view_ = nullptr;
    tool_bar* option_bar_ = nullptr;
    tool_bar* editor_bar_ = nullptr;
    wxStatusBar* status_bar_ = nullptr;
    std::unique_ptr<shortcut_manager> shortcuts_;
    std::string shortcut_file_;
    boost::signals2::scoped_connection view_connection_;
    boost::signals2::scoped_connection manager_connection_;
    boost::signals2::scoped_connection editor_connection_;

    wxDECLARE_EVENT_TABLE();
};

} // namespace pelarn
