// The program's own modal dialogs open when a script's timer starts a render, under a
// window manager as a user has them: each ends as its Cancel does, so what the user
// does in it afterwards (a change and OK, or No) reaches nothing, and after Stop the
// document saves exactly as before the render.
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

#include "app/ui/main_window.h"
#include "app/ui/window_manager.h"
#include "commands/command_manager.h"
#include "controls/rename_dialog.h"
#include "controls/slider_number_box.h"
#include "core/document.h"
#include "core/history.h"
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
// do: once the dialog is on the screen a timer starts a render; then, if the dialog
// is still open, the user answers it with `answer`. The dialogs that follow (the
// file question after a No) choose `next_file`, other questions are cancelled.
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
    int later_dialogs = 0;
    std::function<void()> on_render_started;

protected:
    int Enter(wxDialog* dialog) override
    {
        if (!seen_) {
            seen_ = dialog;
            dialog->CallAfter([this, dialog] { act(*dialog); });
            return wxID_NONE;
        }
        // A file dialog passes twice, as a file dialog and as a dialog.
        if (dialog == seen_) return wxID_NONE;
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
        title = dialog.GetTitle().utf8_str().data();
        shown = test::pump_until([&dialog] { return on_screen(dialog); }, 60000);
        wxTimer script_timer;
        script_timer.Bind(wxEVT_TIMER, [](wxTimerEvent&) { command_manager::instance().exec("render_all"); });
        script_timer.StartOnce(1);
        render_started = test::pump_until([] { return find_renderer()->is_busy(); }, 60000);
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
    };
    for (const dialog_case& c : cases) {
        SCOPED_TRACE(std::string(c.title) + " case " + std::to_string(&c - cases));
        const test::render_hold hold(renderer());
        document::instance().set_modified(true);
        const std::string before = saved_text("before.pelarn");
        dialog_open_at_a_render scenario(c.answer, other_document);
        scenario.on_render_started = [this, &c] {
            if (std::string(c.title) == "GI details") screenshot("render_lock_dialog_cancelled");
        };
        c.open();
        EXPECT_EQ(scenario.title, c.title);
        EXPECT_TRUE(scenario.shown);
        ASSERT_TRUE(scenario.render_started);
        EXPECT_FALSE(scenario.open_during_the_render);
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
    }
}

} // namespace
} // namespace pelarn
