// The program's own modal dialogs open when a script's timer starts a render, under a
// window manager as a user has them: each ends as its Cancel does, so what the user
// does in it afterwards (a change and OK, or No) reaches nothing, and after Stop the
// document saves exactly as before the render. A dialog whose OK waits on a question
// of its own when the render starts ends once, as that OK or as Cancel, and the
// toolkit's own question over a file chooser ends with the chooser.
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/filedlg.h>
#include <wx/listctrl.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/timer.h>

#include "app/app_language.h"
#include "app/ui/config_panel.h"
#include "app/ui/main_window.h"
#include "app/ui/window_manager.h"
#include "commands/command_manager.h"
#include "controls/number_box.h"
#include "controls/rename_dialog.h"
#include "controls/slider_number_box.h"
#include "core/document.h"
#include "core/history.h"
#include "core/pelarn_config.h"
#include "core/static_object_registry.h"
#include "materials/material_lists.h"
#include "materials/normal_material.h"
#include "materials/proc_textures/check_texture.h"
#include "materials/ui/choose_texture_source_dialog.h"
#include "materials/ui/normal_material_panel.h"
#include "models/model.h"
#include "models/root_model.h"
#include "models/ui/matrix_setting_dialog.h"
#include "models/ui/model_list_panel.h"
#include "models/ui/model_tree_view.h"
#include "rendering/pelarn_renderer.h"
#include "rendering/ui/rendering_image_panel.h"
#include "rendering/ui/rendering_panel.h"
#include "rendering/ui/rendering_setting_panel.h"
#include "rendering/ui/rendering_ui_fixture.h"
#include "support/gated_effect.h"
#include "support/gui_test_helpers.h"
#include "support/test_helpers.h"
#include "util/toolkit_symbol.h"

namespace pelarn {
namespace {

// Whether the dialog is on the screen: a message box is the toolkit's own window,
// which wxWidgets does not count as shown.
bool on_screen(wxDialog& dialog)
{
    static const auto mapped = toolkit_symbol<int (*)(void*)>("gtk_widget_get_mapped");
    return dialog.GetHandle() && mapped(dialog.GetHandle());
}

// Whether its modal run goes on: a message box runs the toolkit's loop, shown as
// long as it runs.
bool still_open(wxDialog& dialog)
{
    return dialog.IsModal() || (dynamic_cast<wxMessageDialog*>(&dialog) && on_screen(dialog));
}

// The toolkit's message boxes on the screen, the program's and the toolkit's own
// questions alike; with `over`, only those whose window is transient for it.
std::vector<void*> toolkit_questions(void* over = nullptr)
{
    using type_call = unsigned long (*)();
    static const auto list_toplevels = toolkit_symbol<void* (*)()>("gtk_window_list_toplevels");
    static const auto free_list = toolkit_symbol<void (*)(void*)>("g_list_free");
    static const auto is_visible = toolkit_symbol<int (*)(void*)>("gtk_widget_get_visible");
    static const auto box_type = toolkit_symbol<type_call>("gtk_message_dialog_get_type");
    static const auto is_a = toolkit_symbol<int (*)(void*, unsigned long)>("g_type_check_instance_is_a");
    static const auto transient_for = toolkit_symbol<void* (*)(void*)>("gtk_window_get_transient_for");
    struct link {
        void* data;
        link* next;
    };
    std::vector<void*> found;
    auto* toplevels = static_cast<link*>(list_toplevels());
    for (link* l = toplevels; l; l = l->next)
        if (is_a(l->data, box_type()) && is_visible(l->data) && (!over || transient_for(l->data) == over))
            found.push_back(l->data);
    free_list(toplevels);
    return found;
}

template <class W>
W* find_descendant(wxWindow* parent, const std::function<bool(W&)>& wanted)
{
    for (wxWindow* child : parent->GetChildren()) {
        if (auto* w = dynamic_cast<W*>(child); w && wanted(*w)) return w;
        if (W* found = find_descendant<W>(child, wanted)) return found;
    }
    return nullptr;
}

// The user's click of the dialog's button `id`.
void press(wxDialog& dialog, int id)
{
    auto* button = find_descendant<wxButton>(&dialog, [id](wxButton& b) { return b.GetId() == id; });
    ASSERT_NE(button, nullptr) << "no button " << id;
    wxCommandEvent click(wxEVT_BUTTON, id);
    click.SetEventObject(button);
    button->ProcessWindowEvent(click);
}

// The user's No in a message box.
void answer_no(wxDialog& box)
{
    constexpr int gtk_response_no = -9;
    static const auto respond = toolkit_symbol<void (*)(void*, int)>("gtk_dialog_response");
    respond(box.GetHandle(), gtk_response_no);
}

// Acts in the first modal dialog's own run as a script's timer and the user's hand
// do: the user takes the steps of `lead` there (which may open a question of the
// dialog's and return once it has ended); a timer starts a render as soon as
// `render_when` holds (by default: the dialog is on the screen); then, if the dialog
// is still open, the user answers it with `answer`. The dialogs that follow the
// render's start (the file question after a No) choose `next_file`, other questions
// are cancelled; those the lead opens before it run as they do for the user.
class dialog_open_at_a_render : public wxModalDialogHook {
public:
    dialog_open_at_a_render(std::function<void(wxDialog&)> answer, std::string next_file)
        : answer_(std::move(answer)), next_file_(std::move(next_file))
    {
        Register();
    }
    ~dialog_open_at_a_render() override { Unregister(); }
    dialog_open_at_a_render(const dialog_open_at_a_render&) = delete;
    dialog_open_at_a_render& operator=(const dialog_open_at_a_render&) = delete;

    std::string title;
    bool shown = false;
    bool render_started = false;
    bool open_during_the_render = true;
    // Message boxes and the toolkit's questions left on the screen by its start.
    std::size_t questions_at_the_render = 0;
    int later_dialogs = 0;
    std::function<void()> on_render_started;
    std::function<void(wxDialog&)> lead;
    std::function<bool(wxDialog&)> render_when;

protected:
    int Enter(wxDialog* dialog) override
    {
        if (!seen_) {
            seen_ = dialog;
            dialog->CallAfter([this, dialog] { act(*dialog); });
            return wxID_NONE;
        }
        // A file dialog passes twice, as a file dialog and as a dialog.
        if (dialog == seen_ || !timer_started_) return wxID_NONE;
        ++later_dialogs;
        if (auto* files = dynamic_cast<wxFileDialog*>(dialog); files && !next_file_.empty()) {
            files->SetPath(wxString::FromUTF8(next_file_.c_str()));
            return wxID_OK;
        }
        return wxID_CANCEL;
    }
    void Exit(wxDialog*) override {}

private:
    void act(wxDialog& dialog)
    {
        // A file chooser's title is its message.
        auto* files = dynamic_cast<wxFileDialog*>(&dialog);
        title = (files ? files->GetMessage() : dialog.GetTitle()).utf8_str().data();
        shown = test::pump_until([&dialog] { return on_screen(dialog); }, 60000);
        // The script's timer looks at every tick, in whatever loop runs then (a
        // question's own). Past its bound it ends the questions open, so that a lead
        // waiting on one returns and the test fails instead of hanging.
        const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        wxTimer script_timer;
        script_timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
            static const auto respond = toolkit_symbol<void (*)(void*, int)>("gtk_dialog_response");
            constexpr int gtk_response_cancel = -6;
            if (render_when ? render_when(dialog) : on_screen(dialog)) {
                script_timer.Stop();
                timer_started_ = true;
                command_manager::instance().exec("render_all");
                // What the render's start left open, in the loop of the question
                // that was open; ended, so that a fault shows as failures, not a hang.
                questions_at_the_render = toolkit_questions().size();
                for (void* question : toolkit_questions()) respond(question, gtk_response_cancel);
            } else if (std::chrono::steady_clock::now() > bound) {
                script_timer.Stop();
                for (void* question : toolkit_questions()) respond(question, gtk_response_cancel);
            }
        });
        script_timer.Start(5);
        if (lead) lead(dialog);
        render_started = test::pump_until([] { return find_renderer()->is_busy(); }, 60000);
        script_timer.Stop();
        if (on_render_started) on_render_started();
        open_during_the_render = still_open(dialog);
        if (!open_during_the_render) return;
        answer_(dialog);
        // A dialog the answer left open ends, so the test goes on to its checks.
        if (dialog.IsModal()) dialog.EndModal(wxID_CANCEL);
        if (still_open(dialog)) answer_no(dialog);
    }

    std::function<void(wxDialog&)> answer_;
    std::string next_file_;
    wxDialog* seen_ = nullptr;
    bool timer_started_ = false;
};

class render_lock_dialogs_test : public test::rendering_ui_test {
protected:
    // The document as a file would hold it, its modified flag and name untouched.
    std::string saved_text(const std::string& name)
    {
        const std::string path = temp_path(name);
        document::instance().save_native(path, document::instance().data_list(),
                                         static_object_registry::instance().static_objects());
        return test::read_file(path);
    }
    model_tree_view& tree() const
    {
        return *dynamic_cast<model_list_panel*>(frame().find_window("model_list_panel"))->tree_view();
    }
};

TEST_F(render_lock_dialogs_test, the_programs_dialogs_open_at_a_render_end_as_cancel_and_change_nothing)
{
    if (test::window_manager::ran_apart(folder_)) return;
    const test::window_manager manager(folder_);
    // What the Open case would open: a document without the scene.
    const std::string other_document = temp_path("other.pelarn");
    document::instance().save_native(other_document, {}, static_object_registry::instance().static_objects());
    add_scene();
    model* box = model::root()->first_child();
    box->set_select(true);
    normal_material* red = nullptr;
    {
        const history_suspend_scope quiet;
        red = new normal_material();
        red->set_name("red");
        document::instance().add_data(red);
        find_material_list()->push_back(red);
        auto* checks = new check_texture();
        checks->set_name("checks");
        document::instance().add_data(checks);
        find_texture_source_list()->push_back(checks);
    }
    frame().show_window("material_list_panel", true);
    find_material_list()->select_only(red);
    test::pump_events(10);
    normal_material_panel* layers = find_descendant<normal_material_panel>(
        &frame(), [red](normal_material_panel& p) { return p.target() == red; });
    ASSERT_NE(layers, nullptr) << "no panel shows the material red";
    history::instance().clear();

    struct dialog_case {
        const char* title;
        // The user's pick that opens the dialog; returns when its run has ended.
        std::function<void()> open;
        // The user's change and OK, or No.
        std::function<void(wxDialog&)> answer;
        // The user's steps in the dialog before the render, and when it starts.
        std::function<void(wxDialog&)> lead = nullptr;
        std::function<bool(wxDialog&)> render_when = nullptr;
        // Checks after Stop.
        std::function<void()> check = nullptr;
    };
    static const auto respond = toolkit_symbol<void (*)(void*, int)>("gtk_dialog_response");
    const auto question_over = [](wxDialog& d) { return !toolkit_questions(d.GetHandle()).empty(); };
    // Configuration: a new language and undo count, and OK, which asks to restart
    // first. Its Cancel button counts its clicks.
    wxDialog* configuration = nullptr;
    int configuration_cancels = 0;
    const int capacity = history::instance().capacity();
    const int locale = pelarn_config::instance().get_int("locale", language_english);
    const auto configure = [&](wxDialog& d) {
        configuration = &d;
        find_descendant<wxButton>(&d, [](wxButton& b) { return b.GetId() == wxID_CANCEL; })
            ->Bind(wxEVT_BUTTON, [&configuration_cancels](wxCommandEvent& e) {
                ++configuration_cancels;
                e.Skip();
            });
        etc_config_panel* etc = find_descendant<etc_config_panel>(&d, [](etc_config_panel&) { return true; });
        ASSERT_NE(etc, nullptr);
        ASSERT_NE(etc_config_panel::running_language_code(), language_japanese);
        etc->language()->SetStringSelection(wxT("Japanese"));
        etc->history_count()->set_value(77.0f);
        press(d, wxID_OK);
    };
    // The settings hold the user's OK or nothing of it, as the dialog ended, once.
    const auto configured_once = [&] {
        ASSERT_NE(configuration, nullptr);
        const bool ok = configuration->GetReturnCode() == wxID_OK;
        EXPECT_EQ(configuration_cancels, ok ? 0 : 1);
        EXPECT_EQ(pelarn_config::instance().get_int("locale", language_english), ok ? language_japanese : locale);
        EXPECT_EQ(history::instance().capacity(), ok ? 77 : capacity);
        pelarn_config::instance().set_int("locale", locale);
        history::instance().set_capacity(capacity);
    };
    // Save as: the path of a file that exists, and Save, which the chooser asks
    // "Replace?" about first.
    const std::string other_bytes = test::read_file(other_document);
    const auto save_over = [&other_document](wxDialog& d) {
        auto& files = dynamic_cast<wxFileDialog&>(d);
        const wxString chosen = wxString::FromUTF8(other_document.c_str());
        files.SetPath(chosen);
        ASSERT_TRUE(test::pump_until([&files, &chosen] { return files.GetPath() == chosen; }, 5000));
        constexpr int gtk_response_accept = -3;
        respond(files.GetHandle(), gtk_response_accept);
    };
    const dialog_case cases[] = {
        {"GI details",
         [this] {
             // By its label: another button of the page shares its id.
             wxButton* details = find_descendant<wxButton>(
                 panel().setting_panel(), [](wxButton& b) { return b.GetLabel() == _("Details"); });
             ASSERT_NE(details, nullptr);
             wxCommandEvent press_details(wxEVT_BUTTON, details->GetId());
             press_details.SetEventObject(details);
             details->ProcessWindowEvent(press_details);
         },
         [](wxDialog& d) {
             // The algorithm and the photon count, the first of the numbers.
             find_descendant<wxChoice>(&d, [](wxChoice&) { return true; })->SetSelection(2);
             find_descendant<slider_number_box>(&d, [](slider_number_box&) { return true; })->set_value(12345.0f);
             press(d, wxID_OK);
         }},
        {"Choose texture",
         [layers] {
             wxCommandEvent pick(wxEVT_MENU, normal_material_panel::new_texture_id);
             layers->ProcessWindowEvent(pick);
         },
         [](wxDialog& d) {
             dynamic_cast<choose_texture_source_dialog&>(d).list_ctrl()->SetItemState(0, wxLIST_STATE_SELECTED,
                                                                                       wxLIST_STATE_SELECTED);
             press(d, wxID_OK);
         }},
        {"Transformation matrix setting", [this] { tree().run_menu_command(model_tree_view::matrix_id); },
         [](wxDialog& d) {
             matrix moved = matrix::identity();
             moved(0, 3) = 50.0f;
             dynamic_cast<matrix_setting_dialog&>(d).set_matrix(moved);
             press(d, wxID_OK);
         }},
        {"Change name", [this] { tree().run_menu_command(model_tree_view::rename_id); },
         [](wxDialog& d) {
             dynamic_cast<rename_dialog&>(d).set_name("renamed during the render");
             press(d, wxID_OK);
         }},
        // File > New, File > Open and closing the window, with changes.
        {"Confirmation", [] { command_manager::instance().exec("new_document"); }, answer_no},
        {"Confirmation", [] { command_manager::instance().exec("open"); }, answer_no},
        {"Confirmation", [this] { frame().Close(); }, answer_no},
        // A question of the dialog's own open at the render: the restart notice
        // that Configuration's OK shows, the toolkit's "Replace?" over Save as.
        {"Configuration", [] { command_manager::instance().exec("config_setting"); },
         [](wxDialog& d) { press(d, wxID_OK); }, configure, question_over, configured_once},
        {"Save as", [] { command_manager::instance().exec("save_as"); },
         [](wxDialog& d) { respond(d.GetHandle(), -3); }, save_over, question_over,
         [&] { EXPECT_EQ(test::read_file(other_document), other_bytes); }},
    };
    for (const dialog_case& c : cases) {
        SCOPED_TRACE(std::string(c.title) + " case " + std::to_string(&c - cases));
        const test::render_hold hold(renderer());
        document::instance().set_modified(true);
        const std::string before = saved_text("before.pelarn");
        dialog_open_at_a_render scenario(c.answer, other_document);
        scenario.lead = c.lead;
        scenario.render_when = c.render_when;
        scenario.on_render_started = [this, &c] {
            if (std::string(c.title) == "GI details") screenshot("render_lock_dialog_cancelled");
            if (std::string(c.title) == "Configuration") screenshot("render_lock_configuration_question");
            if (std::string(c.title) == "Save as") screenshot("render_lock_replace_question");
        };
        c.open();
        EXPECT_EQ(scenario.title, c.title);
        EXPECT_TRUE(scenario.shown);
        ASSERT_TRUE(scenario.render_started);
        EXPECT_FALSE(scenario.open_during_the_render);
        EXPECT_EQ(scenario.questions_at_the_render, 0u);
        EXPECT_EQ(scenario.later_dialogs, 0);
        if (wxPendingDelete.Member(&frame())) {
            // Destroyed at the next idle time: the fixture must not touch it.
            frame_ = nullptr;
            FAIL() << "the window closed";
        }
        EXPECT_TRUE(renderer().is_busy());
        click(panel().image_panel(), rendering_image_panel::stop_id);
        ASSERT_TRUE(pump_until_idle());
        EXPECT_TRUE(document::instance().is_modified());
        EXPECT_EQ(saved_text("after.pelarn"), before);
        EXPECT_EQ(red->textures().size(), 0u);
        EXPECT_EQ(box->name(), "box");
        if (c.check) c.check();
    }
}

} // namespace
} // namespace pelarn
