// The "Models" dock window: a tool bar and the model tree above, the property panel
// of the main selection's class below, split by a sash whose place is kept in the
// configuration.
//
// The lower pane follows the selection and the tree from the class-wide model
// signals, so it shows the right panel whoever changed them (the tree, an undo, a
// script). The model operations run here refuse bad requests with exceptions; the
// panel shows them and leaves the document as it was.
#pragma once
#include <cstddef>
#include <memory>
#include <string>

#include <boost/signals2/connection.hpp>
#include <wx/splitter.h>

#include "core/event_args.h"

class wxMenu;

namespace pelarn {

class model;
class model_tree_view;
class property_panel_container;
class shortcut_manager;
class tool_bar;

class model_list_panel : public wxSplitterWindow {
public:
    enum : int {
        new_model_id = 0,
        copy_id = 1,
        delete_id = 2,
        compose_id = 3,
        divide_id = 4,
        new_polygon_mesh_id = 5,
        new_group_id = 6,
        new_camera_id = 7,
        new_directional_light_id = 8,
        new_point_light_id = 9,
        new_line_light_id = 10,
        new_plane_light_id = 11,
        new_ambient_light_id = 12,
        new_template_id = 13,
        new_skeleton_id = 14,
    };
    static constexpr int default_split_pos = 150;

    explicit model_list_panel(wxWindow* parent);
    ~model_list_panel() override;

    property_panel_container* property_container() const { return container_; }
    model_tree_view* tree_view() const { return tree_view_; }
    shortcut_manager& shortcuts() { return *shortcuts_; }
    wxMenu* new_model_menu() const { return new_model_menu_.get(); }

    void restore_split_pos();
    // Names the model after `base`, adds it to the document and links it right after
    // the main selection, all as one undo step named `group`; then selects it alone.
    void add_new_model(model* m, const std::string& base, const std::string& group);
    // A template plane of the image file, added as "template<n>" and then renamed
    // after the file as a step of its own; a file that cannot be read is reported and
    // adds nothing.
    void add_template(const std::string& path);
    // Runs a tool or menu command by id; the "New model" menu is shown at `where`.
    void run_command(int id);
    // How many times the main selection has been worked out: the work, for tests to bound.
    std::size_t main_selection_lookups() const { return main_selection_lookups_; }

private:
    void on_command(wxCommandEvent& e);
    void on_size(wxSizeEvent& e);
    void on_model_property_changed(const property_event_args& e);
    void on_model_tree_changed(const collection_changed_args<model*>& e);
    // A step on many models (a bulk delete, its undo, a range selection) moves the
    // main selection once per model: the pane is worked out once, after the step has
    // run its course, and a shown model that left (`shown_leaves`) is let go at once.
    void follow_main_selection(bool shown_leaves);
    void show_main_selection();

    std::unique_ptr<wxMenu> new_model_menu_;
    std::unique_ptr<shortcut_manager> shortcuts_;
    tool_bar* tools_ = nullptr;
    model_tree_view* tree_view_ = nullptr;
    property_panel_container* container_ = nullptr;
    // The restored sash position while the splitter has no real size yet, else -1:
    // the sash gravity would move a position set before the first real size.
    int pending_split_pos_ = -1;
    // The main selection whose panel is shown: a change of the tree that cannot
    // change it leaves the pane as it is without walking the tree.
    model* shown_main_ = nullptr;
    std::size_t main_selection_lookups_ = 0;
    bool main_selection_pending_ = false;
    boost::signals2::scoped_connection property_connection_, tree_connection_;
};

} // namespace pelarn
