// Per-window shortcut tables: exact key matching, child links, the focus walk that
// stops at dialogs, key names, and the file fallback to the built-in keys.
#include "commands/shortcut_manager.h"

#include <cstdio>
#include <fstream>
#include <memory>

#include <gtest/gtest.h>
#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/panel.h>

#include "commands/command_manager.h"
#include "support/gui_test_helpers.h"
#include "support/test_helpers.h"

namespace pelarn {
namespace {

// Each test starts with three commands that only append their own name to ran, so ran shows which
// commands the keys reached and in what order.
class shortcut_manager_test : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::fail_on_wx_asserts();
        for (const char* name : {"save", "open", "undo"}) {
            // The command manager outlives the test, so a command already holding one of these
            // names is removed to let the recording one take its place.
            if (command_manager::instance().find(name)) command_manager::instance().remove(name);
            const std::string n = name;
            command_manager::instance().add(n, n, "File", [this, n] { ran.push_back(n); });
        }
    }
    void TearDown() override
    {
        // The registered lambdas hold this fixture's address, so they must leave the command
        // manager before the fixture is destroyed.
        for (const char* name : {"save", "open", "undo"}) command_manager::instance().remove(name);
    }

    // Builds a key-down event without sending it to a window. The modifiers are bit flags:
    // shortcut_ctrl | shortcut_shift sets Control and Shift and leaves Alt up.
    static wxKeyEvent key(int code, int modifiers)
    {
        wxKeyEvent e(wxEVT_KEY_DOWN);
        e.m_keyCode = code;
        e.SetControlDown(modifiers & shortcut_ctrl);
        e.SetShiftDown(modifiers & shortcut_shift);
        e.SetAltDown(modifiers & shortcut_alt);
        return e;
    }

    std::vector<std::string> ran;
};

TEST_F(shortcut_manager_test, a_key_runs_the_command_of_its_exact_modifiers)
{
    shortcut_manager m(nullptr);
    m.add_shortcut("save", 'S', shortcut_ctrl);
    m.add_shortcut("ghost_command", 'G', 0);
    wxKeyEvent ctrl_s = key('S', shortcut_ctrl);
    EXPECT_TRUE(m.process_key_event(ctrl_s));
    EXPECT_FALSE(ctrl_s.GetSkipped());
    // Shares the letter and Ctrl with the binding, so a match that ignored extra modifiers would
    // wrongly run "save".
    wxKeyEvent ctrl_shift_s = key('S', shortcut_ctrl | shortcut_shift);
    EXPECT_FALSE(m.process_key_event(ctrl_shift_s));
    // A new event is not skipped, so the flag here was set by process_key_event, letting an
    // unhandled key travel on to the window.
    EXPECT_TRUE(ctrl_shift_s.GetSkipped());
    // Bound to a name nobody registered: handled, nothing runs.
    wxKeyEvent g = key('G', 0);
    EXPECT_TRUE(m.process_key_event(g));
    EXPECT_EQ(ran, (std::vector<std::string>{"save"}));
}

TEST_F(shortcut_manager_test, children_answer_keys_their_parent_does_not_know)
{
    shortcut_manager parent(nullptr), child(nullptr);
    child.add_shortcut("undo", 'Z', shortcut_ctrl);
    parent.add_child(&child);
    wxKeyEvent e = key('Z', shortcut_ctrl);
    // The parent has no shortcut of its own, so this result can only come from the child.
    EXPECT_TRUE(parent.process_key_event(e));
    EXPECT_EQ(ran, (std::vector<std::string>{"undo"}));
    EXPECT_THROW_MESSAGE(parent.add_child(nullptr), std::logic_error, "null shortcut");
    // Both refusals are a std::logic_error, so the message is what tells them apart.
    EXPECT_THROW_MESSAGE(parent.add_child(&child), std::logic_error, "already added shortcut");
}

TEST_F(shortcut_manager_test, the_walk_from_a_window_stops_at_a_dialog_but_not_at_a_frame)
{
    // The floating frame and the dialog have the same parent and a panel each, so only the kind of
    // window can make the walk end differently.
    auto* frame = new wxFrame(nullptr, wxID_ANY, "main");
    auto* panel = new wxPanel(frame);
    auto* floating = new wxFrame(frame, wxID_ANY, "floating");
    auto* floating_panel = new wxPanel(floating);
    auto* dialog = new wxDialog(frame, wxID_ANY, "dialog");
    auto* dialog_panel = new wxPanel(dialog);
    {
        // The managers live in an inner block so that they go before their windows do, and so that
        // the lookup after it sees their removal.
        shortcut_manager main_keys(frame), panel_keys(panel);
        // The nearest window's manager comes first: the panel's keys, then the frame's.
        EXPECT_EQ(shortcut_managers_from(panel), (std::vector<shortcut_manager*>{&panel_keys, &main_keys}));
        // Neither the floating frame nor its panel has a manager; the walk passes through both and
        // reaches the main frame's.
        EXPECT_EQ(shortcut_managers_from(floating_panel), (std::vector<shortcut_manager*>{&main_keys}));
        EXPECT_TRUE(shortcut_managers_from(dialog_panel).empty());
        EXPECT_EQ(shortcut_manager::find_manager(frame), &main_keys);
    }
    EXPECT_EQ(shortcut_manager::find_manager(frame), nullptr);
    dialog->Destroy();
    frame->Destroy();
}

TEST_F(shortcut_manager_test, key_names)
{
    // The function keys run without a gap, so 340 + 23 = 363 is F24. The lower-case code 97 gives
    // a capital "A", and the space, 32, gives an empty text.
    const struct {
        int code;
        const char* text;
    } cases[] = {{340, "F1"}, {363, "F24"}, {97, "A"}, {'Q', "Q"}, {48, "0"}, {127, "DEL"}, {8, "BS"}, {32, ""},
                 {WXK_LEFT, "Left"}};
    for (const auto& c : cases) EXPECT_EQ(key_code_to_text(c.code), c.text) << c.code;
}

TEST_F(shortcut_manager_test, a_missing_or_malformed_file_gives_the_built_in_keys)
{
    const std::string folder = test::make_temp_dir("shortcut_manager");
    const std::string path = folder + "/modelview-shortcut.xml";
    shortcut_manager m(nullptr);
    m.add_shortcut("save", 'S', shortcut_ctrl);
    // The defaults are taken from the keys bound so far, so this must follow add_shortcut and
    // precede the load that falls back on them.
    m.store_defaults();
    // Nothing has been written to this path yet: this is the missing-file case.
    m.load_config(path);
    EXPECT_EQ(m.current_keys(), m.default_keys());

    m.clear();
    // The saved file binds only "open" while the other manager's defaults bind only "save", so
    // equal keys below prove that the file was read.
    m.add_shortcut("open", 'O', shortcut_ctrl);
    m.save_config(path);
    shortcut_manager other(nullptr);
    other.add_shortcut("save", 'S', shortcut_ctrl);
    other.store_defaults();
    other.load_config(path);
    EXPECT_EQ(other.current_keys(), m.current_keys());

    // Cut off inside a tag. The temporary stream closes at the end of the statement, so the text
    // is on disk before the load.
    std::ofstream(path) << "<pelarn-shortcut-keys><shortcut-key";
    // The manager still holds the "open" key from the good file, so a load that merely left the
    // keys alone would fail the next check.
    other.load_config(path);
    EXPECT_EQ(other.current_keys(), other.default_keys());
    EXPECT_THROW(m.save_config(folder + "/missing/keys.xml"), std::runtime_error);
    // A folder can be removed only when empty, so the file goes first.
    std::remove(path.c_str());
    std::remove(folder.c_str());
}

TEST_F(shortcut_manager_test, menu_items_are_registered_once)
{
    // The registry lives as long as the process, as the main menu does: one item, made
    // and registered once however often the test runs.
    static wxMenuItem* const a = [] {
        wxMenuItem* item = (new wxMenu)->Append(wxID_ANY, "A");
        shortcut_manager::add_menu_item(item, "shortcut_test_menu_a");
        return item;
    }();
    EXPECT_THROW_MESSAGE(shortcut_manager::add_menu_item(nullptr, "x"), std::invalid_argument, "null menu item");
    // The second name is new, so the refusal depends on the item and not on the command name.
    EXPECT_THROW_MESSAGE(shortcut_manager::add_menu_item(a, "y"), std::invalid_argument, "already added menu item");
}

} // namespace
} // namespace pelarn
