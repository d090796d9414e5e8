// Keys the toolkit delivers reach the field or dialog they are typed into: the
// letters of a name, and Ctrl+A with the other editing keys, are never taken as the
// model views' shortcut keys, also in a dialog opened from a pop-up menu. Alt with a
// menu title's letter opens that menu wherever the focus is.
#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <wx/dialog.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include "app/ui/dock_windows.h"
#include "app/ui/main_window_fixture.h"
#include "app/ui/pelarn_app.h"
#include "commands/builtin_commands.h"
#include "commands/command_manager.h"
#include "commands/input_number_dialog.h"
#include "controls/number_box.h"
#include "core/history.h"
#include "model_editors/model_editor_manager.h"
#include "models/camera.h"
#include "models/group_model.h"
#include "models/model.h"
#include "models/primitive_generator_factories.h"
#include "models/polygon_mesh.h"
#include "models/root_model.h"
#include "models/ui/model_list_panel.h"
#include "models/ui/model_tree_view.h"
#include "models/view/ui/model_view_window.h"
#include "models/view/ui/uv_view_window.h"
#include "support/gui_test_helpers.h"

namespace pelarn {
namespace {

// What the program's event filter does with a key the toolkit delivers.
class delivered_key_filter : public wxEventFilter {
public:
    int FilterEvent(wxEvent& event) override
    {
        if (event.GetEventType() != wxEVT_KEY_DOWN && event.GetEventType() != wxEVT_CHAR) return Event_Skip;
        if (event.GetEventType() == wxEVT_KEY_DOWN) ++key_presses;
        return filter_key_event(static_cast<wxKeyEvent&>(event));
    }

    // The key presses the toolkit delivered so far.
    int key_presses = 0;
};

// The first shown text field of the class T below `parent`.
template <class T>
T* first_shown_field(wxWindow* parent)
{
    for (wxWindow* child : parent->GetChildren()) {
        if (auto* field = dynamic_cast<T*>(child); field && field->IsShownOnScreen() && field->IsEnabled())
            return field;
        if (T* found = first_shown_field<T>(child)) return found;
    }
    return nullptr;
}

// The first window of the class T below `parent`, shown or not.
template <class T>
T* first_window(wxWindow* parent)
{
    for (wxWindow* child : parent->GetChildren()) {
        if (auto* window = dynamic_cast<T*>(child)) return window;
        if (T* found = first_window<T>(child)) return found;
    }
    return nullptr;
}

// The first model view on screen, else the first of all.
template <class List>
wxWindow* first_view(const List& views)
{
    for (wxWindow* view : views)
        if (view->IsShownOnScreen()) return view;
    return views.empty() ? nullptr : *views.begin();
}

// Runs `step` every few milliseconds from the event loop, also from the loops of a
// pop-up menu and of a modal dialog, until it returns false.
class repeated_step : public wxTimer {
public:
    explicit repeated_step(std::function<bool()> step) : step_(std::move(step)) { Start(20); }
    void Notify() override
    {
        if (!step_()) Stop();
    }

private:
    std::function<bool()> step_;
};

class key_routing_test : public main_window_test {
protected:
    void SetUp() override
    {
        main_window_test::SetUp();
        if (!command_manager::instance().find("start_extrusion_editor")) register_commands();
        model_editor_manager::instance().set_current(nullptr);
        register_model_editors();
        wxTheApp->SetTopWindow(frame_);
        wxEvtHandler::AddFilter(&filter_);
        add_group("group1");
        group_ = model::root()->first_child();
        frame_->show_window("model_list_panel", true);
        frame_->show_window("model_editor_property_panel", true);
        const wxRect r = frame_->GetScreenRect();
        simulator_.MouseMove(r.GetLeft() + r.GetWidth() / 2, r.GetTop() + r.GetHeight() / 2);
        frame_->Raise();
        test::pump_events(10);
        tree_ = static_cast<model_list_panel*>(frame_->find_window("model_list_panel"))->tree_view();
        // A point on the group's name, where a click selects it.
        const int y = tree_->row_of(group_) * tree_->pitch() + tree_->pitch() / 2;
        for (int x = 0; x < tree_->visibility_column_x() && row_point_ == wxPoint(); x += 2) {
            const model_tree_view::tree_hit hit = tree_->hit_test(wxPoint(x, y), false);
            if (hit.hit_model == group_ && hit.area == 1) row_point_ = wxPoint(x, y);
        }
        ASSERT_NE(row_point_, wxPoint());
        tree_->Bind(wxEVT_MENU_OPEN, [this](wxMenuEvent& e) {
            menu_open_ = true;
            e.Skip();
        });
        editor_ = model_editor_manager::instance().current_editor_name();
    }

    void TearDown() override
    {
        wxEvtHandler::RemoveFilter(&filter_);
        wxTheApp->SetTopWindow(nullptr);
        main_window_test::TearDown();
    }

    // End, Ctrl+A and then the text, as a hand types them.
    void type_over(const std::string& text)
    {
        simulator_.Char(WXK_END);
        simulator_.Char('A', wxMOD_CONTROL);
        simulator_.Text(text.c_str());
    }

    delivered_key_filter filter_;
    wxUIActionSimulator simulator_;
    model* group_ = nullptr;
    model_tree_view* tree_ = nullptr;
    wxPoint row_point_;
    std::string editor_;
    bool menu_open_ = false;
};

// Both dialogs of the model list's pop-up menu run while the menu is still being
// handled: their fields get every key typed, and OK takes what was typed.
TEST_F(key_routing_test, a_dialog_of_the_model_list_menu_gets_every_key_typed_into_it)
{
    struct menu_case {
        int position;  // of the item in the pop-up menu
        const char* typed;
        std::function<std::string()> result;
    };
    const menu_case cases[] = {
        {0, "cube stage", [this] { return group_->name(); }},
        {1, "50", [this] { return wxString::Format("%g", group_->globalization_matrix()(0, 0)).ToStdString(); }},
    };
    for (const menu_case& c : cases) {
        SCOPED_TRACE(c.typed);
        simulator_.MouseMove(tree_->ClientToScreen(row_point_));
        tree_->SetFocus();
        ASSERT_TRUE(test::pump_until([this] { return wxWindow::FindFocus() == tree_; }));
        menu_open_ = false;
        // A menu that never says it opened is closed again.
        repeated_step choose([&, ticks = 0]() mutable {
            if (!menu_open_ && ++ticks < 100) return true;
            if (!menu_open_) {
                simulator_.Char(WXK_ESCAPE);
                return false;
            }
            for (int i = 0; i <= c.position; ++i) simulator_.Char(WXK_DOWN);
            simulator_.Char(WXK_RETURN);
            return false;
        });
        std::unique_ptr<repeated_step> answer;
        answers_.on_other = [&](wxDialog* dialog) {
            answer = std::make_unique<repeated_step>([&, dialog, ticks = 0]() mutable {
                if (!dialog->IsShownOnScreen()) return true;
                auto* field = first_shown_field<wxTextCtrl>(dialog);
                if (++ticks == 2 && field) field->SetFocus();
                if (ticks == 5) type_over(c.typed);
                if (ticks < 100 && !(field && field->GetValue() == c.typed)) return true;
                dialog->EndModal(wxID_OK);
                return false;
            });
            return wxID_NONE;
        };
        wxContextMenuEvent open(wxEVT_CONTEXT_MENU, tree_->GetId(), tree_->ClientToScreen(row_point_));
        open.SetEventObject(tree_);
        tree_->GetEventHandler()->ProcessEvent(open);
        answers_.on_other = nullptr;
        test::pump_events();
        EXPECT_TRUE(menu_open_);
        EXPECT_EQ(c.result(), c.typed);
        EXPECT_EQ(model_editor_manager::instance().current_editor_name(), editor_);
    }
}

// Alt with the letter a menu title underlines opens that menu from a model view, the
// UV view and the model tree, which take every other key: no shortcut binds it. With
// the model view hidden, the keys open that menu, where it is shown again.
TEST_F(key_routing_test, alt_with_a_menu_titles_letter_opens_the_menu_wherever_the_focus_is)
{
    frame_->show_window("uv_view_panel", true);
    wxMenuBar* bar = frame_->GetMenuBar();
    wxMenu* view_menu = nullptr;
    for (std::size_t i = 0; i < bar->GetMenuCount(); ++i)
        if (bar->GetMenuLabelText(i) == "View") view_menu = bar->GetMenu(i);
    ASSERT_NE(view_menu, nullptr);
    wxMenu* opened = nullptr;
    frame_->Bind(wxEVT_MENU_OPEN, [&opened](wxMenuEvent& e) {
        opened = e.GetMenu();
        e.Skip();
    });
    frame_->Bind(wxEVT_MENU_CLOSE, [&opened](wxMenuEvent& e) {
        if (e.GetMenu() == opened) opened = nullptr;
        e.Skip();
    });
    // The first key the display sends after the start can be lost: one that does
    // nothing is sent until one arrives.
    ASSERT_TRUE(test::pump_until([this] {
        if (filter_.key_presses > 0) return true;
        simulator_.Char(WXK_ESCAPE);
        return false;
    }));
    struct place {
        const char* name;
        std::function<wxWindow*()> focus;
    };
    const place places[] = {
        {"model tree", [this] { return tree_; }},
        {"UV view", [this] { return first_window<uv_view_window>(frame_->find_window("uv_view_panel")); }},
        {"model view", [] { return first_view(model_view_window::views()); }},
    };
    for (const place& p : places) {
        SCOPED_TRACE(p.name);
        wxWindow* window = p.focus();
        ASSERT_NE(window, nullptr);
        window->SetFocus();
        ASSERT_TRUE(test::pump_until([window] { return wxWindow::FindFocus() == window; }));
        simulator_.Char('v', wxMOD_ALT);
        EXPECT_TRUE(test::pump_until([&] { return opened == view_menu; }));
        simulator_.Char(WXK_ESCAPE);
        EXPECT_TRUE(test::pump_until([&] { return opened == nullptr; }));
    }
    first_view(model_view_window::views())->SetFocus();
    frame_->show_window("model_view_container", false);
    ASSERT_TRUE(test::pump_until([this] { return !frame_->is_window_shown("model_view_container"); }));
    simulator_.Char('v', wxMOD_ALT);
    EXPECT_TRUE(test::pump_until([&] { return opened == view_menu; }));
    simulator_.Char(WXK_ESCAPE);
    EXPECT_TRUE(test::pump_until([&] { return opened == nullptr; }));
}

// A number field of a dock window keeps Ctrl+A, the model views' "select all": the
// digits typed next replace its text.
TEST_F(key_routing_test, a_field_of_a_dock_window_gets_ctrl_a)
{
    // A camera shows its panel in the model list: its position, its zoom.
    auto* shown = new camera;
    shown->set_name("camera1");
    document::instance().add_data(shown);
    model::root()->add_child(shown);
    for (model* m : model::all()) m->set_select(m == shown);
    for (const char* window : {"model_list_panel", "model_editor_property_panel"}) {
        SCOPED_TRACE(window);
        number_box* field = nullptr;
        ASSERT_TRUE(test::pump_until(
            [&] { return (field = first_shown_field<number_box>(frame_->find_window(window))) != nullptr; }));
        simulator_.MouseMove(field->GetScreenRect().GetLeft() + 5, field->GetScreenRect().GetTop() + 5);
        field->SetFocus();
        ASSERT_TRUE(test::pump_until([field] { return wxWindow::FindFocus() == field; }));
        type_over("50");
        test::pump_until([field] { return field->GetValue() == "50"; }, 2000);
        EXPECT_EQ(field->GetValue(), "50");
        EXPECT_EQ(model_editor_manager::instance().current_editor_name(), editor_);
    }
}

// The distance dialog of "merge_near_vertices" opens with its number ready to be typed
// over: the digits typed at once, with no click into the field, and Enter merge at that
// distance, in one undo step, and no letter or digit reaches the model views.
TEST_F(key_routing_test, the_distance_typed_into_the_merge_dialog_at_once_is_the_one_merged_at)
{
    // The box's corners lie 10 apart: 20 merges them all into one, the 1 shown first none.
    polygon_mesh* box = new_box_mesh(vector(0, 0, 0), vector(10, 10, 10), 1, 1, 1).release();
    box->set_name("box");
    document::instance().add_data(box);
    model::root()->add_child(box);
    for (model* m : model::all()) m->set_select(m == box);
    history::instance().clear();
    std::unique_ptr<repeated_step> answer;
    answers_.on_other = [&](wxDialog* dialog) {
        answer = std::make_unique<repeated_step>([&, dialog, ticks = 0]() mutable {
            if (!dialog->IsShownOnScreen()) return true;
            if (++ticks == 5) simulator_.Text("20");
            auto* numbers = dynamic_cast<input_number_dialog*>(dialog);
            if (ticks < 100 && !(numbers && numbers->value() == 20.0f)) return true;
            simulator_.Char(WXK_RETURN);
            return false;
        });
        return wxID_NONE;
    };
    command_manager::instance().exec("merge_near_vertices");
    answers_.on_other = nullptr;
    EXPECT_EQ(box->vertex_count(), 1);
    EXPECT_EQ(history::instance().count(), 1);
    EXPECT_EQ(model_editor_manager::instance().current_editor_name(), editor_);
}

} // namespace
} // namespace pelarn
