// The main window's views, menus and layout as a user meets them: the camera the
// Camera views look through, the View menu's check marks, the menu labels' keys.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dcclient.h>
#include <wx/intl.h>
#include <wx/notebook.h>
#include <wx/radiobox.h>
#include <wx/radiobut.h>
#include <wx/scrolwin.h>
#include <wx/settings.h>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/splitter.h>
#include <wx/stattext.h>
#include <wx/uiaction.h>

#include "app/ui/main_window_fixture.h"
#include "app/app_language.h"
#include "app/set_up_render_scene.h"
#include "app/ui/dock_windows.h"
#include "app/ui/wheel_scroll.h"
#include "controls/dock/dock_group.h"
#include "controls/dock/dock_manager.h"
#include "controls/dock/dock_pane.h"
#include "controls/dock/dock_panel.h"
#include "core/pelarn_config.h"
#include "controls/property_panel_container.h"
#include "materials/ui/material_list_panel.h"
#include "materials/ui/normal_material_panel.h"
#include "commands/builtin_commands.h"
#include "commands/command_manager.h"
#include "commands/shortcut_manager.h"
#include "core/document.h"
#include "core/ui/shortcut_dialog.h"
#include "core/ui/shortcut_dialog_row.h"
#include "core/ui/shortcut_setting_panel.h"
#include "model_editors/model_editor_manager.h"
#include "models/camera.h"
#include "python/gui/py_menu.h"
#include "models/default_model_view_camera.h"
#include "models/model_selection_operations.h"
#include "models/view/ui/model_view_container.h"
#include "models/view/ui/model_view_window.h"
#include "rendering/pelarn_renderer.h"
#include "rendering/rendering_scene_data.h"

namespace pelarn {
namespace {

// The first shown window under `root` for which `match` holds.
wxWindow* find_shown(wxWindow* root, const std::function<bool(wxWindow*)>& match)
{
    if (match(root) && root->IsShownOnScreen()) return root;
    for (wxWindow* child : root->GetChildren())
        if (wxWindow* found = find_shown(child, match)) return found;
    return nullptr;
}

class main_window_views_test : public main_window_test {
protected:
    model_view_window* camera_view()
    {
        auto* views = dynamic_cast<model_view_container*>(frame_->find_window("model_view_container"));
        EXPECT_NE(views, nullptr);
        if (!views) return nullptr;
        model_view_window* view = views->view_at(1, 1);
        view->set_type(model_view_type::camera);
        return view;
    }

    // Presses the button labelled `label` that the user sees.
    void press(const wxString& label)
    {
        wxWindow* found = find_shown(frame_, [&label](wxWindow* w) {
            auto* b = dynamic_cast<wxButton*>(w);
            return b && b->GetLabel() == label;
        });
        ASSERT_NE(found, nullptr) << label;
        wxCommandEvent click(wxEVT_BUTTON, found->GetId());
        click.SetEventObject(found);
        found->GetEventHandler()->ProcessEvent(click);
    }

    // A camera the default view camera is far from: looking down -z at (1000, 0, 0).
    static camera* add_camera(const std::string& name)
    {
        auto* cam = new camera();
        cam->set_name(name);
        document::instance().add_data(cam);
        model::root()->add_child(cam);
        cam->set_pos(vector(1000, 0, 5000));
        cam->set_focus(vector(1000, 0, 0));
        return cam;
    }

    static camera* camera_named(const std::string& name)
    {
        for (model* m : model::all())
            if (m->name() == name) return dynamic_cast<camera*>(m);
        return nullptr;
    }

    // The Camera view projects the camera's focus to its middle and the view matrix is
    // the camera's; the render looks through it too.
    static void expect_looking_through(model_view_window* view, camera* cam)
    {
        ASSERT_NE(cam, nullptr);
        EXPECT_EQ(view->camera(), static_cast<model_view_camera*>(cam));
        screen_point focus;
        ASSERT_TRUE(view->project(cam->focus(), focus));
        const wxSize size = view->GetClientSize();
        EXPECT_NEAR(focus.x, size.x / 2, 2);
        EXPECT_NEAR(focus.y, size.y / 2, 2);
        screen_point origin;
        ASSERT_TRUE(view->project(vector(0, 0, 0), origin));
        EXPECT_LT(origin.x, focus.x - 5) << "the origin lies left of the focus seen from +z";
        EXPECT_EQ(view->view_matrix(), cam->view_matrix());
        set_up_render_scene(true);
        EXPECT_EQ(find_renderer()->camera(), static_cast<rendering_camera*>(cam));
    }
};

TEST_F(main_window_views_test, camera_views_and_renders_look_through_the_chosen_camera_also_after_reopening)
{
    model_view_window* view = camera_view();
    ASSERT_NE(view, nullptr);
    camera* cam = add_camera("chosen");
    select_only_model(cam);
    test::pump_events();
    press(_("Use this camera"));
    test::pump_events();
    expect_looking_through(view, cam);

    const std::string path = folder_ + "/chosen.pelarn";
    document::instance().save(path);
    document::instance().init();
    EXPECT_EQ(view->camera(), static_cast<model_view_camera*>(default_model_view_camera::instance()));
    frame_->open_document(path);
    test::pump_events();
    expect_looking_through(view, camera_named("chosen"));

    select_only_model(camera_named("chosen"));
    test::pump_events();
    press(_("Use default camera"));
    EXPECT_EQ(view->camera(), static_cast<model_view_camera*>(default_model_view_camera::instance()));
    set_up_render_scene(true);
    EXPECT_EQ(find_renderer()->camera(), dynamic_cast<rendering_camera*>(default_model_view_camera::instance()));
}

} // namespace
} // namespace pelarn

namespace pelarn {
namespace {

TEST_F(main_window_views_test, view_menu_check_marks_follow_the_windows_and_a_checked_item_hides_its_window)
{
    py_menu* view_menu = frame_->find_menu("view");
    ASSERT_NE(view_menu, nullptr);
    const struct {
        int id;
        const char* window;
    } items[] = {{20, "model_view_container"}, {21, "uv_view_panel"}, {23, "python_panel"},
                 {24, "model_list_panel"},     {27, "model_editor_property_panel"}};
    for (const auto& item : items) {
        for (const bool shown : {true, false, true}) {
            frame_->show_window(item.window, shown);
            // What the menu does when it opens.
            frame_->DoMenuUpdates(view_menu);
            EXPECT_EQ(view_menu->IsChecked(item.id), shown) << item.window;
        }
        // Choosing the checked item: the toolkit unchecks it and reports the new state.
        wxMenuItem* menu_item = view_menu->FindItem(item.id);
        menu_item->Check(!menu_item->IsChecked());
        wxCommandEvent choose(wxEVT_MENU, item.id);
        choose.SetInt(menu_item->IsChecked() ? 1 : 0);
        frame_->ProcessWindowEvent(choose);
        EXPECT_FALSE(frame_->is_window_shown(item.window)) << item.window;
        frame_->DoMenuUpdates(view_menu);
        EXPECT_FALSE(view_menu->IsChecked(item.id)) << item.window;
    }
}

} // namespace
} // namespace pelarn

namespace pelarn {
namespace {

// The key a menu item's label shows after its tab; empty without one.
wxString label_key(main_window* frame, int id)
{
    const wxString label = frame->GetMenuBar()->FindItem(id)->GetItemLabel();
    return label.Find('\t') == wxNOT_FOUND ? wxString() : label.AfterLast('\t');
}

TEST_F(main_window_views_test, menu_labels_show_the_keys_after_the_shortcut_dialog_and_after_a_later_load)
{
    if (!command_manager::instance().find("save")) register_commands();
    constexpr int save_item = 3;
    test::pump_events();
    ASSERT_EQ(label_key(frame_, save_item), wxT("Ctrl+S"));

    // The dialog the File menu opens: Save gets Ctrl+W, then OK.
    answers_.on_other = [](wxDialog* dialog) {
        auto* keys = dynamic_cast<shortcut_dialog*>(dialog);
        if (!keys) return static_cast<int>(wxID_NONE);
        keys->InitDialog();
        for (shortcut_dialog_row* row : keys->pages()[0]->rows()) {
            if (row->command().name != "save") continue;
            wxKeyEvent typed(wxEVT_CHAR);
            typed.m_keyCode = 'W';
            row->on_char(typed);
        }
        wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
        keys->on_ok(ok);
        return static_cast<int>(wxID_OK);
    };
    wxCommandEvent choose(wxEVT_MENU, 7);
    frame_->ProcessWindowEvent(choose);
    answers_.on_other = nullptr;
    test::pump_events();
    EXPECT_EQ(label_key(frame_, save_item), wxT("Ctrl+W"));

    // A file read later: the built-in keys when it is missing, its own keys otherwise.
    const std::string file = folder_ + "/keys.xml";
    frame_->shortcuts().save_config(file);
    frame_->shortcuts().load_config(folder_ + "/missing.xml");
    test::pump_events();
    EXPECT_EQ(label_key(frame_, save_item), wxT("Ctrl+S"));
    frame_->shortcuts().load_config(file);
    test::pump_events();
    EXPECT_EQ(label_key(frame_, save_item), wxT("Ctrl+W"));
}

// Every menu item that runs a command shows the key the user gave that command;
// the setting dialogs, Exit, the default layout, Help index and About never do,
// even with a key bound to their commands.
TEST_F(main_window_views_test, every_menu_item_that_runs_a_command_shows_its_key)
{
    struct command_item {
        int id;
        const char* command;
    };
    const command_item items[] = {
        {1, "new_document"}, {2, "open"}, {3, "save"}, {4, "save_as"}, {5, "import"}, {9, "python_reload_some_extensions"}, {10, "python_reload_all_extensions"},
        {12, "undo"}, {13, "redo"},
        {20, "show_model_view_container"}, {21, "show_uv_view_panel"}, {22, "show_rendering_panel"},
        {23, "show_python_panel"}, {24, "show_model_list_panel"}, {25, "show_material_list_panel"},
        {26, "show_texture_source_list_panel"}, {27, "show_model_editor_property_panel"},
        {28, "show_uv_editor_property_panel"},
        {33, "invert_element_selections"}, {34, "invert_point_selections"}, {35, "invert_line_selections"},
        {36, "invert_plane_selections"}, {37, "select_faces_by_selected_material"},
        {39, "hide_selected_vertices"}, {40, "show_all_vertices"}, {41, "fix_selected_vertices"},
        {42, "unfix_selected_vertices"}, {43, "apply_displacement"},
        {45, "reverse_selected_faces"}, {46, "conform_face_normals"},
        {48, "bind_skin"}, {49, "unbind_skin"}, {50, "reset_skin_pose"},
        {51, "unbind_all_skins_from_skeleton"}, {52, "orient_joints"}, {53, "reset_skeleton_pose"},
    };
    // One key each: Ctrl+Alt with a letter, then Ctrl+Shift+Alt once the letters run out.
    shortcut_manager& keys = frame_->shortcuts();
    keys.clear();
    std::vector<wxString> expected;
    for (std::size_t i = 0; i < std::size(items); ++i) {
        const bool shifted = i >= 26;
        const char letter = static_cast<char>('A' + i % 26);
        keys.add_shortcut(items[i].command, letter, shifted ? 7 : 3);
        expected.push_back(wxString(shifted ? "Ctrl+Shift+Alt+" : "Ctrl+Alt+") + letter);
    }
    test::pump_events();
    for (std::size_t i = 0; i < std::size(items); ++i)
        EXPECT_EQ(label_key(frame_, items[i].id), expected[i]) << items[i].command;
    keys.add_shortcut("config_setting", 'K', 2);
    keys.add_shortcut("shortcut_setting", 'J', 2);
    keys.add_shortcut("set_default_layout", 'L', 2);
    test::pump_events();
    for (const int id : std::vector<int>{6, 7, 11, main_window::id_set_default_layout, main_window::id_help,
                                         main_window::id_about})
        EXPECT_EQ(label_key(frame_, id), wxString()) << id;
}

} // namespace
} // namespace pelarn

namespace pelarn {
namespace {

// What the user sees of the layout: the rectangle of every dock pane that holds a
// window and the size of each of the four model views.
std::vector<wxRect> pane_rects(main_window* frame)
{
    std::vector<wxRect> rects;
    for (const dock_window_entry& entry : dock_window_entries())
        if (dock_pane* pane = frame->docks().pane_of(frame->find_window(entry.name))) rects.push_back(pane->rect());
    auto* views = dynamic_cast<model_view_container*>(frame->find_window("model_view_container"));
    for (int row = 0; row < 2; ++row)
        for (int column = 0; column < 2; ++column) rects.push_back(wxRect(views->view_at(row, column)->GetSize()));
    return rects;
}

std::string describe(const std::vector<wxRect>& rects)
{
    std::string text;
    for (const wxRect& r : rects)
        text += "(" + std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.width) + "x" +
                std::to_string(r.height) + ") ";
    return text;
}

class main_window_layout_test : public main_window_test {
protected:
    // A first start: no layout file and no settings yet, the window maximized.
    void first_start_with_maximized_window() { first_start(true); }

    void first_start(bool maximized)
    {
        close_without_questions();
        std::filesystem::remove(folder_ + "/.pelarn/layout.xml");
        pelarn_config::instance().clear();
        pelarn_config::instance().set_int("main_window.maximized", maximized ? 1 : 0);
        start();
    }

    // Starts the window as the program does and waits until it is on screen and idle.
    void start()
    {
        frame_ = create_main_window();
        test::pump_until([this] { return frame_->IsShownOnScreen(); });
        test::pump_events(40);
    }
};

TEST_F(main_window_layout_test, the_layout_comes_back_as_it_was_start_after_start)
{
    first_start_with_maximized_window();
    // The default layout, written for the default size, keeps its proportions: the
    // views take 540 of its 800 pixels.
    const wxRect views = frame_->docks().pane_of(frame_->find_window("model_view_container"))->rect();
    const int width = frame_->docks().main_panel()->GetClientSize().x;
    EXPECT_NEAR(double(views.width) / width, 540.0 / 800.0, 0.03) << views.width << " of " << width;
    const std::vector<wxRect> first = pane_rects(frame_);
    close_without_questions();
    for (int restart = 1; restart <= 3; ++restart) {
        start();
        EXPECT_EQ(describe(pane_rects(frame_)), describe(first)) << "start " << restart + 1;
        close_without_questions();
    }
}

TEST_F(main_window_layout_test, the_default_layout_gives_usable_views_at_the_default_size)
{
    first_start_with_maximized_window();
    frame_->set_default_layout();
    test::pump_events(40);
    EXPECT_EQ(frame_->GetSize(), wxSize(main_window::default_width, main_window::default_height));
    auto* views = dynamic_cast<model_view_container*>(frame_->find_window("model_view_container"));
    ASSERT_NE(views, nullptr);
    for (int row = 0; row < 2; ++row) {
        for (int column = 0; column < 2; ++column) {
            const wxSize size = views->view_at(row, column)->GetSize();
            EXPECT_GE(size.x, 200) << row << " " << column;
            EXPECT_GE(size.y, 100) << row << " " << column;
        }
    }
}

// What each model editor's turn at the front leaves of the layout: the width of the
// model views' dock window and the height of the model list. The first tour lets
// the right-hand column and the editor pane grow for the editors that need it.
struct editor_tour_result {
    std::vector<int> views_widths;
    std::vector<int> list_heights;
    std::string text;
};

editor_tour_result tour_the_editors(main_window* frame, bool backwards)
{
    model_editor_manager& editors = model_editor_manager::instance();
    std::vector<model_editor*> order = editors.editors();
    if (backwards) std::reverse(order.begin(), order.end());
    wxWindow* views = frame->find_window("model_view_container");
    wxWindow* list = frame->find_window("model_list_panel");
    editor_tour_result result;
    for (model_editor* editor : order) {
        editors.set_current(editor);
        test::pump_events(5);
        result.views_widths.push_back(views->GetSize().x);
        result.list_heights.push_back(list->GetSize().y);
        result.text += editor->name() + " " + std::to_string(views->GetSize().x) + "x" +
                       std::to_string(list->GetSize().y) + ", ";
        // The views' tool bar and message line show whole.
        EXPECT_GE(views->GetSize().x, views->GetEffectiveMinSize().x) << editor->name();
    }
    return result;
}

// Through all the model editors, once a first tour has let the right-hand column
// grow, the model views keep their width and the model list its height: at 800 x
// 600, and after Set default layout from a maximized window (with the IK editor
// current, the widest but one) at 800 x 600 and then at 1200 x 900. The views keep
// their tool bar whole, and after Set default layout at least half the width.
TEST_F(main_window_layout_test, the_views_and_the_model_list_hold_still_through_every_editor)
{
    struct tour_case {
        int language;
        bool from_maximized;
    };
    for (const tour_case& c : {tour_case{language_japanese, false}, tour_case{language_english, true}}) {
        pelarn_config language("");
        wxLocale locale;
        ASSERT_EQ(apply_language(locale, c.language, language), c.language);
        first_start(c.from_maximized);
        model_editor_manager& editors = model_editor_manager::instance();
        editors.set_current(nullptr);
        register_model_editors();
        test::pump_events(10);
        std::vector<wxSize> sizes{wxSize(main_window::default_width, main_window::default_height)};
        if (c.from_maximized) {
            editors.set_current(editors.find_editor("ik_editor"));
            test::pump_events(5);
            frame_->set_default_layout();
            test::pump_until([this] { return frame_->GetSize() == wxSize(800, 600) && !frame_->IsMaximized(); });
            test::pump_events(20);
            ASSERT_EQ(frame_->GetSize(), wxSize(main_window::default_width, main_window::default_height));
            sizes.push_back(wxSize(1200, 900));
        }
        for (const wxSize& size : sizes) {
            if (frame_->GetSize() != size) {
                frame_->SetSize(size);
                test::pump_until([this, size] { return frame_->GetSize() == size; });
                test::pump_events(20);
            }
            const std::string where = std::string(c.language == language_japanese ? "Japanese " : "English ") +
                                      std::to_string(size.x) + " x " + std::to_string(size.y);
            const editor_tour_result first = tour_the_editors(frame_, false);
            const int panel_width = frame_->docks().main_panel()->GetClientSize().x;
            // The default layout gives the views at least half the window; a layout the
            // user's own tour widened (Japanese at 800 x 600 leaves them about half) keeps
            // only their whole tool bar, checked on the tour.
            if (c.from_maximized) {
                EXPECT_GE(2 * first.views_widths.back(), panel_width) << where << ": " << first.text;
            }
            const editor_tour_result again = tour_the_editors(frame_, true);
            EXPECT_EQ(again.views_widths, std::vector<int>(again.views_widths.size(), first.views_widths.back()))
                << where << ": " << again.text;
            EXPECT_EQ(again.list_heights, std::vector<int>(again.list_heights.size(), first.list_heights.back()))
                << where << ": " << again.text;
        }
        close_without_questions();
    }
}

// The material list's sash stands where its setting says, also when the list's
// tab is not the one shown at the start; below it the material's panel shows its
// rows from the top and, with the room of a maximized window, its texture section.
TEST_F(main_window_layout_test, the_material_panel_opens_below_the_stored_sash)
{
    for (const bool maximized : {false, true}) {
        first_start(maximized);
        auto* materials = dynamic_cast<material_list_panel*>(frame_->find_window("material_list_panel"));
        ASSERT_NE(materials, nullptr);
        frame_->show_window("material_list_panel", true);
        test::pump_events(20);
        wxCommandEvent create(wxEVT_MENU, 0);
        materials->ProcessWindowEvent(create);
        test::pump_events(20);
        EXPECT_EQ(materials->GetSashPosition(), pelarn_config::instance().get_int("material_list_panel.split_pos", 0))
            << "maximized " << maximized;
        EXPECT_EQ(materials->GetSashPosition(), 150) << "maximized " << maximized;

        property_panel_container* container = materials->property_container();
        wxWindow* panel = find_shown(container, [](wxWindow* w) { return dynamic_cast<normal_material_panel*>(w); });
        ASSERT_NE(panel, nullptr) << "maximized " << maximized;
        const wxRect visible = container->GetScreenRect();
        EXPECT_GE(visible.height, 150) << "maximized " << maximized;
        wxWindow* first_row = find_shown(panel, [](wxWindow* w) {
            auto* label = dynamic_cast<wxStaticText*>(w);
            return label && label->GetLabel() == _("Diffuse:");
        });
        ASSERT_NE(first_row, nullptr);
        EXPECT_TRUE(visible.Contains(first_row->GetScreenRect())) << "maximized " << maximized;
        if (maximized) {
            wxWindow* textures = find_shown(panel, [](wxWindow* w) { return w->GetName() == wxT("thumbnail_list_box"); });
            ASSERT_NE(textures, nullptr);
            EXPECT_TRUE(visible.Contains(textures->GetScreenRect()));
        }
    }
}

} // namespace
} // namespace pelarn

namespace pelarn {
namespace {

using test::stderr_capture;
// How much of a control's width shows: its parents cut it, up to the first
// scrolled area (what lies beyond that is reached by scrolling).
int shown_width(wxWindow* w)
{
    wxRect shown = w->GetScreenRect();
    for (wxWindow* p = w->GetParent(); p && !p->IsTopLevel(); p = p->GetParent()) {
        if (dynamic_cast<wxScrolledWindow*>(p)) break;
        shown.Intersect(wxRect(p->ClientToScreen(wxPoint(0, 0)), p->GetClientSize()));
    }
    return shown.width;
}

// The controls under `root` that show a label of their own and are on screen, with
// every page of every notebook among them.
void for_each_label(wxWindow* root, const std::function<void(wxWindow*)>& check)
{
    if (auto* notebook = dynamic_cast<wxNotebook*>(root)) {
        for (size_t page = 0; page < notebook->GetPageCount(); ++page) {
            notebook->SetSelection(page);
            test::pump_events(5);
            for_each_label(notebook->GetPage(page), check);
        }
        return;
    }
    if (!root->IsShownOnScreen()) return;
    if (dynamic_cast<wxButton*>(root) || dynamic_cast<wxCheckBox*>(root) || dynamic_cast<wxRadioButton*>(root) ||
        dynamic_cast<wxStaticText*>(root) || dynamic_cast<wxRadioBox*>(root)) {
        check(root);
        return;
    }
    for (wxWindow* child : root->GetChildren()) for_each_label(child, check);
}

// Every control under `root` that is on screen, with every page of every notebook.
void for_each_shown_control(wxWindow* root, const std::function<void(wxWindow*)>& check)
{
    if (!root->IsShownOnScreen()) return;
    if (root->GetChildren().empty()) check(root);
    for (wxWindow* child : root->GetChildren()) for_each_shown_control(child, check);
}

// Every notebook under `root` that is on screen.
void for_each_notebook(wxWindow* root, const std::function<void(wxNotebook*)>& check)
{
    if (!root->IsShownOnScreen()) return;
    if (auto* notebook = dynamic_cast<wxNotebook*>(root)) check(notebook);
    for (wxWindow* child : root->GetChildren()) for_each_notebook(child, check);
}

// A toolkit notebook's tab titles: for each, how wide it is drawn, how wide it needs
// to be, and where it ends, in the notebook's own pixels. The toolkit draws them
// itself, so they are asked of it (through the symbols it already loaded).
struct notebook_tab {
    wxString title;
    int width;
    int needed;
    int right;
};
std::vector<notebook_tab> notebook_tabs(wxNotebook* notebook)
{
    struct gtk_rectangle {
        int x;
        int y;
        int width;
        int height;
    };
    using tab_label_call = void* (*)(void*, void*);
    using page_call = void* (*)(void*, int);
    using allocation_call = void (*)(void*, gtk_rectangle*);
    using width_call = void (*)(void*, int*, int*);
    static const auto get_tab_label = reinterpret_cast<tab_label_call>(dlsym(RTLD_DEFAULT, "gtk_notebook_get_tab_label"));
    static const auto get_page = reinterpret_cast<page_call>(dlsym(RTLD_DEFAULT, "gtk_notebook_get_nth_page"));
    static const auto get_allocation = reinterpret_cast<allocation_call>(dlsym(RTLD_DEFAULT, "gtk_widget_get_allocation"));
    static const auto get_width = reinterpret_cast<width_call>(dlsym(RTLD_DEFAULT, "gtk_widget_get_preferred_width"));
    std::vector<notebook_tab> tabs;
    if (!get_tab_label || !get_page || !get_allocation || !get_width) return tabs;
    gtk_rectangle book{};
    get_allocation(notebook->GetHandle(), &book);
    for (size_t page = 0; page < notebook->GetPageCount(); ++page) {
        void* label = get_tab_label(notebook->GetHandle(), get_page(notebook->GetHandle(), static_cast<int>(page)));
        if (!label) continue;
        gtk_rectangle shown{};
        get_allocation(label, &shown);
        int minimum = 0;
        int natural = 0;
        get_width(label, &minimum, &natural);
        tabs.push_back({notebook->GetPageText(page), shown.width, natural, shown.x + shown.width - book.x});
    }
    return tabs;
}

// The tab titles of the dock group holding `window`: each tab as wide as its title
// drawn in the group's font, the row ending left of the group's close button with
// no tab hidden behind the menu of the tabs that do not fit.
void expect_dock_tabs_whole(main_window* frame, wxWindow* window, const std::string& where)
{
    dock_group* group = frame->docks().pane_of(window)->group();
    ASSERT_NE(group, nullptr);
    EXPECT_FALSE(group->tabs_overflow()) << group->title_of(window) << " " << where;
    wxClientDC dc(group->panel());
    dc.SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
    for (wxWindow* tab_window : group->visible_windows()) {
        const wxString title = group->title_of(tab_window);
        const dock_group::tab_geometry tab = group->tab_rect(group->index_of(tab_window), false);
        EXPECT_GE(tab.rect.GetRight(), tab.text.x + dc.GetTextExtent(title).x) << title << " " << where;
        EXPECT_LT(tab.rect.GetRight(), group->close_button_rect().x) << title << " " << where;
    }
}

// In English and Japanese, at the default size and maximized, no label of the main
// window's panes is cut: each control is as wide as the toolkit draws its label, and
// all of that width shows; the tabs of every pane and of every notebook in them show
// their titles whole. Every pane fits its width: nothing in it lies beyond the pane's
// right edge, where only a sideways scroll would reach it.
TEST_F(main_window_layout_test, labels_are_not_cut_in_either_language_at_the_default_size_or_maximized)
{
    constexpr int smallest_label_margin = 4;
    for (const int language_code : {language_english, language_japanese}) {
        pelarn_config language("");
        wxLocale locale;
        ASSERT_EQ(apply_language(locale, language_code, language), language_code);
        const std::string language_name = language_code == language_japanese ? "Japanese" : "English";
        for (const bool maximized : {false, true}) {
            const std::string where = language_name + (maximized ? " maximized" : " at the default size");
            first_start(maximized);
            // As the program starts: the primitive creator current, its panel shown.
            model_editor_manager::instance().set_current(nullptr);
            register_model_editors();
            int notebook_tab_count = 0;
            for (const dock_window_entry& entry : dock_window_entries()) {
                const std::string name = entry.name;
                frame_->show_window(name, true);
                test::pump_events(3);
                wxWindow* window = frame_->find_window(name);
                // On a busy machine the toolkit may not have placed a notebook's tabs yet
                // (each 1 pixel wide until it does): wait for that, not for a width.
                test::pump_until([window] {
                    bool placed = true;
                    for_each_notebook(window, [&placed](wxNotebook* notebook) {
                        for (const notebook_tab& tab : notebook_tabs(notebook)) placed = placed && tab.width > 1;
                    });
                    return placed;
                });
                expect_dock_tabs_whole(frame_, window, where);
                for_each_notebook(window, [&](wxNotebook* notebook) {
                    for (const notebook_tab& tab : notebook_tabs(notebook)) {
                        ++notebook_tab_count;
                        EXPECT_GE(tab.width, tab.needed) << name << " " << tab.title << " " << where;
                        EXPECT_LE(tab.right, notebook->GetSize().x) << name << " " << tab.title << " " << where;
                    }
                });
                int labels = 0;
                for_each_label(window, [&](wxWindow* w) {
                    ++labels;
                    // A radio box's items are no windows of their own: the box needs its best width.
                    const int needed = dynamic_cast<wxRadioBox*>(w)
                                           ? w->GetBestSize().x
                                           : std::min(w->GetBestSize().x, w->GetTextExtent(w->GetLabel()).x + 1);
                    EXPECT_GE(w->GetSize().x, needed) << name << " " << w->GetLabel() << " " << where;
                    // A button's label keeps some room from the button's edges: drawn edge
                    // to edge, it reads as cut.
                    if (dynamic_cast<wxButton*>(w)) {
                        EXPECT_GE(w->GetSize().x, w->GetTextExtent(w->GetLabel()).x + 2 * smallest_label_margin)
                            << name << " " << w->GetLabel() << " " << where;
                    }
                    EXPECT_GE(shown_width(w), w->GetSize().x) << name << " " << w->GetLabel() << " " << where;
                });
                const int pane_right = window->ClientToScreen(wxPoint(window->GetClientSize().x, 0)).x;
                int controls = 0;
                for_each_shown_control(window, [&](wxWindow* w) {
                    ++controls;
                    EXPECT_LE(w->GetScreenRect().GetRight() + 1, pane_right)
                        << name << " " << w->GetClassInfo()->GetClassName() << " " << w->GetLabel() << " " << where;
                });
                if (name == "rendering_panel" || name == "model_editor_property_panel") {
                    EXPECT_GT(labels, 5) << name;
                }
                if (name == "model_editor_property_panel") {
                    EXPECT_GT(controls, 10) << where;
                }
            }
            // The rendering panel's notebook and the script panel's two.
            EXPECT_GE(notebook_tab_count, 6) << where;
            close_without_questions();
        }
    }
}

TEST_F(main_window_layout_test, a_start_and_a_tour_of_the_windows_print_no_toolkit_warnings)
{
    close_without_questions();
    test::stderr_capture captured;
    std::string warnings;
    std::string steps;
    std::size_t seen = 0;
    auto step = [&](const std::string& name) {
        const std::size_t now = captured.so_far().size();
        if (now != seen) steps += name + " ";
        seen = now;
    };
    start();
    // As the program starts, the editors come after the window and the primitive
    // creator is current (none before, so the editor panel hears of it).
    model_editor_manager::instance().set_current(nullptr);
    register_model_editors();
    test::pump_events(10);
    step("start");
    // Every tab once, as a user meets them: the tabs of the view column from left to
    // right (the Rendering tab second), then those of the right-hand groups, then back
    // to the tabs shown at the start.
    for (const char* name : {"uv_view_panel", "rendering_panel", "python_panel", "uv_editor_property_panel",
                             "material_list_panel", "texture_source_list_panel", "model_view_container",
                             "model_editor_property_panel", "model_list_panel"}) {
        frame_->show_window(name, true);
        test::pump_events(10);
        step(name);
        if (std::string(name) == "model_editor_property_panel") {
            // At 800x600 the editor panel is taller than its pane; here it gets that
            // room whatever the window's size. The wheel scrolls it down and back up,
            // as a user reaches the lower rows.
            auto* editors = dynamic_cast<property_panel_container*>(frame_->find_window(name));
            ASSERT_NE(editors, nullptr);
            ASSERT_NE(editors->current(), nullptr);
            editors->SetVirtualSize(editors->GetVirtualSize().x,
                                    std::max(editors->GetVirtualSize().y, editors->GetClientSize().y + 200));
            int x = 0;
            int y = 0;
            for (const int rotation : {-120, -120, -120, 120, 120, 120}) {
                wxMouseEvent wheel(wxEVT_MOUSEWHEEL);
                wheel.m_wheelRotation = rotation;
                wheel.m_wheelDelta = 120;
                EXPECT_TRUE(scroll_by_wheel(editors->current(), wheel));
                test::pump_events(5);
                if (rotation < 0) {
                    editors->GetViewStart(&x, &y);
                    EXPECT_GT(y, 0) << "the wheel scrolls the editor panel";
                }
            }
            step("scrolling the editor panel");
        }
    }
    // The dialogs of the File menu, shown and closed as a user does: the configuration
    // dialog and the shortcut dialog.
    if (!command_manager::instance().find("shortcut_setting")) register_commands();
    for (const int item : {6, 7}) {
        wxRect shown;
        wxSize needed;
        answers_.on_other = [&shown, &needed](wxDialog* dialog) {
            dialog->CallAfter([dialog, &shown, &needed] {
                shown = dialog->GetScreenRect();
                needed = dialog->GetSizer()->GetMinSize();
                dialog->EndModal(wxID_CANCEL);
            });
            return static_cast<int>(wxID_NONE);
        };
        wxCommandEvent choose(wxEVT_MENU, item);
        frame_->ProcessWindowEvent(choose);
        answers_.on_other = nullptr;
        test::pump_events(10);
        step("menu item " + std::to_string(item));
        // Centred on the main window, at least as large as its contents need.
        const wxRect parent = frame_->GetScreenRect();
        const wxPoint middle(shown.x + shown.width / 2, shown.y + shown.height / 2);
        const wxPoint parent_middle(parent.x + parent.width / 2, parent.y + parent.height / 2);
        EXPECT_NEAR(middle.x, parent_middle.x, 40) << "menu item " << item;
        EXPECT_NEAR(middle.y, parent_middle.y, 40) << "menu item " << item;
        EXPECT_GE(shown.width, needed.x) << "menu item " << item;
        EXPECT_GE(shown.height, needed.y) << "menu item " << item;
    }
    close_without_questions();
    step("close");
    warnings = captured.text();
    for (const char* toolkit : {"Gtk-", "GLib-", "-CRITICAL", "-WARNING"})
        EXPECT_EQ(warnings.find(toolkit), std::string::npos) << "printed at: " << steps << "\n" << warnings;
}

} // namespace
} // namespace pelarn


namespace pelarn {
namespace {

void find_splitters(wxWindow* window, std::vector<wxSplitterWindow*>& found)
{
    if (auto* splitter = dynamic_cast<wxSplitterWindow*>(window)) found.push_back(splitter);
    for (wxWindow* child : window->GetChildren()) find_splitters(child, found);
}

// Drags with the pointer from one screen point to another, as a hand does.
void drag(const wxPoint& from, const wxPoint& to)
{
    wxUIActionSimulator pointer;
    pointer.MouseMove(from);
    test::pump_events(3);
    pointer.MouseDown();
    test::pump_events(3);
    for (int step = 1; step <= 8; ++step) {
        pointer.MouseMove(from + (to - from) * step / 8);
        test::pump_events(2);
    }
    pointer.MouseUp();
    test::pump_events(5);
}

// Drags the sash of a split pane of the dock 60 pixels past its start or its end.
void drag_dock_sash(dock_panel& panel, const dock_pane& pane, bool to_end)
{
    const wxRect sash = pane.sash_rect();
    const wxPoint from = panel.ClientToScreen(sash.GetPosition() + wxPoint(sash.width / 2, sash.height / 2));
    const wxRect area(panel.ClientToScreen(pane.rect().GetPosition()), pane.rect().GetSize());
    const wxPoint beyond = pane.dir() == dock_pane::dir_vertical
                               ? wxPoint(to_end ? area.GetRight() + 60 : area.x - 60, from.y)
                               : wxPoint(from.x, to_end ? area.GetBottom() + 60 : area.y - 60);
    drag(from, beyond);
}

// What the toolkit prints on stderr, under the step after which it came.
class printed_by_step {
public:
    void note(const std::string& step)
    {
        const std::string now = captured_.so_far();
        if (now.size() != seen_) printed_ += step + ":\n" + now.substr(seen_) + "\n";
        seen_ = now.size();
    }
    // Everything noted; capturing ends.
    std::string text()
    {
        captured_.text();
        return printed_;
    }

private:
    test::stderr_capture captured_;
    std::string printed_;
    std::size_t seen_ = 0;
};

// A sash dragged past each end of its window stops where the panes beside it reach
// their least and the toolkit prints nothing: the sashes of the panels' own
// splitters, then the dock's, then the window made small after the right-hand
// column was dragged wide.
TEST_F(main_window_layout_test, a_sash_dragged_to_either_end_prints_no_toolkit_warnings)
{
    pelarn_config language("");
    wxLocale locale;
    ASSERT_EQ(apply_language(locale, language_japanese, language), language_japanese);
    first_start(false);
    model_editor_manager::instance().set_current(nullptr);
    register_model_editors();
    test::pump_events(10);
    printed_by_step printed;
    int splitters_dragged = 0;
    for (const dock_window_entry& entry : dock_window_entries()) {
        frame_->show_window(entry.name, true);
        test::pump_events(10);
        std::vector<wxSplitterWindow*> splitters;
        find_splitters(frame_->find_window(entry.name), splitters);
        for (wxSplitterWindow* splitter : splitters) {
            if (!splitter->IsShownOnScreen() || !splitter->IsSplit()) continue;
            ++splitters_dragged;
            const bool stacked = splitter->GetSplitMode() == wxSPLIT_HORIZONTAL;
            for (const bool to_end : {true, false}) {
                const int middle = splitter->GetSashPosition() + splitter->GetSashSize() / 2;
                const wxSize client = splitter->GetClientSize();
                const wxPoint sash = splitter->ClientToScreen(stacked ? wxPoint(client.x / 2, middle)
                                                                      : wxPoint(middle, client.y / 2));
                const wxRect area = splitter->GetScreenRect();
                const wxPoint beyond = stacked ? wxPoint(sash.x, to_end ? area.GetBottom() + 60 : area.y - 60)
                                               : wxPoint(to_end ? area.GetRight() + 60 : area.x - 60, sash.y);
                drag(sash, beyond);
                const std::string step = std::string(entry.name) + (to_end ? " to the end" : " to the start");
                printed.note(step);
                for (wxWindow* pane : {splitter->GetWindow1(), splitter->GetWindow2()})
                    EXPECT_GE(stacked ? pane->GetSize().y : pane->GetSize().x,
                              stacked ? pane->GetMinSize().y : pane->GetMinSize().x)
                        << step;
            }
        }
    }
    EXPECT_GE(splitters_dragged, 4);
    dock_panel* panel = frame_->docks().main_panel();
    for (dock_pane* pane : {&panel->root(), panel->root().second()}) {
        for (const bool to_end : {true, false}) {
            drag_dock_sash(*panel, *pane, to_end);
            printed.note(std::string("dock sash") + (to_end ? " to the end" : " to the start"));
        }
    }
    frame_->SetSize(1400, 1050);
    test::pump_until([this] { return frame_->GetSize() == wxSize(1400, 1050); });
    test::pump_events(10);
    const wxRect column_sash = panel->root().sash_rect();
    drag(panel->ClientToScreen(column_sash.GetPosition() + wxPoint(3, 100)), panel->ClientToScreen(wxPoint(300, 100)));
    frame_->SetSize(800, 600);
    test::pump_until([this] { return frame_->GetSize() == wxSize(800, 600); });
    test::pump_events(10);
    printed.note("800 x 600 after a wide column");
    close_without_questions();
    printed.note("close");
    EXPECT_EQ(printed.text(), "");
}

// The dock's main sash dragged past its start and back past its end with each dock
// window in front of its group in turn stops where the window in front reaches its
// least, whichever it is, and the toolkit prints nothing.
TEST_F(main_window_layout_test, the_main_dock_sash_dragged_with_each_tab_in_front_prints_nothing)
{
    const struct {
        int language;
        wxSize size;
    } cases[] = {{language_english, wxSize(1200, 900)}, {language_japanese, wxSize(800, 600)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        pelarn_config language("");
        wxLocale locale;
        ASSERT_EQ(apply_language(locale, c.language, language), c.language);
        first_start(false);
        frame_->SetSize(c.size);
        test::pump_until([this, &c] { return frame_->GetSize() == c.size; });
        test::pump_events(10);
        printed_by_step printed;
        dock_panel& panel = *frame_->docks().main_panel();
        for (const dock_window_entry& entry : dock_window_entries()) {
            frame_->show_window(entry.name, true);
            test::pump_events(10);
            for (const bool to_end : {false, true}) {
                drag_dock_sash(panel, panel.root(), to_end);
                printed.note(std::string(entry.name) + (to_end ? " in front, back to the end" : " in front, to the start"));
            }
        }
        close_without_questions();
        printed.note("close");
        EXPECT_EQ(printed.text(), "");
    }
}

} // namespace
} // namespace pelarn
