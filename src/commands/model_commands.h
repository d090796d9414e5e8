// The commands of the categories "Edit", "Model", "Model editor", "UV editor",
// "Window" and "View option": one call each of the history, the selection operations,
// the editor managers, the model views and the main window.
#pragma once
#include <string>

namespace pelarn {

void undo_command();
void redo_command();

// In element edit mode, every element of the selectable kinds of the selected models
// and their descendants; in any other mode nothing.
void model_select_all_command();
// The selected models (model mode) or their selected elements (element mode), one
// undo step; nothing in any other mode.
void model_delete_command();
void invert_element_selections_command(int element_kinds);
// Model mode becomes element mode and back; any other mode stays.
void change_edit_mode_command();

// The first run makes the editor of that type current; a run while it is current
// steps it to its next mode (and repaints the model views).
void start_model_editor(const std::string& type_name);
void start_uv_editor(const std::string& type_name);

// Shows a hidden dock window and hides a shown one.
void toggle_dock_window(const std::string& name);
void set_default_layout_command();

void toggle_model_view_grid();
void toggle_model_view_smooth();
void toggle_model_view_hide_back();
void toggle_model_view_texture();
void toggle_model_view_handle();
// The current model view's settings; nothing without a current view.
void toggle_model_view_face_rendered();
void toggle_model_view_wire();
// The container's split flags; `at_current_view` keeps the pane of the current model
// view shown (nothing without one), otherwise row 0 and column 0.
void split_model_view(bool top_bottom, bool left_right, bool at_current_view);

void toggle_uv_view_handle();
void toggle_uv_view_grid();
void toggle_uv_view_texture();
void toggle_uv_view_select_separating();

} // namespace pelarn
