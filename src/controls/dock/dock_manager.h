// The front of the docking framework: the main window owns one, hands it every
// dock window with its title and name, and reaches the windows by name through
// it. It keeps the main window's dock panel and the panels of all floating
// frames, shows and hides windows by name, and writes and reads the window
// layout file.
//
// The rule it keeps: a layout is applied completely or not at all. A file that
// cannot be read, or whose contents fail while they are applied (a tab index
// beyond the group's windows, say), leaves the arrangement that was there
// before and raises one std::runtime_error; frames the failed layout made are
// closed again. Layout files are replaced atomically, so a failed save keeps the
// old file.
//
// Panels register themselves when they are made and leave when they are
// destroyed; a manager destroyed first detaches them all. The panels and their
// windows belong to the window tree, never to the manager.
#pragma once
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <wx/string.h>

class wxWindow;

namespace pelarn {

class dock_pane;
class dock_panel;
class floating_frame;
struct window_layout;

class dock_manager {
public:
    // Makes the main panel, a child of `main_window`.
    explicit dock_manager(wxWindow* main_window);
    virtual ~dock_manager();
    dock_manager(const dock_manager&) = delete;
    dock_manager& operator=(const dock_manager&) = delete;

    wxWindow* main_window() const { return main_window_; }
    dock_panel* main_panel() const { return main_panel_; }
    const std::vector<dock_panel*>& panels() const { return panels_; }
    bool docking_enabled() const { return docking_enabled_; }
    void set_docking_enabled(bool enabled) { docking_enabled_ = enabled; }

    // std::invalid_argument "not managed by this manager", "unknown panel".
    void add_panel(dock_panel* panel);
    void remove_panel(dock_panel* panel);

    // std::invalid_argument "no panel exists", "already added window".
    void add_window(wxWindow* window, const wxString& title);
    // std::invalid_argument "not added window".
    void remove_window(wxWindow* window, bool collapse);
    dock_panel* panel_of(wxWindow* window) const;
    dock_pane* pane_of(wxWindow* window) const;
    bool manages(wxWindow* window) const { return panel_of(window) != nullptr; }
    std::vector<wxWindow*> windows() const;
    wxWindow* find_window(const std::string& name) const;
    // The pane under the point in the last registered panel that is shown and
    // has one there, leaving out `passed_over`.
    dock_pane* pane_at(const wxPoint& screen_point, const dock_panel* passed_over = nullptr) const;

    // std::invalid_argument "unknown window" for a name no window has.
    bool is_shown(const std::string& name) const;
    void show(const std::string& name, bool show);
    // std::invalid_argument "unknown window" for a window without a title.
    wxString title(wxWindow* window) const;
    bool has_title(wxWindow* window) const { return titles_.count(window) != 0; }
    std::string title_text(wxWindow* window) const;
    void set_title(wxWindow* window, const wxString& title);

    // The arrangement of every panel, main panel first.
    window_layout current_layout() const;
    // std::runtime_error; see the rule above.
    void apply_layout(const window_layout& layout);
    void save_layout(const std::string& path) const;
    void load_layout_file(const std::string& path);
    void load_layout_string(const std::string& text);

private:
    void load_layout_with(const std::function<window_layout()>& read);
    void apply_layout_steps(const window_layout& layout, std::vector<floating_frame*>& made_frames);

    wxWindow* main_window_;
    dock_panel* main_panel_ = nullptr;
    std::vector<dock_panel*> panels_;
    bool docking_enabled_ = true;
    std::map<wxWindow*, wxString> titles_;
};

} // namespace pelarn
