/*
 * Checks what startup leaves in place and what shutdown takes away: the static objects, the
 * renderer's effects, the configuration, the choice between window and batch mode, the toolkit's
 * settings store and the document named on the command line. The first tests only look at
 * process-wide singletons and expect a started application. Tests that change shared state clean
 * up after themselves: the file fixture resets the document around each test, and a guard restores
 * the environment. The shut_down tests do their work in child processes, because it empties the
 * registry the other tests read.
 */
#include "app/application_startup.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/app_language.h"
#include "app/started_application.h"
#include "core/document.h"
#include "core/history.h"
#include "core/idle_task_queue.h"
#include "core/pelarn_config.h"
#include "core/static_object.h"
#include "core/static_object_registry.h"
#include "models/group_model.h"
#include "models/model.h"
#include "models/root_model.h"
#include "rendering/effects/dof_effect.h"
#include "rendering/effects/rendering_effect.h"
#include "rendering/pelarn_renderer.h"
#include "support/test_helpers.h"

namespace pelarn {
namespace {

// The configuration singleton saves to this same path, so the shut_down tests can read the file
// back or put an obstacle in its place.
std::string config_path()
{
    return test::test_home() + "/.pelarn/config.xml";
}

TEST(application_startup_test, registers_the_six_static_objects_in_order)
{
    std::vector<std::string> names;
    for (static_object* s : static_object_registry::instance().static_objects()) names.push_back(s->name());
    // Comparing whole vectors catches a missing, an extra and a misplaced object alike.
    EXPECT_EQ(names, (std::vector<std::string>{"root_model", "pelarn_renderer", "material_list", "texture_source_list",
                                               "default_model_view_camera", "default_model_view_light"}));
    EXPECT_EQ(static_object_registry::instance().static_objects().front(), model::root());
}

// The test programs of other layers register the root model on their own before they
// need the rest; registering again leaves every object where it is, once.
TEST(application_startup_test, registering_the_static_objects_again_keeps_the_six_once_in_order)
{
    // A copy taken before the second registration. It holds pointers, so an object replaced by a
    // new one of the same name would fail the comparison too.
    const std::vector<static_object*> before = static_object_registry::instance().static_objects();
    register_static_objects();
    EXPECT_EQ(static_object_registry::instance().static_objects(), before);
}

TEST(application_startup_test, gives_the_renderer_outline_depth_of_field_and_fog_in_that_order)
{
    pelarn_renderer* renderer = find_renderer();
    ASSERT_NE(renderer, nullptr);
    std::vector<std::string> ids;
    for (rendering_effect* e : renderer->effect_list()) ids.push_back(e->id());
    EXPECT_EQ(ids, (std::vector<std::string>{"outline_effect", "dof_effect", "fog_effect"}));
    // The cast gives null both when no effect has this id and when the effect found is of another
    // type; the assertion below covers both.
    auto* dof = dynamic_cast<dof_effect*>(renderer->find_effect("dof_effect"));
    ASSERT_NE(dof, nullptr);
    EXPECT_NE(dof->matrix_creator(), nullptr);  // the circle kernel is current
}

TEST(application_startup_test, registers_the_native_document_format)
{
    EXPECT_NE(document::instance().find_file_handler("pelarn", true, true), nullptr);
}

TEST(application_startup_test, reads_the_configuration_from_the_user_folder)
{
    EXPECT_EQ(pelarn_config::instance().file_path(), config_path());
    EXPECT_EQ(history::instance().capacity(), test::configured_history_size);
}

TEST(application_startup_test, without_a_stored_language_takes_english_without_asking)
{
    // Asserted first, so that the next line compares a stored code and not the fallback 0.
    ASSERT_TRUE(pelarn_config::instance().has_int("locale"));
    EXPECT_EQ(pelarn_config::instance().get_int("locale", 0), language_english);
}

struct gui_mode_case {
    const char* name;
    std::vector<std::string> arguments;
    bool gui;
};

void PrintTo(const gui_mode_case& c, std::ostream* out)
{
    *out << c.name;
}

class gui_mode_test : public ::testing::TestWithParam<gui_mode_case> {};

TEST_P(gui_mode_test, is_off_exactly_when_an_element_reads_render)
{
    EXPECT_EQ(is_gui_mode(GetParam().arguments), GetParam().gui);
}

// Only a whole element equal to "--render" turns the window mode off, at any position, even the
// first. Another case, a single dash or an added value leaves it on.
INSTANTIATE_TEST_SUITE_P(
    arguments, gui_mode_test,
    ::testing::Values(gui_mode_case{"program_only", {"pelarn"}, true},
                      gui_mode_case{"document_only", {"pelarn", "a.pelarn"}, true},
                      gui_mode_case{"render_after_document", {"pelarn", "a.pelarn", "--render"}, false},
                      gui_mode_case{"render_first", {"pelarn", "--render", "a.pelarn"}, false},
                      gui_mode_case{"program_path_itself", {"--render"}, false},
                      gui_mode_case{"upper_case", {"pelarn", "a.pelarn", "--RENDER"}, true},
                      gui_mode_case{"single_dash", {"pelarn", "a.pelarn", "-render"}, true},
                      gui_mode_case{"with_value", {"pelarn", "a.pelarn", "--render=1"}, true}),
    [](const ::testing::TestParamInfo<gui_mode_case>& info) { return std::string(info.param.name); });

// The environment a test sets, put back as it was afterwards.
class environment_guard {
public:
    explicit environment_guard(std::vector<std::string> names) : names_(std::move(names))
    {
        // Walks the member, since the parameter has been moved from.
        for (const std::string& name : names_) {
            const char* value = std::getenv(name.c_str());
            // The value is copied because a later setenv may invalidate the pointer from getenv.
            // nullopt keeps a variable that was not set apart from one that was set to an empty
            // text.
            saved_.push_back(value ? std::optional<std::string>(value) : std::nullopt);
        }
    }
    ~environment_guard()
    {
        // saved_ was filled in the order of names_, so equal indexes belong together.
        for (std::size_t i = 0; i < names_.size(); ++i) {
            if (saved_[i]) ::setenv(names_[i].c_str(), saved_[i]->c_str(), 1);
            else ::unsetenv(names_[i].c_str());
        }
    }
    // Null removes the variable. Nothing is saved here, so a test has to name the variable in a
    // guard before it calls this.
    static void set(const char* name, const char* value)
    {
        if (value) ::setenv(name, value, 1);
        else ::unsetenv(name);
    }

private:
    std::vector<std::string> names_;
    std::vector<std::optional<std::string>> saved_;
};

// In bus_address and chosen_store null means the variable is not set at all; in store it means
// that the variable is expected to stay unset.
struct settings_store_case {
    const char* name;
    const char* bus_address;
    bool bus_socket;
    const char* chosen_store;
    const char* store;
};
void PrintTo(const settings_store_case& c, std::ostream* out) { *out << c.name; }

class settings_store_test : public ::testing::TestWithParam<settings_store_case> {};

TEST_P(settings_store_test, is_memory_only_where_no_session_bus_is_reachable)
{
    const settings_store_case& c = GetParam();
    // Names all three variables set below, and stands before the first change so that it saves the
    // original values.
    environment_guard guard({"GSETTINGS_BACKEND", "DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR"});
    const std::string runtime = test::make_temp_dir("pelarn-runtime");
    // An ordinary file takes the socket's place. The temporary stream is closed at the end of this
    // statement, so the file exists before the function under test looks for it.
    if (c.bus_socket) std::ofstream(runtime + "/bus").put('\n');
    environment_guard::set("DBUS_SESSION_BUS_ADDRESS", c.bus_address);
    environment_guard::set("XDG_RUNTIME_DIR", runtime.c_str());
    environment_guard::set("GSETTINGS_BACKEND", c.chosen_store);
    keep_toolkit_settings_in_memory_without_session();
    const char* store = std::getenv("GSETTINGS_BACKEND");
    // Both sides turn null into "(none)", because a std::string must not be built from a null
    // pointer.
    EXPECT_EQ(store ? std::string(store) : std::string("(none)"), c.store ? c.store : "(none)");
    std::filesystem::remove_all(runtime);
}

// An empty address counts as no bus. Either an address or a "bus" entry in the runtime folder is
// enough to leave the store alone, and a store already chosen is kept even without a bus.
INSTANTIATE_TEST_SUITE_P(
    sessions, settings_store_test,
    ::testing::Values(settings_store_case{"no_bus", nullptr, false, nullptr, "memory"},
                      settings_store_case{"empty_address", "", false, nullptr, "memory"},
                      settings_store_case{"bus_address", "unix:path=/run/bus", false, nullptr, nullptr},
                      settings_store_case{"runtime_socket", nullptr, true, nullptr, nullptr},
                      settings_store_case{"store_chosen", nullptr, false, "dconf", "dconf"}),
    [](const ::testing::TestParamInfo<settings_store_case>& info) { return std::string(info.param.name); });

class command_line_file_test : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder_ = test::make_temp_dir("pelarn-open-test");
        document::instance().init();
    }
    void TearDown() override
    {
        // Drops the groups a test added, so that the next test in this process starts from an
        // empty document.
        document::instance().init();
        std::filesystem::remove_all(folder_);
    }

    // Leaves the saved document open with its group and file name; a test that wants to see it
    // loaded has to call init first.
    std::string save_document_with_a_group(const std::string& name)
    {
        auto* group = new group_model();
        document::instance().add_data(group);
        model::root()->add_child(group);
        const std::string path = folder_ + "/" + name;
        document::instance().save(path);
        return path;
    }

    std::string folder_;
    std::vector<std::string> reports_;
    // Captures this, so it works on the reports of the current test's fixture; each test gets a
    // new fixture and starts with none.
    std::function<void(const std::string&)> report_ = [this](const std::string& text) { reports_.push_back(text); };
};

TEST_F(command_line_file_test, opens_the_first_argument)
{
    const std::string path = save_document_with_a_group("a.pelarn");
    // Without this reset the name and the group left by saving would satisfy the checks below even
    // if nothing were opened.
    document::instance().init();
    EXPECT_TRUE(open_command_line_file({"pelarn", path, "--render"}, report_));
    EXPECT_EQ(document::instance().filename(), path);
    EXPECT_EQ(model::root()->child_count(), 1);
    EXPECT_TRUE(reports_.empty());
}

TEST_F(command_line_file_test, without_an_argument_opens_nothing_and_reports_nothing)
{
    EXPECT_FALSE(open_command_line_file({"pelarn"}, report_));
    EXPECT_TRUE(reports_.empty());
    EXPECT_TRUE(document::instance().filename().empty());
}

TEST_F(command_line_file_test, reports_a_failed_open_and_keeps_the_empty_document)
{
    // notes.txt is never created, yet the expected message is about the file type and not about a
    // missing file.
    EXPECT_FALSE(open_command_line_file({"pelarn", folder_ + "/notes.txt"}, report_));
    ASSERT_EQ(reports_.size(), 1u);
    EXPECT_NE(reports_[0].find("not supported file type"), std::string::npos);
    EXPECT_TRUE(document::instance().data_list().empty());
}

// Holds a reference, so the flag has to outlive the task in the queue.
class flag_task : public async_event_interface {
public:
    explicit flag_task(bool& fired) : fired_(fired) {}
    void fire() override { fired_ = true; }

private:
    bool& fired_;
};

TEST_F(command_line_file_test, prepare_shutdown_empties_the_document_and_the_idle_queue_but_keeps_the_file_name)
{
    const std::string path = save_document_with_a_group("b.pelarn");
    bool fired = false;
    post_idle_task(std::make_unique<flag_task>(fired));

    prepare_shutdown();

    EXPECT_TRUE(document::instance().data_list().empty());
    EXPECT_EQ(model::root()->child_count(), 0);
    EXPECT_EQ(document::instance().filename(), path);
    EXPECT_FALSE(has_idle_tasks());
    // An empty queue alone would also fit tasks that had been run; the flag shows that the task
    // was dropped unfired.
    EXPECT_FALSE(fired);
}

// shut_down deletes the static objects, so each case runs in a child process. The
// recent list of a count of 4 writes its four slots; those of an earlier, longer
// list stay in the file.
TEST(shut_down_death_test, stores_the_state_fires_exit_then_writes_the_configuration_and_deletes_the_static_objects)
{
    // The child leaves with code 0 on every checked path, so it reports problems on standard
    // error, which the pattern "^$" requires to be empty. With a count of 4 the list loads
    // /earlier/0 to /earlier/3; the new entry goes in front and pushes out /earlier/3, so slot 3
    // ends with /earlier/2. std::_Exit skips the destructors of static storage, which would
    // otherwise run after the registry was emptied.
    EXPECT_EXIT(
        {
            history::instance().set_capacity(17);
            pelarn_config& settings = pelarn_config::instance();
            for (int i = 0; i < 8; ++i)
                settings.set_string("recent_file_" + std::to_string(i), "/earlier/" + std::to_string(i) + ".pelarn");
            settings.set_int("recent_file_count", 4);
            document::instance().set_recent_file_count(0);  // whatever earlier tests opened
            document::instance().load_recent_files();
            document::instance().add_recent_file("/documents/recent.pelarn", true);
            // A listener of the exit signal can still put its settings into the file.
            const std::string error = shut_down([] { pelarn_config::instance().set_int("set_on_exit", 5); });
            const std::string config = test::read_file(config_path());
            if (!error.empty()) std::cerr << "error: " << error;
            std::vector<std::string> entries;
            entries.push_back("<int name=\"history_size\">17</int>");
            entries.push_back("<int name=\"set_on_exit\">5</int>");
            entries.push_back("name=\"recent_file_0\">/documents/recent.pelarn</string>");
            entries.push_back("name=\"recent_file_3\">/earlier/2.pelarn</string>");
            for (int i = 4; i < 8; ++i)
                entries.push_back("name=\"recent_file_" + std::to_string(i) + "\">/earlier/" + std::to_string(i) +
                                  ".pelarn</string>");
            for (const std::string& entry : entries) {
                if (config.find(entry) == std::string::npos) std::cerr << "missing " << entry << " in " << config;
            }
            if (!static_object_registry::instance().static_objects().empty()) std::cerr << "static objects left";
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "^$");
}

TEST(shut_down_death_test, returns_the_save_error_and_still_deletes_the_static_objects)
{
    // The file has to go first, since a folder cannot be created under a path that is a file. The
    // folder then made in its place is not empty, so saving can neither open it as a file nor
    // replace it by a rename.
    std::filesystem::remove(config_path());
    std::filesystem::create_directories(config_path() + "/in_the_way");
    // The failed save must not cut the shutdown short: the exit callback still runs and the
    // registry still ends empty.
    EXPECT_EXIT(
        {
            bool exit_fired = false;
            const std::string error = shut_down([&] { exit_fired = true; });
            if (error.empty()) std::cerr << "no error returned";
            if (!exit_fired) std::cerr << "exit signal not fired";
            if (!static_object_registry::instance().static_objects().empty()) std::cerr << "static objects left";
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "^$");
    // Clears the obstacle from the real folder, which the child shared. EXPECT_EXIT does not
    // return on failure, so this runs either way.
    std::filesystem::remove_all(config_path());
}

} // namespace
} // namespace pelarn
