// The render commands (what they hand the renderer, the busy rule, a set-up that
// fails half-way), saving the rendered image, and the extension-script reloads.
#include "commands/rendering_commands.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include <gtest/gtest.h>
#include <wx/choicdlg.h>

#include "commands/command_manager.h"
#include "commands/commands_test_fixture.h"
#include "commands/fake_command_targets.h"
#include "core/document.h"
#include "core/history.h"
#include "core/idle_task_queue.h"
#include "models/group_model.h"
#include "models/point_light.h"
#include "models/polygon_mesh.h"
#include "models/renderable_model.h"
#include "models/root_model.h"
#include "python/python_interpreter.h"
#include "rendering/pelarn_renderer.h"
#include "support/test_helpers.h"

namespace pelarn {
namespace {

// A model whose geometry cannot be handed over.
class unrenderable_model : public group_model, public renderable_model {
public:
    void build_render_data(rendering_scene_data&) override { throw std::runtime_error("no geometry"); }
};

class rendering_commands_test : public test::commands_test {
protected:
    void SetUp() override
    {
        commands_test::SetUp();
        renderer().resize_image(40, 30);
    }
    void TearDown() override
    {
        renderer().stop();
        renderer().wait_until_idle(10000);
        renderer().clear_scene();
        clear_idle_tasks();
        commands_test::TearDown();
    }
    static pelarn_renderer& renderer() { return *find_renderer(); }
    static void exec(const char* name) { command_manager::instance().exec(name); }

    point_light* add_light()
    {
        auto* light = new point_light;
        document::instance().add_data(light);
        model::root()->add_child(light);
        return light;
    }
};

TEST_F(rendering_commands_test, render_all_renders_the_scene_and_shows_the_rendering_panel)
{
    test::fake_main_window main;
    main.shown["rendering_panel"] = false;
    add_box("box", false);
    add_light();
    exec("render_all");
    EXPECT_TRUE(main.shown["rendering_panel"]);
    renderer().wait_until_idle(10000);
    EXPECT_FALSE(renderer().is_busy());
    // The finished render let go of what it was handed.
    EXPECT_TRUE(renderer().triangles().empty());
    EXPECT_TRUE(renderer().lights().empty());
}

TEST_F(rendering_commands_test, a_render_command_while_busy_does_nothing)
{
    test::fake_main_window main;
    add_box("box", false);
    // Enough work to keep the workers busy while the second command runs.
    renderer().resize_image(2000, 2000);
    renderer().set_anti_alias(4);
    exec("render_all");
    ASSERT_TRUE(renderer().is_busy());
    main.shown["rendering_panel"] = false;
    exec("render_selections");
    exec("save_rendering_image");  // no dialog: the image is still being made
    EXPECT_FALSE(main.shown["rendering_panel"]);
    exec("stop_rendering");
    renderer().wait_until_idle(10000);
    EXPECT_FALSE(renderer().is_busy());
}

// While a render reads the scene from its threads, every command but the renderer's
// own is refused, whoever runs it (a menu key, a button, a script): nothing edits
// the document under the threads. The keys and menu items ask the same question
// first, with an empty name for an item that runs no command.
TEST_F(rendering_commands_test, while_a_render_runs_only_the_renderers_own_commands_run)
{
    test::fake_main_window main;
    polygon_mesh* box = add_box("box", true);
    box->set_name("renamed");  // a step to undo
    document::instance().set_modified(false);
    int runs = 0;
    command_manager::instance().add("test_while_rendering", wxT("Witness"), wxT("Rendering"), [&runs] { ++runs; });
    const auto names = [] {
        std::string s;
        for (model* m : model::all()) s += m->name() + " ";
        return s;
    };
    const std::string before = names();
    renderer().set_thread_count(1);
    renderer().resize_image(640, 480);
    renderer().set_anti_alias(6);
    const char* const renderers_own[] = {"stop_rendering", "render_selections", "render_all",
                                          "apply_rendering_effects", "save_rendering_image"};
    const char* const others[] = {"undo", "model_delete", "new_document", "test_while_rendering", ""};
    for (const char* name : others) EXPECT_TRUE(command_manager::instance().may_run(name)) << name;
    exec("render_all");
    ASSERT_TRUE(renderer().is_busy());
    using origin = command_manager::origin;
    for (const char* name : renderers_own) {
        EXPECT_TRUE(command_manager::instance().may_run(name)) << name;
        // The keys go to the windows as typed while a render runs, the renderer's too.
        EXPECT_FALSE(command_manager::instance().may_run(name, origin::shortcut_key)) << name;
    }
    for (const char* name : others) {
        EXPECT_FALSE(command_manager::instance().may_run(name)) << name;
        exec(name);
        EXPECT_EQ(names(), before) << name;
    }
    EXPECT_EQ(history::instance().index(), 0);
    EXPECT_EQ(runs, 0);
    exec("stop_rendering");
    renderer().wait_until_idle(10000);
    EXPECT_FALSE(renderer().is_busy());
    exec("test_while_rendering");
    EXPECT_EQ(runs, 1);
    command_manager::instance().remove("test_while_rendering");
}

// A render still at its start when the stop comes: stopped, it ends with most of its
// picture never handed out and says it was stopped, whoever asks (the panel's button
// and the script's `stop` run this command). Left to run, it would hand out every
// pixel, so a stop that is ignored or refused cannot pass for one that acts.
TEST_F(rendering_commands_test, stop_rendering_ends_a_long_render_at_once_unfinished)
{
    test::fake_main_window main;
    add_box("box", false);
    add_light();
    renderer().set_thread_count(1);
    renderer().resize_image(1000, 1000);
    renderer().set_anti_alias(8);
    exec("render_all");
    ASSERT_TRUE(renderer().is_busy());
    exec("stop_rendering");
    renderer().wait_until_idle(10000);
    ASSERT_FALSE(renderer().is_busy());
    EXPECT_TRUE(renderer().dispenser().stopped());
    EXPECT_LT(renderer().dispenser().dispensed(), 1000 * 1000 / 2);
}

TEST_F(rendering_commands_test, a_set_up_that_fails_leaves_nothing_in_the_renderer)
{
    add_light();
    add_box("box", true);
    auto* broken = new unrenderable_model;
    document::instance().add_data(broken);
    model::root()->add_child(broken);
    EXPECT_THROW_MESSAGE(exec("render_all"), std::runtime_error, "no geometry");
    EXPECT_TRUE(renderer().triangles().empty());
    EXPECT_TRUE(renderer().lights().empty());
    EXPECT_FALSE(renderer().is_busy());

    // The next render gets the scene once.
    document::instance().remove_data(broken);
    size_t lights = 0;
    renderer().rendering_start.connect([&lights](event_args) { lights = renderer().lights().size(); });
    exec("render_selections");
    renderer().wait_until_idle(10000);
    EXPECT_EQ(lights, 1u);
}

TEST_F(rendering_commands_test, apply_rendering_effects_runs_the_effects_on_the_last_image)
{
    int passes = 0;
    const boost::signals2::scoped_connection c =
        renderer().effect_start.connect([&passes](event_args) { ++passes; });
    exec("apply_rendering_effects");
    renderer().wait_until_idle(10000);
    EXPECT_EQ(passes, 1);
}

TEST_F(rendering_commands_test, save_rendering_image_writes_the_chosen_file)
{
    const std::string path = temp_path("picture.png");
    {
        test::dialog_answers answers;
        answers.then_cancel();
        exec("save_rendering_image");
        EXPECT_EQ(answers.messages.at(0), "Save rendered image");
    }
    EXPECT_FALSE(std::filesystem::exists(path));
    // A GIF too, which is written from a palette of the picture's colours.
    for (const auto& [name, type] : {std::make_pair(path, wxBITMAP_TYPE_PNG),
                                     std::make_pair(temp_path("picture.gif"), wxBITMAP_TYPE_GIF)}) {
        SCOPED_TRACE(name);
        test::dialog_answers answers;
        answers.then_file(name);
        exec("save_rendering_image");
        EXPECT_EQ(answers.titles.size(), 1u) << "a box followed the file dialog";
        EXPECT_TRUE(std::filesystem::exists(name));
        wxImage written(wxString::FromUTF8(name.c_str()), type);
        EXPECT_EQ(written.GetWidth(), 40);
        EXPECT_EQ(written.GetHeight(), 30);
    }
}

TEST_F(rendering_commands_test, save_rendering_image_reports_a_failed_write)
{
    test::dialog_answers answers;
    answers.then_file(temp_path("picture.unknown")).then_message(wxID_OK);
    exec("save_rendering_image");
    EXPECT_EQ(answers.messages.at(1), "Failed to save the rendered image");
    EXPECT_EQ(answers.titles.at(1), "Error");
}

TEST_F(rendering_commands_test, save_rendering_image_refuses_an_image_without_pixels)
{
    renderer().image() = hdri();
    test::dialog_answers answers;
    answers.then_message(wxID_OK);
    exec("save_rendering_image");
    EXPECT_EQ(answers.messages.at(0), "There is no rendered image to save");
    renderer().resize_image(40, 30);
}

// Extension scripts that count their runs in files beside them.
class extension_reload_test : public rendering_commands_test {
protected:
    void SetUp() override
    {
        rendering_commands_test::SetUp();
        for (const char* name : {"first", "second"}) {
            std::ofstream(temp_path(std::string(name) + ".py"))
                << "open(r'" << temp_path(std::string(name) + ".runs") << "', 'a').write('x')\n";
        }
        python_interpreter::instance().run_extension_scripts(temp_folder());
    }
    std::string runs(const char* name)
    {
        std::ifstream in(temp_path(std::string(name) + ".runs"));
        std::string text;
        std::getline(in, text);
        return text;
    }
};

TEST_F(extension_reload_test, reload_some_runs_the_chosen_scripts_again)
{
    // Scripts of earlier tests stay listed: choose this test's second one by its path.
    std::vector<std::string> names;
    python_interpreter::instance().extension_script_names(names);
    const auto second = std::find(names.begin(), names.end(), temp_path("second.py"));
    ASSERT_NE(second, names.end());
    const int index = static_cast<int>(second - names.begin());
    test::dialog_answers answers;
    answers.then([index](wxDialog& d) {
        auto* choice = dynamic_cast<wxMultiChoiceDialog*>(&d);
        if (!choice) return static_cast<int>(wxID_CANCEL);
        wxArrayInt chosen;
        chosen.Add(index);
        choice->SetSelections(chosen);
        // OK would read the ticks back; the answer stands in for it.
        choice->TransferDataFromWindow();
        return static_cast<int>(wxID_OK);
    });
    exec("python_reload_some_extensions");
    EXPECT_EQ(answers.titles.at(0), "Reload extension scripts");
    EXPECT_EQ(runs("first"), "x");
    EXPECT_EQ(runs("second"), "xx");
}

TEST_F(extension_reload_test, reload_all_asks_first)
{
    test::dialog_answers answers;
    answers.then_message(wxID_CANCEL);
    exec("python_reload_all_extensions");
    EXPECT_EQ(answers.messages.at(0), "Reload all extension scripts?");
    EXPECT_EQ(runs("first"), "x");
}

} // namespace
} // namespace pelarn
