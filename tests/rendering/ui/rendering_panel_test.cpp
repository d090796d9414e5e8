// The "Rendering" dock window in the real main window: a render started from its
// buttons locks the rest of the user interface, runs to the end while the view
// copies rows, can be stopped and restarted and its picture saved; the run's end
// that arrives after the next start, and a start that fails, are handled.
#include "rendering/ui/rendering_panel.h"

#include <algorithm>
#include <fstream>
#include <functional>
#include <stdexcept>

#include <gtest/gtest.h>
#include <wx/choice.h>
#include <wx/gauge.h>
#include <wx/menu.h>
#include <wx/notebook.h>
#include <wx/scrolwin.h>
#include <wx/settings.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include "app/ui/main_window.h"
#include "app/ui/window_manager.h"
#include "app/ui/pelarn_app.h"
#include "app/ui/wheel_scroll.h"
#include "commands/shortcut_manager.h"
#include "commands/command_manager.h"
#include "core/document.h"
#include "core/history.h"
#include "core/pelarn_config.h"
#include "models/model.h"
#include "models/root_model.h"
#include "rendering/effects/ui/fog_effect_panel.h"
#include "rendering/hdri.h"
#include "rendering/pelarn_renderer.h"
#include "rendering/ui/rendering_effect_panel.h"
#include "rendering/ui/rendering_image_panel.h"
#include "rendering/ui/rendering_image_view.h"
#include "rendering/ui/rendering_setting_panel.h"
#include "rendering/ui/rendering_ui_fixture.h"
#include "rendering/ui/tone_curve_panel.h"
#include "support/gated_effect.h"
#include "support/gui_test_helpers.h"
#include "support/test_helpers.h"
#include "util/toolkit_symbol.h"

namespace pelarn {
namespace {

class rendering_panel_test : public test::rendering_ui_test {
protected:
    // What a lock changes: another dock window, the first menu, the three pages.
    bool ui_enabled() const
    {
        const bool docks = frame().find_window("model_list_panel")->IsEnabled();
        const bool menus = frame().GetMenuBar()->IsEnabledTop(0);
        const bool pages = panel().setting_panel()->IsEnabled() && panel().effect_page()->IsEnabled() &&
                           panel().tone_panel()->IsEnabled();
        EXPECT_EQ(docks, menus);
        EXPECT_EQ(docks, pages);
        return docks && menus && pages;
    }
    rendering_image_panel& image() const { return *panel().image_panel(); }
    // What a key or a menu item could change: the models' names, the history, the
    // render and which dock windows show.
    std::string user_visible_state() const
    {
        std::string s;
        for (model* m : model::all()) s += m->name() + " ";
        s += "| history " + std::to_string(history::instance().index()) + "/" +
             std::to_string(history::instance().count()) + " | busy " + std::to_string(renderer().is_busy()) + " |";
        for (const char* d : {"model_view_container", "uv_view_panel", "rendering_panel", "python_panel",
                              "model_list_panel", "material_list_panel", "texture_source_list_panel",
                              "model_editor_property_panel", "uv_editor_property_panel"})
            s += frame().is_window_shown(d) ? " 1" : " 0";
        return s;
    }
    bool button_enabled(int id) const { return image().FindWindow(id)->IsEnabled(); }
    std::string progress() const { return image().progress_text()->GetLabel().utf8_str().data(); }
    // The view's copy of the pixel.
    wxColour shown_pixel(int x, int y) const
    {
        wxImage& shown = image().view()->begin_edit();
        const wxColour c(shown.GetRed(x, y), shown.GetGreen(x, y), shown.GetBlue(x, y));
        image().view()->end_edit();
        return c;
    }
};

TEST_F(rendering_panel_test, a_render_from_the_panel_locks_the_ui_until_its_end_and_shows_the_picture)
{
    add_scene();
    // One thread, slow enough for the timer to copy rows while the render runs.
    renderer().set_thread_count(1);
    renderer().resize_image(640, 480);
    renderer().set_anti_alias(6);
    ASSERT_TRUE(ui_enabled());
    EXPECT_TRUE(button_enabled(rendering_image_panel::render_all_id));
    EXPECT_FALSE(button_enabled(rendering_image_panel::stop_id));

    click(&image(), rendering_image_panel::render_all_id);
    EXPECT_FALSE(ui_enabled());
    EXPECT_TRUE(image().IsEnabled());
    EXPECT_TRUE(image().is_timer_running());
    for (int id : {rendering_image_panel::render_id, rendering_image_panel::render_all_id,
                   rendering_image_panel::save_id})
        EXPECT_FALSE(button_enabled(id)) << id;
    for (int id : {rendering_image_panel::stop_id, rendering_image_panel::zoom_in_id,
                   rendering_image_panel::zoom_out_id})
        EXPECT_TRUE(button_enabled(id)) << id;
    // The timer copies finished rows into the view while the workers go on.
    const bool refreshed = test::pump_until(
        [this] {
            return !renderer().is_busy() ||
                   (renderer().state() == rendering_state_rendering && image().gauge()->GetValue() > 2000);
        },
        20000);
    if (refreshed && renderer().is_busy()) {
        EXPECT_NE(progress().find(" pixels  "), std::string::npos) << progress();
        screenshot("rendering_panel_during");
    }

    ASSERT_TRUE(pump_until_idle());
    screenshot("rendering_panel_after");
    EXPECT_TRUE(ui_enabled());
    EXPECT_FALSE(image().is_timer_running());
    EXPECT_TRUE(button_enabled(rendering_image_panel::render_all_id));
    EXPECT_FALSE(button_enabled(rendering_image_panel::stop_id));
    EXPECT_NE(progress().find(" sec    End!"), std::string::npos) << progress();
    EXPECT_EQ(image().gauge()->GetValue(), rendering_image_panel::gauge_range);
    // The whole picture was copied at the end: the box in the middle is lit.
    const color_t<float> c = renderer().image().at(320, 240);
    const wxColour shown = shown_pixel(320, 240);
    EXPECT_GT(c.r + c.g + c.b, 0.0f);
    EXPECT_EQ(shown.Red(), static_cast<unsigned char>(std::min(1.0f, renderer().tone_curve().value(c.r)) * 255));
}

TEST_F(rendering_panel_test, a_stopped_render_unlocks_at_its_end_and_a_new_one_runs_to_the_end)
{
    add_scene();
    renderer().resize_image(400, 300);
    renderer().set_anti_alias(4);
    click(&image(), rendering_image_panel::render_all_id);
    click(&image(), rendering_image_panel::stop_id);
    // Stop only asks: the UI stays locked until the end arrives.
    EXPECT_FALSE(ui_enabled());
    ASSERT_TRUE(pump_until_idle());
    EXPECT_TRUE(ui_enabled());

    renderer().resize_image(64, 48);
    click(&image(), rendering_image_panel::render_all_id);
    ASSERT_TRUE(pump_until_idle());
    EXPECT_TRUE(ui_enabled());
    EXPECT_EQ(renderer().dispenser().dispensed(), 64 * 48);
}

TEST_F(rendering_panel_test, file_new_after_a_render_starts_with_the_status_and_picture_of_a_new_document)
{
    add_scene();
    renderer().resize_image(64, 48);
    click(&image(), rendering_image_panel::render_all_id);
    ASSERT_TRUE(pump_until_idle());
    ASSERT_NE(progress().find(" sec    End!"), std::string::npos) << progress();
    ASSERT_EQ(image().gauge()->GetValue(), rendering_image_panel::gauge_range);
    ASSERT_NE(shown_pixel(32, 24), *wxBLACK);

    document::instance().set_modified(false);
    wxCommandEvent file_new(wxEVT_MENU, 1);
    frame().ProcessWindowEvent(file_new);
    test::pump_events();
    screenshot("rendering_panel_after_new");
    EXPECT_EQ(progress(), "");
    EXPECT_EQ(image().gauge()->GetValue(), 0);
    EXPECT_EQ(shown_pixel(32, 24), *wxBLACK);
}

TEST_F(rendering_panel_test, an_end_that_arrives_after_the_next_start_leaves_the_ui_locked)
{
    add_scene();
    click(&image(), rendering_image_panel::render_all_id);
    renderer().wait_until_idle(20000);
    ASSERT_FALSE(renderer().is_busy());
    // The first run's end is still queued when a second starts (a script's, say:
    // the panel's own buttons wait for the end).
    EXPECT_FALSE(button_enabled(rendering_image_panel::render_all_id));
    // The second run is long enough to outlast the first run's queued end; it is
    // stopped once the checks are done.
    renderer().resize_image(400, 300);
    renderer().set_anti_alias(4);
    command_manager::instance().exec("render_all");
    ASSERT_TRUE(renderer().is_busy());
    run_events_queued_so_far();
    EXPECT_FALSE(ui_enabled());
    EXPECT_TRUE(image().is_timer_running());
    EXPECT_TRUE(image().run_in_progress());
    click(&image(), rendering_image_panel::stop_id);
    ASSERT_TRUE(pump_until_idle());
    EXPECT_TRUE(ui_enabled());
    EXPECT_FALSE(image().is_timer_running());
}

TEST_F(rendering_panel_test, while_a_render_runs_no_shortcut_key_runs_a_command)
{
    add_scene();
    renderer().set_thread_count(1);
    renderer().resize_image(640, 480);
    renderer().set_anti_alias(6);
    int runs = 0;
    command_manager::instance().add("test_busy_key", wxT("Busy key"), wxT("Test"), [&runs] { ++runs; });
    frame().shortcuts().add_shortcut("test_busy_key", 'K', wxMOD_CONTROL);
    wxKeyEvent key(wxEVT_KEY_DOWN);
    key.m_keyCode = 'K';
    key.m_controlDown = true;
    click(&image(), rendering_image_panel::render_all_id);
    ASSERT_TRUE(renderer().is_busy());
    panel().image_panel()->view()->SetFocus();
    EXPECT_FALSE(route_shortcut_key(key));
    EXPECT_EQ(runs, 0);
    // Not even a key of the renderer's own commands: the keys are the windows' then.
    frame().shortcuts().add_shortcut("stop_rendering", 'J', wxMOD_CONTROL);
    wxKeyEvent stop_key(wxEVT_KEY_DOWN);
    stop_key.m_keyCode = 'J';
    stop_key.m_controlDown = true;
    EXPECT_FALSE(route_shortcut_key(stop_key));
    EXPECT_TRUE(renderer().is_busy());
    ASSERT_TRUE(pump_until_idle());
    frame().SetFocus();
    EXPECT_TRUE(route_shortcut_key(key));
    EXPECT_EQ(runs, 1);
    command_manager::instance().remove("test_busy_key");
}

// Counts the keys the toolkit delivers and hands them on as the program's event
// filter does, while it lives.
class counting_key_filter : public wxEventFilter {
public:
    counting_key_filter() { wxEvtHandler::AddFilter(this); }
    ~counting_key_filter() override { wxEvtHandler::RemoveFilter(this); }
    counting_key_filter(const counting_key_filter&) = delete;
    counting_key_filter& operator=(const counting_key_filter&) = delete;
    int FilterEvent(wxEvent& event) override
    {
        if (event.GetEventType() != wxEVT_KEY_DOWN) return Event_Skip;
        ++keys;
        last_key = static_cast<wxKeyEvent&>(event).GetKeyCode();
        return take_shortcut_key(static_cast<wxKeyEvent&>(event)) ? Event_Processed : Event_Skip;
    }
    int keys = 0;
    int last_key = 0;
};

// Every key of the main window's table, pressed as a hand presses it while a render
// runs, changes neither the document, its history, the dock windows nor the render:
// neither the shortcut table nor the menu items, which the toolkit runs from their
// keys even while their menus are disabled.
TEST_F(rendering_panel_test, while_a_render_runs_no_key_of_the_main_window_acts)
{
    add_scene();
    model::root()->first_child()->set_name("renamed");  // a step to undo
    document::instance().set_modified(false);
    // The render waits in its effects pass until every key was pressed, however slow
    // the keys and fast the sampling.
    test::render_hold hold(renderer());
    test::rendering_dialog_answers answers;
    counting_key_filter filter;
    wxUIActionSimulator hand;
    const wxRect r = frame().GetScreenRect();
    hand.MouseMove(r.GetLeft() + r.GetWidth() / 2, r.GetTop() + r.GetHeight() / 2);
    frame().Raise();
    click(&image(), rendering_image_panel::render_all_id);
    ASSERT_TRUE(renderer().is_busy());
    const std::string before = user_visible_state();
    // The view keeps some keys itself; a button leaves every key to the menus, whose
    // items the toolkit runs from the keys in their labels though the menus are
    // disabled.
    for (wxWindow* focus : {static_cast<wxWindow*>(image().view()), image().FindWindow(rendering_image_panel::stop_id)}) {
        focus->SetFocus();
        test::pump_events();
        for (const shortcut_key& k : main_window::default_shortcut_keys()) {
            SCOPED_TRACE(std::string(key_code_to_text(k.keycode).utf8_str()) + " with modifiers " +
                         std::to_string(k.modifiers) + " in " + std::string(focus->GetName().utf8_str()));
            const int delivered = filter.keys;
            hand.Char(k.keycode, ((k.modifiers & shortcut_ctrl) ? wxMOD_CONTROL : 0) |
                                     ((k.modifiers & shortcut_shift) ? wxMOD_SHIFT : 0));
            EXPECT_TRUE(test::pump_until([&filter, delivered] { return filter.keys > delivered; }));
            test::pump_events(3);
            EXPECT_EQ(user_visible_state(), before);
            EXPECT_EQ(answers.shown, 0);
        }
    }
    ASSERT_TRUE(renderer().is_busy());
    hold.release();
    ASSERT_TRUE(pump_until_idle());
}

// A list the user holds open when a script's timer starts a render, as a hand opens
// it under a window manager: the toolkit's own pop-up, holding the pointer and the
// keys. The render closes it, and the keys that would pick another item pick
// nothing, during the render or after it.
TEST_F(rendering_panel_test, a_list_held_open_when_a_timer_starts_a_render_takes_no_pick)
{
    if (test::window_manager::ran_apart(folder_)) return;
    const test::window_manager manager(folder_);
    add_scene();
    renderer().set_anti_alias(4);
    test::render_hold hold(renderer());
    counting_key_filter filter;
    frame().show_window("rendering_panel", true);
    wxChoice* anti_alias = nullptr;
    for (wxWindow* child : panel().setting_panel()->GetChildren())
        if (auto* choice = dynamic_cast<wxChoice*>(child); choice && choice->FindString(wxT("4 x 4")) != wxNOT_FOUND)
            anti_alias = choice;
    ASSERT_NE(anti_alias, nullptr);
    ASSERT_TRUE(test::pump_until([anti_alias] { return anti_alias->IsShownOnScreen(); }));
    test::pump_events(10);
    wxUIActionSimulator hand;
    hand.MouseMove(anti_alias->GetScreenRect().GetLeftTop() + anti_alias->GetSize() / 2);
    test::pump_events(3);
    hand.MouseClick();
    ASSERT_TRUE(test::pump_until([anti_alias] { return test::list_shown(anti_alias); }));

    wxTimer script_timer;
    script_timer.Bind(wxEVT_TIMER, [](wxTimerEvent&) { command_manager::instance().exec("render_all"); });
    script_timer.StartOnce(1);
    ASSERT_TRUE(test::pump_until([] { return renderer().is_busy(); }));
    EXPECT_FALSE(test::list_shown(anti_alias));
    screenshot("rendering_panel_list_closed_by_a_render");
    // The keys go where the pop-up leaves them: to the image view, which stays
    // enabled, and the last one shows they all arrived.
    image().view()->SetFocus();
    for (const int key : {int(WXK_UP), int(WXK_UP), int(WXK_UP), int(WXK_RETURN), int('x')}) hand.Char(key);
    ASSERT_TRUE(test::pump_until([&filter] { return filter.last_key == 'X'; }));
    EXPECT_EQ(renderer().anti_alias(), 4);
    ASSERT_TRUE(renderer().is_busy());
    hold.release();
    ASSERT_TRUE(pump_until_idle());
    EXPECT_EQ(renderer().anti_alias(), 4);
    EXPECT_EQ(anti_alias->GetSelection(), 3);
}

// The menu items that act themselves instead of running a command (a recent file, a
// dock window's item, the default layout, Exit, About), picked while a render runs
// (their keys reach them even in a disabled menu), do nothing: the command manager
// refuses them as it refuses the commands. A question would be cancelled.
TEST_F(rendering_panel_test, while_a_render_runs_no_menu_item_acts)
{
    add_scene();
    model::root()->first_child()->set_name("renamed");  // modified: Exit and a file would ask
    document::instance().add_recent_file(temp_path("recent.pelarn"), true);
    frame().rebuild_recent_files_menu();
    frame().SetSize(700, 500);
    renderer().set_thread_count(1);
    renderer().resize_image(800, 600);
    renderer().set_anti_alias(10);
    test::rendering_dialog_answers answers;
    answers.message_answer = wxID_CANCEL;
    click(&image(), rendering_image_panel::render_all_id);
    ASSERT_TRUE(renderer().is_busy());
    const std::string before = user_visible_state();
    const std::size_t windows = wxTopLevelWindows.size();
    for (int id : {int(main_window::id_first_recent_file), 24, int(main_window::id_set_default_layout), 11,
                   int(main_window::id_about)}) {
        SCOPED_TRACE(id);
        wxCommandEvent pick(wxEVT_MENU, id);
        pick.SetEventObject(&frame());
        frame().ProcessWindowEvent(pick);
        test::pump_events(3);
        EXPECT_EQ(user_visible_state(), before);
        EXPECT_EQ(frame().GetSize(), wxSize(700, 500));
        EXPECT_EQ(wxTopLevelWindows.size(), windows);
        EXPECT_EQ(answers.shown, 0);
    }
}

// However narrow the panel, the zoom buttons "+" and "-" stay side by side: where the
// row of buttons breaks, they go onto the next row together.
TEST_F(rendering_panel_test, the_zoom_buttons_stay_together_at_every_width)
{
    wxWindow* plus = image().FindWindow(rendering_image_panel::zoom_in_id);
    wxWindow* minus = image().FindWindow(rendering_image_panel::zoom_out_id);
    wxWindow* render = image().FindWindow(rendering_image_panel::render_id);
    bool broken = false;
    for (int width = 600; width >= 80; width -= 2) {
        image().SetSize(width, 400);
        image().Layout();
        EXPECT_EQ(plus->GetPosition().y, minus->GetPosition().y) << "width " << width;
        EXPECT_LT(plus->GetPosition().x, minus->GetPosition().x) << "width " << width;
        broken = broken || plus->GetPosition().y > render->GetPosition().y;
    }
    EXPECT_TRUE(broken) << "the row never broke";
}

// A file dropped onto the window while a render runs is refused at once, with the
// refusal alone: neither the choice for the dropped file nor the question about the
// unsaved changes comes first, whichever choice would be made.
TEST_F(rendering_panel_test, a_file_dropped_during_a_render_is_refused_before_any_question)
{
    add_scene();
    model::root()->first_child()->set_name("renamed");  // unsaved: opening would ask to save
    const std::string path = temp_path("dropped.pelarn");
    { std::ofstream(path) << "not read"; }
    test::render_hold hold(renderer());
    click(&image(), rendering_image_panel::render_all_id);
    ASSERT_TRUE(renderer().is_busy());
    const std::string before = user_visible_state();
    for (const int choice : {1, 0}) {
        SCOPED_TRACE(choice);
        test::rendering_dialog_answers answers;
        answers.choice = choice;
        answers.message_answer = wxID_NO;
        // The event owns its list of names.
        auto* files = new wxString[1]{wxString::FromUTF8(path.c_str())};
        wxDropFilesEvent drop(wxEVT_DROP_FILES, 1, files);
        drop.SetEventObject(&frame());
        frame().ProcessWindowEvent(drop);
        test::pump_events(3);
        EXPECT_EQ(answers.messages, std::vector<std::string>{"A file cannot be opened while rendering."});
        EXPECT_EQ(answers.shown, 1);
        EXPECT_EQ(user_visible_state(), before);
        EXPECT_TRUE(document::instance().is_modified());
    }
    hold.release();
    ASSERT_TRUE(pump_until_idle());
}

TEST_F(rendering_panel_test, a_start_that_fails_after_the_start_signal_unlocks_the_ui)
{
    add_scene();
    boost::signals2::scoped_connection failing = renderer().rendering_start.connect(
        +[](const event_args&) { throw std::runtime_error("start failed"); });
    test::rendering_dialog_answers answers;
    click(&image(), rendering_image_panel::render_all_id);
    ASSERT_EQ(answers.messages.size(), 1u);
    EXPECT_NE(answers.messages[0].find("start failed"), std::string::npos);
    ASSERT_TRUE(pump_until_idle());
    EXPECT_TRUE(ui_enabled());
    EXPECT_TRUE(button_enabled(rendering_image_panel::render_all_id));
}

TEST_F(rendering_panel_test, rerunning_the_effects_locks_and_unlocks_like_a_render)
{
    add_scene();
    click(&image(), rendering_image_panel::render_all_id);
    ASSERT_TRUE(pump_until_idle());
    click(panel().effect_page(), rendering_effect_panel::rerun_id);
    EXPECT_FALSE(ui_enabled());
    EXPECT_TRUE(image().is_timer_running());
    ASSERT_TRUE(pump_until_idle());
    EXPECT_TRUE(ui_enabled());
}

TEST_F(rendering_panel_test, the_picture_is_saved_in_each_format_and_reads_back)
{
    add_scene();
    click(&image(), rendering_image_panel::render_all_id);
    ASSERT_TRUE(pump_until_idle());
    for (const char* name : {"picture.exr", "picture.hdr", "picture.png", "picture.jpg"}) {
        SCOPED_TRACE(name);
        test::rendering_dialog_answers answers;
        answers.files.push_back(temp_path(name));
        click(&image(), rendering_image_panel::save_id);
        EXPECT_TRUE(answers.messages.empty()) << answers.messages.at(0);
        hdri back;
        back.load(temp_path(name));
        EXPECT_EQ(back.width(), 64);
        EXPECT_EQ(back.height(), 48);
    }
}

TEST_F(rendering_panel_test, pages_split_position_and_effect_panels)
{
    auto* notebook = dynamic_cast<wxNotebook*>(panel().GetWindow2());
    ASSERT_NE(notebook, nullptr);
    ASSERT_EQ(notebook->GetPageCount(), 3u);
    EXPECT_EQ(notebook->GetPageText(0), "Rendering setting");
    EXPECT_EQ(notebook->GetPageText(1), "Effects");
    EXPECT_EQ(notebook->GetPageText(2), "Tone");
    // The start-up restored the default and stored the key.
    EXPECT_EQ(pelarn_config::instance().get_int(rendering_panel::split_pos_key, -1), 250);
    // Tall enough for the restored position to hold.
    panel().SetSize(400, 700);
    test::pump_events();
    EXPECT_EQ(panel().GetSashPosition(), 250);
    panel().SetSashPosition(180, true);
    panel().save_split_pos();
    EXPECT_EQ(pelarn_config::instance().get_int(rendering_panel::split_pos_key, -1), 180);

    auto* second = new fog_effect_panel(&panel());
    EXPECT_THROW_MESSAGE(panel().add_effect_panel(second, "fog_effect"), std::invalid_argument,
                         "already added classname's panel");
    second->Destroy();

    notebook->SetSelection(2);
    renderer().tone_curve().add_cp(0.3f, 0.5f, true);
    screenshot("tone_page");
    EXPECT_EQ(panel().tone_panel()->curve(), &renderer().tone_curve());
}

// The settings page in the window sizes of small screens and of maximized ones: every
// control lies in sight or is reached by a scroll bar on screen, and where the page is at least as wide as its widest group
// the groups flow onto further rows instead of scrolling sideways.
TEST_F(rendering_panel_test, the_setting_page_shows_or_scrolls_to_every_control_and_flows_before_scrolling_sideways)
{
    keep_scroll_bars_shown();
    rendering_setting_panel& settings = *panel().setting_panel();
    auto* page = dynamic_cast<wxScrolledWindow*>(settings.GetParent());
    ASSERT_NE(page, nullptr);
    frame().show_window("rendering_panel", true);
    for (const wxSize size : {wxSize(800, 600), wxSize(1280, 1000), wxSize(1600, 1150), wxSize(640, 480)}) {
        SCOPED_TRACE(testing::PrintToString(size));
        frame().SetSize(size);
        test::pump_until([this, &size] { return frame().GetSize() == size; });
        test::pump_events(10);
        ASSERT_TRUE(page->IsShownOnScreen());
        int widest_group = 0;
        std::function<void(wxWindow&)> check = [&](wxWindow& w) {
            if (!w.IsShown()) return;
            if (dynamic_cast<wxStaticBox*>(&w)) widest_group = std::max(widest_group, w.GetSize().x);
            if (w.GetChildren().empty() && w.IsKindOf(wxCLASSINFO(wxControl))) {
                EXPECT_EQ(test::out_of_sight(*page, w), "") << w.GetLabel() << " " << w.GetName();
            }
            for (wxWindow* child : w.GetChildren()) check(*child);
        };
        check(settings);
        // A group's borders, and the GI and Toon groups' column's, take 8 pixels.
        if (page->GetSize().x >= widest_group + 8 + wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, page)) {
            EXPECT_LE(page->GetVirtualSize().x, page->GetClientSize().x) << page->GetSize().x << " " << widest_group;
        }
    }
}

} // namespace
} // namespace pelarn
