// The UV view on screen, inside its dock panel over a textured mesh: what a frame
// shows, click and rubber-band selection with both picking methods, real drags with
// each tool (which must agree with the headless drag table), zoom and pan, a tool
// switch and a lost capture in the middle of a drag, the saved UV image, and the
// panel's tool bars, status line, shortcut keys and saved settings.
//
// The view is sized to 256 x 256 pixels over uv (0, 0) to (1, 1), as in the headless
// tests: uv (u, v) is window pixel (256 u, 256 (1 - v)).
#include <cmath>
#include <cstdlib>
#include <map>
#include <filesystem>
#include <memory>
#include <string>

#include <GL/gl.h>
#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/sizer.h>
#include <wx/statusbr.h>

#include "commands/builtin_commands.h"
#include "commands/command.h"
#include "commands/command_manager.h"
#include "commands/command_targets.h"
#include "commands/shortcut_manager.h"
#include "core/app_directories.h"
#include "core/document.h"
#include "core/history.h"
#include "core/pelarn_config.h"
#include "core/static_object_registry.h"
#include "materials/material_lists.h"
#include "materials/texture_image.h"
#include "models/polygon_mesh.h"
#include "models/polygon_mesh_elements.h"
#include "models/root_model.h"
#include "models/view/ui/gl_bitmap.h"
#include "models/view/ui/uv_view_window.h"
#include "support/gui_test_helpers.h"
#include "support/test_helpers.h"
#include "uv_editors/ui/uv_editor_property_panel.h"
#include "uv_editors/ui/uv_view_panel.h"
#include "uv_editors/uv_drag_expectations.h"
#include "uv_editors/uv_editor.h"
#include "uv_editors/uv_editor_manager.h"
#include "uv_editors/uv_handle.h"
#include "uv_editors/uv_magnet_editor.h"
#include "uv_editors/uv_test_mesh.h"
#include "uv_editors/uv_translation_editor.h"
#include "models/view/ui/view_capture.h"

namespace pelarn {
namespace {

constexpr int side = 256;

// While it lives, HOME is a fresh folder, so the panel's shortcut file and settings
// never touch the user's.
class panel_home {
public:
    panel_home()
    {
        const char* home = std::getenv("HOME");
        old_ = home ? home : "";
        folder_ = test::make_temp_dir("uv_view_home");
        ::setenv("HOME", folder_.c_str(), 1);
        create_user_directory();
    }
    ~panel_home()
    {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
        ::setenv("HOME", old_.c_str(), 1);
    }
    std::string folder() const { return folder_; }

private:
    std::string old_, folder_;
};

// The main window as the commands see it: the panel as its "uv_view_panel".
class uv_panel_main_window : public main_window_services {
public:
    explicit uv_panel_main_window(wxWindow* panel) : panel_(panel) {}
    wxWindow* window() override { return panel_->GetParent(); }
    wxWindow* find_window(const std::string& name) const override
    {
        return name == "uv_view_panel" ? panel_ : nullptr;
    }
    bool is_window_shown(const std::string&) const override { return true; }
    void show_window(const std::string&, bool) override {}
    void set_default_layout() override {}

private:
    wxWindow* panel_;
};

class uv_view_panel_test : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::fail_on_wx_asserts();
        static_object_registry& registry = static_object_registry::instance();
        if (!registry.find_static_object("root_model")) registry.add_static_object(model::root());
        register_material_lists();
        document::instance().init();
        history::instance().clear();
        home = std::make_unique<panel_home>();
        pelarn_config::instance().clear();
        reset_tools();
        register_uv_editors();
        frame = new wxFrame(nullptr, wxID_ANY, "uv", wxDefaultPosition, wxSize(side + 300, side + 300));
        panel = new uv_view_panel(frame);
        editors_pane = new uv_editor_property_panel(frame);
        add_uv_editor_panels(*editors_pane);
        auto* sizer = new wxBoxSizer(wxHORIZONTAL);
        sizer->Add(panel, 1, wxEXPAND);
        sizer->Add(editors_pane, 0, wxEXPAND);
        frame->SetSizer(sizer);
        frame->Show();
        frame->Layout();
        for (int i = 0; i < 20; ++i) wxYield();
        fit_view();
        view = panel->view();
        view->set_uv_per_pixel(1.0f / side);
        view->set_center(uv(0.5f, 0.5f));
        mesh = test::add_uv_test_mesh();
        uv_editor_manager::instance().set_current_by_name("uv_translation_editor");
        history::instance().clear();
    }

    void TearDown() override
    {
        frame->Destroy();
        for (int i = 0; i < 5; ++i) wxYield();
        reset_tools();
        document::instance().init();
        history::instance().clear();
        pelarn_config::instance().clear();
        home.reset();
    }

    static void reset_tools()
    {
        uv_editor_manager& m = uv_editor_manager::instance();
        m.set_current(nullptr);
        while (!m.editors().empty()) {
            uv_editor* e = m.editors().back();
            m.remove_editor(e);
            delete e;
        }
        m.set_snapping(false);
        m.set_snap_interval(uv_editor_manager::default_snap_interval);
    }

    // Resizes the frame until the view is side x side pixels.
    void fit_view()
    {
        for (int i = 0; i < 5; ++i) {
            const wxSize c = panel->view()->GetClientSize();
            if (c.x == side && c.y == side) return;
            const wxSize f = frame->GetSize();
            frame->SetSize(f.x + side - c.x, f.y + side - c.y);
            frame->Layout();
            for (int k = 0; k < 10; ++k) wxYield();
        }
    }

    std::vector<uv> uvs() const
    {
        std::vector<uv> list;
        for (const face& f : mesh->faces())
            for (int k = 0; k < f.angle_count; ++k) list.push_back(f.uv_list[k]);
        return list;
    }
    std::vector<bool> selection() const
    {
        std::vector<bool> list;
        for (const face& f : mesh->faces())
            for (int k = 0; k < f.angle_count; ++k) list.push_back(f.uv_selected(k));
        return list;
    }

    // A 2 x 2 checker picture of two light colours as the selected texture source.
    texture_image* add_texture()
    {
        wxImage picture(2, 2);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 2; ++x) {
                const bool first = (x + y) % 2 == 0;
                picture.SetRGB(x, y, first ? 255 : 140, first ? 220 : 220, first ? 120 : 140);
            }
        const std::string path = home->folder() + "/checker.png";
        EXPECT_TRUE(picture.SaveFile(wxString::FromUTF8(path.c_str()), wxBITMAP_TYPE_PNG));
        auto* texture = new texture_image(path);
        document::instance().add_data(texture);
        find_texture_source_list()->push_back(texture);
        texture->set_select(true);
        return texture;
    }

    // The view's pixels, top row first.
    wxImage grab()
    {
        view->paint_now();
        return test::read_back_buffer(view->client_width(), view->client_height());
    }

    static void save_shot(const wxImage& image, const char* name)
    {
        if (const char* dir = std::getenv("PELARN_SCREENSHOT_DIR"))
            image.SaveFile(wxString::Format("%s/%s.png", dir, name), wxBITMAP_TYPE_PNG);
    }

    static wxMouseEvent mouse(wxEventType type, int x, int y, bool left, bool right = false, int mods = 0)
    {
        wxMouseEvent e(type);
        e.m_x = x;
        e.m_y = y;
        e.m_leftDown = left;
        e.m_rightDown = right;
        e.SetShiftDown(mods & mouse_drag_tracker::shift_key);
        e.SetControlDown(mods & mouse_drag_tracker::ctrl_key);
        e.SetAltDown(mods & mouse_drag_tracker::alt_key);
        return e;
    }

    void click(screen_point p, int mods = 0)
    {
        auto down = mouse(wxEVT_LEFT_DOWN, p.x, p.y, true, false, mods);
        view->on_mouse_down(down);
        auto up = mouse(wxEVT_LEFT_UP, p.x, p.y, false, false, mods);
        view->on_mouse_up(up);
    }

    // Press, move in four steps, release, as the window system sends them.
    void drag(screen_point a, screen_point b, int mods = 0, bool release = true)
    {
        auto down = mouse(wxEVT_LEFT_DOWN, a.x, a.y, true, false, mods);
        view->on_mouse_down(down);
        for (int i = 1; i <= 4; ++i) {
            auto move = mouse(wxEVT_MOTION, a.x + (b.x - a.x) * i / 4, a.y + (b.y - a.y) * i / 4, true, false, mods);
            view->on_motion(move);
        }
        if (!release) return;
        auto up = mouse(wxEVT_LEFT_UP, b.x, b.y, false, false, mods);
        view->on_mouse_up(up);
    }

    void expect_moved(const std::vector<uv>& before, const std::vector<bool>& selected,
                      const std::function<uv(const uv&, bool)>& expected)
    {
        const std::vector<uv> after = uvs();
        for (std::size_t i = 0; i < before.size(); ++i) {
            const uv want = expected(before[i], selected[i]);
            EXPECT_NEAR(after[i].u, want.u, 1e-6) << "corner " << i;
            EXPECT_NEAR(after[i].v, want.v, 1e-6) << "corner " << i;
        }
    }

    std::unique_ptr<panel_home> home;
    wxFrame* frame = nullptr;
    uv_view_panel* panel = nullptr;
    uv_editor_property_panel* editors_pane = nullptr;
    uv_view_window* view = nullptr;
    polygon_mesh* mesh = nullptr;
};

bool is_colour(const wxImage& image, int x, int y, int r, int g, int b, int tolerance = 8)
{
    return std::abs(image.GetRed(x, y) - r) <= tolerance && std::abs(image.GetGreen(x, y) - g) <= tolerance &&
           std::abs(image.GetBlue(x, y) - b) <= tolerance;
}

TEST_F(uv_view_panel_test, shows_the_uvs_of_a_textured_mesh_over_its_texture_and_the_grid)
{
    ASSERT_EQ(view->client_width(), side);
    ASSERT_EQ(view->client_height(), side);
    add_texture();
    ASSERT_NE(view->back_texture(), nullptr);
    // The texture's square and some space beside it: 200 pixels a uv unit.
    view->set_uv_per_pixel(1.0f / 200.0f);
    view->set_center(uv(0.6f, 0.6f));
    const wxImage image = grab();
    save_shot(image, "uv_view");
    if (const char* dir = std::getenv("PELARN_SCREENSHOT_DIR")) {
        // The frame shrank to fit the view: let the window system catch up first.
        test::pump_events(20);
        view->paint_now();
        const std::string command = std::string("import -window root ") + dir + "/uv_panel.png";
        EXPECT_EQ(std::system(command.c_str()), 0);
    }
    // uv (u, v) is now pixel (200 (u + 0.04), 200 (1.24 - v)).
    const auto px = [](float u, float v) {
        return screen_point(static_cast<int>(200 * (u + 0.04f)), static_cast<int>(200 * (1.24f - v)));
    };
    // The checker's four texels fill each unit square (the texture repeats), the two
    // colours side by side; the points are off the grid lines and the mesh's edges.
    const screen_point left = px(0.27f, 0.13f), right = px(0.73f, 0.13f);
    const auto texel = [&](const screen_point& p) {
        return is_colour(image, p.x, p.y, 255, 220, 120) ? 'y' : is_colour(image, p.x, p.y, 140, 220, 140) ? 'g' : '?';
    };
    EXPECT_NE(texel(left), '?');
    EXPECT_NE(texel(right), '?');
    EXPECT_NE(texel(left), texel(right));
    EXPECT_EQ(texel(left), texel(px(0.73f, 0.63f)));
    // The selected corners show in the selected colour, the unselected in the other.
    const color_t<float> sel = pelarn_config::instance().get_color("color.selected_element", color_t<float>());
    const screen_point selected_corner = px(0.5f, 0.0f), unselected_corner = px(1.0f, 1.0f);
    EXPECT_TRUE(is_colour(image, selected_corner.x, selected_corner.y, static_cast<int>(sel.r * 255 + 0.5f),
                          static_cast<int>(sel.g * 255 + 0.5f), static_cast<int>(sel.b * 255 + 0.5f), 12));
    EXPECT_FALSE(is_colour(image, unselected_corner.x, unselected_corner.y, 153, 153, 153));
    // An edge along u = 1 between two corners of face 1.
    const screen_point edge = px(1.0f, 0.75f);
    EXPECT_FALSE(is_colour(image, edge.x, edge.y, 153, 153, 153));
}

TEST_F(uv_view_panel_test, a_click_and_a_rubber_band_select_the_expected_uvs_with_either_picking)
{
    for (bool by_opengl : {true, false}) {
        SCOPED_TRACE(by_opengl ? "opengl" : "software");
        view->set_do_hittest_by_opengl(by_opengl);
        uv_editor_manager::instance().set_current_by_name("default_uv_editor");
        // A click on the unselected corner (1, 1) makes it the only selected uv.
        click(screen_point(255, 1));
        std::vector<bool> want(8, false);
        want[6] = true;
        EXPECT_EQ(selection(), want);
        // Shift toggles: (0, 0) joins.
        click(screen_point(1, 255), mouse_drag_tracker::shift_key);
        want[0] = true;
        EXPECT_EQ(selection(), want);
        // A press on the shared point (0.5, 0.5) takes both corners there.
        click(screen_point(128, 128));
        EXPECT_EQ(selection(), std::vector<bool>({false, false, true, false, true, false, false, false}));
        // A rubber band from empty space around the lower right quarter.
        drag(screen_point(100, 150), screen_point(250, 262));
        EXPECT_EQ(selection(), std::vector<bool>({false, true, false, false, false, false, false, false}));
        // Ctrl takes the uvs inside out of the selection.
        drag(screen_point(100, 100), screen_point(250, 262), mouse_drag_tracker::ctrl_key);
        EXPECT_EQ(selection(), std::vector<bool>(8, false));
        // A click on empty space deselects everything.
        mesh->select_all_uvs(true);
        click(screen_point(200, 200));
        EXPECT_EQ(selection(), std::vector<bool>(8, false));
        EXPECT_EQ(history::instance().count(), 0);
    }
}

TEST_F(uv_view_panel_test, a_press_on_hundreds_of_stacked_uvs_grows_the_pick_buffer_and_selects_them_all)
{
    polygon_mesh* stack = test::add_stacked_uv_mesh(uv(0.75f, 0.25f), 200, 0);
    uv_editor_manager::instance().set_current_by_name("default_uv_editor");
    click(screen_point(192, 192));
    int selected = 0;
    for (const face& f : stack->faces())
        for (int k = 0; k < 4; ++k) selected += f.uv_selected(k) ? 1 : 0;
    EXPECT_EQ(selected, 800);
    EXPECT_GT(uv_view_window::select_buffer_size(), uv_view_window::initial_select_buffer_size);
}

struct window_drag_case {
    const char* name;
    const char* tool;
    screen_point from, to;
    int mods;
    std::function<uv(const uv&, bool)> expected;
};

TEST_F(uv_view_panel_test, a_real_drag_with_each_tool_matches_the_headless_table)
{
    // The presses land on the tools' handles: the translation, rotation and scale
    // handles stand on the selection's mean (64, 192); the scale handle's v square 64
    // pixels above it; the magnet is put on the corner (0.5, 0.5) with range 0.6.
    const window_drag_case cases[] = {
        {"translate", "uv_translation_editor", {64, 192}, {96, 160}, 0, test::shifted(0.125f, 0.125f)},
        {"rotate", "uv_rotation_editor", {64, 192}, {94, 192}, 0, test::turned(30)},
        {"rotate_shift", "uv_rotation_editor", {64, 192}, {86, 192}, mouse_drag_tracker::shift_key, test::turned(30)},
        {"scale_v_part", "uv_scale_editor", {64, 128}, {64, 78}, 0, test::scaled(1.0f, 1.5f)},
        {"magnet", "uv_magnet_editor", {128, 128}, {160, 128}, 0, test::magnet_moved(0.125f, 0.0f, false)},
    };
    const std::vector<uv> start = uvs();
    for (const window_drag_case& c : cases) {
        SCOPED_TRACE(c.name);
        history::instance().clear();
        uv_editor_manager::instance().set_current_by_name(c.tool);
        if (auto* magnet = dynamic_cast<uv_magnet_editor*>(uv_editor_manager::instance().current())) {
            magnet->set_pos(uv(0.5f, 0.5f));
            magnet->set_range(0.6f);
        }
        const std::vector<bool> selected = selection();
        drag(c.from, c.to, c.mods);
        expect_moved(start, selected, c.expected);
        EXPECT_EQ(history::instance().count(), 1);
        EXPECT_FALSE(history::instance().is_grouping());
        history::instance().undo();
        EXPECT_EQ(uvs(), start);
        EXPECT_EQ(selection(), selected);
    }
}

TEST_F(uv_view_panel_test, a_drag_with_snapping_moves_by_grid_steps)
{
    uv_editor_manager::instance().set_snapping(true);
    const std::vector<uv> start = uvs();
    drag(screen_point(64, 192), screen_point(90, 170));
    expect_moved(start, selection(), test::shifted(0.1f, 0.1f));
}

TEST_F(uv_view_panel_test, a_tool_switch_or_a_lost_capture_mid_drag_closes_the_undo_step)
{
    const std::vector<uv> start = uvs();
    drag(screen_point(64, 192), screen_point(96, 192), 0, false);
    ASSERT_TRUE(history::instance().is_grouping());
    // The rotation key pressed in the middle of the drag.
    command_manager::instance();
    uv_editor_manager::instance().set_current_by_name("uv_rotation_editor");
    EXPECT_FALSE(history::instance().is_grouping());
    EXPECT_EQ(view->drag_editor(), nullptr);
    auto move = mouse(wxEVT_MOTION, 120, 192, true);
    view->on_motion(move);
    auto up = mouse(wxEVT_LEFT_UP, 120, 192, false);
    view->on_mouse_up(up);
    EXPECT_EQ(history::instance().count(), 1);
    history::instance().undo();
    EXPECT_EQ(uvs(), start);

    uv_editor_manager::instance().set_current_by_name("uv_translation_editor");
    history::instance().clear();
    drag(screen_point(64, 192), screen_point(96, 192), 0, false);
    ASSERT_TRUE(history::instance().is_grouping());
    wxMouseCaptureLostEvent lost;
    view->on_capture_lost(lost);
    EXPECT_FALSE(history::instance().is_grouping());
    EXPECT_EQ(history::instance().count(), 1);
    EXPECT_TRUE(view->click_entries().empty());
}

TEST_F(uv_view_panel_test, the_wheel_zooms_about_the_centre_and_a_right_drag_keeps_the_uv_under_the_pointer)
{
    const uv centre = view->pixel_to_uv(screen_point(128, 128));
    wxMouseEvent wheel(wxEVT_MOUSEWHEEL);
    wheel.m_wheelRotation = 120;
    wheel.m_wheelAxis = wxMOUSE_WHEEL_VERTICAL;
    view->on_mouse_wheel(wheel);
    EXPECT_FLOAT_EQ(view->uv_per_pixel(), 1.0f / side / 1.2f);
    const uv after = view->pixel_to_uv(screen_point(128, 128));
    EXPECT_NEAR(after.u, centre.u, 1e-6);
    EXPECT_NEAR(after.v, centre.v, 1e-6);
    wheel.m_wheelRotation = 0;  // GTK's fractional steps: nothing
    view->on_mouse_wheel(wheel);
    EXPECT_FLOAT_EQ(view->uv_per_pixel(), 1.0f / side / 1.2f);

    // Panning: the uv under the press stays under the pointer.
    const screen_point a(40, 60), b(150, 200);
    const uv grabbed = view->pixel_to_uv(a);
    auto down = mouse(wxEVT_RIGHT_DOWN, a.x, a.y, false, true);
    view->on_mouse_down(down);
    for (int i = 1; i <= 4; ++i) {
        auto move = mouse(wxEVT_MOTION, a.x + (b.x - a.x) * i / 4, a.y + (b.y - a.y) * i / 4, false, true);
        view->on_motion(move);
    }
    auto up = mouse(wxEVT_RIGHT_UP, b.x, b.y, false, false);
    view->on_mouse_up(up);
    const uv under = view->pixel_to_uv(b);
    EXPECT_NEAR(under.u, grabbed.u, 1e-5);
    EXPECT_NEAR(under.v, grabbed.v, 1e-5);
    EXPECT_EQ(history::instance().count(), 0);
}

TEST_F(uv_view_panel_test, zoom_stays_within_its_bounds_and_the_grid_paints_at_both_ends)
{
    for (int i = 0; i < 200; ++i) view->zoom_by_wheel(1);
    EXPECT_FLOAT_EQ(view->uv_per_pixel(), uv_view::min_uv_per_pixel);
    view->set_center(uv(3.0e7f, -3.0e7f));
    grab();
    for (int i = 0; i < 400; ++i) view->zoom_by_wheel(-1);
    EXPECT_FLOAT_EQ(view->uv_per_pixel(), uv_view::max_uv_per_pixel);
    const wxImage far = grab();
    EXPECT_EQ(far.GetWidth(), side);
}

TEST_F(uv_view_panel_test, the_saved_uv_image_has_the_chosen_size_and_shows_the_edges)
{
    const std::string path = home->folder() + "/layout.png";
    {
        gl_bitmap bitmap(512, 256);
        panel->render_uv_image(bitmap, uv(0, 0), uv(1, 1));
        bitmap.save(path, -1);
    }
    wxImage image;
    ASSERT_TRUE(image.LoadFile(wxString::FromUTF8(path.c_str()), wxBITMAP_TYPE_PNG));
    save_shot(image, "uv_image");
    EXPECT_EQ(image.GetWidth(), 512);
    EXPECT_EQ(image.GetHeight(), 256);
    // uv (u, v) is image pixel (512 u, 256 (1 - v)): the edge u = 0.5 of face 0 runs
    // down the middle of the lower half, the background elsewhere.
    int edge_pixels = 0;
    for (int x = 254; x <= 258; ++x)
        if (!is_colour(image, x, 192, 153, 153, 153)) ++edge_pixels;
    EXPECT_GE(edge_pixels, 1);
    EXPECT_TRUE(is_colour(image, 100, 60, 153, 153, 153));
    EXPECT_TRUE(is_colour(image, 380, 192, 153, 153, 153));
    // The outline on the range's ends is drawn whole on all four borders: u = 0 and
    // v = 0 (face 0), u = 1 and v = 1 (face 1).
    struct border_run {
        const char* name;
        int x0, y0, dx, dy, length;
    };
    for (const border_run& run : {border_run{"u = 0", 0, 140, 0, 1, 100}, border_run{"u = 1", 511, 15, 0, 1, 100},
                                  border_run{"v = 0", 15, 255, 1, 0, 225}, border_run{"v = 1", 270, 0, 1, 0, 225}}) {
        int background = 0;
        for (int i = 0; i < run.length; ++i)
            if (is_colour(image, run.x0 + i * run.dx, run.y0 + i * run.dy, 153, 153, 153)) ++background;
        EXPECT_EQ(background, 0) << run.name;
    }
    // Drawing went to the bitmap, not the window: the view paints as before.
    EXPECT_EQ(grab().GetWidth(), side);
}

TEST_F(uv_view_panel_test, the_tool_bars_and_status_line_follow_the_manager_and_the_view)
{
    command_manager& commands = command_manager::instance();
    if (!commands.find("start_uv_rotation_editor")) register_commands();
    uv_panel_main_window main(panel);
    main_window_services::install(&main);
    commands.exec("start_uv_rotation_editor");
    EXPECT_EQ(uv_editor_manager::instance().current_editor_name(), "uv_rotation_editor");
    wxUpdateUIEvent check(11);
    panel->on_update_ui(check);
    EXPECT_TRUE(check.GetChecked());
    wxUpdateUIEvent other(10);
    panel->on_update_ui(other);
    EXPECT_FALSE(other.GetChecked());
    EXPECT_EQ(panel->status_bar()->GetStatusText(0), uv_editor_manager::instance().current()->help_text());
    // The rotation tool's panel shows in the UV editor window.
    EXPECT_EQ(editors_pane->current() != nullptr, true);

    view->set_cursor_pos(uv(0.5f, 0.25f));
    EXPECT_EQ(panel->status_bar()->GetStatusText(1), "u 0.500  v 0.250");
    view->set_cursor_pos(uv(-0.0001f, -0.0f));
    EXPECT_EQ(panel->status_bar()->GetStatusText(1), "u 0.000  v 0.000");

    wxCommandEvent grid(wxEVT_MENU, uv_view_panel::grid_id);
    grid.SetInt(0);
    panel->on_tool(grid);
    EXPECT_FALSE(view->grid_shown());
    commands.exec("uv_view_toggle_grid");
    EXPECT_TRUE(view->grid_shown());
    wxCommandEvent magnet(wxEVT_MENU, 13);
    panel->on_tool(magnet);
    EXPECT_EQ(uv_editor_manager::instance().current_editor_name(), "uv_magnet_editor");
    // The UV view's keys: U unifies through its command.
    commands.exec("unify_uv");
    EXPECT_EQ(history::instance().count(), 1);
    main_window_services::install(nullptr);
}

TEST_F(uv_view_panel_test, save_unify_and_detach_on_the_tool_bar_run_their_commands)
{
    // Each name runs a counting stand-in for the length of the test.
    command_manager& commands = command_manager::instance();
    std::map<std::string, int> runs;
    std::vector<command> kept;
    for (const char* name : {"save_uv_image", "unify_uv", "detach_uv"}) {
        if (const command* c = commands.find(name)) {
            kept.push_back(*c);
            commands.remove(name);
        }
        commands.add(name, name, "UV", [&runs, name] { ++runs[name]; });
    }
    for (int id : {uv_view_panel::save_id, uv_view_panel::unify_id, uv_view_panel::detach_id}) {
        wxCommandEvent e(wxEVT_MENU, id);
        panel->on_tool(e);
    }
    for (const char* name : {"save_uv_image", "unify_uv", "detach_uv"}) {
        EXPECT_EQ(runs[name], 1) << name;
        commands.remove(name);
    }
    for (const command& c : kept) commands.add(c.name, c.name_for_user, c.category, c.func);
}

TEST_F(uv_view_panel_test, the_settings_are_stored_at_the_first_start_and_written_back_as_zero_or_one)
{
    pelarn_config& config = pelarn_config::instance();
    EXPECT_EQ(config.get_int("uv_view.handle_shown", -1), 1);
    EXPECT_EQ(config.get_int("uv_view.grid_shown", -1), 1);
    EXPECT_EQ(config.get_int("uv_view.hide_unselected_faces", -1), 0);
    EXPECT_EQ(config.get_int("uv_view.back_texture_shown", -1), 1);
    EXPECT_EQ(config.get_int("uv_view.select_separating", -1), 0);
    EXPECT_EQ(config.get_int("uv_view.do_hittest_by_opengl", -1), 1);
    config.set_int("uv_view.select_separating", 2);
    auto* second = new uv_view_panel(frame);
    EXPECT_TRUE(second->view()->select_separating());
    second->Destroy();
    for (int i = 0; i < 5; ++i) wxYield();
    EXPECT_EQ(config.get_int("uv_view.select_separating", -1), 1);
}

} // namespace
} // namespace pelarn
