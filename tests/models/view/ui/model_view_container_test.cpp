// The model view container and its panes under Xvfb: the views of a first start, the
// configuration read and written, the saved sash applied at the first real size, the
// model views' keys and their file, the option and editor tool bars, the message line
// with its timer, the cursor text, and the panes' type choice, buttons and split menu.
#include "models/view/ui/model_view_container.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <wx/choice.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "commands/command_manager.h"
#include "controls/tool_bar.h"
#include "core/app_directories.h"
#include "core/pelarn_config.h"
#include "core/shortcut_keys.h"
#include "core/ui/splitter_window.h"
#include "model_editors/model_editor.h"
#include "model_editors/model_editor_manager.h"
#include "models/model_view_camera_impl.h"
#include "models/model_view_message.h"
#include "models/view/ui/model_view_pane.h"
#include "models/view/ui/model_view_window.h"
#include "support/gui_test_helpers.h"
#include "support/test_helpers.h"
#include "view_test_support.h"

namespace pelarn {
namespace {

// An editor under a chosen type name, with a help text that follows its mode.
class named_editor : public model_editor {
public:
    explicit named_editor(std::string name) : name_(std::move(name)) {}
    std::string name() const override { return name_; }
    wxString title() const override { return name_; }
    wxString help_text() const override { return wxString::Format("help of %s in mode %d", name_, mode); }
    // The event is what tells listeners that the help text has changed, since the text is built
    // from mode on each call. The message line test counts on it to see \"mode 0\" turn into
    // \"mode 1\".
    void next_mode() override
    {
        ++mode;
        property_changed(property_event_args(this, "mode"));
    }
    int mode = 0;

private:
    std::string name_;
};

// Registers commands that count their runs, and takes them away again.
class counted_commands {
public:
    explicit counted_commands(std::initializer_list<const char*> names)
    {
        for (const char* n : names) {
            const std::string name = n;
            // A command already registered under the name is taken out first, so the counting one
            // stands alone under it.
            if (command_manager::instance().find(name)) command_manager::instance().remove(name);
            // The handler keeps a pointer to this object, so the object must outlive the
            // registration; the destructor ends it by removing the names. The name is captured by
            // value because the loop's string is gone when the command runs.
            command_manager::instance().add(name, name, "Test", [this, name] { ++runs[name]; });
            names_.push_back(name);
        }
    }
    ~counted_commands()
    {
        for (const std::string& n : names_) command_manager::instance().remove(n);
    }
    std::map<std::string, int> runs;

private:
    std::vector<std::string> names_;
};

// Gives each test an empty configuration and a temporary home, so a container opened without
// further setup behaves as at a first start. open() builds the frame and container, and close()
// destroys them, which writes the settings and keys. A test that calls open, close and open again
// therefore plays a restart of the program, with the configuration and the key file as the only
// carriers between the two runs.
class model_view_container_test : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::fail_on_wx_asserts();
        home_ = std::make_unique<test::temporary_home>();
        pelarn_config::instance().clear();
        test::reset_view_settings();
        // Snapping is held by the editor manager, which outlives a test, so a value left by an
        // earlier one is cleared here.
        model_editor_manager::instance().set_snapping(false);
    }

    void TearDown() override
    {
        // Closing comes first because destroying the container writes to the configuration and to
        // the key file in the temporary home. Done after the clear or after home_.reset(), it
        // would leave settings for the next test or write into a folder that is gone.
        close();
        test::reset_view_settings();
        for (model_editor* e : editors_) {
            // The manager holds plain pointers to the editors, so each is taken out of it before
            // it is deleted. By now the container is gone too and cannot react to the removal.
            model_editor_manager::instance().remove_editor(e);
            delete e;
        }
        pelarn_config::instance().clear();
        home_.reset();
    }

    std::string shortcut_path() const { return home_->user_folder() + "modelview-shortcut.xml"; }

    // A frame with the container; shown unless asked otherwise.
    void open(bool show = true)
    {
        frame = new wxFrame(nullptr, wxID_ANY, "container", wxDefaultPosition, wxSize(1000, 800));
        container = new model_view_container(frame);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(container, 1, wxEXPAND);
        frame->SetSizer(sizer);
        if (show) show_frame();
    }

    void show_frame()
    {
        frame->Show();
        frame->Layout();
        // The window system delivers the real size through events, some time after Show(). Waiting
        // until the splitter is wider than 400 pixels makes sure that later checks of sash
        // positions and visible panes see the laid-out window and not a provisional size.
        test::pump_until([this] { return container->splitter()->GetClientSize().x > 400; });
        test::pump_events(10);
    }

    // Destroys the container, which saves its settings and keys.
    void close()
    {
        // A test may already have closed the container, so a second call, as from TearDown, does
        // nothing.
        if (!frame) return;
        frame->Destroy();
        frame = nullptr;
        container = nullptr;
        // Destroy() on a frame only queues it for deletion. The container's destructor, and with
        // it the saving, runs while these events are handled, so a test may read the configuration
        // or the key file once close() returns.
        test::pump_events(5);
    }

    // The fixture owns the editor and deletes it in TearDown, so a test may keep the pointer to
    // its end but must not delete it.
    named_editor* add_editor(const std::string& name)
    {
        auto* e = new named_editor(name);
        model_editor_manager::instance().add_editor(e);
        editors_.push_back(e);
        return e;
    }

    // Looks at buttons only, because separators and controls are items of the bar as well. The
    // result is null when no button has the id, and most callers use it without a check, so the id
    // they pass has to exist.
    static tool_bar_item* item_of(tool_bar* bar, int id)
    {
        for (tool_bar_item* i : bar->items())
            if (i->is_button() && i->id() == id) return i;
        return nullptr;
    }

    // The checked state the bar's window chain gives an id at an update-UI pass.
    static bool shown_checked(tool_bar* bar, int id)
    {
        // This sends the update-UI events at once instead of waiting for idle time, so the state
        // read below is the one the handlers have just given. An id without a button also reads as
        // unchecked.
        bar->UpdateWindowUI();
        tool_bar_item* i = item_of(bar, id);
        return i && i->checked();
    }

    // Builds the key-down event by hand, with no real keyboard input. The code is the upper-case
    // letter, as wxWidgets reports it for key-down events, or 127 for Delete.
    static wxKeyEvent key(int code, bool shift = false, bool ctrl = false)
    {
        wxKeyEvent e(wxEVT_KEY_DOWN);
        e.m_keyCode = code;
        e.SetShiftDown(shift);
        e.SetControlDown(ctrl);
        return e;
    }

    wxFrame* frame = nullptr;
    model_view_container* container = nullptr;

private:
    std::unique_ptr<test::temporary_home> home_;
    std::vector<model_editor*> editors_;
};

TEST_F(model_view_container_test, a_first_start_shows_top_camera_front_and_right_split_in_half)
{
    open();
    const model_view_type expected[2][2] = {{model_view_type::top, model_view_type::camera},
                                            {model_view_type::front, model_view_type::right}};
    for (int r = 0; r < 2; ++r) {
        for (int c = 0; c < 2; ++c) {
            ASSERT_NE(container->view_at(r, c), nullptr);
            EXPECT_EQ(container->view_at(r, c)->type(), expected[r][c]);
            EXPECT_TRUE(container->splitter()->is_shown(r, c));
            EXPECT_TRUE(container->pane_at(r, c)->IsShown());
            // The pane's choice shows the type the container loaded.
            EXPECT_EQ(container->pane_at(r, c)->type_choice()->GetSelection(), static_cast<int>(expected[r][c]));
        }
    }
    // Rows run from 0 to 1, so row 2 gives null and not a neighbouring view.
    EXPECT_EQ(container->view_at(2, 0), nullptr);
    container->restore_split();
    const wxSize client = container->splitter()->GetClientSize();
    // No sash is stored at a first start, so restoring gives the middle. The halves are integer
    // divisions: a client width of 999 would put the sash at 499.
    EXPECT_EQ(container->splitter()->sash_position(), wxPoint(client.x / 2, client.y / 2));
    EXPECT_TRUE(container->splitter()->horizontal_split());
    EXPECT_TRUE(container->splitter()->vertical_split());
}

TEST_F(model_view_container_test, a_saved_sash_restored_before_the_window_is_shown_lands_where_it_was_saved)
{
    // The stored form is x and y in pixels with a space between them, the same form the check at
    // the end expects after closing.
    pelarn_config::instance().set_string("model_view.split_pos", "300 200");
    open(false);
    // The application restores the split while the window is still hidden, at a
    // provisional size the splitter grows from when it is shown.
    container->restore_split();
    show_frame();
    EXPECT_EQ(container->splitter()->sash_position(), wxPoint(300, 200));
    // Later resizes keep the proportions, as the user expects of a splitter.
    container->splitter()->set_sash_position(wxPoint(250, 150));
    close();
    EXPECT_EQ(pelarn_config::instance().get_string("model_view.split_pos", ""), "250 150");
}

TEST_F(model_view_container_test, view_types_and_the_split_layout_come_back_and_an_unknown_type_gives_the_default)
{
    pelarn_config& config = pelarn_config::instance();
    // 42 lies above the known types and -1 below them, so both ends of the range check are
    // covered. Each view falls back to the default of its own place: top at 0,0 and camera at 0,1.
    config.set_int("model_view.00.type", 42);
    config.set_int("model_view.01.type", -1);
    open();
    EXPECT_EQ(container->view_at(0, 0)->type(), model_view_type::top);
    EXPECT_EQ(container->view_at(0, 1)->type(), model_view_type::camera);
    // A first paint of every view with these types throws nothing.
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 2; ++c) EXPECT_NO_THROW(container->view_at(r, c)->redraw_now());

    container->view_at(1, 1)->set_type(model_view_type::perspective);
    // One row with two columns, and the pane at 1,0 decides which row stays. That is why the lower
    // right view is visible after the restart and the upper right one is not.
    container->set_split_layout(false, true, container->pane_at(1, 0));
    model_view::set_grid_shown(false);
    close();
    EXPECT_EQ(config.get_int("model_view.11.type", -1), 6);
    // The type in use is saved, so the unusable 42 has been replaced by 3, the number of the top
    // view.
    EXPECT_EQ(config.get_int("model_view.00.type", -1), 3);
    EXPECT_EQ(config.get_int("model_view.horizontal_split", -1), 0);
    EXPECT_EQ(config.get_int("model_view.vertical_split", -1), 1);
    EXPECT_EQ(config.get_int("model_view.shown_row", -1), 1);
    EXPECT_EQ(config.get_int("model_view.shown_column", -1), 0);
    EXPECT_EQ(config.get_int("model_view.grid_shown", -1), 0);

    // The grid flag is static and survives the container. Turning it on again means that the false
    // found after reopening can only have come from the configuration.
    model_view::set_grid_shown(true);
    open();
    container->restore_split();
    EXPECT_EQ(container->view_at(1, 1)->type(), model_view_type::perspective);
    EXPECT_FALSE(model_view::grid_shown());
    EXPECT_FALSE(container->splitter()->horizontal_split());
    EXPECT_EQ(container->splitter()->shown_row(), 1);
    EXPECT_TRUE(container->splitter()->is_shown(1, 1));
    EXPECT_FALSE(container->splitter()->is_shown(0, 1));
}

// The model views' keys as the program documents them (modifiers: Ctrl 2, Shift 4).
shortcut_key_set documented_model_view_keys()
{
    const shortcut_key keys[] = {
        {'Z', 0, "change_edit_mode"},           {'Q', 0, "start_default_model_editor"},
        {'P', 0, "start_primitive_creator"},    {'T', 0, "start_translation_editor"},
        {'R', 0, "start_rotation_editor"},      {'S', 0, "start_scale_editor"},
        {'M', 0, "start_magnet_editor"},        {'C', 0, "start_clay_editor"},
        {'A', 0, "start_add_vertex_editor"},    {'K', 0, "start_knife_editor"},
        {'E', 0, "start_extrusion_editor"},     {'G', 0, "start_merge_editor"},
        {'H', 0, "start_advanced_selector"},    {'U', 0, "start_uv_map_editor"},
        {'R', 4, "start_joint_rotation_editor"}, {'S', 4, "start_joint_scale_editor"},
        {'W', 0, "start_skin_weight_painter"},  {'I', 0, "start_ik_editor"},
        {'A', 2, "model_select_all"},           {127, 0, "model_delete"},
    };
    shortcut_key_set set;
    // Each entry has to be accepted by the set. R and S appear twice and differ in their
    // modifiers, so a key is told apart by code and modifiers together.
    for (const shortcut_key& k : keys) EXPECT_TRUE(set.add(k)) << k.command;
    return set;
}

TEST_F(model_view_container_test, the_default_keys_are_the_documented_ones_and_the_file_keeps_them)
{
    open(false);
    EXPECT_EQ(container->shortcuts().default_keys(), documented_model_view_keys());
    EXPECT_EQ(container->shortcuts().current_keys(), documented_model_view_keys());
    EXPECT_EQ(shortcut_manager::find_manager(container), &container->shortcuts());
    EXPECT_EQ(container->shortcut_file(), shortcut_path());
    // Editing touches the current keys alone. The default keys are compared again after the
    // restart and still match the documented table.
    container->shortcuts().clear();
    container->shortcuts().add_shortcut("start_knife_editor", 'J', shortcut_ctrl);
    close();
    // The edited keys are saved and come back at the next start.
    shortcut_key_set edited;
    edited.add({'J', shortcut_ctrl, "start_knife_editor"});
    EXPECT_EQ(read_shortcut_keys_file(shortcut_path()), edited);
    open(false);
    EXPECT_EQ(container->shortcuts().current_keys(), edited);
    EXPECT_EQ(container->shortcuts().default_keys(), documented_model_view_keys());
    close();
    // A damaged file gives the built-in keys, and the next exit writes them.
    std::ofstream(shortcut_path()) << "<pelarn-shortcut-keys><shortcut-key";
    open(false);
    EXPECT_EQ(container->shortcuts().current_keys(), documented_model_view_keys());
    close();
    // The documented table has 20 entries, so this size shows that the damaged file was replaced
    // by the full built-in set.
    EXPECT_EQ(read_shortcut_keys_file(shortcut_path()).size(), 20);
}

TEST_F(model_view_container_test, keys_pressed_in_a_view_or_beside_it_run_the_model_view_commands)
{
    // start_rotation_editor is counted although no key here should run it: it sits on plain R, and
    // Shift+R must reach the joint rotation command instead.
    counted_commands commands(
        {"start_knife_editor", "start_joint_rotation_editor", "model_select_all", "model_delete", "start_rotation_editor"});
    open();
    // The walk the application's key filter makes from the focused view.
    const auto press = [](wxWindow* focus, wxKeyEvent e) {
        // The managers are asked in the order the walk gives them, and the first one that takes
        // the event ends it, so one key press runs at most one command.
        for (shortcut_manager* m : shortcut_managers_from(focus))
            if (m->process_key_event(e)) return true;
        return false;
    };
    model_view_window* view = container->view_at(1, 0);
    for (const auto& k : {key('K'), key('R', true), key('A', false, true), key(127)}) EXPECT_TRUE(press(view, k));
    // K is assigned without modifiers, and Ctrl+K is not in the table. The press is left
    // unhandled, and the count below stays at 1.
    EXPECT_FALSE(press(view, key('K', false, true)));
    EXPECT_EQ(commands.runs["start_knife_editor"], 1);
    EXPECT_EQ(commands.runs["start_joint_rotation_editor"], 1);
    EXPECT_EQ(commands.runs["model_select_all"], 1);
    EXPECT_EQ(commands.runs["model_delete"], 1);
    EXPECT_EQ(commands.runs["start_rotation_editor"], 0);
    // With the focus on another child of the container the same table answers.
    EXPECT_TRUE(press(container->option_tool_bar(), key('K')));
    EXPECT_EQ(commands.runs["start_knife_editor"], 2);
}

TEST_F(model_view_container_test, the_option_bar_shows_and_sets_the_view_toggles_snapping_and_selectable_kinds)
{
    open();
    tool_bar* bar = container->option_tool_bar();
    EXPECT_TRUE(shown_checked(bar, model_view_container::handle_id));
    // The click passes on the checked state the button has at that moment, so the test sets the
    // new state first, as a press by the user would.
    item_of(bar, model_view_container::handle_id)->set_checked(false);
    item_of(bar, model_view_container::handle_id)->click();
    EXPECT_FALSE(model_view::handle_shown());
    const struct {
        int id;
        bool (*value)();
    } toggles[] = {{model_view_container::smooth_id, &model_view::smooth_mode},
                   {model_view_container::grid_id, &model_view::grid_shown},
                   {model_view_container::hide_back_id, &model_view::hide_back},
                   {model_view_container::texture_id, &model_view::texture_shown},
                   {model_view_container::snap_id, [] { return model_editor_manager::instance().snapping(); }}};
    // Each toggle is switched on and then off, so whatever value it starts with, at least one of
    // the two steps is a real change. The bar is checked against the same value as the model.
    for (const auto& t : toggles) {
        for (const bool on : {true, false}) {
            wxCommandEvent e(wxEVT_MENU, t.id);
            e.SetInt(on ? 1 : 0);
            container->on_tool(e);
            EXPECT_EQ(t.value(), on) << t.id;
            EXPECT_EQ(shown_checked(bar, t.id), on) << t.id;
        }
    }
    auto& manager = model_editor_manager::instance();
    tool_bar_item* points = item_of(bar, model_view_container::point_selectable_id);
    EXPECT_TRUE(shown_checked(bar, model_view_container::point_selectable_id));
    points->set_checked(false);
    points->click();
    EXPECT_EQ(manager.selectable_element(), 6);
    EXPECT_FALSE(shown_checked(bar, model_view_container::point_selectable_id));
    points->set_checked(true);
    points->click();
    EXPECT_EQ(manager.selectable_element(), 7);
    // A new command event carries the integer 0, which the handler reads as unchecked. This clears
    // the plane bit: 7 - 4 = 3.
    wxCommandEvent planes(wxEVT_MENU, model_view_container::plane_selectable_id);
    container->on_tool(planes);
    EXPECT_EQ(manager.selectable_element(), 3);
}

TEST_F(model_view_container_test, the_edit_mode_choice_and_the_snap_box_follow_the_manager)
{
    open();
    auto& manager = model_editor_manager::instance();
    manager.set_edit_mode(edit_mode::models);
    wxChoice* mode = nullptr;
    // The bar offers no direct access to the mode choice, so the first wxChoice among its controls
    // is taken. A second choice placed before it in the bar would be picked up instead.
    for (tool_bar_item* i : container->option_tool_bar()->items())
        if (!mode && i->control_window()) mode = dynamic_cast<wxChoice*>(i->control_window());
    ASSERT_NE(mode, nullptr);
    // Wide enough for its longer item ("Edit elements"), which it shows whole.
    mode->InvalidateBestSize();
    EXPECT_GE(mode->GetSize().x, mode->GetBestSize().x);
    EXPECT_EQ(mode->GetSelection(), 0);
    manager.set_edit_mode(edit_mode::elements);
    EXPECT_EQ(mode->GetSelection(), 1);
    mode->SetSelection(0);
    // SetSelection() sends no event, so the choice event that a user's pick would cause is built
    // and sent by hand. Without it the manager would stay in element mode.
    wxCommandEvent chosen(wxEVT_CHOICE, mode->GetId());
    chosen.SetEventObject(mode);
    chosen.SetInt(0);
    mode->GetEventHandler()->ProcessEvent(chosen);
    EXPECT_EQ(manager.edit_mode(), edit_mode::models);
}

TEST_F(model_view_container_test, editor_buttons_run_their_commands_and_follow_the_current_editor)
{
    counted_commands commands({"start_knife_editor", "start_ik_editor"});
    named_editor* knife = add_editor("knife_editor");
    open();
    tool_bar* bar = container->editor_tool_bar();
    // The buttons' ids are written out in this test: 20 starts the knife editor and 28 the IK
    // editor. Changing the ids or the number of buttons means changing these lines too.
    EXPECT_EQ(static_cast<int>(container->editor_buttons().size()), 17);
    item_of(bar, 20)->click();
    item_of(bar, 28)->click();
    EXPECT_EQ(commands.runs["start_knife_editor"], 1);
    EXPECT_EQ(commands.runs["start_ik_editor"], 1);

    model_editor_manager::instance().set_current(knife);
    // A button shows as checked from the name of the current editor, here knife_editor, and not
    // from having been clicked: button 20 was clicked earlier without making any editor current.
    EXPECT_TRUE(shown_checked(bar, 20));
    EXPECT_FALSE(shown_checked(bar, 12));
    EXPECT_EQ(container->message_line()->GetValue(), "help of knife_editor in mode 0");
    // The help follows the editor's mode.
    knife->next_mode();
    EXPECT_EQ(container->message_line()->GetValue(), "help of knife_editor in mode 1");
    model_editor_manager::instance().set_current(nullptr);
    EXPECT_FALSE(shown_checked(bar, 20));
    // The old editor no longer reaches the line.
    knife->next_mode();
    EXPECT_EQ(container->message_line()->GetValue(), "help of knife_editor in mode 1");
}

TEST_F(model_view_container_test, a_message_shows_in_red_and_goes_at_the_first_tick_five_seconds_after_a_quiet_one)
{
    named_editor* knife = add_editor("knife_editor");
    open();
    model_editor_manager::instance().set_current(knife);
    wxTextCtrl* line = container->message_line();
    const wxColour normal = line->GetBackgroundColour();
    using ms = std::chrono::milliseconds;
    const auto t0 = std::chrono::steady_clock::now();
    // The time is handed in, so the test needs no waiting. This tick, with no message showing,
    // sets the moment from which the five seconds are counted.
    container->on_timer_at(t0);
    show_model_view_message("To add a vertex you need to unbind the skin from the skeleton");
    EXPECT_TRUE(container->is_message_shown());
    EXPECT_EQ(line->GetValue(), "To add a vertex you need to unbind the skin from the skeleton");
    EXPECT_EQ(line->GetBackgroundColour(), wxColour(255, 128, 128));
    // A second message replaces the text but does not restart the time: it still goes at t0 + 5000
    // ms, as the ticks below show.
    container->show_message("second");
    EXPECT_EQ(line->GetValue(), "second");
    // The picture is taken only when the variable names a folder, and the import program must then
    // be installed, or the check on its exit code fails.
    if (const char* dir = std::getenv("PELARN_SCREENSHOT_DIR")) {
        model_view::set_cursor_pos(vector(1.0f, 2.5f, -3.0f));
        test::pump_events(10);
        const std::string command = std::string("import -window root ") + dir + "/container_message.png";
        EXPECT_EQ(std::system(command.c_str()), 0);
    }
    EXPECT_EQ(line->GetBackgroundColour(), wxColour(255, 128, 128));
    container->on_timer_at(t0 + ms(4999));
    EXPECT_TRUE(container->is_message_shown());
    // The limit is inclusive: at 4999 ms the message stays and at 5000 ms it goes. The line then
    // returns to the current editor's help and to its former background.
    container->on_timer_at(t0 + ms(5000));
    EXPECT_FALSE(container->is_message_shown());
    EXPECT_EQ(line->GetValue(), "help of knife_editor in mode 0");
    EXPECT_EQ(line->GetBackgroundColour(), normal);
    // A message after a quiet tick lives until the first tick 5 s after that one.
    container->on_timer_at(t0 + ms(6000));
    container->show_message("third");
    container->on_timer_at(t0 + ms(10999));
    EXPECT_TRUE(container->is_message_shown());
    // The last quiet tick was at 6000 ms, so the limit is 6000 + 5000 = 11000 ms.
    container->on_timer_at(t0 + ms(11000));
    EXPECT_FALSE(container->is_message_shown());
}

TEST_F(model_view_container_test, the_cursor_text_shows_the_cursor_position_with_two_decimals)
{
    open();
    model_view::set_cursor_pos(vector(1.0f, 2.5f, -3.0f));
    EXPECT_EQ(container->cursor_text()->GetLabel(), "x 1.00  y 2.50  z -3.00");
    // A cursor on an axis plane, reached from the negative side, reads zero.
    model_view::set_cursor_pos(vector(-0.0f, -0.004f, 0.004f));
    // Plain formatting with two decimals would turn -0.0 and -0.004 into \"-0.00\", so the sign of
    // a value that rounds to zero has to be dropped before it is shown.
    EXPECT_EQ(container->cursor_text()->GetLabel(), "x 0.00  y 0.00  z 0.00");
    // The cursor position is shared by the model views and outlives this container, so it is put
    // back to the origin.
    model_view::set_cursor_pos(vector());
}

TEST_F(model_view_container_test, the_pane_sets_its_views_type_faces_wires_and_camera_but_not_the_shared_toggles)
{
    open();
    model_view_pane* pane = container->pane_at(0, 0);
    model_view_window* view = pane->view();
    tool_bar* bar = pane->pane_tool_bar();
    // Top view: the perspective button shows released and changes nothing.
    EXPECT_FALSE(shown_checked(bar, model_view_pane::perspective_id));
    item_of(bar, model_view_pane::perspective_id)->click();
    EXPECT_FALSE(shown_checked(bar, model_view_pane::perspective_id));
    EXPECT_EQ(view->type(), model_view_type::top);

    // The choice's index is the number of the view type: 6 is perspective here, and 5 is front
    // further down. Reordering the list or the enumeration alone would break this match.
    pane->type_choice()->SetSelection(6);
    wxCommandEvent chosen(wxEVT_CHOICE, model_view_pane::type_choice_id);
    chosen.SetEventObject(pane->type_choice());
    chosen.SetInt(6);
    pane->type_choice()->GetEventHandler()->ProcessEvent(chosen);
    EXPECT_EQ(view->type(), model_view_type::perspective);
    EXPECT_TRUE(shown_checked(bar, model_view_pane::perspective_id));
    tool_bar_item* persp = item_of(bar, model_view_pane::perspective_id);
    persp->set_checked(false);
    persp->click();
    // In a perspective view the button works on the view's own camera, so releasing it makes the
    // camera orthogonal while the view type stays as it is.
    EXPECT_TRUE(view->own_camera().orthogonal());
    EXPECT_FALSE(shown_checked(bar, model_view_pane::perspective_id));
    view->own_camera().set_orthogonal(false);
    view->set_type(model_view_type::front);
    // The type was set on the view and not through the pane, so this shows that the choice follows
    // its view in that direction too.
    EXPECT_EQ(pane->type_choice()->GetSelection(), 5);

    // Ids 1 and 2 are the view's faces and wires here, never the handle or smooth toggle.
    EXPECT_FALSE(shown_checked(bar, model_view_pane::face_rendered_id));
    EXPECT_TRUE(shown_checked(bar, model_view_pane::wire_shown_id));
    tool_bar_item* faces = item_of(bar, model_view_pane::face_rendered_id);
    faces->set_checked(true);
    faces->click();
    tool_bar_item* wires = item_of(bar, model_view_pane::wire_shown_id);
    wires->set_checked(false);
    wires->click();
    EXPECT_TRUE(view->face_rendered());
    EXPECT_FALSE(view->wire_shown());
    EXPECT_TRUE(model_view::handle_shown());
    EXPECT_TRUE(model_view::smooth_mode());
    EXPECT_TRUE(model_view::grid_shown());
    // Faces belong to a single view: the pane at 1,1 has not changed, although the handler is the
    // same for each pane.
    EXPECT_FALSE(container->pane_at(1, 1)->view()->face_rendered());
}

TEST_F(model_view_container_test, the_split_menu_keeps_the_clicked_pane_visible)
{
    open();
    splitter_window* s = container->splitter();
    EXPECT_NE(model_view_pane::split_menu()->FindItem(model_view_pane::one_view_id), nullptr);
    const auto choose = [](model_view_pane* pane, int id) {
        wxCommandEvent e(wxEVT_MENU, id);
        pane->on_tool(e);
    };
    // With neither split, a single pane remains, and the row and column shown are those of the
    // pane whose menu was used, here 1,1.
    choose(container->pane_at(1, 1), model_view_pane::one_view_id);
    EXPECT_FALSE(s->horizontal_split());
    EXPECT_FALSE(s->vertical_split());
    EXPECT_EQ(s->shown_row(), 1);
    EXPECT_EQ(s->shown_column(), 1);
    EXPECT_TRUE(container->pane_at(1, 1)->IsShown());
    EXPECT_FALSE(container->pane_at(0, 0)->IsShown());
    choose(container->pane_at(0, 1), model_view_pane::split_both_id);
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 2; ++c) EXPECT_TRUE(s->is_shown(r, c));
    // A vertical split alone puts two columns side by side in the clicked pane's row, so 0,0 and
    // 0,1 show. The horizontal split below puts two rows in the clicked pane's column, so 0,0 and
    // 1,0 show.
    choose(container->pane_at(0, 0), model_view_pane::split_vertically_id);
    EXPECT_FALSE(s->horizontal_split());
    EXPECT_TRUE(s->vertical_split());
    EXPECT_TRUE(s->is_shown(0, 0) && s->is_shown(0, 1));
    EXPECT_FALSE(s->is_shown(1, 0));
    choose(container->pane_at(1, 0), model_view_pane::split_horizontally_id);
    EXPECT_TRUE(s->is_shown(0, 0) && s->is_shown(1, 0));
    EXPECT_FALSE(s->is_shown(0, 1));
    // The split commands name a view; its pane stays visible.
    container->set_split_layout(false, false, container->view_at(1, 1));
    EXPECT_EQ(s->shown_row(), 1);
    EXPECT_EQ(s->shown_column(), 1);
    EXPECT_TRUE(s->is_shown(1, 1));
}

TEST_F(model_view_container_test, centring_on_the_selection_moves_the_shared_centre_or_the_cameras_focus)
{
    open();
    model_editor_manager::instance().set_edit_mode(edit_mode::models);
    // Nothing selected: the centre of nothing is the origin.
    model_view::set_center(vector(5, 5, 5));
    wxCommandEvent e(wxEVT_MENU, model_view_pane::center_on_selection_id);
    // A top view has no focus of its own to move, so the centre shared by the model views goes
    // from 5,5,5 to the origin.
    container->pane_at(0, 0)->on_tool(e);
    EXPECT_EQ(model_view::center(), vector());
    model_view_window* v = container->view_at(1, 1);
    v->set_type(model_view_type::perspective);
    // The focus starts away from the origin, so that finding it there afterwards proves the
    // command moved this view's own camera.
    v->own_camera().set_focus(vector(7, 7, 7));
    container->pane_at(1, 1)->on_tool(e);
    EXPECT_EQ(v->own_camera().focus(), vector());
}

} // namespace
} // namespace pelarn
