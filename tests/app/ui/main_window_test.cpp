#include "app/ui/main_window.h"
#include "controls/property_panel_container.h"
#include "materials/ui/material_list_panel.h"
#include "materials/ui/texture_source_list_panel.h"
#include "models/ui/model_list_panel.h"
#include "models/ui/model_tree_view.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <pybind11/eval.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/dialog.h>
#include <wx/display.h>
#include <sys/stat.h>
#include <wx/menu.h>
#include <wx/modalhook.h>
#include <wx/notebook.h>
#include <wx/odcombo.h>
#include <wx/scrolwin.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include "app/app_language.h"
#include "app/application_startup.h"
#include "app/ui/dock_windows.h"
#include "app/ui/main_window_fixture.h"
#include "app/ui/modal_answers.h"
#include "app/ui/window_manager.h"
#include "app/ui/startup_registration.h"
#include "app/ui/pelarn_app.h"
#include "app/ui/config_panel.h"
#include "models/view/ui/uv_view_window.h"
#include "uv_editors/ui/uv_editor_property_panel.h"
#include "uv_editors/ui/uv_view_panel.h"
#include "uv_editors/uv_editor_manager.h"
#include "app/ui/progress_dialog.h"
#include "commands/command_manager.h"
#include "commands/shortcut_manager.h"
#include "controls/dock/dock_manager.h"
#include "core/document.h"
#include "core/history.h"
#include "core/pelarn_config.h"
#include "core/ui/splitter_window.h"
#include "models/group_model.h"
#include "models/model.h"
#include "models/root_model.h"
#include "model_editors/model_editor.h"
#include "model_editors/model_editor_manager.h"
#include "models/view/ui/model_view_container.h"
#include "models/view/ui/model_view_window.h"
#include "commands/builtin_commands.h"
#include "python/gui/py_menu.h"
#include "python/gui/py_window.h"
#include "python/python_interpreter.h"
#include "python/script_integer_caster.h"
#include "python/gui/python_panel.h"
#include "python/gui/python_panel.h"
#include "support/gui_test_helpers.h"
#include "support/test_helpers.h"
#include "util/toolkit_symbol.h"

namespace pelarn {
namespace {

namespace fs = std::filesystem;

TEST_F(main_window_test, holds_the_nine_dock_windows_by_name)
{
    const std::vector<wxWindow*> windows = frame_->docks().windows();
    ASSERT_EQ(windows.size(), 9u);
    for (const dock_window_entry& entry : dock_window_entries()) {
        wxWindow* w = frame_->find_window(entry.name);
        ASSERT_NE(w, nullptr) << entry.name;
        EXPECT_EQ(w->GetName(), wxString(entry.name));
    }
    EXPECT_EQ(dock_window_entries().back().name, std::string("python_panel"));
    // The commands of the script panel find it under its name.
    auto* scripts = dynamic_cast<py::python_panel*>(frame_->find_window("python_panel"));
    ASSERT_NE(scripts, nullptr);
    EXPECT_NE(scripts->current_script(), nullptr);
    EXPECT_EQ(frame_->find_window("no_such_window"), nullptr);
    EXPECT_THROW(frame_->is_window_shown("no_such_window"), std::invalid_argument);
}

TEST_F(main_window_test, the_material_and_texture_windows_hold_their_lists_and_panels)
{
    auto* materials = dynamic_cast<material_list_panel*>(frame_->find_window("material_list_panel"));
    ASSERT_NE(materials, nullptr);
    auto* textures = dynamic_cast<texture_source_list_panel*>(frame_->find_window("texture_source_list_panel"));
    ASSERT_NE(textures, nullptr);
    EXPECT_NE(materials->list_box()->list(), nullptr);
    EXPECT_NE(textures->list_box()->list(), nullptr);
    // Each class name has its panel already: registering it again is refused.
    EXPECT_THROW(materials->property_container()->add_panel(materials, "normal_material", false, false),
                 std::invalid_argument);
    for (const char* name : {"texture_image", "check_texture", "dot_texture", "lattice_texture", "marble_texture",
                             "noise_texture", "windy_texture", "wrinkled_texture"})
        EXPECT_THROW(textures->property_container()->add_panel(textures, name, false, false), std::invalid_argument)
            << name;
}

TEST_F(main_window_test, has_the_named_menus_and_view_items_follow_their_windows)
{
    for (const char* name : {"file", "edit", "view", "mesh", "skeleton", "extension"})
        EXPECT_NE(frame_->find_menu(name), nullptr) << name;
    EXPECT_EQ(frame_->find_menu("help"), nullptr);
    EXPECT_EQ(frame_->GetMenuBar()->GetMenuCount(), 7u);
    EXPECT_EQ(frame_->find_menu("extension")->GetMenuItemCount(), 0u);

    frame_->show_window("uv_view_panel", false);
    wxUpdateUIEvent hidden(21);
    frame_->ProcessWindowEvent(hidden);
    EXPECT_TRUE(hidden.GetSetChecked());
    EXPECT_FALSE(hidden.GetChecked());
    frame_->show_window("uv_view_panel", true);
    wxUpdateUIEvent shown(21);
    frame_->ProcessWindowEvent(shown);
    EXPECT_TRUE(shown.GetChecked());

    // The View item hides its window.
    wxCommandEvent uncheck(wxEVT_MENU, 21);
    uncheck.SetInt(0);
    frame_->ProcessWindowEvent(uncheck);
    EXPECT_FALSE(frame_->is_window_shown("uv_view_panel"));
}

TEST_F(main_window_test, recent_files_get_mnemonics_and_an_empty_list_says_so)
{
    wxMenu* recent = frame_->recent_files_menu();
    ASSERT_EQ(recent->GetMenuItemCount(), 1u);
    EXPECT_EQ(recent->FindItemByPosition(0)->GetItemLabelText(), wxT("Empty"));
    EXPECT_FALSE(recent->FindItemByPosition(0)->IsEnabled());

    document::instance().set_recent_file_count(32);
    for (int i = 0; i < 12; ++i) document::instance().add_recent_file("/tmp/f" + std::to_string(i) + ".pelarn", true);
    frame_->rebuild_recent_files_menu();
    ASSERT_EQ(recent->GetMenuItemCount(), 12u);
    const char* expected[] = {"(&1) ", "(&9) ", "(&A) ", "(&C) "};
    const int positions[] = {0, 8, 9, 11};
    for (int i = 0; i < 4; ++i) {
        const wxString label = recent->FindItemByPosition(positions[i])->GetItemLabel();
        EXPECT_TRUE(label.StartsWith(expected[i])) << label;
    }
}

TEST_F(main_window_test, the_title_names_the_document_and_a_save_shows_progress)
{
    EXPECT_EQ(frame_->GetTitle(), wxT("Untitled - pelarn"));
    bool progress_seen = false;
    boost::signals2::scoped_connection watch = document::instance().property_changed.connect(
        [this, &progress_seen](const property_event_args& e) {
            if (e.name() == "io_progress" && document::instance().io_progress() == 0)
                progress_seen = frame_->current_progress_dialog() != nullptr;
        });
    document::instance().save(folder_ + "/scene.pelarn");
    EXPECT_EQ(frame_->GetTitle(), wxT("scene.pelarn - pelarn"));
    EXPECT_TRUE(progress_seen);
    EXPECT_EQ(frame_->current_progress_dialog(), nullptr);
}

// Counts the model views' passes while a file operation runs and after it.
class pass_noting_editor : public model_editor {
public:
    std::string name() const override { return "pass_noting_editor"; }
    wxString title() const override { return "passes"; }
    wxString help_text() const override { return wxString(); }
    void draw(model_view_drawing&) override
    {
        ++(document::instance().io_progress() < 100 ? during_file_operation : after);
    }
    int during_file_operation = 0;
    int after = 0;
};

TEST_F(main_window_test, an_open_shows_one_progress_dialog_and_the_views_draw_only_the_opened_document)
{
    frame_->Show();
    test::pump_events(20);
    add_group("chair");
    const std::string path = folder_ + "/room.pelarn";
    document::instance().save(path);
    const int saved_models = model_count();
    add_group("table");
    auto* editor = new pass_noting_editor;
    model_editor_manager::instance().add_editor(editor);
    model_editor_manager::instance().set_current(editor);
    test::pump_events();
    int shown_views = 0;
    for (model_view_window* v : model_view_window::views())
        shown_views += v->IsShownOnScreen() && v->GetClientSize().x > 0 && v->GetClientSize().y > 0;
    ASSERT_GT(shown_views, 0) << "the views must draw for this test";
    std::vector<progress_dialog*> dialogs;
    boost::signals2::scoped_connection watch = document::instance().property_changed.connect(
        [this, &dialogs](const property_event_args& e) {
            if (e.name() == "io_progress" && document::instance().io_progress() == 0)
                dialogs.push_back(frame_->current_progress_dialog());
        });
    editor->during_file_operation = editor->after = 0;

    frame_->open_document(path);
    test::pump_until([editor, shown_views] { return editor->after >= shown_views; });
    test::pump_events();

    EXPECT_EQ(model_count(), saved_models);
    EXPECT_EQ(frame_->GetTitle(), wxT("room.pelarn - pelarn"));
    EXPECT_EQ(dialogs.size(), 1u);
    EXPECT_TRUE(!dialogs.empty() && dialogs.front() != nullptr);
    EXPECT_EQ(frame_->current_progress_dialog(), nullptr);
    // Each view draws the opened document once, and none the emptied or half-read
    // one while the dialog paints itself.
    EXPECT_EQ(editor->during_file_operation, 0);
    EXPECT_EQ(editor->after, shown_views);
    model_editor_manager::instance().remove_editor(editor);
    delete editor;
}

TEST_F(main_window_test, closing_asks_only_for_a_modified_document_and_never_loses_changes)
{
    struct close_case {
        const char* what;
        bool modified;
        bool has_file;
        bool file_writable;
        std::vector<int> answers;
        bool closes;
        bool saved;
    };
    const close_case cases[] = {
        {"unmodified", false, false, true, {}, true, false},
        {"no", true, true, true, {wxID_NO}, true, false},
        {"cancel", true, true, true, {wxID_CANCEL}, false, false},
        {"yes saves", true, true, true, {wxID_YES}, true, true},
        {"yes, save fails", true, true, false, {wxID_YES, wxID_OK}, false, false},
        {"yes, file dialog cancelled", true, false, true, {wxID_YES}, false, false},
    };
    for (const close_case& c : cases) {
        if (!frame_) frame_ = create_main_window();
        document::instance().init();
        answers_.messages.clear();
        answers_.file_dialogs = 0;
        const std::string dir = folder_ + "/" + c.what;
        fs::create_directories(dir);
        const std::string path = dir + "/doc.pelarn";
        if (c.has_file) document::instance().save(path);
        if (!c.file_writable) {
            // A folder where the file was: the save cannot replace it.
            fs::remove(path);
            fs::create_directories(path);
        }
        add_group("changed");
        if (!c.modified) document::instance().set_modified(false);
        answers_.message_answers.assign(c.answers.begin(), c.answers.end());

        EXPECT_EQ(try_close(), c.closes) << c.what;
        EXPECT_EQ(answers_.messages.empty(), !c.modified) << c.what;
        if (c.modified) {
            EXPECT_EQ(answers_.messages.front(), "Do you want to save your change to this document?");
        }
        EXPECT_EQ(answers_.file_dialogs, c.has_file ? 0 : (c.modified && c.answers.front() == wxID_YES ? 1 : 0))
            << c.what;
        if (!c.closes) {
            EXPECT_TRUE(document::instance().is_modified()) << c.what;
        }
        if (c.saved) {
            EXPECT_TRUE(fs::is_regular_file(path));
            EXPECT_NE(test::read_file(path).find("changed"), std::string::npos) << c.what;
        }
    }
}

// An extension script that opens a history group and never closes it leaves it open
// until a run of the script panel. What the user does in the windows meanwhile is
// recorded into that group, and it is unsaved work all the same: the document is
// modified, for scripts too, and closing asks.
TEST_F(main_window_test, work_done_while_a_script_leaves_a_group_open_is_unsaved_and_closing_asks)
{
    const std::string script = folder_ + "/leaves_a_group_open.py";
    std::ofstream(script) << "import pelarn_api\npelarn_api.get_history().begin_grouping()\n";
    py::python_interpreter::instance().run_extension_script(script);
    struct groups_closed_at_the_end {
        ~groups_closed_at_the_end() { history::instance().end_all_groupings(); }
    } closing;
    ASSERT_TRUE(history::instance().is_grouping());
    ASSERT_FALSE(document::instance().is_modified());

    // A new group, as the model list's pop-up menu delivers it.
    auto* models = dynamic_cast<model_list_panel*>(frame_->find_window("model_list_panel"));
    ASSERT_NE(models, nullptr);
    const int before = model_count();
    wxCommandEvent pick(wxEVT_MENU, model_list_panel::new_group_id);
    pick.SetEventObject(models);
    models->ProcessWindowEvent(pick);
    ASSERT_EQ(model_count(), before + 1);
    EXPECT_TRUE(history::instance().is_grouping());
    EXPECT_TRUE(document::instance().is_modified());
    {
        pybind11::gil_scoped_acquire gil;
        EXPECT_TRUE(pybind11::eval("__import__('pelarn_api').get_document().is_modified").cast<bool>());
    }

    answers_.messages.clear();
    answers_.message_answers.assign({wxID_CANCEL});
    EXPECT_FALSE(try_close());
    ASSERT_EQ(answers_.messages.size(), 1u);
    EXPECT_EQ(answers_.messages.front(), "Do you want to save your change to this document?");
    EXPECT_EQ(model_count(), before + 1);
}

// A user who clicks the close box twice while the window is slow to go: the second
// request comes after the first has emptied the document, or while it empties it.
// Either way it asks nothing and saves nothing; the file stays as it was.
TEST_F(main_window_test, a_second_close_request_while_the_window_goes_leaves_the_file_untouched)
{
    for (const bool during_the_clearing : {false, true}) {
        SCOPED_TRACE(during_the_clearing ? "during the clearing" : "after the clearing");
        if (!frame_) frame_ = create_main_window();
        document::instance().init();
        const std::string path = folder_ + (during_the_clearing ? "/during.pelarn" : "/after.pelarn");
        add_group("kept");
        add_group("also kept");
        document::instance().save(path);
        const std::string before = test::read_file(path);
        ASSERT_FALSE(document::instance().is_modified());
        answers_.messages.clear();
        answers_.file_dialogs = 0;
        // Were the save question asked, it would be answered Yes.
        answers_.message_answers.assign({wxID_YES, wxID_YES, wxID_YES});

        main_window* frame = frame_;
        auto destroyed = std::make_shared<bool>(false);
        frame->Bind(wxEVT_DESTROY, [destroyed, frame](wxWindowDestroyEvent& e) {
            if (e.GetEventObject() == frame) *destroyed = true;
            e.Skip();
        });
        int requests_during_the_clearing = 0;
        boost::signals2::scoped_connection again;
        if (during_the_clearing)
            again = document::instance().data_list_changed.connect(
                [frame, &requests_during_the_clearing](const collection_changed_args<document_data*>& e) {
                    if (e.changes().empty() || e.changes().front().new_index >= 0) return;
                    ++requests_during_the_clearing;
                    frame->Close(false);
                });
        frame->Close(false);
        if (!during_the_clearing) frame->Close(false);
        again.disconnect();
        ASSERT_TRUE(test::pump_until([destroyed] { return *destroyed; }, 1000));
        frame_ = nullptr;

        EXPECT_EQ(requests_during_the_clearing, during_the_clearing ? 1 : 0);
        EXPECT_TRUE(answers_.messages.empty()) << answers_.messages.front();
        EXPECT_EQ(answers_.file_dialogs, 0);
        EXPECT_EQ(test::read_file(path), before);
        EXPECT_FALSE(document::instance().is_modified());
        EXPECT_EQ(history::instance().count(), 0);
    }
}

TEST_F(main_window_test, closing_writes_geometry_layout_and_keys_and_the_next_window_restores_them)
{
    frame_->SetSize(wxSize(640, 480));
    frame_->Move(100, 120);
    test::pump_until([this] { return frame_->remembered_position() == wxPoint(100, 120); }, 2000);
    const wxPoint pos = frame_->remembered_position();
    const wxSize size = frame_->remembered_size();
    const bool python_shown = frame_->is_window_shown("python_panel");
    frame_->show_window("python_panel", !python_shown);
    std::vector<bool> shown;
    for (const dock_window_entry& entry : dock_window_entries())
        shown.push_back(frame_->is_window_shown(entry.name));
    close_without_questions();

    EXPECT_EQ(pelarn_config::instance().get_string("main_window.pos", ""),
              std::to_string(pos.x) + " " + std::to_string(pos.y));
    EXPECT_EQ(pelarn_config::instance().get_string("main_window.size", ""),
              std::to_string(size.x) + " " + std::to_string(size.y));
    EXPECT_EQ(pelarn_config::instance().get_int("main_window.maximized", -1), 0);
    EXPECT_TRUE(fs::is_regular_file(folder_ + "/.pelarn/layout.xml"));
    EXPECT_TRUE(fs::is_regular_file(folder_ + "/.pelarn/main-shortcut.xml"));

    frame_ = create_main_window();
    test::pump_events();
    EXPECT_EQ(frame_->remembered_position(), pos);
    EXPECT_EQ(frame_->remembered_size(), size);
    std::vector<bool> restored;
    for (const dock_window_entry& entry : dock_window_entries())
        restored.push_back(frame_->is_window_shown(entry.name));
    EXPECT_EQ(restored, shown);
    EXPECT_NE(frame_->is_window_shown("python_panel"), python_shown);
}

// Closed maximized, the window comes back maximized, over the screen's client area
// also where no window manager sizes it, and keeps its normal geometry for its
// return to normal; closed again, it stores the same.
TEST_F(main_window_test, a_window_closed_maximized_comes_back_maximized_start_after_start)
{
    close_without_questions();
    pelarn_config& config = pelarn_config::instance();
    config.set_string("main_window.pos", "100 120");
    config.set_string("main_window.size", "640 480");
    config.set_int("main_window.maximized", 1);
    for (int start = 1; start <= 2; ++start) {
        SCOPED_TRACE(start);
        frame_ = create_main_window();
        const wxRect area = wxDisplay(0u).GetClientArea();
        test::pump_until([this, &area] { return frame_->IsMaximized() && frame_->GetRect() == area; }, 5000);
        test::pump_events();
        EXPECT_TRUE(frame_->IsMaximized());
        EXPECT_EQ(frame_->GetRect(), area);
        EXPECT_EQ(frame_->remembered_position(), wxPoint(100, 120));
        EXPECT_EQ(frame_->remembered_size(), wxSize(640, 480));
        close_without_questions();
        EXPECT_EQ(config.get_int("main_window.maximized", -1), 1);
        EXPECT_EQ(config.get_string("main_window.pos", ""), "100 120");
        EXPECT_EQ(config.get_string("main_window.size", ""), "640 480");
    }
}

// A window manager that never maximizes (a tiling one) shows the frame in its normal
// state although the start asked for the maximized one: from its first move or size
// on, the frame records its normal position and size again.
TEST_F(main_window_test, a_maximize_that_never_comes_leaves_the_geometry_recorded)
{
    pelarn_config& config = pelarn_config::instance();
    config.set_string("main_window.pos", "100 120");
    config.set_string("main_window.size", "640 480");
    config.set_int("main_window.maximized", 1);
    // Asked of the shown frame, where no window manager answers: the frame stays
    // in its normal state, as under a manager that never maximizes.
    frame_->load_layout();
    test::pump_events();
    ASSERT_FALSE(frame_->IsMaximized());
    frame_->SetSize(wxRect(150, 160, 500, 400));
    test::pump_until([this] { return frame_->remembered_size() == wxSize(500, 400); }, 2000);
    EXPECT_EQ(frame_->remembered_position(), wxPoint(150, 160));
    EXPECT_EQ(frame_->remembered_size(), wxSize(500, 400));
}

// The shown controls (labels, buttons, fields, tool bars) below a window that reach
// beyond the left or right edge of the area, by their labels or names.
std::string cut_controls(const wxRect& area, const wxWindow& window)
{
    std::string cut;
    for (const wxWindow* child : window.GetChildren()) {
        if (!child->IsShown() || child->IsTopLevel()) continue;
        const wxRect shown(child->GetScreenPosition(), child->GetSize());
        if (child->IsKindOf(wxCLASSINFO(wxControl)) && (shown.x < area.x || shown.GetRight() > area.GetRight()))
            cut += "[" + std::string((child->GetLabel().empty() ? child->GetName() : child->GetLabel()).utf8_str()) + "]";
        cut += cut_controls(area, *child);
    }
    return cut;
}

// Every dock window on show gets at least the width its labels and fields need, in
// both languages, at the first start and after a restart in a smaller window than
// the one the layout was saved in: the views give way.
TEST_F(main_window_test, each_dock_window_keeps_the_room_its_labels_need)
{
    struct layout_case {
        const char* name;
        int language;
        wxSize saved_in;  // 0 x 0: the first start
    };
    const layout_case cases[] = {
        {"first start, Japanese", language_japanese, wxSize(0, 0)},
        {"saved larger, Japanese", language_japanese, wxSize(1600, 1150)},
        {"first start", language_english, wxSize(0, 0)},
        {"saved larger", language_english, wxSize(1600, 1150)},
    };
    for (const layout_case& c : cases) {
        SCOPED_TRACE(c.name);
        close_without_questions();
        pelarn_config& config = pelarn_config::instance();
        config.clear();
        std::filesystem::remove(folder_ + "/.pelarn/layout.xml");
        wxLocale locale;
        pelarn_config language_store("");
        apply_language(locale, c.language, language_store);
        if (c.saved_in != wxSize(0, 0)) {
            frame_ = create_main_window();
            frame_->SetSize(c.saved_in);
            test::pump_until([this, &c] { return frame_->remembered_size() == c.saved_in; }, 2000);
            close_without_questions();
            config.set_string("main_window.size", "800 600");
        }
        frame_ = create_main_window();
        // As the program starts: the primitive creator current, its panel shown.
        model_editor_manager::instance().set_current(nullptr);
        register_model_editors();
        test::pump_until([this] { return frame_->IsShownOnScreen(); });
        test::pump_events();
        for (const dock_window_entry& entry : dock_window_entries()) {
            wxWindow* window = frame_->find_window(entry.name);
            ASSERT_NE(window, nullptr);
            if (!window->IsShown()) continue;
            const wxRect area(window->GetScreenPosition(), window->GetSize());
            EXPECT_EQ(cut_controls(area, *window), "") << entry.name;
        }
        close_without_questions();
    }
}

// At the first start in a window of 800 x 600 or less, in both languages, each model
// editor's panel shows every control whole or reaches it by a scroll bar on screen,
// and the model list below keeps the rows it sets as its least.
TEST_F(main_window_test, the_editor_panel_shows_or_scrolls_to_every_control_and_the_list_keeps_its_rows)
{
    struct start_case {
        int language;
        const char* size;
    };
    for (const start_case& c : {start_case{language_japanese, "800 600"}, start_case{language_japanese, "800 575"},
                                start_case{language_english, "800 575"}}) {
        const std::string where = std::string(c.language == language_japanese ? "Japanese " : "English ") + c.size;
        close_without_questions();
        pelarn_config::instance().clear();
        std::filesystem::remove(folder_ + "/.pelarn/layout.xml");
        wxLocale locale;
        pelarn_config language_store("");
        apply_language(locale, c.language, language_store);
        pelarn_config::instance().set_string("main_window.size", c.size);
        frame_ = create_main_window();
        model_editor_manager& editors = model_editor_manager::instance();
        editors.set_current(nullptr);
        register_model_editors();
        test::pump_until([this] { return frame_->IsShownOnScreen(); });
        test::pump_events();
        auto* models = dynamic_cast<model_list_panel*>(frame_->find_window("model_list_panel"));
        ASSERT_NE(models, nullptr);
        auto* container = dynamic_cast<property_panel_container*>(frame_->find_window("model_editor_property_panel"));
        ASSERT_NE(container, nullptr);
        int panels = 0;
        for (model_editor* editor : editors.editors()) {
            editors.set_current(editor);
            test::pump_events(5);
            if (!container->current()) continue;
            ++panels;
            std::function<void(wxWindow&)> check = [&](wxWindow& w) {
                if (!w.IsShown()) return;
                if (w.GetChildren().empty() && w.IsKindOf(wxCLASSINFO(wxControl))) {
                    EXPECT_EQ(test::out_of_sight(*container, w), "") << editor->name() << " " << w.GetLabel() << " "
                                                                 << w.GetName() << " " << where;
                }
                for (wxWindow* child : w.GetChildren()) check(*child);
            };
            check(*container->current());
            EXPECT_GE(models->GetSize().y, models->GetMinSize().y) << editor->name() << " " << where;
        }
        EXPECT_EQ(panels, 16) << where;
        // The least the list keeps shows the tool bar and rows of the tree.
        EXPECT_GE(models->tree_view()->GetSize().y, 3 * models->tree_view()->pitch()) << where;
        close_without_questions();
    }
}

TEST_F(main_window_test, stored_geometry_that_is_not_two_numbers_gives_the_defaults)
{
    close_without_questions();
    pelarn_config::instance().set_string("main_window.pos", "left top");
    pelarn_config::instance().set_string("main_window.size", "1 2 3");
    frame_ = create_main_window();
    EXPECT_EQ(frame_->remembered_position(), wxPoint(main_window::default_x, main_window::default_y));
    EXPECT_EQ(frame_->remembered_size(), wxSize(main_window::default_width, main_window::default_height));
}

TEST_F(main_window_test, stored_geometry_beyond_the_screen_is_brought_onto_it)
{
    close_without_questions();
    pelarn_config::instance().set_string("main_window.pos", "-900000 900000");
    pelarn_config::instance().set_string("main_window.size", "30000 30000");
    frame_ = create_main_window();
    const wxRect screen = wxDisplay(0u).GetClientArea();
    const wxRect placed(frame_->remembered_position(), frame_->remembered_size());
    EXPECT_LE(placed.width, screen.width);
    EXPECT_LE(placed.height, screen.height);
    EXPECT_TRUE(screen.Contains(placed.GetTopLeft())) << placed.x << " " << placed.y;
    // What is stored now is what the window got.
    EXPECT_EQ(pelarn_config::instance().get_string("main_window.size", ""),
              std::to_string(placed.width) + " " + std::to_string(placed.height));
}

// Set default layout gives the window its default place and size again, under a
// window manager too, and a close then stores them, whatever the window had before:
// a moved and sized window, one the user maximized and one shown full screen.
TEST_F(main_window_test, set_default_layout_stores_the_default_geometry_under_a_window_manager)
{
    if (!test::window_manager::installed()) GTEST_SKIP() << "no window manager to frame the window";
    if (test::window_manager::ran_apart(folder_)) return;
    const test::window_manager manager(folder_);
    const wxSize default_size(main_window::default_width, main_window::default_height);
    const wxPoint default_place(main_window::default_x, main_window::default_y);
    const wxSize screen = wxDisplay(0u).GetGeometry().GetSize();
    for (const char* state : {"moved and sized", "maximized", "full screen"}) {
        SCOPED_TRACE(state);
        frame_->SetSize(wxRect(150, 120, 1000, 750));
        test::pump_until([this] { return frame_->remembered_size() == wxSize(1000, 750); }, 2000);
        if (state == std::string("maximized")) {
            frame_->Maximize(true);
            test::pump_until([this] { return frame_->IsMaximized(); }, 2000);
        }
        if (state == std::string("full screen")) {
            frame_->ShowFullScreen(true);
            test::pump_until([&] { return frame_->GetSize() == screen; }, 2000);
            ASSERT_TRUE(frame_->IsFullScreen());
        }
        test::pump_events(10);
        frame_->set_default_layout();
        test::pump_until(
            [&] { return frame_->remembered_size() == default_size && frame_->remembered_position() == default_place; },
            2000);
        test::pump_events(10);
        EXPECT_EQ(frame_->remembered_size(), default_size);
        EXPECT_EQ(frame_->remembered_position(), default_place);
        EXPECT_EQ(frame_->GetSize(), default_size);
        EXPECT_FALSE(frame_->IsFullScreen());
        EXPECT_FALSE(frame_->IsMaximized());
    }
    close_without_questions();
    EXPECT_EQ(pelarn_config::instance().get_string("main_window.size", ""),
              std::to_string(default_size.x) + " " + std::to_string(default_size.y));
    EXPECT_EQ(pelarn_config::instance().get_string("main_window.pos", ""),
              std::to_string(default_place.x) + " " + std::to_string(default_place.y));
}

// A stored value moved onto the screen is reported; a default fitted to a screen it
// does not fit on is not (here the default position, with a stored size as large as
// the screen).
TEST_F(main_window_test, only_stored_geometry_that_had_to_be_moved_is_reported)
{
    const wxRect screen = wxDisplay(0u).GetClientArea();
    const std::string screen_size = std::to_string(screen.width) + " " + std::to_string(screen.height);
    struct geometry_case {
        const char* pos;  // null: not stored
        bool reported;
    };
    for (const geometry_case& c : {geometry_case{nullptr, false}, geometry_case{"-900000 900000", true}}) {
        SCOPED_TRACE(c.pos ? c.pos : "no stored position");
        close_without_questions();
        pelarn_config& config = pelarn_config::instance();
        config.clear();
        if (c.pos) config.set_string("main_window.pos", c.pos);
        config.set_string("main_window.size", screen_size);
        test::stderr_capture captured;
        frame_ = create_main_window();
        const std::string printed = captured.text();
        EXPECT_EQ(frame_->remembered_position(), screen.GetTopLeft());
        EXPECT_EQ(printed.find("\"main_window.pos\"") != std::string::npos, c.reported) << printed;
        EXPECT_EQ(printed.find("main_window.size"), std::string::npos) << printed;
    }
}

// The lock gives back what it took: a dock window disabled before stays disabled.
TEST_F(main_window_test, locking_the_windows_leaves_the_listed_one_alone)
{
    wxWindow* rendering = frame_->find_window("rendering_panel");
    wxWindow* disabled = frame_->find_window("uv_view_panel");
    disabled->Disable();
    frame_->enable_windows(false, {rendering});
    frame_->enable_menus(false);
    for (wxWindow* w : frame_->docks().windows()) EXPECT_EQ(w->IsEnabled(), w == rendering) << w->GetName();
    EXPECT_FALSE(frame_->GetMenuBar()->IsEnabledTop(0));
    frame_->enable_windows(true, {});
    frame_->enable_menus(true);
    for (wxWindow* w : frame_->docks().windows()) EXPECT_EQ(w->IsEnabled(), w != disabled) << w->GetName();
    EXPECT_TRUE(frame_->GetMenuBar()->IsEnabledTop(0));
    disabled->Enable();
}

// A dialog a script left open beside the frame runs handlers that change the
// document: a render locks it with the dock windows, and unlocks only what it locked.
TEST_F(main_window_test, locking_the_windows_locks_the_dialogs_open_beside_the_frame)
{
    auto* open = new wxDialog(frame_, wxID_ANY, wxT("script dialog"));
    auto* disabled = new wxDialog(frame_, wxID_ANY, wxT("disabled before"));
    open->Show();
    disabled->Show();
    disabled->Disable();
    wxWindow* rendering = frame_->find_window("rendering_panel");
    frame_->enable_windows(false, {rendering});
    EXPECT_FALSE(open->IsEnabled());
    EXPECT_TRUE(rendering->IsEnabled());
    frame_->enable_windows(true, {});
    EXPECT_TRUE(open->IsEnabled());
    EXPECT_FALSE(disabled->IsEnabled());
    open->Destroy();
    disabled->Destroy();
}

// A script shows windows after the render started too (from a timer, a handler or
// the line that started it): each is locked as it is shown and unlocked with the
// others. A modal dialog shown meanwhile, a question or a message, takes its input.
TEST_F(main_window_test, a_window_first_shown_while_the_windows_are_locked_is_locked_with_them)
{
    wxWindow* rendering = frame_->find_window("rendering_panel");
    frame_->enable_windows(false, {rendering});
    auto* dialog = new wxDialog(frame_, wxID_ANY, wxT("script dialog"));
    auto* frame = new wxFrame(frame_, wxID_ANY, wxT("script frame"));
    for (wxTopLevelWindow* late : {static_cast<wxTopLevelWindow*>(dialog), static_cast<wxTopLevelWindow*>(frame)}) {
        late->Show();
        EXPECT_FALSE(late->IsEnabled()) << late->GetTitle();
    }
    auto* question = new wxDialog(frame_, wxID_ANY, wxT("question"));
    bool answerable = false;
    answers_.on_other = [&](wxDialog* shown) {
        shown->CallAfter([&, shown] {
            answerable = shown->IsEnabled();
            shown->EndModal(wxID_OK);
        });
        return wxID_NONE;
    };
    question->ShowModal();
    answers_.on_other = nullptr;
    EXPECT_TRUE(answerable);

    frame_->enable_windows(true, {});
    EXPECT_TRUE(dialog->IsEnabled());
    EXPECT_TRUE(frame->IsEnabled());
    auto* unlocked = new wxDialog(frame_, wxID_ANY, wxT("after the render"));
    unlocked->Show();
    EXPECT_TRUE(unlocked->IsEnabled());
    for (wxWindow* w : {static_cast<wxWindow*>(dialog), static_cast<wxWindow*>(frame),
                        static_cast<wxWindow*>(question), static_cast<wxWindow*>(unlocked)})
        w->Destroy();
}

// A drop-down list on a window of the test's, and its list opened (false when the
// list did not show).
wxOwnerDrawnComboBox* drop_down(wxWindow* parent)
{
    static const wxString items[] = {wxT("one"), wxT("two")};
    return new wxOwnerDrawnComboBox(parent, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, 2, items,
                                    wxCB_READONLY);
}

bool open_list(wxOwnerDrawnComboBox* box)
{
    box->Popup();
    return test::pump_until([box] { return box->GetPopupWindow() && box->GetPopupWindow()->IsShown(); }, 2000);
}

// A pop-up (the list of a drop-down) takes input exactly when the window that opened
// it does: in a script's modal dialog shown during a render it works, also when the
// lock starts while it is open; opened in a dialog the render locks, it is locked
// with that dialog and unlocked with it.
TEST_F(main_window_test, a_drop_down_list_follows_the_lock_of_its_dialog)
{
    wxWindow* rendering = frame_->find_window("rendering_panel");
    frame_->enable_windows(false, {rendering});
    auto* question = new wxDialog(frame_, wxID_ANY, wxT("script question"));
    wxOwnerDrawnComboBox* question_box = drop_down(question);
    bool opened = false;
    bool list_takes_input = false;
    bool list_takes_input_after_a_new_lock = false;
    answers_.on_other = [&](wxDialog* shown) {
        shown->CallAfter([&, shown] {
            opened = open_list(question_box);
            list_takes_input = opened && question_box->GetPopupWindow()->IsEnabled();
            frame_->enable_windows(true, {});
            frame_->enable_windows(false, {rendering});
            list_takes_input_after_a_new_lock = opened && question_box->GetPopupWindow()->IsEnabled();
            question_box->Dismiss();
            shown->EndModal(wxID_OK);
        });
        return wxID_NONE;
    };
    py::gui::run_script_modal(*question);
    answers_.on_other = nullptr;
    EXPECT_TRUE(opened);
    EXPECT_TRUE(list_takes_input);
    EXPECT_TRUE(list_takes_input_after_a_new_lock);

    auto* beside = new wxDialog(frame_, wxID_ANY, wxT("script dialog"));
    wxOwnerDrawnComboBox* beside_box = drop_down(beside);
    beside->Show();
    ASSERT_TRUE(open_list(beside_box));
    EXPECT_FALSE(beside_box->GetPopupWindow()->IsEnabled());
    frame_->enable_windows(true, {});
    EXPECT_TRUE(beside_box->GetPopupWindow()->IsEnabled());
    beside_box->Dismiss();
    question->Destroy();
    beside->Destroy();
}

// A modal dialog open when the lock starts, its choice's list open: a dialog of the
// program's own ends as its Cancel button ends it (its handler runs) and its list
// closes; a script's dialog keeps its run, its input and its open list.
TEST_F(main_window_test, a_lock_ends_the_programs_modal_dialog_as_cancel_and_leaves_a_scripts_open)
{
    struct modal_case {
        const char* name;
        bool scripts;
    };
    for (const modal_case c : {modal_case{"the program's", false}, modal_case{"a script's", true}}) {
        SCOPED_TRACE(c.name);
        auto* dialog = new wxDialog(frame_, wxID_ANY, wxT("question"));
        const wxString items[] = {wxT("one"), wxT("two")};
        auto* choice = new wxChoice(dialog, wxID_ANY, wxPoint(10, 10), wxDefaultSize, 2, items);
        choice->SetSelection(0);
        auto* cancel = new wxButton(dialog, wxID_CANCEL, wxT("Cancel"), wxPoint(10, 60));
        int cancel_handled = 0;
        cancel->Bind(wxEVT_BUTTON, [&cancel_handled](wxCommandEvent& e) {
            ++cancel_handled;
            e.Skip();
        });
        bool list_opened = false;
        bool list_open_in_the_lock = false;
        bool running_in_the_lock = false;
        bool takes_input_in_the_lock = false;
        answers_.on_other = [&](wxDialog* shown) {
            shown->CallAfter([&, shown] {
                test::pump_until([shown] { return shown->IsShownOnScreen(); });
                static const auto pop_up = toolkit_symbol<void (*)(void*)>("gtk_combo_box_popup");
                pop_up(choice->GetHandle());
                list_opened = test::pump_until([choice] { return test::list_shown(choice); });
                frame_->enable_windows(false, {frame_->find_window("rendering_panel")});
                test::pump_events(3);
                list_open_in_the_lock = test::list_shown(choice);
                running_in_the_lock = shown->IsModal();
                takes_input_in_the_lock = shown->IsEnabled() && choice->IsEnabled();
                frame_->enable_windows(true, {});
                if (test::list_shown(choice)) {
                    static const auto pop_down = toolkit_symbol<void (*)(void*)>("gtk_combo_box_popdown");
                    pop_down(choice->GetHandle());
                }
                if (shown->IsModal()) shown->EndModal(wxID_OK);
            });
            return wxID_NONE;
        };
        int result = wxID_NONE;
        result = c.scripts ? py::gui::run_script_modal(*dialog) : dialog->ShowModal();
        answers_.on_other = nullptr;
        ASSERT_TRUE(list_opened);
        EXPECT_EQ(running_in_the_lock, c.scripts);
        EXPECT_EQ(list_open_in_the_lock, c.scripts);
        if (c.scripts) {
            EXPECT_TRUE(takes_input_in_the_lock);
        }
        EXPECT_EQ(result, c.scripts ? wxID_OK : wxID_CANCEL);
        EXPECT_EQ(cancel_handled, c.scripts ? 0 : 1);
        EXPECT_EQ(choice->GetSelection(), 0);
        dialog->Destroy();
        test::pump_events(3);
    }
}

// Program dialogs nested when the lock starts end as Cancel, the innermost first and
// the outer last, once the handler that ran the inner one has returned: a handler
// that leaves its dialog open then (a Details button) sees it end as Cancel; one that
// ends it itself (an OK that asked a question first) ends it as that OK, never as
// both. A question such a handler asks after the lock answers Cancel unseen.
TEST_F(main_window_test, nested_program_dialogs_at_a_lock_end_innermost_first_and_once)
{
    struct nesting_case {
        const char* name;
        // The outer handler ends its dialog with OK after its questions.
        bool ends_itself;
        std::vector<std::string> events;
        int result;
    };
    const nesting_case cases[] = {
        {"a button that leaves its dialog open", false,
         {"locked", "inner cancelled", "inner returned", "later answered Cancel unseen", "handler returned",
          "outer cancelled"},
         wxID_CANCEL},
        {"an OK that asks first", true,
         {"locked", "inner cancelled", "inner returned", "later answered Cancel unseen", "handler returned"}, wxID_OK},
    };
    for (const nesting_case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> events;
        const auto add_cancel = [&events](wxDialog* dialog, const std::string& event) {
            (new wxButton(dialog, wxID_CANCEL, wxT("Cancel"), wxPoint(10, 10)))
                ->Bind(wxEVT_BUTTON, [&events, event](wxCommandEvent& e) {
                    events.push_back(event);
                    e.Skip();
                });
        };
        auto* outer = new wxDialog(frame_, wxID_ANY, wxT("outer"));
        add_cancel(outer, "outer cancelled");
        auto* go = new wxButton(outer, wxID_OK, wxT("OK"), wxPoint(10, 60));
        go->Bind(wxEVT_BUTTON, [&, outer](wxCommandEvent&) {
            wxDialog inner(outer, wxID_ANY, wxT("inner"));
            add_cancel(&inner, "inner cancelled");
            inner.ShowModal();
            events.push_back("inner returned");
            wxDialog later(outer, wxID_ANY, wxT("later"));
            events.push_back(later.ShowModal() == wxID_CANCEL ? "later answered Cancel unseen" : "later shown");
            if (c.ends_itself) outer->EndModal(wxID_OK);
            events.push_back("handler returned");
        });
        answers_.on_other = [&, outer](wxDialog* shown) {
            const wxString title = shown->GetTitle();
            if (title == wxT("later")) return static_cast<int>(wxID_OK);
            shown->CallAfter([&, outer, shown, title] {
                test::pump_until([shown] { return shown->IsShownOnScreen(); });
                if (title == wxT("outer")) {
                    wxCommandEvent click(wxEVT_BUTTON, wxID_OK);
                    click.SetEventObject(go);
                    go->ProcessWindowEvent(click);
                } else {
                    events.push_back("locked");
                    frame_->enable_windows(false, {frame_->find_window("rendering_panel")});
                }
            });
            return static_cast<int>(wxID_NONE);
        };
        // A run the lock left open ends by this bound, so that the fault shows as a
        // failure, not a hang.
        wxTimer bound;
        bound.Bind(wxEVT_TIMER, [outer](wxTimerEvent&) {
            if (outer->IsModal()) outer->EndModal(wxID_ABORT);
        });
        bound.StartOnce(30000);
        const int result = outer->ShowModal();
        bound.Stop();
        answers_.on_other = nullptr;
        frame_->enable_windows(true, {});
        EXPECT_EQ(events, c.events);
        EXPECT_EQ(result, c.result);
        outer->Destroy();
        test::pump_events(3);
    }
}

// Every kind of modal dialog a script shows, each class of the script module that
// has show_modal and the message box, runs as the script's: a lock that starts while
// it is open leaves it running and taking input.
TEST_F(main_window_test, every_kind_of_script_dialog_keeps_its_run_at_a_lock)
{
    // Before the test's answers, which would answer a message box or a file dialog
    // without showing it.
    struct running_at_a_lock : wxModalDialogHook {
        explicit running_at_a_lock(main_window* frame) : frame_(frame) { Register(); }
        ~running_at_a_lock() override { Unregister(); }
        int Enter(wxDialog* dialog) override
        {
            // A file dialog passes twice, as a file dialog and as a dialog.
            if (dialog == last_) return wxID_NONE;
            last_ = dialog;
            dialog->CallAfter([this, dialog] { act(*dialog); });
            return wxID_NONE;
        }
        // The next dialog may be made where this one was: only a dialog still
        // showing is known again.
        void Exit(wxDialog* dialog) override
        {
            if (dialog == last_) last_ = nullptr;
        }
        void act(wxDialog& dialog)
        {
            static const auto mapped = toolkit_symbol<int (*)(void*)>("gtk_widget_get_mapped");
            static const auto respond = toolkit_symbol<void (*)(void*, int)>("gtk_dialog_response");
            // A message box runs the toolkit's own loop, on the screen as long as it runs.
            const auto running = [&dialog] { return dialog.IsModal() || mapped(dialog.GetHandle()); };
            test::pump_until([&dialog] { return dialog.GetHandle() && mapped(dialog.GetHandle()); });
            frame_->enable_windows(false, {frame_->find_window("rendering_panel")});
            test::pump_events(3);
            kept.push_back(running() && dialog.IsEnabled());
            frame_->enable_windows(true, {});
            constexpr int gtk_response_ok = -5;
            if (dialog.IsModal()) dialog.EndModal(wxID_OK);
            else if (running()) respond(dialog.GetHandle(), gtk_response_ok);
        }
        main_window* frame_;
        wxDialog* last_ = nullptr;
        std::vector<bool> kept;
    };
    answers_.Unregister();
    std::vector<bool> kept;
    {
        running_at_a_lock hook(frame_);
        py::python_interpreter& interpreter = py::python_interpreter::instance();
        interpreter.run("import pelarn_gui_api as g\n"
                        "kinds = sorted(n for n, c in vars(g).items() if isinstance(c, type) and "
                        "hasattr(c, 'show_modal'))\n"
                        "answers = [getattr(g, n).new().show_modal() == g.gui_id.ok for n in kinds]\n"
                        "answers.append(g.message_box('asked during a render') == g.msgbox_buttons.ok)\n"
                        "print(' '.join(kinds), answers.count(False), end='')\n",
                        "");
        EXPECT_EQ(interpreter.stderr_text(), "");
        EXPECT_EQ(interpreter.stdout_text(), "dialog directory_dialog file_dialog 0");
        kept = hook.kept;
    }
    answers_.Register();
    EXPECT_EQ(kept, std::vector<bool>(4, true));
}

// A drop-down list already open when the lock starts follows the window that opened
// it as well: opened in a dock window or in a dialog beside the frame, it is locked and
// unlocked with that window.
TEST_F(main_window_test, a_drop_down_list_open_when_the_lock_starts_follows_its_window)
{
    frame_->show_window("model_list_panel", true);
    auto* beside = new wxDialog(frame_, wxID_ANY, wxT("script dialog"));
    beside->Show();
    for (wxWindow* parent : {frame_->find_window("model_list_panel"), static_cast<wxWindow*>(beside)}) {
        SCOPED_TRACE(std::string(parent->GetName().utf8_str()));
        wxOwnerDrawnComboBox* box = drop_down(parent);
        ASSERT_TRUE(open_list(box));
        frame_->enable_windows(false, {frame_->find_window("rendering_panel")});
        EXPECT_FALSE(box->GetPopupWindow()->IsEnabled());
        frame_->enable_windows(true, {});
        EXPECT_TRUE(box->GetPopupWindow()->IsEnabled());
        box->Dismiss();
        box->Destroy();
    }
    beside->Destroy();
}

TEST_F(main_window_test, dropped_files_import_until_the_first_failure_as_one_step)
{
    add_group("from file");
    const std::string good = folder_ + "/good.pelarn";
    document::instance().save(good);
    document::instance().init();
    const int before = model_count();
    const int steps = history::instance().count();

    frame_->handle_dropped_files({good, folder_ + "/missing.pelarn", good}, false);
    ASSERT_EQ(answers_.messages.size(), 1u);
    EXPECT_NE(answers_.messages[0].find("Failed to import data from '" + folder_ + "/missing.pelarn'"),
              std::string::npos)
        << answers_.messages[0];
    EXPECT_EQ(model_count(), before + 1);
    EXPECT_EQ(history::instance().count(), steps + 1);
    history::instance().undo();
    EXPECT_EQ(model_count(), before);
}

TEST_F(main_window_test, dropped_files_with_the_open_choice_open_only_the_first)
{
    add_group("first");
    const std::string first = folder_ + "/first.pelarn";
    document::instance().save(first);
    document::instance().init();
    add_group("second");
    const std::string second = folder_ + "/second.pelarn";
    document::instance().save(second);
    document::instance().init();

    frame_->handle_dropped_files({first, second}, true);
    EXPECT_EQ(document::instance().filename(), first);
    EXPECT_EQ(frame_->GetTitle(), wxT("first.pelarn - pelarn"));
}

TEST_F(main_window_test, a_recent_file_beyond_the_list_does_nothing_and_a_modified_document_asks_first)
{
    add_group("kept");
    const std::string path = folder_ + "/recent.pelarn";
    document::instance().save(path);
    frame_->open_recent_file(5);
    EXPECT_TRUE(answers_.messages.empty());

    add_group("unsaved");
    answers_.message_answers = {wxID_CANCEL};
    frame_->open_recent_file(0);
    ASSERT_EQ(answers_.messages.size(), 1u);
    EXPECT_TRUE(document::instance().is_modified());
}

TEST_F(main_window_test, script_items_announce_their_pick)
{
    py_menu* extension = frame_->find_menu("extension");
    auto* item = new py_menu_item(extension, main_window::id_first_script_item + 7, wxT("Run"),
                                  wxITEM_NORMAL, nullptr);
    extension->Append(item);
    int clicks = 0;
    item->clicked.connect([&clicks](py_menu_item&) { ++clicks; });
    wxCommandEvent pick(wxEVT_MENU, main_window::id_first_script_item + 7);
    frame_->ProcessWindowEvent(pick);
    EXPECT_EQ(clicks, 1);
}


// Presses a key with modifiers through the application's routing.
bool route_key(int keycode, bool ctrl)
{
    wxKeyEvent key(wxEVT_KEY_DOWN);
    key.m_keyCode = keycode;
    key.m_controlDown = ctrl;
    return route_shortcut_key(key);
}

TEST_F(main_window_test, keys_reach_the_main_shortcuts_but_plain_typing_stays_in_a_text_field)
{
    int runs = 0;
    command_manager::instance().add("test_route_key", wxT("Route"), wxT("Test"), [&runs] { ++runs; });
    frame_->shortcuts().add_shortcut("test_route_key", 'K', 2);
    command_manager::instance().add("test_route_plain_key", wxT("Route plain"), wxT("Test"), [&runs] { ++runs; });
    frame_->shortcuts().add_shortcut("test_route_plain_key", 'J', 0);
    wxTheApp->SetTopWindow(frame_);

    auto* field = new wxTextCtrl(frame_->find_window("python_panel"), wxID_ANY, wxEmptyString,
                                 wxPoint(0, 0), wxSize(100, 24));
    frame_->show_window("python_panel", true);
    wxUIActionSimulator pointer;
    const wxRect r = frame_->GetScreenRect();
    pointer.MouseMove(r.GetLeft() + r.GetWidth() / 2, r.GetTop() + r.GetHeight() / 2);
    test::pump_events();
    frame_->Raise();
    field->SetFocus();
    ASSERT_TRUE(test::pump_until([field] { return wxWindow::FindFocus() == field; }));

    EXPECT_FALSE(route_key('J', false));  // typed into the field
    EXPECT_EQ(runs, 0);
    EXPECT_TRUE(route_key('K', true));
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(route_key('Q', true));  // nobody's key
    EXPECT_EQ(runs, 1);

    // The model list takes the focus in its tree.
    wxWindow* list = static_cast<model_list_panel*>(frame_->find_window("model_list_panel"))->tree_view();
    frame_->show_window("model_list_panel", true);
    list->SetFocus();
    ASSERT_TRUE(test::pump_until([list] { return wxWindow::FindFocus() == list; }));
    EXPECT_TRUE(route_key('J', false));
    EXPECT_EQ(runs, 2);
    command_manager::instance().remove("test_route_key");
    command_manager::instance().remove("test_route_plain_key");
    wxTheApp->SetTopWindow(nullptr);
}


// Hands the keys the toolkit delivers to the shortcuts, as the application does
// before any window sees them.
class shortcut_key_filter : public wxEventFilter {
public:
    int FilterEvent(wxEvent& event) override
    {
        if (event.GetEventType() != wxEVT_KEY_DOWN) return Event_Skip;
        return take_shortcut_key(static_cast<wxKeyEvent&>(event)) ? Event_Processed : Event_Skip;
    }
};

// The main window on top, the pointer over it and the focus in its first view, as a
// user pressing keys has them; null unless that view took the focus.
model_view_container* focus_first_view(main_window* frame, wxUIActionSimulator& pointer)
{
    wxTheApp->SetTopWindow(frame);
    const wxRect r = frame->GetScreenRect();
    pointer.MouseMove(r.GetLeft() + r.GetWidth() / 2, r.GetTop() + r.GetHeight() / 2);
    test::pump_events();
    frame->Raise();
    auto* views = dynamic_cast<model_view_container*>(frame->find_window("model_view_container"));
    if (!views) return nullptr;
    views->view_at(0, 0)->SetFocus();
    return test::pump_until([views] { return wxWindow::FindFocus() == views->view_at(0, 0); }) ? views : nullptr;
}

// A pressed shortcut runs its command once, after the toolkit has delivered the key:
// the window keys switch the tab that holds the focused view, and the toolkit then
// still delivers the key to it.
TEST_F(main_window_test, a_pressed_shortcut_runs_its_command_once_after_the_key_is_delivered)
{
    if (!command_manager::instance().find("show_rendering_panel")) register_commands();
    int runs = 0;
    command_manager::instance().add("test_pressed_key", wxT("Pressed"), wxT("Test"), [&runs] { ++runs; });
    frame_->shortcuts().add_shortcut("test_pressed_key", 'K', 2);
    frame_->show_window("model_view_container", true);
    wxUIActionSimulator pointer;
    model_view_container* views = focus_first_view(frame_, pointer);
    ASSERT_NE(views, nullptr);

    wxKeyEvent key(wxEVT_KEY_DOWN);
    key.m_keyCode = 'K';
    key.m_controlDown = true;
    EXPECT_TRUE(take_shortcut_key(key));
    EXPECT_EQ(runs, 0) << "not while the key is delivered";
    test::pump_events();
    EXPECT_EQ(runs, 1);
    key.m_keyCode = 'Q';
    EXPECT_FALSE(take_shortcut_key(key));  // nobody's key

    shortcut_key_filter filter;
    wxEvtHandler::AddFilter(&filter);
    test::stderr_capture captured;
    for (const int f : {WXK_F3, WXK_F1, WXK_F4, WXK_F2}) {
        views->view_at(0, 0)->SetFocus();
        test::pump_events(5);
        pointer.Char(f);
        test::pump_events(10);
    }
    pointer.Char('K', wxMOD_CONTROL);
    test::pump_events(10);
    const std::string printed = captured.text();
    wxEvtHandler::RemoveFilter(&filter);
    EXPECT_EQ(runs, 2);
    EXPECT_TRUE(frame_->find_window("uv_view_panel")->IsShownOnScreen());
    EXPECT_FALSE(views->IsShownOnScreen());
    EXPECT_EQ(printed, "");
    command_manager::instance().remove("test_pressed_key");
    wxTheApp->SetTopWindow(nullptr);
}

// A window key that hides its window shows the next tab of its group, which takes
// the focus; the keys pressed next reach it without toolkit criticals. The UV editor
// panel and the material list are shown here for the first time.
TEST_F(main_window_test, keys_that_hide_windows_hand_the_focus_to_the_tabs_shown_in_their_place_quietly)
{
    if (!command_manager::instance().find("show_model_list_panel")) register_commands();
    // As the program starts: the editors come after the window, the primitive creator
    // and the UV translation editor current, their panels filled.
    model_editor_manager::instance().set_current(nullptr);
    register_model_editors();
    uv_editor_manager::instance().set_current(nullptr);
    register_uv_editors();
    wxUIActionSimulator pointer;
    ASSERT_NE(focus_first_view(frame_, pointer), nullptr);

    test::stderr_capture captured;
    for (const char* command : {"show_model_editor_property_panel", "show_model_list_panel"}) {
        // What F9 and F5 run. A key the hand releases next reaches the toolkit before
        // it has laid out the tab shown in the hidden window's place.
        command_manager::instance().exec(command);
        pointer.Char(WXK_SHIFT);
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        test::pump_events(10);
    }
    const std::string printed = captured.text();
    EXPECT_FALSE(frame_->is_window_shown("model_editor_property_panel"));
    EXPECT_FALSE(frame_->is_window_shown("model_list_panel"));
    wxWindow* materials = frame_->find_window("material_list_panel");
    EXPECT_TRUE(materials->IsShownOnScreen());
    wxWindow* focus = wxWindow::FindFocus();
    EXPECT_TRUE(focus && (focus == materials || materials->IsDescendant(focus))) << (focus ? focus->GetName() : wxString("none"));
    EXPECT_EQ(printed, "");
    wxTheApp->SetTopWindow(nullptr);
}

TEST_F(main_window_test, the_uv_windows_are_the_uv_view_panel_and_the_uv_editor_panel_and_reach_each_other)
{
    auto* uv_panel = dynamic_cast<uv_view_panel*>(frame_->find_window("uv_view_panel"));
    ASSERT_NE(uv_panel, nullptr);
    auto* uv_editors = dynamic_cast<uv_editor_property_panel*>(frame_->find_window("uv_editor_property_panel"));
    ASSERT_NE(uv_editors, nullptr);
    // The UV view's commands reach its view through the main window.
    if (!command_manager::instance().find("uv_view_toggle_grid")) register_commands();
    const bool grid = uv_panel->view()->grid_shown();
    command_manager::instance().exec("uv_view_toggle_grid");
    EXPECT_NE(uv_panel->view()->grid_shown(), grid);
    // Keys pressed in the UV editor window find the UV view's table: Ctrl+A selects
    // every uv there, and the editor window has no key of its own.
    wxKeyEvent key(wxEVT_KEY_DOWN);
    key.m_keyCode = 'A';
    key.SetControlDown(true);
    EXPECT_TRUE(uv_editors->shortcuts().process_key_event(key));
    // The mouse page of the configuration dialog reaches the UV view's picking.
    auto* page = new mouse_config_panel(frame_);
    page->load();
    page->selection_mode()->SetSelection(1);
    page->store();
    EXPECT_FALSE(uv_panel->view()->do_hittest_by_opengl());
    page->selection_mode()->SetSelection(0);
    page->store();
    EXPECT_TRUE(uv_panel->view()->do_hittest_by_opengl());
    page->Destroy();
}

TEST_F(main_window_test, script_commands_reach_the_script_panel)
{
    if (!command_manager::instance().find("python_edit_new")) register_commands();
    auto* panel = dynamic_cast<py::python_panel*>(frame_->find_window("python_panel"));
    ASSERT_NE(panel, nullptr);
    const std::size_t tabs = panel->scripts_notebook()->GetPageCount();
    command_manager::instance().exec("python_edit_new");
    EXPECT_EQ(panel->scripts_notebook()->GetPageCount(), tabs + 1);
}

} // namespace
} // namespace pelarn

namespace pelarn {
namespace {

TEST_F(main_window_test, the_model_view_dock_window_is_the_view_container_and_its_saved_sash_comes_back)
{
    auto* views = dynamic_cast<model_view_container*>(frame_->find_window("model_view_container"));
    ASSERT_NE(views, nullptr);
    EXPECT_NE(views->view_at(1, 1), nullptr);
    // With the focus in the model editor panel the model views' keys still work: T runs
    // the translation editor's start command (counted here unless the table is loaded).
    register_model_editors();
    command_manager& commands = command_manager::instance();
    const bool table_loaded = commands.find("start_translation_editor") != nullptr;
    int runs = 0;
    if (!table_loaded) commands.add("start_translation_editor", "test", "Test", [&runs] { ++runs; });
    wxKeyEvent key(wxEVT_KEY_DOWN);
    key.m_keyCode = 'T';
    bool handled = false;
    for (shortcut_manager* m : shortcut_managers_from(frame_->find_window("model_editor_property_panel")))
        if (!handled) handled = m->process_key_event(key);
    EXPECT_TRUE(handled);
    if (table_loaded) {
        EXPECT_EQ(model_editor_manager::instance().current_editor_name(), "translation_editor");
    } else {
        EXPECT_EQ(runs, 1);
        commands.remove("start_translation_editor");
    }
    close_without_questions();
    // The dock area sizes the container in steps before the window is shown.
    pelarn_config::instance().set_string("model_view.split_pos", "300 250");
    frame_ = create_main_window();
    views = dynamic_cast<model_view_container*>(frame_->find_window("model_view_container"));
    ASSERT_NE(views, nullptr);
    test::pump_events(20);
    EXPECT_EQ(views->splitter()->sash_position(), wxPoint(300, 250));
    views->splitter()->set_sash_position(wxPoint(200, 150));
    close_without_questions();
    EXPECT_EQ(pelarn_config::instance().get_string("model_view.split_pos", ""), "200 150");
}

// A start in a smaller window than the views were saved in keeps their proportions:
// the saved pixels would push the right-hand views against the window's edge.
TEST_F(main_window_test, a_view_split_saved_in_a_larger_window_keeps_its_proportions)
{
    close_without_questions();
    pelarn_config::instance().set_string("model_view.split_pos", "1200 900");
    pelarn_config::instance().set_string("model_view.split_size", "1600 1200");
    frame_ = create_main_window();
    auto* views = dynamic_cast<model_view_container*>(frame_->find_window("model_view_container"));
    ASSERT_NE(views, nullptr);
    test::pump_events(20);
    const wxSize client = views->splitter()->GetClientSize();
    ASSERT_LT(client.x, 1200);
    EXPECT_NEAR(views->splitter()->sash_position().x, client.x * 3 / 4, 1);
    EXPECT_NEAR(views->splitter()->sash_position().y, client.y * 3 / 4, 1);
    close_without_questions();
    EXPECT_EQ(pelarn_config::instance().get_string("model_view.split_size", ""),
              std::to_string(client.x) + " " + std::to_string(client.y));
}

TEST_F(main_window_test, closing_with_an_open_script_dialog_ends_its_windows_and_menus)
{
    py::python_interpreter& interpreter = py::python_interpreter::instance();
    // Panel runs start from a fresh namespace: what the next run reads stays in the module.
    interpreter.run("import pelarn_gui_api as g\n"
                    "g._test_dialog = g.dialog.new()\n"
                    "g._test_panel = g.panel.new(g._test_dialog)\n"
                    "g._test_dialog.shown = True\n"
                    "g._test_menu = g.get_menu('extension')\n"
                    "g._test_item = g._test_menu.append('Script item')\n",
                    "");
    ASSERT_EQ(interpreter.stderr_text(), "");
    EXPECT_EQ(frame_->find_menu("extension")->GetMenuItemCount(), 1u);
    test::pump_events();
    close_without_questions();
    interpreter.run("import pelarn_gui_api as g\n"
                    "print(g._test_dialog.is_alive, g._test_panel.is_alive, g.get_menu('extension'), end=' ')\n"
                    "for f in (lambda: g._test_menu.append('x'), lambda: g._test_item.label):\n"
                    "    try:\n"
                    "        f()\n"
                    "    except RuntimeError as e:\n"
                    "        print(str(e).split(': ')[-1], end=' ')\n"
                    "del g._test_dialog, g._test_panel, g._test_menu, g._test_item\n",
                    "");
    EXPECT_EQ(interpreter.stdout_text(),
              "False False None the menu has been deleted! the menu item has been deleted! ");
    EXPECT_EQ(interpreter.stderr_text(), "");
}

} // namespace
} // namespace pelarn
