// The built-in command table: every name with its user text and category, the order
// of the listing, and what each command does when run by name, with its target
// present or missing.
#include "commands/builtin_commands.h"

#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "commands/command_manager.h"
#include "commands/commands_test_fixture.h"
#include "commands/fake_command_targets.h"
#include "core/document.h"
#include "core/history.h"
#include "model_editors/model_editor.h"
#include "model_editors/model_editor_manager.h"
#include "models/polygon_mesh.h"
#include "models/view/model_view.h"
#include "models/view/ui/model_view_window.h"
#include "support/test_helpers.h"

namespace pelarn {
namespace {

// One expected line of the table. The strings are plain UTF-8 literals, turned into wxString only
// when compared, so the array needs no wx objects before the tests start.
struct builtin_row {
    const char* name;
    const char* text;
    const char* category;
};

// The table as the program documents it, in registration order.
const builtin_row expected_rows[] = {
    {"new_document", "New file", "File"},
    {"open", "Open file", "File"},
    {"save", "Save file", "File"},
    {"save_as", "Save file as", "File"},
    {"import", "Import another file", "File"},
    {"config_setting", "Config setting", "File"},
    {"shortcut_setting", "Shortcut setting", "File"},
    {"undo", "Undo", "Edit"},
    {"redo", "Redo", "Edit"},
    {"model_select_all", "Select all models or elements", "Model"},
    {"model_delete", "Delete selected models or elements", "Model"},
    {"invert_element_selections", "Invert element selections", "Model"},
    {"invert_point_selections", "Invert point selections", "Model"},
    {"invert_line_selections", "Invert line selections", "Model"},
    {"invert_plane_selections", "Invert plane selections", "Model"},
    {"select_faces_by_selected_material", "Select faces by selected material", "Mesh"},
    {"hide_selected_vertices", "Hide selected vertices", "Mesh"},
    {"show_all_vertices", "Show all vertices", "Mesh"},
    {"fix_selected_vertices", "Fix selected vertices", "Mesh"},
    {"unfix_selected_vertices", "Unfix selected vertces", "Mesh"},
    {"merge_selected_vertices", "Merge selected vertices", "Mesh"},
    {"merge_selected_edges", "Merge selected edges", "Mesh"},
    {"merge_near_vertices", "Merge near vertices", "Mesh"},
    {"apply_displacement", "Apply displacement", "Mesh"},
    {"reverse_selected_faces", "Reverse selected faces", "Mesh"},
    {"conform_face_normals", "Conform face normals", "Mesh"},
    {"bind_skin", "Bind skin", "Mesh"},
    {"unbind_skin", "Unbind skin", "Mesh"},
    {"reset_skin_pose", "Reset selected skin pose", "Mesh"},
    {"unbind_all_skins_from_skeleton", "Unbind all skins from selected skeleton", "Skeleton"},
    {"orient_joints", "Orient joints", "Skeleton"},
    {"reset_skeleton_pose", "Reset selected skeleton pose", "Skeleton"},
    {"change_edit_mode", "Change edit mode", "Model editor"},
    {"start_default_model_editor", "Start default model editor", "Model editor"},
    {"start_primitive_creator", "Start primitive creator", "Model editor"},
    {"start_translation_editor", "Start translation editor", "Model editor"},
    {"start_rotation_editor", "Start rotation editor", "Model editor"},
    {"start_scale_editor", "Start scale editor", "Model editor"},
    {"start_magnet_editor", "Start magnet editor", "Model editor"},
    {"start_clay_editor", "Start clay editor", "Model editor"},
    {"start_add_vertex_editor", "Start add vertex editor", "Model editor"},
    {"start_knife_editor", "Start knife editor", "Model editor"},
    {"start_extrusion_editor", "Start extrusion editor", "Model editor"},
    {"start_merge_editor", "Start merge editor", "Model editor"},
    {"start_advanced_selector", "Start advanced selector", "Model editor"},
    {"start_uv_map_editor", "Start uv map editor", "Model editor"},
    {"start_joint_rotation_editor", "Start joint rotation editor", "Model editor"},
    {"start_joint_scale_editor", "Start joint scale editor", "Model editor"},
    {"start_skin_weight_painter", "Start skin weight painter", "Model editor"},
    {"start_ik_editor", "Start IK editor", "Model editor"},
    {"select_all_uv", "Select all UV", "UV"},
    {"unify_uv", "Unify selcted UV", "UV"},
    {"detach_uv", "Detach selected UV", "UV"},
    {"save_uv_image", "Save UV image", "UV"},
    {"start_default_uv_editor", "Start default UV editor", "UV editor"},
    {"start_uv_translation_editor", "Start UV translation editor", "UV editor"},
    {"start_uv_rotation_editor", "Start UV rotation editor", "UV editor"},
    {"start_uv_scale_editor", "Start UV scale editor", "UV editor"},
    {"start_uv_magnet_editor", "Start UV magnet editor", "UV editor"},
    {"render_selections", "Render selections", "Rendering"},
    {"render_all", "Render all", "Rendering"},
    {"stop_rendering", "Stop rendering", "Rendering"},
    {"apply_rendering_effects", "Apply rendering effects", "Rendering"},
    {"save_rendering_image", "Save rendering image", "Rendering"},
    {"python_edit_new", "New python script", "Python"},
    {"python_edit_open", "Open python script", "Python"},
    {"python_edit_reload", "Reload python script", "Python"},
    {"python_edit_save", "Save python script", "Python"},
    {"python_edit_save_as", "Save python script as", "Python"},
    {"python_edit_close", "Close python script", "Python"},
    {"python_edit_undo", "Undo python script editing", "Python"},
    {"python_edit_redo", "Redo python script editing", "Python"},
    {"python_edit_show_search_dialog", "Show search dialog for script editor", "Python"},
    {"python_edit_execute", "Execute python script", "Python"},
    {"python_reload_all_extensions", "Reload all extension scripts", "Python"},
    {"python_reload_some_extensions", "Reload some extension scripts", "Python"},
    {"show_model_view_container", "Show or hide model view", "Window"},
    {"show_uv_view_panel", "Show or hide UV view", "Window"},
    {"show_model_list_panel", "Show or hide model window", "Window"},
    {"show_material_list_panel", "Show or hide material window", "Window"},
    {"show_texture_source_list_panel", "Show or hide texture window", "Window"},
    {"show_model_editor_property_panel", "Show or hide model editor window", "Window"},
    {"show_uv_editor_property_panel", "Show or hide UV editor window", "Window"},
    {"show_rendering_panel", "Show or hide rendering window", "Window"},
    {"show_python_panel", "Show or hide python window", "Window"},
    {"set_default_layout", "Set default window layout", "Window"},
    {"model_view_toggle_grid", "Toggle model view grid visibility", "View option"},
    {"model_view_toggle_smooth", "Toggle model view smooth mode", "View option"},
    {"model_view_toggle_hide_back", "Toggle model view back face visibility", "View option"},
    {"model_view_toggle_texture", "Toggle model view texture visibility", "View option"},
    {"model_view_toggle_handle", "Toggle model view handle visibility", "View option"},
    {"model_view_toggle_face_rendered", "Toggle model view face rendering", "View option"},
    {"model_view_toggle_wire", "Toggle model view wireframe visibility", "View option"},
    {"model_view_split_4panes", "Split model view into 4 panes", "View option"},
    {"model_view_split_vertically", "Split model view vertically", "View option"},
    {"model_view_split_horizontally", "Split model view horizontally", "View option"},
    {"model_view_split_one", "Unsplit model view", "View option"},
    {"uv_view_toggle_handle", "Toggle UV view handle visibility", "View option"},
    {"uv_view_toggle_grid", "Toggle UV view grid visibility", "View option"},
    {"uv_view_toggle_texture", "Toggle UV view background texture visbility", "View option"},
    {"uv_view_toggle_select_separating", "Toggle UV view separated selection mode", "View option"},
};

// Adds nothing to the shared fixture, and no test here fills the table first, so the tests rely on
// the base class having the built-in commands registered before a test body runs.
class builtin_commands_test : public test::commands_test {};

// Works in two directions: the count catches a command added to the program without a row here,
// and the loop catches a row whose command is gone, renamed or described differently. A new
// command therefore needs its row in expected_rows as well as its registration.
TEST_F(builtin_commands_test, registers_every_command_with_its_user_text_and_category)
{
    // An ASSERT, because with a different row count the comparison below would no longer cover the
    // whole table.
    ASSERT_EQ(sizeof(expected_rows) / sizeof(expected_rows[0]), static_cast<size_t>(builtin_command_count));
    for (const builtin_row& row : expected_rows) {
        const command* c = command_manager::instance().find(row.name);
        // Stops at the first missing name, since the checks below read through the pointer.
        ASSERT_NE(c, nullptr) << row.name;
        EXPECT_EQ(c->name_for_user, wxString::FromUTF8(row.text)) << row.name;
        EXPECT_EQ(c->category, wxString::FromUTF8(row.category)) << row.name;
        EXPECT_FALSE(c->func.empty()) << row.name;
    }
}

// Looks at the same commands through the grouped listing. Both levels are sorted by text:
// categories as map keys, and commands by name inside a category. Registration order, which
// expected_rows follows, plays no part in the result.
TEST_F(builtin_commands_test, lists_twelve_categories_in_text_order)
{
    std::map<wxString, std::vector<command>> groups;
    command_manager::instance().commands_by_category(groups);
    std::vector<std::string> categories;
    size_t builtin = 0;
    for (const auto& g : groups) {
        categories.push_back(g.first.utf8_str().data());
        // Summing the group sizes shows that no command is lost or listed twice by the grouping,
        // and that the process-wide table holds nothing besides the built-in commands when this
        // test runs.
        builtin += g.second.size();
    }
    // A text that is the beginning of another sorts before it, so "Model" precedes "Model editor"
    // and "UV" precedes "UV editor"; "View option" follows both because U sorts before V.
    EXPECT_EQ(categories, (std::vector<std::string>{"Edit", "File", "Mesh", "Model", "Model editor", "Python",
                                                    "Rendering", "Skeleton", "UV", "UV editor", "View option",
                                                    "Window"}));
    EXPECT_EQ(builtin, static_cast<size_t>(builtin_command_count));
    std::vector<std::string> file;
    for (const command& c : groups[wxT("File")]) file.push_back(c.name);
    // "new_document" is the first File row in registration order but comes third here, after
    // "config_setting" and "import", which shows the sorting by name.
    EXPECT_EQ(file, (std::vector<std::string>{"config_setting", "import", "new_document", "open", "save", "save_as",
                                              "shortcut_setting"}));
}

// Registration is meant to run once per process table. A repeat is refused by the duplicate name
// check of command_manager::add, whose exception leaves register_commands, and the record from the
// first run stays in place.
TEST_F(builtin_commands_test, a_second_registration_fails_at_the_first_row)
{
    EXPECT_THROW_MESSAGE(register_commands(), std::invalid_argument, "already used command name");
    EXPECT_NE(command_manager::instance().find("new_document"), nullptr);
}

// Follows a rename through the history: "renamed" goes back to "a" on undo and returns on redo.
// The rename is a step of its own, so a single undo leaves the added box alone and the mesh
// pointer can still be read.
TEST_F(builtin_commands_test, undo_and_redo_run_the_history)
{
    polygon_mesh* mesh = add_box("a", false);
    mesh->set_name("renamed");
    command_manager::instance().exec("undo");
    EXPECT_EQ(mesh->name(), "a");
    command_manager::instance().exec("redo");
    EXPECT_EQ(mesh->name(), "renamed");
    // With the redo side empty the command must neither throw nor change the name.
    command_manager::instance().exec("redo");  // nothing left to redo
    EXPECT_EQ(mesh->name(), "renamed");
}

// The command is a two-way switch that takes no argument. Expecting elements after the first call
// means the test depends on starting in models mode; the second call leads back there.
TEST_F(builtin_commands_test, change_edit_mode_switches_between_models_and_elements)
{
    model_editor_manager& editors = model_editor_manager::instance();
    command_manager::instance().exec("change_edit_mode");
    EXPECT_EQ(editors.edit_mode(), edit_mode::elements);
    command_manager::instance().exec("change_edit_mode");
    EXPECT_EQ(editors.edit_mode(), edit_mode::models);
}

// An editor that counts the steps through its modes.
class counting_editor : public default_model_editor {
public:
    explicit counting_editor(std::string name) : name_(std::move(name)) {}
    // The name is what ties an editor to its command: "start_knife_editor" looks for the editor
    // called "knife_editor", so the string given to the constructor has to match.
    std::string name() const override { return name_; }
    // Only counts, so a test can tell a switch to the editor, which leaves the counter at 0, from
    // a repeated start, which raises it by one.
    void next_mode() override { ++modes; }
    int modes = 0;

private:
    std::string name_;
};

// The same command has two meanings, chosen by whether its editor is already current. Three calls
// are traced: the first switches from the merge editor to the knife editor, and the next two each
// step the knife editor's mode, giving 2.
TEST_F(builtin_commands_test, a_start_command_switches_to_its_editor_then_steps_its_modes)
{
    model_editor_manager& editors = model_editor_manager::instance();
    auto* knife = new counting_editor("knife_editor");
    auto* other = new counting_editor("merge_editor");
    editors.add_editor(knife);
    editors.add_editor(other);
    // Makes another editor current first, so that the first start command has to switch and cannot
    // count as a repeat.
    editors.set_current(other);
    command_manager::instance().exec("start_knife_editor");
    EXPECT_EQ(editors.current(), knife);
    EXPECT_EQ(knife->modes, 0);
    command_manager::instance().exec("start_knife_editor");
    command_manager::instance().exec("start_knife_editor");
    EXPECT_EQ(knife->modes, 2);
    // The editor that was left must not be stepped, neither by the switch nor by the later calls.
    EXPECT_EQ(other->modes, 0);
    // The test owns both editors, so they are taken out of the process-wide manager before being
    // deleted; otherwise it would keep pointers to freed objects for the tests that follow.
    editors.remove_editor(knife);
    editors.remove_editor(other);
    delete knife;
    delete other;
}

// Runs the command once in each mode on the same mesh. In models mode the elements must stay
// unselected, so the first call leaves vertex 0 alone; after the switch to elements mode the same
// call selects every vertex.
TEST_F(builtin_commands_test, model_select_all_acts_in_element_mode_only)
{
    polygon_mesh* mesh = add_box("box", true);
    command_manager::instance().exec("model_select_all");
    EXPECT_FALSE(mesh->is_element_selected(0));
    model_editor_manager::instance().set_edit_mode(edit_mode::elements);
    command_manager::instance().exec("model_select_all");
    // Vertex element ids equal the vertex indices, so counting from 0 to vertex_count() - 1 visits
    // each vertex. Edges and faces have other ids, reached through edge_id() and face_id().
    for (int i = 0; i < mesh->vertex_count(); ++i) EXPECT_TRUE(mesh->is_element_selected(i));
}

// The edit mode decides what a delete removes. In elements mode the selected vertex goes and its
// mesh stays in the document; in models mode the selected mesh goes as a whole. The mesh added
// with false as its second argument is the control that must survive both.
TEST_F(builtin_commands_test, model_delete_deletes_models_or_elements_by_edit_mode)
{
    polygon_mesh* kept = add_box("kept", false);
    polygon_mesh* shaved = add_box("shaved", true);
    model_editor_manager::instance().set_edit_mode(edit_mode::elements);
    shaved->select_element(0, true);
    // Read before the command runs, because the expected result is relative: exactly one vertex
    // fewer than the box had.
    const int vertices = shaved->vertex_count();
    command_manager::instance().exec("model_delete");
    EXPECT_EQ(shaved->vertex_count(), vertices - 1);
    EXPECT_TRUE(document::instance().contains(shaved));

    model_editor_manager::instance().set_edit_mode(edit_mode::models);
    command_manager::instance().exec("model_delete");
    EXPECT_FALSE(document::instance().contains(shaved));
    EXPECT_TRUE(document::instance().contains(kept));
    command_manager::instance().exec("undo");
    // The check uses the old pointer, so undo has to put back the same mesh object and not a copy
    // of it. That also means a deleted model must stay alive for as long as the history can
    // restore it.
    EXPECT_TRUE(document::instance().contains(shaved));
}

// The flags give the selection expected after one run on a fresh box with no elements selected.
// Inverting turns unselected into selected, so true marks a kind the command touches and false a
// kind it must leave alone.
struct invert_case {
    const char* command;
    bool points, lines, planes;
};

// One element of each kind stands for its whole kind. With "invert_line_selections", for example,
// edge 0 must end up selected while vertex 0 and face 0 stay unselected. Unlike select all, these
// commands are run without first switching to elements mode.
TEST_F(builtin_commands_test, invert_commands_invert_their_element_kinds)
{
    const invert_case cases[] = {{"invert_element_selections", true, true, true},
                                 {"invert_point_selections", true, false, false},
                                 {"invert_line_selections", false, true, false},
                                 {"invert_plane_selections", false, false, true}};
    for (const invert_case& c : cases) {
        // Starts each case from an empty document, so a selection made by the previous command
        // cannot leak into the next one.
        document::instance().init();
        polygon_mesh* mesh = add_box("box", true);
        command_manager::instance().exec(c.command);
        EXPECT_EQ(mesh->is_element_selected(0), c.points) << c.command;
        // Edge and face indices are not element ids; edge_id() and face_id() translate them.
        // Vertex 0 needs no translation.
        EXPECT_EQ(mesh->is_element_selected(mesh->edge_id(0)), c.lines) << c.command;
        EXPECT_EQ(mesh->is_element_selected(mesh->face_id(0)), c.planes) << c.command;
    }
}

// The getter is a plain function pointer, which works because these settings are static members of
// model_view, shared by the views and not kept in each one.
struct toggle_case {
    const char* command;
    bool (*get)();
};

// Runs each toggle twice and compares with the value read beforehand, so the test does not depend
// on the defaults. The second run also puts the shared setting back, which keeps later tests in
// the same process unaffected.
TEST_F(builtin_commands_test, view_option_toggles_flip_the_shared_view_settings)
{
    const toggle_case cases[] = {{"model_view_toggle_grid", &model_view::grid_shown},
                                 {"model_view_toggle_smooth", &model_view::smooth_mode},
                                 {"model_view_toggle_hide_back", &model_view::hide_back},
                                 {"model_view_toggle_texture", &model_view::texture_shown},
                                 {"model_view_toggle_handle", &model_view::handle_shown}};
    for (const toggle_case& c : cases) {
        const bool before = c.get();
        command_manager::instance().exec(c.command);
        EXPECT_EQ(c.get(), !before) << c.command;
        command_manager::instance().exec(c.command);
        EXPECT_EQ(c.get(), before) << c.command;
    }
}

// No fake main window or UV editor set exists in this test, so the commands find no target. They
// must report that with a std::logic_error naming what is missing, rather than do nothing, and
// exec must let the exception through to its caller.
TEST_F(builtin_commands_test, commands_whose_window_is_missing_say_so)
{
    add_box("box", true);
    // The cases cover five kinds of target, each with its own message: the main window, the script
    // panel, the UV view, the model view container and the UV editors. A command that looks up the
    // wrong target would fail with the wrong text.
    const std::pair<const char*, const char*> cases[] = {
        {"show_python_panel", "the main window is not available"},
        {"set_default_layout", "the main window is not available"},
        {"python_edit_new", "the script panel is not available"},
        {"python_edit_execute", "the script panel is not available"},
        {"uv_view_toggle_grid", "the UV view is not available"},
        {"model_view_split_4panes", "the model view container is not available"},
        {"start_uv_scale_editor", "the UV editors are not available"},
    };
    for (const auto& c : cases) {
        // Names the command in a failure message, as the check itself is the same line for each
        // case.
        SCOPED_TRACE(c.first);
        EXPECT_THROW_MESSAGE(command_manager::instance().exec(c.first), std::logic_error, c.second);
    }
}

// Nothing hands the fake window to the commands; it is enough that it exists while they run. It
// therefore has to be constructed before the first exec and stay in scope to the end of the test.
TEST_F(builtin_commands_test, window_commands_toggle_their_dock_window)
{
    test::fake_main_window main;
    command_manager::instance().exec("show_python_panel");
    // The panel counts as shown at the start, so the first call hides it and the second shows it
    // again.
    EXPECT_FALSE(main.shown["python_panel"]);
    command_manager::instance().exec("show_python_panel");
    EXPECT_TRUE(main.shown["python_panel"]);
    command_manager::instance().exec("show_rendering_panel");
    EXPECT_FALSE(main.shown["rendering_panel"]);
    // Hiding the rendering panel must leave the other windows as they were, so a neighbour is
    // checked too.
    EXPECT_TRUE(main.shown["uv_view_panel"]);
    command_manager::instance().exec("set_default_layout");
    EXPECT_EQ(main.default_layouts, 1);
}

// The fake script panel logs its calls in order. Comparing the whole log at once reveals a command
// wired to the wrong method, one that calls its method twice and one that calls nothing.
TEST_F(builtin_commands_test, python_commands_run_the_script_panel)
{
    test::fake_main_window main;
    for (const char* name : {"python_edit_new", "python_edit_open", "python_edit_reload", "python_edit_save",
                             "python_edit_save_as", "python_edit_close", "python_edit_undo", "python_edit_redo",
                             "python_edit_show_search_dialog", "python_edit_execute"})
        command_manager::instance().exec(name);
    // The entry "open_script()" comes from "python_edit_new": a new script is opened through
    // open_script without an argument, while "python_edit_open" calls open.
    EXPECT_EQ(main.script_panel->calls,
              (std::vector<std::string>{"open_script()", "open", "reload", "save", "save_as", "close", "undo", "redo",
                                        "show_search_dialog", "execute"}));
}

// Runs the four toggles before checking, so one wired to another's setting shows up twice: its own
// setting keeps the old value and the other is flipped back. The first three settings begin
// switched on, the separated selection mode switched off.
TEST_F(builtin_commands_test, uv_view_toggles_flip_the_uv_view_settings)
{
    test::fake_main_window main;
    test::fake_uv_view_panel& uv = *main.uv_panel;
    command_manager::instance().exec("uv_view_toggle_handle");
    command_manager::instance().exec("uv_view_toggle_grid");
    command_manager::instance().exec("uv_view_toggle_texture");
    command_manager::instance().exec("uv_view_toggle_select_separating");
    EXPECT_FALSE(uv.handle);
    EXPECT_FALSE(uv.grid);
    EXPECT_FALSE(uv.texture);
    EXPECT_TRUE(uv.separating);
}

// With no model view current, only the split into four panes has an effect, because it shows all
// the panes and needs no view to keep.
TEST_F(builtin_commands_test, split_commands_without_a_current_view)
{
    test::fake_main_window main;
    command_manager::instance().exec("model_view_split_4panes");
    // The others keep the current view's pane shown and do nothing without one.
    command_manager::instance().exec("model_view_split_one");
    command_manager::instance().exec("model_view_toggle_wire");
    // Three commands ran but a single split is recorded, which proves that "model_view_split_one"
    // did nothing. The assertion also protects the indexing below.
    ASSERT_EQ(main.container->splits.size(), 1u);
    EXPECT_TRUE(main.container->splits[0].top_bottom);
    EXPECT_TRUE(main.container->splits[0].left_right);
    // The null view is passed on to the container as it is, so the container has to accept a split
    // without a view.
    EXPECT_EQ(main.container->splits[0].view, nullptr);
}

// UV editors follow the same rule as the model editors: the first start command switches, and a
// repeat steps the mode. The count of 0 after the first call shows that switching alone does not
// step.
TEST_F(builtin_commands_test, uv_editor_start_commands_switch_then_step)
{
    test::fake_uv_editors editors;
    command_manager::instance().exec("start_uv_rotation_editor");
    EXPECT_EQ(editors.current, "uv_rotation_editor");
    EXPECT_EQ(editors.next_modes, 0);
    command_manager::instance().exec("start_uv_rotation_editor");
    EXPECT_EQ(editors.next_modes, 1);
}

TEST_F(builtin_commands_test, per_view_commands_act_on_the_current_model_view)
{
    test::fake_main_window main;
    // Created with main as its parent, which destroys it along with itself as wxWidgets does with
    // child windows; the test must not delete it.
    auto* view = new model_view_window(&main);
    main.Show();
    // The view is current only after the frame is shown and the pending events are handled, so the
    // commands have to wait for this.
    test::pump_events();
    ASSERT_EQ(model_view_window::current(), view);
    const bool wire = view->wire_shown();
    const bool faces = view->face_rendered();
    command_manager::instance().exec("model_view_toggle_wire");
    command_manager::instance().exec("model_view_toggle_face_rendered");
    EXPECT_EQ(view->wire_shown(), !wire);
    EXPECT_EQ(view->face_rendered(), !faces);
    // Split vertically means panes side by side, so only left_right is set; split horizontally
    // means panes above each other, so only top_bottom is set.
    command_manager::instance().exec("model_view_split_vertically");
    command_manager::instance().exec("model_view_split_horizontally");
    command_manager::instance().exec("model_view_split_one");
    ASSERT_EQ(main.container->splits.size(), 3u);
    // One row per split command in the order they ran, with top_bottom first and left_right
    // second.
    const bool expected[3][2] = {{false, true}, {true, false}, {false, false}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(main.container->splits[i].top_bottom, expected[i][0]) << i;
        EXPECT_EQ(main.container->splits[i].left_right, expected[i][1]) << i;
        // Each split receives the current view, so the container knows which pane to keep in
        // sight.
        EXPECT_EQ(main.container->splits[i].view, view) << i;
    }
}

// Starting an editor that is not registered is no error: exec returns normally, unlike a UV editor
// command whose editors are missing. The current editor is null afterwards, so code that reads
// current() has to allow for that.
TEST_F(builtin_commands_test, a_start_command_for_an_editor_nobody_registered_leaves_no_editor_current)
{
    command_manager::instance().exec("start_ik_editor");
    EXPECT_EQ(model_editor_manager::instance().current(), nullptr);
}

} // namespace
} // namespace pelarn
