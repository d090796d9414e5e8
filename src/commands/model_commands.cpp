/*
 * Carries out user commands on the models, the editors and the windows by passing each one on to
 * the object that owns the state. The handlers keep nothing between runs: a toggle reads the
 * present setting and writes its opposite, and a command that depends on the edit mode asks the
 * editor manager for it on each run. Some view settings are set through model_view without naming
 * a window, others belong to the current model view or to the UV view.
 */
#include "commands/model_commands.h"

#include "commands/command_targets.h"
#include "core/history.h"
#include "model_editors/model_editor.h"
#include "model_editors/model_editor_manager.h"
#include "models/model_selection_operations.h"
#include "models/model_tree_operations.h"
#include "models/view/model_view.h"
#include "models/view/ui/model_view_window.h"

namespace pelarn {

void undo_command() { history::instance().undo(); }

void redo_command() { history::instance().redo(); }

void model_select_all_command()
{
    model_editor_manager& editors = model_editor_manager::instance();
    if (editors.edit_mode() == edit_mode::elements) select_all_elements_of_selections(true, editors.selectable_element());
}

void model_delete_command()
{
    // The mode alone decides what goes: in element mode the model deletion is not called at all. A
    // further mode would fall to the default and delete nothing until it gets a case here.
    switch (model_editor_manager::instance().edit_mode()) {
    case edit_mode::models: delete_selected_models(); break;
    case edit_mode::elements: delete_selected_elements_of_selections(); break;
    default: break;
    }
}

// Unlike select-all and delete, this does not look at the edit mode; the caller's kinds go on
// unchanged.
void invert_element_selections_command(int element_kinds) { invert_element_selection_of_selections(element_kinds); }

void change_edit_mode_command()
{
    model_editor_manager& editors = model_editor_manager::instance();
    switch (editors.edit_mode()) {
    case edit_mode::models: editors.set_edit_mode(edit_mode::elements); break;
    case edit_mode::elements: editors.set_edit_mode(edit_mode::models); break;
    default: break;
    }
}

void start_model_editor(const std::string& type_name)
{
    model_editor_manager& editors = model_editor_manager::instance();
    // Choosing the same editor twice makes it current first and steps its mode second. The switch
    // returns at once, since falling through would also step the editor that was just chosen.
    if (editors.current_editor_name() != type_name) {
        editors.set_current_by_name(type_name);
        return;
    }
    // A matching name alone does not prove that there is an editor object, so the pointer is
    // tested; when it is null, neither a mode nor a view changes.
    if (model_editor* current = editors.current()) {
        current->next_mode();
        model_view_window::refresh_model_views(false);
    }
}

void start_uv_editor(const std::string& type_name)
{
    // The manager steps the mode of its own current editor here, and no model view is repainted.
    uv_editor_switch& editors = require_uv_editor_manager();
    if (editors.current_editor_name() != type_name)
        editors.set_current_by_name(type_name);
    else
        editors.next_mode_of_current();
}

void toggle_dock_window(const std::string& name)
{
    main_window_services& main = require_main_window();
    main.show_window(name, !main.is_window_shown(name));
}

void set_default_layout_command() { require_main_window().set_default_layout(); }

void toggle_model_view_grid() { model_view::set_grid_shown(!model_view::grid_shown()); }

void toggle_model_view_smooth() { model_view::set_smooth_mode(!model_view::smooth_mode()); }

void toggle_model_view_hide_back() { model_view::set_hide_back(!model_view::hide_back()); }

void toggle_model_view_texture() { model_view::set_texture_shown(!model_view::texture_shown()); }

void toggle_model_view_handle() { model_view::set_handle_shown(!model_view::handle_shown()); }

void toggle_model_view_face_rendered()
{
    if (model_view_window* view = model_view_window::current()) view->set_face_rendered(!view->face_rendered());
}

void toggle_model_view_wire()
{
    if (model_view_window* view = model_view_window::current()) view->set_wire_shown(!view->wire_shown());
}

void split_model_view(bool top_bottom, bool left_right, bool at_current_view)
{
    // Null tells the container that no particular view was asked for. That is why a missing
    // current view returns early below: passing its null on would split as if at_current_view were
    // false.
    model_view_window* view = nullptr;
    if (at_current_view) {
        view = model_view_window::current();
        if (!view) return;
    }
    require_model_view_container().set_split_layout(top_bottom, left_right, view);
}

void toggle_uv_view_handle()
{
    uv_view_operations& view = require_uv_view();
    view.set_handle_shown(!view.handle_shown());
}

void toggle_uv_view_grid()
{
    uv_view_operations& view = require_uv_view();
    view.set_grid_shown(!view.grid_shown());
}

void toggle_uv_view_texture()
{
    uv_view_operations& view = require_uv_view();
    view.set_back_texture_shown(!view.back_texture_shown());
}

void toggle_uv_view_select_separating()
{
    uv_view_operations& view = require_uv_view();
    view.set_select_separating(!view.select_separating());
}

} // namespace pelarn
