/*
 * Checks the command table as a store of named functions: adding, finding, running, removing and
 * listing them by category. Most tests register commands through the fixture's add helper, whose
 * functions write their own name into a log, and then compare that log with the calls made through
 * exec. The later tests change the table while a command is running and fix the order of the
 * listing. Unknown names are treated differently by each method, so the tests pin down which calls
 * fail and which do nothing.
 */
#include "commands/command_manager.h"

#include <memory>
#include <stdexcept>

#include <gtest/gtest.h>

#include "support/gui_test_helpers.h"
#include "support/test_helpers.h"

namespace pelarn {
namespace {

// A table of its own per test; the process-wide one is only checked for identity.
struct fresh_manager : command_manager {};

class command_manager_test : public ::testing::Test {
protected:
    void SetUp() override { test::fail_on_wx_asserts(); }

    // Uses the name as the user text as well. The lambda copies the name, because it runs long
    // after the caller's string may be gone, and reaches the log through this, so the fixture must
    // outlive the call.
    void add(const std::string& name, const wxString& category = "File")
    {
        manager.add(name, wxString::FromUTF8(name), category, [this, name] { ran.push_back(name); });
    }

    fresh_manager manager;
    std::vector<std::string> ran;
};

TEST_F(command_manager_test, instance_is_one_table)
{
    EXPECT_EQ(&command_manager::instance(), &command_manager::instance());
}

TEST_F(command_manager_test, exec_runs_the_function_of_the_name)
{
    add("open");
    add("save");
    manager.exec("save");
    manager.exec("open");
    EXPECT_EQ(ran, (std::vector<std::string>{"save", "open"}));
}

// Names must match exactly: a different letter case or a trailing space makes a name unknown. The
// empty string is refused here only because nobody registered it.
TEST_F(command_manager_test, exec_of_unknown_names_does_nothing)
{
    add("save_as");
    EXPECT_NO_THROW(manager.exec(""));
    EXPECT_NO_THROW(manager.exec("Save_As"));
    EXPECT_NO_THROW(manager.exec("save_as "));
    EXPECT_TRUE(ran.empty());
}

// Fixes the order of the checks in add: a call with both a used name and an empty function reports
// the name. The refused calls leave the first record, its text and its function unchanged.
TEST_F(command_manager_test, adding_a_used_name_fails_first_even_with_empty_function)
{
    add("open");
    EXPECT_THROW_MESSAGE(manager.add("open", "x", "y", boost::function<void()>()),
                         std::invalid_argument, "already used command name");
    EXPECT_THROW_MESSAGE(manager.add("open", "x", "y", [] {}), std::invalid_argument,
                         "already used command name");
    manager.exec("open");
    EXPECT_EQ(ran, std::vector<std::string>{"open"});
    EXPECT_EQ(manager.find("open")->name_for_user, "open");
}

TEST_F(command_manager_test, adding_an_empty_function_fails_and_stores_nothing)
{
    EXPECT_THROW_MESSAGE(manager.add("open", "Open", "File", boost::function<void()>()),
                         std::invalid_argument, "null command function");
    // The check comes before anything is stored, so the name stays free for a later add.
    EXPECT_EQ(manager.find("open"), nullptr);
}

TEST_F(command_manager_test, empty_name_and_texts_are_accepted)
{
    manager.add("", "", "", [this] { ran.push_back("empty"); });
    manager.exec("");
    EXPECT_EQ(ran, std::vector<std::string>{"empty"});
}

// Stricter than exec and find, which accept unknown names quietly: remove throws, and the other
// records stay.
TEST_F(command_manager_test, removing_an_unknown_name_fails)
{
    add("open");
    EXPECT_THROW_MESSAGE(manager.remove("close"), std::invalid_argument, "unknown command name");
    EXPECT_NE(manager.find("open"), nullptr);
}

TEST_F(command_manager_test, a_removed_command_stops_acting_and_can_be_added_anew)
{
    add("render_all");
    manager.remove("render_all");
    manager.exec("render_all");
    EXPECT_TRUE(ran.empty());
    EXPECT_EQ(manager.find("render_all"), nullptr);

    manager.add("render_all", "Render all", "Rendering", [this] { ran.push_back("new"); });
    manager.exec("render_all");
    EXPECT_EQ(ran, std::vector<std::string>{"new"});
}

// The table does not catch or wrap what a command throws, so the caller of exec has to handle it.
TEST_F(command_manager_test, exceptions_of_a_command_pass_through_exec)
{
    manager.add("fail", "Fail", "Edit", [] { throw std::runtime_error("broken"); });
    EXPECT_THROW(manager.exec("fail"), std::runtime_error);
}

TEST_F(command_manager_test, find_and_name_for_user_report_the_stored_record)
{
    manager.add("open", wxString::FromUTF8("開く"), "File", [] {});
    const command* found = manager.find("open");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->name, "open");
    EXPECT_EQ(found->category, "File");
    EXPECT_EQ(manager.name_for_user("open"), wxString::FromUTF8("開く"));
    // An unknown name gives an empty text, the same answer as for a command stored with one; find
    // tells the two apart by returning null.
    EXPECT_EQ(manager.name_for_user("close"), wxString());
    EXPECT_EQ(manager.find("close"), nullptr);
}

// Removing the record destroys the stored function, so exec has to run a copy that keeps the
// captured values alive. The shared token makes this visible: it must survive the removal, and be
// freed once exec returns.
TEST_F(command_manager_test, a_command_may_remove_itself_while_it_runs)
{
    auto token = std::make_shared<int>(7);
    std::weak_ptr<int> watch = token;
    bool alive_after_remove = false;
    manager.add("self", "", "", [this, token, watch, &alive_after_remove] {
        manager.remove("self");
        // The stored function is gone; the one running must still hold its state.
        alive_after_remove = !watch.expired() && *token == 7;
    });
    // Drops the test's own reference, leaving the token owned only by the command's function.
    // Otherwise the watch would stay valid whatever exec did.
    token.reset();
    manager.exec("self");
    EXPECT_TRUE(alive_after_remove);
    EXPECT_TRUE(watch.expired());
    EXPECT_EQ(manager.find("self"), nullptr);
}

// A running command may call exec again and add records, so exec must not depend on the table
// staying unchanged during the call.
TEST_F(command_manager_test, commands_may_nest_and_add_others)
{
    add("inner");
    manager.add("outer", "", "", [this] {
        manager.exec("inner");
        manager.add("later", "", "", [this] { ran.push_back("later"); });
    });
    manager.exec("outer");
    manager.exec("later");
    EXPECT_EQ(ran, (std::vector<std::string>{"inner", "later"}));
}

// A command is a value with its own function, so code holding a copy can still run it after the
// table has dropped the record.
TEST_F(command_manager_test, a_copy_outlives_the_removal_of_its_record)
{
    add("copy_me");
    const command copy = *manager.find("copy_me");
    manager.remove("copy_me");
    copy.func();
    EXPECT_EQ(ran, std::vector<std::string>{"copy_me"});
}

std::vector<std::string> names_of(const std::vector<command>& commands)
{
    std::vector<std::string> names;
    for (const command& c : commands)
        names.push_back(c.name);
    return names;
}

// Compares character codes, not words: "4" sorts before "h", "save" before the longer names that
// begin with it, and the underscore before "a", which puts "save_as" ahead of "saveall".
TEST_F(command_manager_test, listing_orders_names_by_bytes_within_each_category)
{
    for (const char* name : {"model_view_split_horizontally", "model_view_split_4panes", "save_as",
                             "save", "saveall", "open"})
        add(name, "Window");
    std::map<wxString, std::vector<command>> listing;
    manager.commands_by_category(listing);
    ASSERT_EQ(listing.size(), 1u);
    EXPECT_EQ(names_of(listing["Window"]),
              (std::vector<std::string>{"model_view_split_4panes", "model_view_split_horizontally",
                                        "open", "save", "save_as", "saveall"}));
}

// Categories are compared exactly, so "Window" and "window" form two groups, with the capital
// letter first.
TEST_F(command_manager_test, listing_groups_by_exact_category_text_in_text_order)
{
    add("show_python", "Window");
    add("my_script", "window");
    add("open", "File");
    add("undo", "Edit");
    add("uv_tool", "UV editor");
    add("unify_uv", "UV");
    std::map<wxString, std::vector<command>> listing;
    manager.commands_by_category(listing);
    std::vector<wxString> categories;
    for (const auto& entry : listing)
        categories.push_back(entry.first);
    EXPECT_EQ(categories,
              (std::vector<wxString>{"Edit", "File", "UV", "UV editor", "Window", "window"}));
    EXPECT_EQ(names_of(listing["window"]), std::vector<std::string>{"my_script"});
}

// The listing appends to the vectors it is given and never clears them, so a caller who wants a
// fresh list must pass an empty map.
TEST_F(command_manager_test, listing_twice_into_one_map_lists_everything_twice)
{
    add("open");
    add("save");
    std::map<wxString, std::vector<command>> listing;
    manager.commands_by_category(listing);
    manager.commands_by_category(listing);
    EXPECT_EQ(names_of(listing["File"]), (std::vector<std::string>{"open", "save", "open", "save"}));
}

} // namespace
} // namespace pelarn
