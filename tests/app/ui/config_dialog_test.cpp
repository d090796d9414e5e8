/*
 * Opens the configuration dialog, changes its controls and checks what reaches the settings. In
 * most tests show() gives an action to a modal hook, which queues it to run inside the dialog's
 * own loop, where press() stands for a click on a button. The same hook answers message boxes and
 * keeps their texts, so no test waits for a user. The settings live in process-wide objects, which
 * the fixture clears or puts back after each test.
 */
#include "app/ui/config_dialog.h"

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/choice.h>
#include <wx/frame.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/notebook.h>

#include "app/app_language.h"
#include "app/ui/config_panel.h"
#include "controls/color_box.h"
#include "controls/number_box.h"
#include "controls/slider_number_box.h"
#include "core/config_colors.h"
#include "core/document.h"
#include "core/history.h"
#include "core/pelarn_config.h"
#include "models/view/model_view.h"
#include "models/view/uv_view.h"
#include "support/gui_test_helpers.h"

namespace pelarn {
namespace {

// Answers every modal dialog at once. Message boxes are not shown at all: their
// texts are kept. The configuration dialog itself runs its loop and is answered by
// `answer`, which acts on it from inside the loop.
class modal_answerer : public wxModalDialogHook {
public:
    modal_answerer() { Register(); }
    ~modal_answerer() override { Unregister(); }

    std::function<void(config_dialog&)> answer;
    std::vector<std::string> messages;

protected:
    // Runs before a modal dialog is shown. Any result other than wxID_NONE is taken as the
    // dialog's answer without showing it; wxID_NONE lets the dialog open as usual.
    int Enter(wxDialog* dialog) override
    {
        if (auto* box = dynamic_cast<wxMessageDialog*>(dialog)) {
            messages.push_back(box->GetMessage().utf8_str().data());
            return wxID_OK;
        }
        if (auto* config = dynamic_cast<config_dialog*>(dialog)) {
            // The loop has not started yet at this point, so the action is queued and runs once
            // the loop handles pending events.
            config->CallAfter([this, config] {
                answer(*config);
                // An accepted OK has already ended the loop. In every other case, such as a
                // refused OK or an action that presses nothing, the dialog is cancelled here so
                // that ShowModal returns. A refused recent files count of 33 therefore shows up as
                // wxID_CANCEL.
                if (config->IsModal()) config->EndModal(wxID_CANCEL);
            });
        }
        return wxID_NONE;
    }
    void Exit(wxDialog*) override {}
};

class config_dialog_test : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::fail_on_wx_asserts();
        // Cleared before the dialog is built, so that it starts without stored values.
        pelarn_config::instance().clear();
        frame_ = new wxFrame(nullptr, wxID_ANY, "config", wxDefaultPosition, wxSize(300, 300));
        frame_->Show();
        dialog_ = new config_dialog(frame_);
        saved_recent_ = document::instance().recent_file_count();
        saved_capacity_ = history::instance().capacity();
    }
    void TearDown() override
    {
        // A test may have installed a finder that returns the address of its own local view, which
        // no longer exists now.
        mouse_config_panel::set_uv_view_finder({});
        dialog_->Destroy();
        frame_->Destroy();
        // Destroy only schedules top-level windows for deletion; handling events here lets that
        // happen before the next test.
        test::pump_events();
        document::instance().set_recent_file_count(saved_recent_);
        history::instance().set_capacity(saved_capacity_);
        // These settings are static members and outlive the dialog, so they are put back one by
        // one.
        model_view::set_turn_camera_dir(model_view_turn_dir::move_scene);
        model_view::set_turn_focus_dir(model_view_turn_dir::move_scene);
        model_view::set_turn_camera_scale(1.0f);
        model_view::set_turn_focus_scale(1.0f);
        model_view::set_do_hittest_by_opengl(true);
        pelarn_config::instance().clear();
    }

    // Finds a page by its type instead of its index, and returns null if the notebook has none of
    // that type.
    template <typename Page>
    Page* page() const
    {
        for (std::size_t i = 0; i < dialog_->notebook()->GetPageCount(); ++i) {
            if (auto* p = dynamic_cast<Page*>(dialog_->notebook()->GetPage(i))) return p;
        }
        return nullptr;
    }

    // The event is handled synchronously, so the button's effects are in place when this returns.
    void press(config_dialog& dialog, int id)
    {
        wxCommandEvent click(wxEVT_BUTTON, id);
        click.SetEventObject(&dialog);
        dialog.GetEventHandler()->ProcessEvent(click);
    }

    // Shows the dialog; `act` runs inside its loop; returns the modal result.
    int show(const std::function<void(config_dialog&)>& act)
    {
        answerer_.answer = act;
        return dialog_->ShowModal();
    }

    modal_answerer answerer_;
    wxFrame* frame_ = nullptr;
    config_dialog* dialog_ = nullptr;
    int saved_recent_ = 8;
    int saved_capacity_ = 30;
};

TEST_F(config_dialog_test, has_three_pages_in_order)
{
    wxNotebook* book = dialog_->notebook();
    ASSERT_EQ(book->GetPageCount(), 3u);
    EXPECT_EQ(book->GetPageText(0), wxT("Color"));
    EXPECT_EQ(book->GetPageText(1), wxT("Mouse"));
    EXPECT_EQ(book->GetPageText(2), wxT("etc..."));
    EXPECT_EQ(page<color_config_panel>()->boxes().size(), 7u);
    EXPECT_EQ(page<mouse_config_panel>()->click_range()->GetCount(), 32u);
    EXPECT_EQ(page<mouse_config_panel>()->click_range()->GetString(7), wxT("7x7"));
    // Untranslated, English sorts first.
    EXPECT_EQ(page<etc_config_panel>()->language()->GetString(0), wxT("English"));
}

TEST_F(config_dialog_test, a_changed_colour_is_forgotten_on_cancel_and_stored_on_ok)
{
    const color_t<float> red(1.0f, 0.0f, 0.0f);
    const config_color_entry& back = config_color_of(config_color::back_ground);
    // The action presses no button, so the hook cancels the dialog.
    EXPECT_EQ(show([&](config_dialog&) { page<color_config_panel>()->boxes()[0]->set_color(red); }),
              wxID_CANCEL);
    EXPECT_EQ(pelarn_config::instance().get_color(back.key, back.default_value), back.default_value);

    EXPECT_EQ(show([&](config_dialog& d) {
                  // The same dialog object is shown again, so the red of the cancelled run must
                  // have been replaced by the stored state.
                  EXPECT_EQ(page<color_config_panel>()->boxes()[0]->color(), back.default_value);
                  page<color_config_panel>()->boxes()[0]->set_color(red);
                  press(d, wxID_OK);
              }),
              wxID_OK);
    // Pure red has only the channel values 0 and 1, which 8 bits hold exactly, so no tolerance is
    // needed.
    EXPECT_EQ(pelarn_config::instance().get_color(back.key, back.default_value), red);
    show([&](config_dialog&) { EXPECT_EQ(page<color_config_panel>()->boxes()[0]->color(), red); });
}

TEST_F(config_dialog_test, default_resets_only_the_selected_page_and_ok_stores_it)
{
    // Every colour is stored as grey first, so a default found at the end was written by the
    // button and does not come from a missing entry.
    for (const auto& entry : config_color_table)
        pelarn_config::instance().set_color(entry.key, color_t<float>(0.25f, 0.25f, 0.25f));
    show([&](config_dialog& d) {
        d.select_panel(page<color_config_panel>());
        press(d, wxID_DEFAULT);
        press(d, wxID_OK);
    });
    // The colour boxes hold 8 bits per channel.
    for (const auto& entry : config_color_table) {
        const color_t<float> stored = pelarn_config::instance().get_color(entry.key, color_t<float>());
        // A channel of 0.25 is 63.75 steps of 255 and can come back as 63/255 or 64/255, about
        // 0.247 or 0.251. Both are less than one step, about 0.0039, away.
        EXPECT_NEAR(stored.r, entry.default_value.r, 1.0f / 255) << entry.key;
        EXPECT_NEAR(stored.g, entry.default_value.g, 1.0f / 255) << entry.key;
        EXPECT_NEAR(stored.b, entry.default_value.b, 1.0f / 255) << entry.key;
    }
}

TEST_F(config_dialog_test, counts_are_checked_before_anything_is_stored)
{
    struct count_case {
        float recent;
        float steps;
        const char* message;  // null: accepted
    };
    // The rows try both sides of the upper limit, 32 and 33, and both sides of the lower one, 0
    // and 1. A refused row has only one bad count, so its message shows which check stopped it.
    const count_case cases[] = {
        {33, 30, "'Too large 'Recent files count'"},
        {32, 30, nullptr},
        {0, 30, "'Recent files count' should be greator than 0"},
        {8, 0, "'Undo/redo history count' should be greator than 0"},
        {1, 1, nullptr},
    };
    for (const count_case& c : cases) {
        answerer_.messages.clear();
        // No row enters 5, so finding 5 afterwards proves that a refused OK stored nothing.
        document::instance().set_recent_file_count(5);
        const int result = show([&](config_dialog& d) {
            page<etc_config_panel>()->recent_files_count()->set_value(c.recent);
            page<etc_config_panel>()->history_count()->set_value(c.steps);
            press(d, wxID_OK);
        });
        if (c.message) {
            EXPECT_EQ(result, wxID_CANCEL) << c.recent;
            ASSERT_EQ(answerer_.messages.size(), 1u);
            EXPECT_EQ(answerer_.messages[0], c.message);
            EXPECT_EQ(document::instance().recent_file_count(), 5);
        } else {
            EXPECT_EQ(result, wxID_OK) << c.recent;
            EXPECT_EQ(document::instance().recent_file_count(), static_cast<int>(c.recent));
            EXPECT_EQ(history::instance().capacity(), static_cast<int>(c.steps));
        }
    }
}

TEST_F(config_dialog_test, etc_defaults_reset_the_counts_and_keep_the_language)
{
    etc_config_panel* etc = page<etc_config_panel>();
    // Loading comes first, because it would otherwise overwrite the selection and the count set
    // below.
    etc->load();
    etc->language()->SetSelection(1);
    etc->recent_files_count()->set_value(3);
    etc->set_defaults();
    EXPECT_EQ(etc->recent_files_count()->value(), 8.0f);
    EXPECT_EQ(etc->history_count()->value(), 30.0f);
    EXPECT_EQ(etc->language()->GetSelection(), 1);
}

TEST_F(config_dialog_test, only_a_new_language_asks_for_a_restart)
{
    etc_config_panel* etc = page<etc_config_panel>();
    // The language depends on how the test program was started, so the names of the running and
    // the other language are worked out here rather than fixed.
    const int running = etc_config_panel::running_language_code();
    const wxString running_name = running == language_japanese ? wxT("Japanese") : wxT("English");
    const wxString other_name = running == language_japanese ? wxT("English") : wxT("Japanese");

    show([&](config_dialog& d) {
        etc->language()->SetStringSelection(running_name);
        press(d, wxID_OK);
    });
    EXPECT_TRUE(answerer_.messages.empty());
    // The fallback -1 differs from the running code, so this also shows that OK stores a language
    // that did not change.
    EXPECT_EQ(pelarn_config::instance().get_int("locale", -1), running);

    show([&](config_dialog& d) {
        etc->language()->SetStringSelection(other_name);
        press(d, wxID_OK);
    });
    ASSERT_EQ(answerer_.messages.size(), 1u);
    EXPECT_EQ(answerer_.messages[0], "You need to reboot pelarn to change language setting");
    EXPECT_NE(pelarn_config::instance().get_int("locale", -1), running);
}

TEST_F(config_dialog_test, mouse_page_stores_the_view_settings_and_the_click_range)
{
    uv_view uv;
    mouse_config_panel::set_uv_view_finder([&uv] { return &uv; });
    int uv_events = 0;
    // Declared after the view and the counter, so it is destroyed first and disconnects while both
    // still exist.
    boost::signals2::scoped_connection watch =
        uv.property_changed.connect([&uv_events](const property_event_args&) { ++uv_events; });

    show([&](config_dialog& d) {
        mouse_config_panel* mouse = page<mouse_config_panel>();
        EXPECT_EQ(mouse->click_range()->GetSelection(), 7);  // range 8
        // The choices differ from the state the fixture restores, so a setting that OK failed to
        // pass on would be noticed.
        mouse->camera_direction()->SetSelection(0);
        mouse->focus_direction()->SetSelection(0);
        mouse->camera_speed()->set_value(1.5f);
        mouse->focus_speed()->set_value(0.5f);
        mouse->click_range()->SetSelection(0);
        mouse->selection_mode()->SetSelection(1);
        press(d, wxID_OK);
    });
    EXPECT_EQ(model_view::turn_camera_dir(), model_view_turn_dir::move_viewpoint);
    EXPECT_EQ(model_view::turn_focus_dir(), model_view_turn_dir::move_viewpoint);
    EXPECT_FLOAT_EQ(model_view::turn_camera_scale(), 1.5f);
    EXPECT_FLOAT_EQ(model_view::turn_focus_scale(), 0.5f);
    EXPECT_FALSE(model_view::do_hittest_by_opengl());
    EXPECT_FALSE(uv.do_hittest_by_opengl());
    // Several settings change, but the view must report just one change, that of its hit test
    // mode.
    EXPECT_EQ(uv_events, 1);
    // The stored range is the item's index plus one, so item 0 gives 1.
    EXPECT_EQ(pelarn_config::instance().get_int("view.click_select_range", -1), 1);

    mouse_config_panel* mouse = page<mouse_config_panel>();
    mouse->set_defaults();
    EXPECT_EQ(mouse->camera_direction()->GetSelection(), 1);
    EXPECT_EQ(mouse->click_range()->GetSelection(), 7);
    EXPECT_EQ(mouse->selection_mode()->GetSelection(), 0);
}

TEST_F(config_dialog_test, a_stored_click_range_without_an_item_shows_the_default)
{
    // Ranges 1 to 32 sit at indexes 0 to 31. The values 0 and 33 lie just outside and -5 further
    // below; each must fall back to range 8, which is index 7.
    for (int stored : {0, 33, -5}) {
        pelarn_config::instance().set_int("view.click_select_range", stored);
        mouse_config_panel* mouse = page<mouse_config_panel>();
        mouse->load();
        EXPECT_EQ(mouse->click_range()->GetSelection(), 7) << stored;
    }
}

TEST_F(config_dialog_test, selecting_a_page_that_is_not_in_the_notebook_is_refused)
{
    // It has the same class as a real page, so the refusal must depend on the object and not on
    // its type. The frame is its parent and deletes it.
    auto* stray = new etc_config_panel(frame_);
    EXPECT_THROW(dialog_->select_panel(stray), std::invalid_argument);
    dialog_->select_panel(page<etc_config_panel>());
    EXPECT_EQ(dialog_->notebook()->GetSelection(), 2);
}

} // namespace
} // namespace pelarn
