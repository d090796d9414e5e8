// Stand-ins for the windows the commands drive: a main window with named dock
// windows, a script panel, a UV view panel, a model view container and a UV editor
// manager, each recording what the commands asked of it.
#pragma once
#include <map>
#include <string>
#include <vector>

#include <wx/frame.h>
#include <wx/panel.h>

#include "commands/command_targets.h"

namespace pelarn::test {

// Logs each call as text in the order it came, so a test can compare the whole sequence:
// open_script("a.py") is logged as open_script(a.py).
class fake_script_panel : public wxPanel, public script_panel_operations {
public:
    // fake_main_window::find_window compares against this window name, so it must stay equal to
    // the name callers ask for.
    explicit fake_script_panel(wxWindow* parent) : wxPanel(parent, wxID_ANY) { SetName(wxT("python_panel")); }
    void open_script(const std::string& path) override { calls.push_back("open_script(" + path + ")"); }
    void open() override { calls.push_back("open"); }
    void reload() override { calls.push_back("reload"); }
    void save() override { calls.push_back("save"); }
    void save_as() override { calls.push_back("save_as"); }
    void close() override { calls.push_back("close"); }
    void undo() override { calls.push_back("undo"); }
    void redo() override { calls.push_back("redo"); }
    void show_search_dialog() override { calls.push_back("show_search_dialog"); }
    void execute() override { calls.push_back("execute"); }
    std::vector<std::string> calls;
};

// The switches are plain fields that the setters write and the getters read back, so a test can
// preset one or check it after a command.
class fake_uv_view_panel : public wxPanel, public uv_view_operations {
public:
    explicit fake_uv_view_panel(wxWindow* parent) : wxPanel(parent, wxID_ANY) { SetName(wxT("uv_view_panel")); }
    bool handle_shown() const override { return handle; }
    void set_handle_shown(const bool& v) override { handle = v; }
    bool grid_shown() const override { return grid; }
    void set_grid_shown(const bool& v) override { grid = v; }
    bool back_texture_shown() const override { return texture; }
    void set_back_texture_shown(const bool& v) override { texture = v; }
    bool select_separating() const override { return separating; }
    void set_select_separating(const bool& v) override { separating = v; }
    void render_uv_image(gl_bitmap& bitmap, const uv& uv_min, const uv& uv_max) override;
    bool handle = true, grid = true, texture = true, separating = false;
    // Counts the calls of render_uv_image, while last_min and last_max hold the range of the
    // latest call only.
    int rendered = 0;
    uv last_min, last_max;
};

class fake_model_view_container : public wxPanel, public model_view_split_operations {
public:
    explicit fake_model_view_container(wxWindow* parent) : wxPanel(parent, wxID_ANY)
    {
        SetName(wxT("model_view_container"));
    }
    void set_split_layout(bool top_bottom, bool left_right, model_view_window* view) override
    {
        // Appended, not replaced: set_split_layout(true, false, v) adds {true, false, v} after the
        // earlier calls.
        splits.push_back({top_bottom, left_right, view});
    }
    struct split {
        bool top_bottom;
        bool left_right;
        // The pointer as it was passed, kept for comparison and not owned.
        model_view_window* view;
    };
    std::vector<split> splits;
};

// A frame with the three dock windows above and named plain panels for the rest.
class fake_main_window : public wxFrame, public main_window_services {
public:
    fake_main_window();
    ~fake_main_window() override;

    wxWindow* window() override { return this; }
    wxWindow* find_window(const std::string& name) const override;
    // at() throws std::out_of_range for a name the constructor did not enter, so a misspelt window
    // name cannot pass as a hidden window.
    bool is_window_shown(const std::string& name) const override { return shown.at(name); }
    // Only the flag changes; the panel itself is neither shown nor hidden, so a test reads the
    // result from the map.
    void show_window(const std::string& name, bool show) override { shown.at(name) = show; }
    void set_default_layout() override { ++default_layouts; }

    // The three panels are child windows of the frame and are deleted by wxWidgets together with
    // it.
    fake_script_panel* script_panel;
    fake_uv_view_panel* uv_panel;
    fake_model_view_container* container;
    std::map<std::string, bool> shown;
    int default_layouts = 0;
};

// Installed from construction to destruction. The destructor clears the installed switch without
// checking whose it is, so keep only one alive at a time.
class fake_uv_editors : public uv_editor_switch {
public:
    fake_uv_editors() { install(this); }
    ~fake_uv_editors() override { install(nullptr); }
    std::string current_editor_name() const override { return current; }
    void set_current_by_name(const std::string& name) override { current = name; }
    void next_mode_of_current() override { ++next_modes; }
    std::string current = "uv_translation_editor";
    int next_modes = 0;
};

} // namespace pelarn::test
