/*
 * Keeps the built-in commands as one constant table and hands each row to the command manager in a
 * single pass. A row points at a function directly, or at a small lambda when the function behind
 * it takes arguments or belongs to the script panel. Such a lambda fixes the arguments, so that
 * several commands share one function, or looks the panel up on each run instead of keeping a
 * pointer to it. Registration runs none of these functions; it only passes them on. The message
 * catalogs have to be loaded before that pass, since the user texts are looked up during it.
 */
#include "commands/builtin_commands.h"

#include <wx/intl.h>

#include "commands/command_manager.h"
#include "commands/command_targets.h"
#include "commands/file_commands.h"
#include "commands/mesh_commands.h"
#include "commands/model_commands.h"
#include "commands/rendering_commands.h"
#include "commands/uv_commands.h"

namespace pelarn {

namespace {

// One row of the table, an aggregate filled by position. The order here is category, name, user
// text, function, while the manager's `add` is given the name first. The first three fields have
// the same type, so a row with two of them swapped still compiles and would hand over "File" as a
// command name. A field inserted anywhere but at the end shifts the values of every row, and
// fields left out at the end of a row become null. The pointers refer to string literals, which
// live as long as the program, so a row owns nothing.
struct builtin_command_row {
    // The group the command belongs to. Nothing ties the rows of a group together but equal text,
    // so each row has to repeat the exact spelling: one written "UV Editor" beside the "UV editor"
    // rows would carry a category of its own. "Model" and "Model editor" are two separate
    // categories, and so are "UV" and "UV editor".
    const char* category;
    // The key that identifies the command, not marked for translation and so the same in every
    // language. It has to be unique over the whole table, not just within its category, because
    // all rows go to one manager that refuses a name already used. The prefixes keep similar
    // commands apart: "undo" and "python_edit_undo", or "model_view_toggle_grid" and
    // "uv_view_toggle_grid". A name that is changed here has to be changed wherever menus, keys or
    // scripts use it.
    const char* name;
    // The text that is looked up in the catalog. Changing a single letter makes it a different
    // key, so the catalogs have to be changed with it; until then the lookup finds nothing and
    // gives back the English text, and the command is registered all the same. wxTRANSLATE does
    // not translate anything: it expands to the bare literal, which is why the table can be built
    // before a catalog is loaded.
    const char* user_text;
    // What the command runs. A plain function pointer carries no state, so only a lambda without
    // captures converts to it, and the arguments have to be constants written in its body. The
    // four invert rows show this: they pass 1 for points, 2 for lines and 4 for planes, one bit
    // each, and 7 for elements of all three kinds, since 1 + 2 + 4 = 7. The split rows likewise
    // pass true, true, false for 4 panes and false, false, true for a single one.
    void (*func)();
};

// wxTRANSLATE marks the texts for the catalog extractor. The user texts are looked
// up when registered; the categories are stored as written (scripts read and give
// them so) and looked up where they are shown.
const builtin_command_row builtin_command_rows[] = {
    {wxTRANSLATE("File"), "new_document", wxTRANSLATE("New file"), &new_document_command},
    {wxTRANSLATE("File"), "open", wxTRANSLATE("Open file"), &open_command},
    {wxTRANSLATE("File"), "save", wxTRANSLATE("Save file"), &save_command},
    {wxTRANSLATE("File"), "save_as", wxTRANSLATE("Save file as"), &save_as_command},
    {wxTRANSLATE("File"), "import", wxTRANSLATE("Import another file"), &import_command},
    {wxTRANSLATE("File"), "config_setting", wxTRANSLATE("Config setting"), &config_setting_command},
    {wxTRANSLATE("File"), "shortcut_setting", wxTRANSLATE("Shortcut setting"), &shortcut_setting_command},

    {wxTRANSLATE("Edit"), "undo", wxTRANSLATE("Undo"), &undo_command},
    {wxTRANSLATE("Edit"), "redo", wxTRANSLATE("Redo"), &redo_command},

    {wxTRANSLATE("Model"), "model_select_all", wxTRANSLATE("Select all models or elements"), &model_select_all_command},
    {wxTRANSLATE("Model"), "model_delete", wxTRANSLATE("Delete selected models or elements"), &model_delete_command},
    {wxTRANSLATE("Model"), "invert_element_selections", wxTRANSLATE("Invert element selections"),
     [] { invert_element_selections_command(7); }},
    {wxTRANSLATE("Model"), "invert_point_selections", wxTRANSLATE("Invert point selections"),
     [] { invert_element_selections_command(1); }},
    {wxTRANSLATE("Model"), "invert_line_selections", wxTRANSLATE("Invert line selections"),
     [] { invert_element_selections_command(2); }},
    {wxTRANSLATE("Model"), "invert_plane_selections", wxTRANSLATE("Invert plane selections"),
     [] { invert_element_selections_command(4); }},

    {wxTRANSLATE("Mesh"), "select_faces_by_selected_material", wxTRANSLATE("Select faces by selected material"),
     &select_faces_by_selected_material_command},
    {wxTRANSLATE("Mesh"), "hide_selected_vertices", wxTRANSLATE("Hide selected vertices"), &hide_selected_vertices_command},
    {wxTRANSLATE("Mesh"), "show_all_vertices", wxTRANSLATE("Show all vertices"), &show_all_vertices_command},
    {wxTRANSLATE("Mesh"), "fix_selected_vertices", wxTRANSLATE("Fix selected vertices"), &fix_selected_vertices_command},
    {wxTRANSLATE("Mesh"), "unfix_selected_vertices", wxTRANSLATE("Unfix selected vertces"), &unfix_selected_vertices_command},
    {wxTRANSLATE("Mesh"), "merge_selected_vertices", wxTRANSLATE("Merge selected vertices"), &merge_selected_vertices_command},
    {wxTRANSLATE("Mesh"), "merge_selected_edges", wxTRANSLATE("Merge selected edges"), &merge_selected_edges_command},
    {wxTRANSLATE("Mesh"), "merge_near_vertices", wxTRANSLATE("Merge near vertices"), &merge_near_vertices_command},
    {wxTRANSLATE("Mesh"), "apply_displacement", wxTRANSLATE("Apply displacement"), &apply_displacement_command},
    {wxTRANSLATE("Mesh"), "reverse_selected_faces", wxTRANSLATE("Reverse selected faces"), &reverse_selected_faces_command},
    {wxTRANSLATE("Mesh"), "conform_face_normals", wxTRANSLATE("Conform face normals"), &conform_face_normals_command},
    {wxTRANSLATE("Mesh"), "bind_skin", wxTRANSLATE("Bind skin"), &bind_skin_command},
    {wxTRANSLATE("Mesh"), "unbind_skin", wxTRANSLATE("Unbind skin"), &unbind_skin_command},
    {wxTRANSLATE("Mesh"), "reset_skin_pose", wxTRANSLATE("Reset selected skin pose"), &reset_skin_pose_command},

    {wxTRANSLATE("Skeleton"), "unbind_all_skins_from_skeleton", wxTRANSLATE("Unbind all skins from selected skeleton"),
     &unbind_all_skins_from_skeleton_command},
    {wxTRANSLATE("Skeleton"), "orient_joints", wxTRANSLATE("Orient joints"), &orient_joints_command},
    {wxTRANSLATE("Skeleton"), "reset_skeleton_pose", wxTRANSLATE("Reset selected skeleton pose"), &reset_skeleton_pose_command},

    {wxTRANSLATE("Model editor"), "change_edit_mode", wxTRANSLATE("Change edit mode"), &change_edit_mode_command},
    {wxTRANSLATE("Model editor"), "start_default_model_editor", wxTRANSLATE("Start default model editor"),
     [] { start_model_editor("default_model_editor"); }},
    {wxTRANSLATE("Model editor"), "start_primitive_creator", wxTRANSLATE("Start primitive creator"),
     [] { start_model_editor("primitive_creator"); }},
    {wxTRANSLATE("Model editor"), "start_translation_editor", wxTRANSLATE("Start translation editor"),
     [] { start_model_editor("translation_editor"); }},
    {wxTRANSLATE("Model editor"), "start_rotation_editor", wxTRANSLATE("Start rotation editor"),
     [] { start_model_editor("rotation_editor"); }},
    {wxTRANSLATE("Model editor"), "start_scale_editor", wxTRANSLATE("Start scale editor"),
     [] { start_model_editor("scale_editor"); }},
    {wxTRANSLATE("Model editor"), "start_magnet_editor", wxTRANSLATE("Start magnet editor"),
     [] { start_model_editor("magnet_editor"); }},
    {wxTRANSLATE("Model editor"), "start_clay_editor", wxTRANSLATE("Start clay editor"),
     [] { start_model_editor("clay_editor"); }},
    {wxTRANSLATE("Model editor"), "start_add_vertex_editor", wxTRANSLATE("Start add vertex editor"),
     [] { start_model_editor("add_vertex_editor"); }},
    {wxTRANSLATE("Model editor"), "start_knife_editor", wxTRANSLATE("Start knife editor"),
     [] { start_model_editor("knife_editor"); }},
    {wxTRANSLATE("Model editor"), "start_extrusion_editor", wxTRANSLATE("Start extrusion editor"),
     [] { start_model_editor("extrusion_editor"); }},
    {wxTRANSLATE("Model editor"), "start_merge_editor", wxTRANSLATE("Start merge editor"),
     [] { start_model_editor("merge_editor"); }},
    {wxTRANSLATE("Model editor"), "start_advanced_selector", wxTRANSLATE("Start advanced selector"),
     [] { start_model_editor("advanced_selector"); }},
    {wxTRANSLATE("Model editor"), "start_uv_map_editor", wxTRANSLATE("Start uv map editor"),
     [] { start_model_editor("uv_map_editor"); }},
    {wxTRANSLATE("Model editor"), "start_joint_rotation_editor", wxTRANSLATE("Start joint rotation editor"),
     [] { start_model_editor("joint_rotation_editor"); }},
    {wxTRANSLATE("Model editor"), "start_joint_scale_editor", wxTRANSLATE("Start joint scale editor"),
     [] { start_model_editor("joint_scale_editor"); }},
    {wxTRANSLATE("Model editor"), "start_skin_weight_painter", wxTRANSLATE("Start skin weight painter"),
     [] { start_model_editor("skin_weight_painter"); }},
    {wxTRANSLATE("Model editor"), "start_ik_editor", wxTRANSLATE("Start IK editor"), [] { start_model_editor("ik_editor"); }},

    {wxTRANSLATE("UV"), "select_all_uv", wxTRANSLATE("Select all UV"), &select_all_uv_command},
    {wxTRANSLATE("UV"), "unify_uv", wxTRANSLATE("Unify selcted UV"), &unify_uv_command},
    {wxTRANSLATE("UV"), "detach_uv", wxTRANSLATE("Detach selected UV"), &detach_uv_command},
    {wxTRANSLATE("UV"), "save_uv_image", wxTRANSLATE("Save UV image"), &save_uv_image_command},

    {wxTRANSLATE("UV editor"), "start_default_uv_editor", wxTRANSLATE("Start default UV editor"),
     [] { start_uv_editor("default_uv_editor"); }},
    {wxTRANSLATE("UV editor"), "start_uv_translation_editor", wxTRANSLATE("Start UV translation editor"),
     [] { start_uv_editor("uv_translation_editor"); }},
    {wxTRANSLATE("UV editor"), "start_uv_rotation_editor", wxTRANSLATE("Start UV rotation editor"),
     [] { start_uv_editor("uv_rotation_editor"); }},
    {wxTRANSLATE("UV editor"), "start_uv_scale_editor", wxTRANSLATE("Start UV scale editor"),
     [] { start_uv_editor("uv_scale_editor"); }},
    {wxTRANSLATE("UV editor"), "start_uv_magnet_editor", wxTRANSLATE("Start UV magnet editor"),
     [] { start_uv_editor("uv_magnet_editor"); }},

    {wxTRANSLATE("Rendering"), "render_selections", wxTRANSLATE("Render selections"), &render_selections_command},
    {wxTRANSLATE("Rendering"), "render_all", wxTRANSLATE("Render all"), &render_all_command},
    {wxTRANSLATE("Rendering"), "stop_rendering", wxTRANSLATE("Stop rendering"), &stop_rendering_command},
    {wxTRANSLATE("Rendering"), "apply_rendering_effects", wxTRANSLATE("Apply rendering effects"),
     &apply_rendering_effects_command},
    {wxTRANSLATE("Rendering"), "save_rendering_image", wxTRANSLATE("Save rendering image"), &save_rendering_image_command},

    {wxTRANSLATE("Python"), "python_edit_new", wxTRANSLATE("New python script"), [] { require_script_panel().open_script(""); }},
    {wxTRANSLATE("Python"), "python_edit_open", wxTRANSLATE("Open python script"), [] { require_script_panel().open(); }},
    {wxTRANSLATE("Python"), "python_edit_reload", wxTRANSLATE("Reload python script"), [] { require_script_panel().reload(); }},
    {wxTRANSLATE("Python"), "python_edit_save", wxTRANSLATE("Save python script"), [] { require_script_panel().save(); }},
    {wxTRANSLATE("Python"), "python_edit_save_as", wxTRANSLATE("Save python script as"),
     [] { require_script_panel().save_as(); }},
    {wxTRANSLATE("Python"), "python_edit_close", wxTRANSLATE("Close python script"), [] { require_script_panel().close(); }},
    {wxTRANSLATE("Python"), "python_edit_undo", wxTRANSLATE("Undo python script editing"), [] { require_script_panel().undo(); }},
    {wxTRANSLATE("Python"), "python_edit_redo", wxTRANSLATE("Redo python script editing"), [] { require_script_panel().redo(); }},
    {wxTRANSLATE("Python"), "python_edit_show_search_dialog", wxTRANSLATE("Show search dialog for script editor"),
     [] { require_script_panel().show_search_dialog(); }},
    {wxTRANSLATE("Python"), "python_edit_execute", wxTRANSLATE("Execute python script"),
     [] { require_script_panel().execute(); }},
    {wxTRANSLATE("Python"), "python_reload_all_extensions", wxTRANSLATE("Reload all extension scripts"),
     &python_reload_all_extensions_command},
    {wxTRANSLATE("Python"), "python_reload_some_extensions", wxTRANSLATE("Reload some extension scripts"),
     &python_reload_some_extensions_command},

    {wxTRANSLATE("Window"), "show_model_view_container", wxTRANSLATE("Show or hide model view"),
     [] { toggle_dock_window("model_view_container"); }},
    {wxTRANSLATE("Window"), "show_uv_view_panel", wxTRANSLATE("Show or hide UV view"),
     [] { toggle_dock_window("uv_view_panel"); }},
    {wxTRANSLATE("Window"), "show_model_list_panel", wxTRANSLATE("Show or hide model window"),
     [] { toggle_dock_window("model_list_panel"); }},
    {wxTRANSLATE("Window"), "show_material_list_panel", wxTRANSLATE("Show or hide material window"),
     [] { toggle_dock_window("material_list_panel"); }},
    {wxTRANSLATE("Window"), "show_texture_source_list_panel", wxTRANSLATE("Show or hide texture window"),
     [] { toggle_dock_window("texture_source_list_panel"); }},
    {wxTRANSLATE("Window"), "show_model_editor_property_panel", wxTRANSLATE("Show or hide model editor window"),
     [] { toggle_dock_window("model_editor_property_panel"); }},
    {wxTRANSLATE("Window"), "show_uv_editor_property_panel", wxTRANSLATE("Show or hide UV editor window"),
     [] { toggle_dock_window("uv_editor_property_panel"); }},
    {wxTRANSLATE("Window"), "show_rendering_panel", wxTRANSLATE("Show or hide rendering window"),
     [] { toggle_dock_window("rendering_panel"); }},
    {wxTRANSLATE("Window"), "show_python_panel", wxTRANSLATE("Show or hide python window"),
     [] { toggle_dock_window("python_panel"); }},
    {wxTRANSLATE("Window"), "set_default_layout", wxTRANSLATE("Set default window layout"), &set_default_layout_command},

    {wxTRANSLATE("View option"), "model_view_toggle_grid", wxTRANSLATE("Toggle model view grid visibility"),
     &toggle_model_view_grid},
    {wxTRANSLATE("View option"), "model_view_toggle_smooth", wxTRANSLATE("Toggle model view smooth mode"),
     &toggle_model_view_smooth},
    {wxTRANSLATE("View option"), "model_view_toggle_hide_back", wxTRANSLATE("Toggle model view back face visibility"),
     &toggle_model_view_hide_back},
    {wxTRANSLATE("View option"), "model_view_toggle_texture", wxTRANSLATE("Toggle model view texture visibility"),
     &toggle_model_view_texture},
    {wxTRANSLATE("View option"), "model_view_toggle_handle", wxTRANSLATE("Toggle model view handle visibility"),
     &toggle_model_view_handle},
    {wxTRANSLATE("View option"), "model_view_toggle_face_rendered", wxTRANSLATE("Toggle model view face rendering"),
     &toggle_model_view_face_rendered},
    {wxTRANSLATE("View option"), "model_view_toggle_wire", wxTRANSLATE("Toggle model view wireframe visibility"),
     &toggle_model_view_wire},
    {wxTRANSLATE("View option"), "model_view_split_4panes", wxTRANSLATE("Split model view into 4 panes"),
     [] { split_model_view(true, true, false); }},
    {wxTRANSLATE("View option"), "model_view_split_vertically", wxTRANSLATE("Split model view vertically"),
     [] { split_model_view(false, true, true); }},
    {wxTRANSLATE("View option"), "model_view_split_horizontally", wxTRANSLATE("Split model view horizontally"),
     [] { split_model_view(true, false, true); }},
    {wxTRANSLATE("View option"), "model_view_split_one", wxTRANSLATE("Unsplit model view"),
     [] { split_model_view(false, false, true); }},
    {wxTRANSLATE("View option"), "uv_view_toggle_handle", wxTRANSLATE("Toggle UV view handle visibility"),
     &toggle_uv_view_handle},
    {wxTRANSLATE("View option"), "uv_view_toggle_grid", wxTRANSLATE("Toggle UV view grid visibility"), &toggle_uv_view_grid},
    {wxTRANSLATE("View option"), "uv_view_toggle_texture", wxTRANSLATE("Toggle UV view background texture visbility"),
     &toggle_uv_view_texture},
    {wxTRANSLATE("View option"), "uv_view_toggle_select_separating", wxTRANSLATE("Toggle UV view separated selection mode"),
     &toggle_uv_view_select_separating},
};

// The size of the whole array divided by the size of one row gives the number of rows at compile
// time. Adding a command therefore takes two edits, the row above and the constant in the header:
// with a 102nd row and the constant still at 101 the build stops here, and it does so too when a
// row is lost. Only the number is checked. Two rows with the same name pass this test and fail at
// run time, when the second of them is added.
static_assert(sizeof(builtin_command_rows) / sizeof(builtin_command_rows[0]) == builtin_command_count,
              "one row per built-in command");

} // namespace

// Has to run after the language is set up and before anything looks up a built-in command by name.
// The texts are translated in this one pass, so a later change of language does not translate them
// again. Nothing is caught here: an exception from `add` ends the loop at once, with the earlier
// rows already handed over and the later ones not.
void register_commands()
{
    // Held by reference, so that the rows go into the shared manager and not into a copy. The row
    // "save", for example, passes on its name, the translation of "Save file" (or that text itself
    // when there is none), the untranslated "File", and the address of `save_command`, which is
    // not called. `FromUTF8` makes the conversion independent of the system's encoding; it gives
    // an empty string for bytes that are not valid UTF-8, so a text with letters outside ASCII has
    // to be stored as UTF-8.
    command_manager& commands = command_manager::instance();
    for (const builtin_command_row& row : builtin_command_rows)
        commands.add(row.name, wxGetTranslation(wxString::FromUTF8(row.user_text)), wxString::FromUTF8(row.category),
                     row.func);
}

} // namespace pelarn
