/*
 * Resets the program-wide singletons around each command test and feeds modal dialogs from a
 * queue. SetUp adds only the shared objects that are absent, then empties the document and history
 * and registers the built-in commands again. TearDown uninstalls the window targets, empties the
 * document once more and deletes the test's folder. A modal dialog shown while a dialog_answers
 * lives goes through Enter, which records it and lets the front answer decide how it ends.
 */
#include "commands/commands_test_fixture.h"

#include <cstdlib>
#include <filesystem>

#include <wx/dialog.h>
#include <wx/filedlg.h>
#include <wx/msgdlg.h>

#include "commands/builtin_commands.h"
#include "commands/command_manager.h"
#include "commands/command_targets.h"
#include "core/document.h"
#include "core/history.h"
#include "core/static_object_registry.h"
#include "io/pelarn_file_handler.h"
#include "materials/material_lists.h"
#include "model_editors/model_editor_manager.h"
#include "models/default_model_view_camera.h"
#include "models/default_model_view_light.h"
#include "models/model.h"
#include "models/polygon_mesh.h"
#include "models/primitive_generator_factories.h"
#include "models/root_model.h"
#include "rendering/pelarn_renderer.h"

namespace pelarn::test {

dialog_answers::~dialog_answers()
{
    // Leaves the hook list before the members go, so that no dialog reaches Enter while the queue
    // is being destroyed.
    Unregister();
    EXPECT_TRUE(answers_.empty()) << answers_.size() << " expected dialog(s) never shown";
}

dialog_answers& dialog_answers::then_message(int id)
{
    return then([id](wxDialog&) { return id; });
}

dialog_answers& dialog_answers::then_file(const std::string& path)
{
    return then([path](wxDialog& dialog) {
        auto* files = dynamic_cast<wxFileDialog*>(&dialog);
        if (!files) {
            ADD_FAILURE() << "a file dialog was expected";
            return static_cast<int>(wxID_CANCEL);
        }
        const wxString wanted = wxString::FromUTF8(path.c_str());
        files->SetPath(wanted);
        // The chooser takes the folder in the background.
        pump_until([files, &wanted] { return files->GetPath() == wanted; }, 3000);
        // After 3000 ms without the path this records a failure but still answers OK, so the
        // command runs on.
        EXPECT_EQ(files->GetPath(), wanted) << "the file dialog did not take the path";
        return static_cast<int>(wxID_OK);
    });
}

dialog_answers& dialog_answers::then_cancel()
{
    return then([](wxDialog&) { return static_cast<int>(wxID_CANCEL); });
}

int dialog_answers::Enter(wxDialog* dialog)
{
    titles.push_back(dialog->GetTitle().utf8_str().data());
    if (auto* message = dynamic_cast<wxMessageDialog*>(dialog))
        messages.push_back(message->GetMessage().utf8_str().data());
    else if (auto* files = dynamic_cast<wxFileDialog*>(dialog))
        messages.push_back(files->GetMessage().utf8_str().data());
    else
        messages.emplace_back();
    // The dialog is recorded before this check, so titles and messages keep the same length and an
    // unexpected dialog can be named.
    if (answers_.empty()) {
        ADD_FAILURE() << "unexpected dialog \"" << titles.back() << "\" " << messages.back();
        return wxID_CANCEL;
    }
    // Taken off the queue before it runs: an answer may pump events, and a dialog that comes up
    // meanwhile must get the next answer. An answer of wxID_NONE lets the dialog run for real.
    answer a = std::move(answers_.front());
    answers_.pop_front();
    return a(*dialog);
}

void reregister_builtin_commands()
{
    command_manager& commands = command_manager::instance();
    // The table's own names: a registration that fails half-way is repaired the same way.
    std::map<wxString, std::vector<command>> groups;
    // groups holds copies, so removing commands from the manager does not disturb the loops below.
    commands.commands_by_category(groups);
    static const std::vector<std::string> builtin_categories = {
        "File", "Edit", "Model", "Mesh", "Skeleton", "Model editor", "UV", "UV editor", "Rendering", "Python",
        "Window", "View option"};
    for (const std::string& category : builtin_categories)
        for (const command& c : groups[wxString::FromUTF8(category.c_str())]) commands.remove(c.name);
    register_commands();
}

void commands_test::SetUp()
{
    fail_on_wx_asserts();
    static_object_registry& registry = static_object_registry::instance();
    // The registry outlives a test while SetUp runs before each one, so an object is looked up
    // first and added only when absent.
    if (!registry.find_static_object("root_model")) registry.add_static_object(model::root());
    register_renderer();
    if (!find_material_list()) register_material_lists();
    if (!registry.find_static_object(default_model_view_camera::instance()->name()))
        registry.add_static_object(default_model_view_camera::instance());
    if (!registry.find_static_object(default_model_view_light::instance()->name()))
        registry.add_static_object(default_model_view_light::instance());
    document& d = document::instance();
    if (!d.find_file_handler("pelarn", true, true)) d.add_file_handler(new pelarn_file_handler);
    d.init();
    history::instance().clear();
    model_editor_manager::instance().set_edit_mode(edit_mode::models);
    reregister_builtin_commands();
}

void commands_test::TearDown()
{
    // A fake left installed by this test must not be reached by the next test's commands.
    main_window_services::install(nullptr);
    uv_editor_switch::install(nullptr);
    document::instance().init();
    history::instance().clear();
    if (!folder_.empty()) {
        // With an error code passed, a folder that cannot be deleted does not throw out of
        // TearDown.
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
}

polygon_mesh* commands_test::add_box(const std::string& name, bool selected, model* parent)
{
    polygon_mesh* mesh = new_box_mesh(vector(0, 0, 0), vector(10, 10, 10), 1, 1, 1).release();
    mesh->set_name(name);
    document::instance().add_data(mesh);
    (parent ? parent : static_cast<model*>(model::root()))->add_child(mesh);
    mesh->set_select(selected);
    // Drops the whole history, earlier edits of the test included, but the document still counts
    // as modified.
    history::instance().clear();
    return mesh;
}

std::string commands_test::temp_folder()
{
    // Made at the first call and shared by later ones, so TMPDIR has to be set before that first
    // call.
    if (folder_.empty()) folder_ = make_temp_dir("pelarn-commands-test-");
    return folder_;
}

std::string commands_test::temp_path(const std::string& file_name) { return temp_folder() + "/" + file_name; }

} // namespace pelarn::test
