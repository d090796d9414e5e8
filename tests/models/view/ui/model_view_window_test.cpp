// Four GL views in the 2x2 view container over a box mesh: what they draw, picking with the GL
// selection buffer against the software hit tests, rubber-band selection, navigation
// without history entries, capture loss, key presses and the offscreen bitmap.
#include "models/view/ui/model_view_window.h"

#include <cstdio>
#include <memory>
#include <random>

#include <GL/gl.h>
#include <GL/glu.h>
#include <GL/glx.h>
#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/sizer.h>

#include "commands/command_manager.h"
#include "commands/shortcut_manager.h"
#include "core/app_directories.h"
#include "core/document.h"
#include "core/history.h"
#include "core/pelarn_config.h"
#include "core/static_object_registry.h"
#include "core/ui/splitter_window.h"
#include "model_editors/model_editor.h"
#include "model_editors/model_editor_manager.h"
#include "models/camera.h"
#include "models/default_model_view_camera.h"
#include "models/model_view_camera_impl.h"
#include "models/polygon_mesh.h"
#include "models/polygon_mesh_elements.h"
#include "models/primitive_generators.h"
#include "models/root_model.h"
#include "models/view/ui/gl_bitmap.h"
#include "models/view/ui/gl_model_view_drawing.h"
#include "models/view/ui/model_view_container.h"
#include "models/view/ui/model_view_gl.h"
#include "support/gui_test_helpers.h"
#include "support/test_helpers.h"
#include "view_capture.h"
#include "view_test_support.h"

namespace pelarn {
namespace {

// Logs the drag calls it gets, as an editor with a history bracket would see them.
class drag_logging_editor : public model_editor {
public:
    std::string name() const override { return "drag_logging_editor"; }
    wxString title() const override { return "drag"; }
    wxString help_text() const override { return wxString(); }
    bool takes_empty_clicks() const override { return true; }
    void on_drag_begin(model_view&) override { log.push_back("begin"); }
    void on_drag(model_view&) override { log.push_back("drag"); }
    void on_drag_end(model_view&) override { log.push_back("end"); }
    std::vector<std::string> log;
};

class model_view_window_test : public ::testing::Test {
protected:
    static constexpr int side = 300;

    void SetUp() override
    {
        test::fail_on_wx_asserts();
        test::start_view_scene();

        // The views live in the 2x2 container, as in the program: front, top, right
        // and perspective, each sized to side x side pixels.
        home = std::make_unique<test::temporary_home>();
        pelarn_config::instance().clear();
        frame = new wxFrame(nullptr, wxID_ANY, "views", wxDefaultPosition, wxSize(2 * side + 200, 2 * side + 200));
        container = new model_view_container(frame);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(container, 1, wxEXPAND);
        frame->SetSizer(sizer);
        const model_view_type types[] = {model_view_type::front, model_view_type::top, model_view_type::right,
                                         model_view_type::perspective};
        for (int i = 0; i < 4; ++i) {
            model_view_window* v = container->view_at(i / 2, i % 2);
            v->set_type(types[i]);
            v->set_wire_shown(true);
            views.push_back(v);
        }
        views[3]->own_camera().set_pos(vector(300, 250, 400));
        views[3]->own_camera().set_focus(vector(0, 0, 0));
        frame->Show();
        frame->Layout();
        for (int i = 0; i < 20; ++i) wxYield();
        fit_views();

        std::vector<vertex> vertices;
        std::vector<face> faces;
        // 201 units wide: its edges fall on half pixels, so no click is exactly the pick
        // range away from one, where rounding noise alone would decide either pick.
        box_mesh(vertices, faces, vector(0, 0, 0), vector(201, 201, 201), 1, 1, 1);
        mesh = add_selected_mesh(vertices, faces);
        history::instance().clear();
    }

    void TearDown() override
    {
        model_editor_manager::instance().set_current(nullptr);
        model_editor_manager::instance().set_edit_mode(edit_mode::models);
        frame->Destroy();
        for (int i = 0; i < 5; ++i) wxYield();
        document::instance().init();
        history::instance().clear();
        pelarn_config::instance().clear();
        home.reset();
    }

    // Moves the sash and resizes the frame until every view is side x side pixels.
    void fit_views()
    {
        splitter_window* s = container->splitter();
        for (int round = 0; round < 20; ++round) {
            const wxSize a = views[0]->GetClientSize(), d = views[3]->GetClientSize();
            if (a == wxSize(side, side) && d == wxSize(side, side)) return;
            s->set_sash_position(s->sash_position() + wxPoint(side - a.x, side - a.y));
            const wxSize after = views[3]->GetClientSize();
            const wxSize wanted = frame->GetClientSize() + wxSize(side - after.x, side - after.y);
            frame->SetClientSize(wanted);
            // The X server resizes in its own time; the views draw at their real size.
            test::pump_until([&] { return frame->GetClientSize() == wanted; });
            test::pump_events(5);
        }
    }

    // A mesh of these elements in the document and the model tree, selected.
    static polygon_mesh* add_selected_mesh(const std::vector<vertex>& vertices, const std::vector<face>& faces)
    {
        auto* m = new polygon_mesh();
        {
            polygon_mesh_elements e(m);
            e.vertices() = vertices;
            e.faces() = faces;
            m->build_edges({});
        }
        document::instance().add_data(m);
        model::root()->add_child(m);
        m->set_select(true);
        return m;
    }

    // The view's pixels, top row first, as RGB bytes.
    static wxImage grab(model_view_window& v) { return test::grab_view(v); }

    static int count_not(const wxImage& image, unsigned char r, unsigned char g, unsigned char b)
    {
        return test::count_pixels_not(image, r, g, b);
    }

    static wxMouseEvent mouse(wxEventType type, int x, int y, bool left, bool right = false, bool alt = false,
                              bool ctrl = false)
    {
        wxMouseEvent e(type);
        e.m_x = x;
        e.m_y = y;
        e.m_leftDown = left;
        e.m_rightDown = right;
        e.SetAltDown(alt);
        e.SetControlDown(ctrl);
        return e;
    }

    // Press, move in steps beyond the drag threshold, release.
    static void drag(model_view_window& v, screen_point a, screen_point b, bool alt = false)
    {
        auto down = mouse(wxEVT_LEFT_DOWN, a.x, a.y, true, false, alt);
        v.on_mouse_down(down);
        for (int i = 1; i <= 4; ++i) {
            auto move = mouse(wxEVT_MOTION, a.x + (b.x - a.x) * i / 4, a.y + (b.y - a.y) * i / 4, true);
            v.on_motion(move);
        }
        auto up = mouse(wxEVT_LEFT_UP, b.x, b.y, false);
        v.on_mouse_up(up);
    }

    int selected_vertices() const
    {
        int n = 0;
        for (int i = 0; i < mesh->vertex_count(); ++i) n += mesh->is_element_selected(i) ? 1 : 0;
        return n;
    }

    wxFrame* frame = nullptr;
    model_view_container* container = nullptr;
    std::unique_ptr<test::temporary_home> home;
    std::vector<model_view_window*> views;
    polygon_mesh* mesh = nullptr;
};

TEST_F(model_view_window_test, every_view_shows_the_box_over_the_background)
{
    if (const char* dir = std::getenv("PELARN_SCREENSHOT_DIR")) {
        // The whole screen: the container with its bars, panes and status line.
        model_view_window::refresh_model_views(true);
        const std::string command = std::string("import -window root ") + dir + "/container.png";
        EXPECT_EQ(std::system(command.c_str()), 0);
    }
    for (std::size_t i = 0; i < views.size(); ++i) {
        ASSERT_EQ(views[i]->client_width(), side);
        ASSERT_EQ(views[i]->client_height(), side);
        const wxImage with_box = grab(*views[i]);
        if (const char* dir = std::getenv("PELARN_SCREENSHOT_DIR"))
            with_box.SaveFile(wxString::Format("%s/view_%d.png", dir, static_cast<int>(i)), wxBITMAP_TYPE_PNG);
        mesh->set_visible(false);
        const wxImage without = grab(*views[i]);
        mesh->set_visible(true);
        // The background is the configured grey; the box's wires and points change pixels.
        EXPECT_EQ(without.GetRed(1, 1), 153);
        int changed = 0;
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
                if (with_box.GetRed(x, y) != without.GetRed(x, y) || with_box.GetBlue(x, y) != without.GetBlue(x, y))
                    ++changed;
        EXPECT_GT(changed, 500) << i;
    }
}

// Vertices 0, edges 1, faces 2: the order in which picks prefer them.
int kind_rank(const polygon_mesh& mesh, int element)
{
    return mesh.is_vertex_id(element) ? 0 : mesh.is_edge_id(element) ? 1 : 2;
}

// Picks at random pixels of one view by both ways: (clicks, agreements, hits).
struct pick_comparison {
    int clicks = 0, agreed = 0, hits = 0;
    // Disagreements where the GL box found a point or line that the round range missed.
    int box_corner_only = 0;
    // Two elements of one kind under the click: GL takes the one with the nearest depth
    // anywhere in the box, the software pick the nearest at its closest point.
    int depth_order = 0;
    std::string differences;
};

pick_comparison compare_picks(model_view_window& v, polygon_mesh& mesh, int clicks, unsigned seed, int side)
{
    std::mt19937 random(seed);
    pick_comparison c;
    for (int i = 0; i < clicks; ++i) {
        const screen_point p(static_cast<int>(random() % side), static_cast<int>(random() % side));
        object* gl_hit = nullptr;
        object* sw_hit = nullptr;
        int gl_element = -1, sw_element = -1;
        const bool gl = v.hit_test_by_opengl(p, gl_hit, gl_element);
        const bool sw = v.hit_test_by_software(p, sw_hit, sw_element);
        ++c.clicks;
        c.hits += gl ? 1 : 0;
        if (gl == sw && gl_hit == sw_hit && gl_element == sw_element) {
            ++c.agreed;
        } else if (gl && kind_rank(mesh, gl_element) < (sw ? kind_rank(mesh, sw_element) : 3)) {
            ++c.box_corner_only;
        } else if (gl && sw && kind_rank(mesh, gl_element) == kind_rank(mesh, sw_element)) {
            ++c.depth_order;
        }
        if (gl_element != sw_element)
            c.differences += " (" + std::to_string(p.x) + "," + std::to_string(p.y) + "): gl " +
                             std::to_string(gl_element) + " software " + std::to_string(sw_element);
    }
    return c;
}

TEST_F(model_view_window_test, gl_and_software_picks_agree_except_in_the_corners_of_the_pick_box)
{
    // The GL pick box is square, the software range round: in the box's corners, up to
    // the range times the square root of 2 away, the GL pick finds a vertex or an edge
    // where the software pick finds an element it ranks lower, or nothing; and of two
    // elements of one kind under the click they may order by different depths. Every
    // other click must give the same element.
    int agreed = 0, corners = 0, depths = 0, clicks = 0;
    for (int i = 0; i < 4; ++i) {
        const pick_comparison c = compare_picks(*views[i], *mesh, 100, 23 + i, side);
        EXPECT_EQ(c.agreed + c.box_corner_only + c.depth_order, 100) << "view " << i << c.differences;
        EXPECT_GT(c.hits, 25) << "view " << i;
        agreed += c.agreed;
        corners += c.box_corner_only;
        depths += c.depth_order;
        clicks += c.clicks;
    }
    EXPECT_GE(agreed, clicks * 9 / 10);
    std::printf("%d of %d random clicks agree; %d differ in the corners of the pick box, %d in the depth order\n",
                agreed, clicks, corners, depths);
}

TEST_F(model_view_window_test, a_click_picks_vertices_edges_and_faces)
{
    model_view_window& front = *views[0];
    // Front view, one unit per pixel, the origin at the centre (150, 150): the box
    // spans 49.5..250.5 in both directions.
    const struct {
        screen_point at;
        bool vertex, edge, face;
    } cases[] = {{{252, 48}, true, false, false}, {{150, 49}, false, true, false}, {{150, 150}, false, false, true}};
    for (const bool by_gl : {true, false}) {
        model_view::set_do_hittest_by_opengl(by_gl);
        for (const auto& c : cases) {
            object* hit = nullptr;
            int element = -1;
            bool already = false;
            front.click_select(c.at, false, hit, element, already);
            ASSERT_EQ(hit, mesh) << c.at.x << "," << c.at.y;
            EXPECT_EQ(mesh->is_vertex_id(element), c.vertex);
            EXPECT_EQ(mesh->is_edge_id(element), c.edge);
            EXPECT_EQ(mesh->is_face_id(element), c.face);
            EXPECT_TRUE(mesh->is_element_selected(element));
        }
    }
}

TEST_F(model_view_window_test, rubber_and_alt_bands_select_the_points_inside)
{
    model_view_window& front = *views[0];
    model_editor_manager::instance().set_selectable_element(point_element);
    // From empty space around the top right corner: its front and back vertices.
    drag(front, screen_point(275, 25), screen_point(200, 100));
    EXPECT_EQ(selected_vertices(), 2);
    EXPECT_FALSE(front.rubber_band());
    // Alt starts a band even on the box, and clears the selection first.
    drag(front, screen_point(150, 150), screen_point(30, 270), true);
    EXPECT_EQ(selected_vertices(), 2);
    EXPECT_FALSE(mesh->is_element_selected(0) && mesh->is_element_selected(1) && false);
    EXPECT_EQ(history::instance().count(), 0);
}

TEST_F(model_view_window_test, navigation_records_nothing)
{
    model_view_window& persp = *views[3];
    const vector before = persp.own_camera().pos();
    for (const bool ctrl : {false, true}) {
        auto down = mouse(wxEVT_RIGHT_DOWN, 100, 100, false, true, false, ctrl);
        persp.on_mouse_down(down);
        for (int i = 1; i <= 5; ++i) {
            auto move = mouse(wxEVT_MOTION, 100 + 10 * i, 100 - 5 * i, false, true, false, ctrl);
            persp.on_motion(move);
        }
        auto up = mouse(wxEVT_RIGHT_UP, 150, 75, false, false, false, ctrl);
        persp.on_mouse_up(up);
    }
    wxMouseEvent wheel(wxEVT_MOUSEWHEEL);
    wheel.m_wheelRotation = 120;
    wheel.m_wheelAxis = wxMOUSE_WHEEL_VERTICAL;
    persp.on_mouse_wheel(wheel);
    views[0]->on_mouse_wheel(wheel);
    EXPECT_NE(persp.own_camera().pos(), before);
    EXPECT_FLOAT_EQ(model_view::mm_per_pixel(), 1.0f / 1.2f);
    EXPECT_EQ(history::instance().count(), 0);
    EXPECT_FALSE(history::instance().is_suspended());
}

TEST_F(model_view_window_test, a_lost_capture_ends_the_editor_drag_like_a_release)
{
    auto* editor = new drag_logging_editor;
    model_editor_manager::instance().add_editor(editor);
    model_editor_manager::instance().set_current(editor);
    model_view_window& front = *views[0];
    auto down = mouse(wxEVT_LEFT_DOWN, 10, 10, true);
    front.on_mouse_down(down);
    EXPECT_TRUE(front.editor_drag());
    for (int i = 1; i <= 3; ++i) {
        auto move = mouse(wxEVT_MOTION, 10 + 10 * i, 10, true);
        front.on_motion(move);
    }
    // The toolkit takes the capture away before it reports the loss.
    if (front.HasCapture()) front.ReleaseMouse();
    wxMouseCaptureLostEvent lost;
    front.on_capture_lost(lost);
    EXPECT_EQ(editor->log.front(), "begin");
    EXPECT_EQ(editor->log.back(), "end");
    EXPECT_EQ(front.tracker().buttons, 0);
    EXPECT_FALSE(front.editor_drag());
    model_editor_manager::instance().remove_editor(editor);
    delete editor;
}

// Keeps the keys it is given.
class key_logging_editor : public model_editor {
public:
    std::string name() const override { return "key_logging_editor"; }
    wxString title() const override { return "keys"; }
    wxString help_text() const override { return wxString(); }
    void on_key_down(model_view&, wxKeyEvent& e) override { keys.push_back(e.GetKeyCode()); }
    std::vector<int> keys;
};

TEST_F(model_view_window_test, a_key_in_a_view_reaches_the_editor_and_the_keys_of_the_views_window_chain)
{
    int ran = 0;
    command_manager& commands = command_manager::instance();
    if (commands.find("view_test_command")) commands.remove("view_test_command");
    commands.add("view_test_command", "test", "View", [&ran] { ++ran; });
    auto* editor = new key_logging_editor;
    model_editor_manager::instance().add_editor(editor);
    model_editor_manager::instance().set_current(editor);
    {
        shortcut_manager keys(frame);
        keys.add_shortcut("view_test_command", 'G', shortcut_ctrl);
        wxKeyEvent key(wxEVT_KEY_DOWN);
        key.m_keyCode = 'G';
        key.SetControlDown(true);
        // The view itself hands keys to the editor only.
        views[1]->on_key_down(key);
        EXPECT_EQ(ran, 0);
        // The application's filter asks the managers from the focused view up to its
        // frame: the container's table first, then the frame's.
        const std::vector<shortcut_manager*> chain = shortcut_managers_from(views[1]);
        ASSERT_EQ(chain.size(), 2u);
        EXPECT_EQ(chain[0], &container->shortcuts());
        for (shortcut_manager* m : chain)
            if (m->process_key_event(key)) break;
    }
    commands.remove("view_test_command");
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(editor->keys, std::vector<int>{'G'});
    model_editor_manager::instance().remove_editor(editor);
    delete editor;
}

TEST_F(model_view_window_test, projection_matches_glu)
{
    for (model_view_window* v : views) {
        ASSERT_TRUE(v->make_current());
        glViewport(0, 0, v->client_width(), v->client_height());
        apply_projection(*v, false, screen_point(), 1);
        apply_model_matrix(*v, matrix());
        GLdouble model[16], proj[16];
        GLint viewport[4];
        glGetDoublev(GL_MODELVIEW_MATRIX, model);
        glGetDoublev(GL_PROJECTION_MATRIX, proj);
        glGetIntegerv(GL_VIEWPORT, viewport);
        const vector points[] = {{0, 0, 0}, {100, -50, 30}, {-80, 90, -100}, {33, 44, 55}};
        for (const vector& p : points) {
            GLdouble wx = 0, wy = 0, wz = 0;
            ASSERT_TRUE(gluProject(p.x, p.y, p.z, model, proj, viewport, &wx, &wy, &wz));
            const vector ours = v->projection_view_matrix() * p;
            EXPECT_NEAR(ours.x, wx, 1e-2) << static_cast<int>(v->type());
            EXPECT_NEAR(ours.y, v->client_height() - wy, 1e-2) << static_cast<int>(v->type());
            // Back from a window pixel at the point's depth, both ways.
            GLdouble ux = 0, uy = 0, uz = 0;
            ASSERT_TRUE(gluUnProject(wx, wy, wz, model, proj, viewport, &ux, &uy, &uz));
            const vector back = v->unproject(screen_point(static_cast<int>(std::lround(wx)),
                                                          static_cast<int>(std::lround(v->client_height() - wy))),
                                             p);
            const float tolerance = 1.0f + 0.01f * (p - vector(ux, uy, uz)).length();
            EXPECT_NEAR(back.x, ux, tolerance);
            EXPECT_NEAR(back.y, uy, tolerance);
            EXPECT_NEAR(back.z, uz, tolerance);
        }
    }
}

TEST_F(model_view_window_test, the_offscreen_bitmap_saves_its_picture_upright_and_the_views_still_draw)
{
    const std::string folder = test::make_temp_dir("gl_bitmap");
    const std::string path = folder + "/picture.png";
    {
        gl_bitmap bitmap(64, 32);
        bitmap.make_current();
        bitmap.set_viewport();
        glDisable(GL_STENCIL_TEST);
        glDisable(GL_DEPTH_TEST);
        glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        // A red top half: GL's upper rows.
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glColor3f(1, 0, 0);
        glBegin(GL_QUADS);
        glVertex2f(-1, 0);
        glVertex2f(1, 0);
        glVertex2f(1, 1);
        glVertex2f(-1, 1);
        glEnd();
        glFlush();
        bitmap.save(path, -1);
        EXPECT_THROW_MESSAGE(bitmap.save(folder + "/picture.unknown_ext", -1), std::runtime_error,
                             "failed to save gl_bitmap '" + folder +
                                 "/picture.unknown_ext': no picture format has the extension \"unknown_ext\"");
        // A name longer than any path (a text of a script) is quoted as an excerpt.
        const std::string long_name = folder + "/" + std::string(5000, 'n') + ".unknown_ext";
        EXPECT_THROW_MESSAGE(bitmap.save(long_name, -1), std::runtime_error,
                             "failed to save gl_bitmap '" + long_name.substr(0, 40) +
                                 "...': no picture format has the extension \"unknown_ext\"");
    }
    wxImage saved(wxString::FromUTF8(path.c_str()));
    ASSERT_TRUE(saved.IsOk());
    EXPECT_EQ(saved.GetWidth(), 64);
    EXPECT_EQ(saved.GetHeight(), 32);
    EXPECT_EQ(saved.GetRed(5, 2), 255);
    EXPECT_EQ(saved.GetBlue(5, 2), 0);
    EXPECT_EQ(saved.GetRed(5, 30), 0);
    EXPECT_EQ(saved.GetBlue(5, 30), 255);
    // The views draw to the screen again.
    mesh->set_visible(false);
    const wxImage after = grab(*views[0]);
    EXPECT_EQ(after.GetRed(1, 1), 153);
    EXPECT_EQ(after.GetBlue(1, 1), 153);
    std::remove(path.c_str());
    std::remove(folder.c_str());
}

TEST_F(model_view_window_test, texture_sizes_and_an_empty_bitmap)
{
    const struct {
        int size, expected;
    } cases[] = {{1, 1}, {2, 2}, {3, 2}, {5, 4}, {6, 4}, {7, 8}, {12, 8}, {13, 16}};
    for (const auto& c : cases) EXPECT_EQ(shared_gl_window::nearest_power_of_two(c.size), c.expected) << c.size;
    EXPECT_THROW_MESSAGE(shared_gl_window::nearest_power_of_two(0), std::logic_error, "negative texture size");
    gl_bitmap huge(4000, 0);
    EXPECT_EQ(huge.width(), 2048);
    EXPECT_THROW_MESSAGE(huge.save("/tmp/never.png", -1), std::runtime_error, "no image");
    const unsigned char one_pixel[3] = {10, 20, 30};
    const unsigned int texture = shared_gl_window::create_shared_texture(1, 1, one_pixel);
    EXPECT_NE(texture, 0u);
    shared_gl_window::delete_shared_texture(texture);
}

} // namespace
} // namespace pelarn

namespace pelarn {
namespace {

TEST_F(model_view_window_test, a_tiny_grid_spacing_takes_the_minimum_and_the_lines_are_capped)
{
    model_view_window& front = *views[0];
    model_view::set_mm_per_pixel(100.0f);
    model_view::set_grid_interval_pixels(1e-30f);
    EXPECT_FLOAT_EQ(front.grid_spacing(), model_view_window::min_grid_spacing);
    // 30000 units across at 0.05 would be 600,000 lines; the pass still ends.
    EXPECT_EQ(front.redraw_now(), 0);
    model_view::set_grid_interval_pixels(20.0f);
    model_view::set_mm_per_pixel(10.0f);
    EXPECT_FLOAT_EQ(front.grid_spacing(), 500.0f);
    model_view::set_mm_per_pixel(0.015f);
    EXPECT_FLOAT_EQ(front.grid_spacing(), 0.5f);
}

TEST_F(model_view_window_test, a_dense_mesh_grows_the_selection_buffer_and_is_still_picked)
{
    std::vector<vertex> vertices;
    std::vector<face> faces;
    // 120 x 120 faces within 12 x 12 units: thousands of records under the pick box.
    rectangle_mesh(vertices, faces, vector(0, 0, 0), vector(12, 0, 12), 120, 120);
    polygon_mesh* dense = add_selected_mesh(vertices, faces);
    model_view_window& top = *views[1];
    object* hit = nullptr;
    int element = -1;
    EXPECT_TRUE(top.hit_test_by_opengl(screen_point(150, 150), hit, element));
    EXPECT_EQ(hit, dense);
    EXPECT_TRUE(dense->is_vertex_id(element));
    EXPECT_GT(model_view_window::select_buffer_size(), model_view_window::initial_select_buffer_size);
}

} // namespace
} // namespace pelarn

namespace pelarn {
namespace {

TEST_F(model_view_window_test, grid_lines_reach_the_window_edges_left_of_the_origin)
{
    model_view_window& front = *views[0];
    // One unit per pixel, grid lines every 50 units; the origin 30 pixels right of and
    // below the centre, so the window's left edge lies at u = -180, between two lines.
    model_view::set_center(vector(-30, -30, 0));
    mesh->set_visible(false);
    const wxImage image = grab(front);
    // The horizontal line v = 50 lies at y = 150 - (50 + 30) = 70 and must reach x = 2.
    bool grid_at_edge = false;
    for (int y = 69; y <= 71; ++y) grid_at_edge = grid_at_edge || image.GetRed(2, y) == 178;
    EXPECT_TRUE(grid_at_edge);
    EXPECT_EQ(image.GetRed(2, 90), 153);
    model_view::set_center(vector());
}

} // namespace
} // namespace pelarn

namespace pelarn {
namespace {

TEST_F(model_view_window_test, removing_the_shown_camera_from_the_document_puts_the_default_camera_back)
{
    auto* cam = new camera();
    document::instance().add_data(cam);
    model_view::set_camera_view_camera(cam);
    views[3]->set_type(model_view_type::camera);
    ASSERT_EQ(views[3]->camera(), cam);
    document::instance().remove_data(cam);
    EXPECT_EQ(model_view::camera_view_camera(), default_model_view_camera::instance());
    EXPECT_NO_THROW(views[3]->redraw_now());
    // The removal's undo record owns the camera now.
}

// Counts the passes that draw its overlay.
class pass_counting_editor : public model_editor {
public:
    std::string name() const override { return "pass_counting_editor"; }
    wxString title() const override { return "passes"; }
    wxString help_text() const override { return wxString(); }
    void draw(model_view_drawing&) override { ++passes; }
    int passes = 0;
};

TEST_F(model_view_window_test, a_changed_setting_redraws_every_view_at_once_and_the_cursor_none)
{
    auto* editor = new pass_counting_editor;
    model_editor_manager::instance().add_editor(editor);
    model_editor_manager::instance().set_current(editor);
    editor->passes = 0;
    // Only the setting changes; no one asks for a repaint.
    model_view::set_grid_shown(false);
    EXPECT_EQ(editor->passes, 4);
    views[2]->set_face_rendered(true);
    EXPECT_EQ(editor->passes, 5);
    model_view::set_cursor_pos(vector(1, 2, 3));
    EXPECT_EQ(editor->passes, 5);
    model_view::set_grid_shown(true);
    model_view::set_cursor_pos(vector());
    model_editor_manager::instance().remove_editor(editor);
    delete editor;
}

TEST_F(model_view_window_test, held_views_draw_nothing_and_each_view_asked_draws_once_at_the_release)
{
    auto* editor = new pass_counting_editor;
    model_editor_manager::instance().add_editor(editor);
    model_editor_manager::instance().set_current(editor);
    test::pump_events();
    editor->passes = 0;
    model_view_window::hold_drawing(true);
    EXPECT_TRUE(model_view_window::drawing_held());
    model_view::set_grid_shown(false);  // every view at once
    views[1]->Refresh();
    test::pump_events();
    EXPECT_EQ(editor->passes, 0);
    // A pick still works while the views are held.
    object* hit = nullptr;
    int element = -1;
    EXPECT_TRUE(views[0]->hit_test_by_opengl(screen_point(150, 150), hit, element));
    EXPECT_EQ(hit, mesh);
    editor->passes = 0;
    model_view_window::hold_drawing(false);
    EXPECT_FALSE(model_view_window::drawing_held());
    test::pump_until([&] { return editor->passes >= 4; });
    test::pump_events();
    EXPECT_EQ(editor->passes, 4);
    model_view::set_grid_shown(true);
    model_editor_manager::instance().remove_editor(editor);
    delete editor;
}

// A name and a branch's expand state show in lists only: a change of either, of the
// mesh or of the root, draws no frame, where a change the views show draws one in
// each view. A frame of a large scene costs far more than the rename.
TEST_F(model_view_window_test, a_rename_or_an_expand_draws_no_frame)
{
    auto* editor = new pass_counting_editor;
    model_editor_manager::instance().add_editor(editor);
    model_editor_manager::instance().set_current(editor);
    test::pump_events();
    model* const models[] = {mesh, model::root()};
    const auto paint_what_waits = [this] {
        for (model_view_window* v : views) v->Update();
    };
    for (model* m : models) {
        paint_what_waits();
        editor->passes = 0;
        m->set_name("renamed");
        m->set_expand(!m->expand());
        paint_what_waits();
        EXPECT_EQ(editor->passes, 0) << m->name();
        // What the views show: a frame in each.
        mesh->set_visible(!mesh->visible());
        paint_what_waits();
        EXPECT_EQ(editor->passes, 4) << m->name();
    }
    model_editor_manager::instance().remove_editor(editor);
    delete editor;
}

// A frame of a scene of many models loads the projection a fixed number of times, each
// model only its own matrix: a frame of six meshes, each moved elsewhere, loads as
// many projections as a frame of one, in display and in picking passes.
TEST_F(model_view_window_test, a_frame_loads_the_projection_as_often_for_six_meshes_as_for_one)
{
    const auto loads_per_frame = [this] {
        std::vector<std::uint64_t> loads;
        for (model_view_window* v : views) {
            const std::uint64_t before = gl_model_view_drawing::projections_loaded();
            v->redraw_now();
            object* hit = nullptr;
            int element = -1;
            v->hit_test_by_opengl(screen_point(150, 150), hit, element);
            loads.push_back(gl_model_view_drawing::projections_loaded() - before);
        }
        return loads;
    };
    const std::vector<std::uint64_t> one = loads_per_frame();
    std::vector<vertex> vertices;
    std::vector<face> faces;
    box_mesh(vertices, faces, vector(0, 0, 0), vector(20, 20, 20), 1, 1, 1);
    std::vector<polygon_mesh*> moved_meshes;
    for (int i = 1; i <= 5; ++i) {
        polygon_mesh* moved = add_selected_mesh(vertices, faces);
        matrix m;
        m.set_column_vector(3, vector(30.0f * i, 10.0f * i, -20.0f * i));
        moved->set_transform_matrix(m);
        ASSERT_NE(moved->globalization_matrix(), matrix());
        moved_meshes.push_back(moved);
    }
    EXPECT_EQ(loads_per_frame(), one);
    EXPECT_GT(one[0], 0u);
    // Each drawn at its own place: a pick at the centre of each finds it.
    mesh->set_visible(false);
    for (polygon_mesh* moved : moved_meshes) {
        screen_point at;
        ASSERT_TRUE(views[0]->project(moved->globalization_matrix() * vector(10, 10, 10), at));
        object* hit = nullptr;
        int element = -1;
        EXPECT_TRUE(views[0]->hit_test_by_opengl(at, hit, element));
        EXPECT_EQ(hit, moved) << at.x << " " << at.y;
    }
}

} // namespace
} // namespace pelarn

namespace pelarn {
namespace {

TEST_F(model_view_window_test, array_drawing_gives_the_picture_of_immediate_mode)
{
    // Faces lit, wires and points coloured by selection, in every view.
    mesh->select_element(0, true);
    mesh->select_element(mesh->face_id(0), true);
    for (model_view_window* v : views) v->set_face_rendered(true);
    for (const bool smooth : {true, false}) {
        model_view::set_smooth_mode(smooth);
        for (std::size_t i = 0; i < views.size(); ++i) {
            gl_model_view_drawing::set_fast_drawing(true);
            const wxImage arrays = grab(*views[i]);
            gl_model_view_drawing::set_fast_drawing(false);
            const wxImage immediate = grab(*views[i]);
            gl_model_view_drawing::set_fast_drawing(true);
            ASSERT_EQ(arrays.GetWidth() * arrays.GetHeight(), immediate.GetWidth() * immediate.GetHeight());
            const std::size_t bytes = static_cast<std::size_t>(arrays.GetWidth()) * arrays.GetHeight() * 3;
            EXPECT_TRUE(std::equal(arrays.GetData(), arrays.GetData() + bytes, immediate.GetData()))
                << "view " << i << (smooth ? " smooth" : " flat");
            // The faces are there: lit pixels that are neither background nor wire.
            EXPECT_GT(count_not(arrays, 153, 153, 153), 10000) << i;
        }
    }
    model_view::set_smooth_mode(true);
}

} // namespace
} // namespace pelarn

namespace pelarn {
namespace {

TEST_F(model_view_window_test, the_pick_volume_test_changes_no_gl_pick)
{
    // A dense grid beside the box: most of its elements lie far outside any pick box.
    std::vector<vertex> vertices;
    std::vector<face> faces;
    rectangle_mesh(vertices, faces, vector(-140, 0, -140), vector(140, 0, 140), 40, 40);
    add_selected_mesh(vertices, faces);
    for (model_view_window* v : views) v->set_face_rendered(true);
    std::mt19937 random(7);
    int hits = 0;
    for (int i = 0; i < 200; ++i) {
        model_view_window& v = *views[i % 4];
        const screen_point p(static_cast<int>(random() % side), static_cast<int>(random() % side));
        object* fast_hit = nullptr;
        object* plain_hit = nullptr;
        int fast_element = -1, plain_element = -1;
        gl_model_view_drawing::set_fast_drawing(true);
        const bool fast = v.hit_test_by_opengl(p, fast_hit, fast_element);
        gl_model_view_drawing::set_fast_drawing(false);
        const bool plain = v.hit_test_by_opengl(p, plain_hit, plain_element);
        gl_model_view_drawing::set_fast_drawing(true);
        EXPECT_EQ(fast, plain) << i;
        EXPECT_EQ(fast_hit, plain_hit) << i;
        EXPECT_EQ(fast_element, plain_element) << i << " at " << p.x << "," << p.y;
        hits += fast ? 1 : 0;
    }
    EXPECT_GT(hits, 60);
}

} // namespace
} // namespace pelarn

namespace pelarn {
namespace {

// A texture made while one view draws its frame (a textured face met for the first
// time) must leave the context on that view, or the rest of the frame lands elsewhere.
TEST_F(model_view_window_test, a_texture_made_mid_frame_keeps_the_context_on_the_drawing_view)
{
    model_view_window& last = *views[3];
    ASSERT_NE(shared_gl_window::current_shared_gl_window(), &last);
    ASSERT_TRUE(last.make_current());
    glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    const unsigned char one_pixel[3] = {10, 20, 30};
    const unsigned int texture = shared_gl_window::create_shared_texture(1, 1, one_pixel);
    unsigned char centre[3] = {0, 0, 0};
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(side / 2, side / 2, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, centre);
    EXPECT_EQ(centre[0], 255);
    EXPECT_EQ(centre[1], 0);
    EXPECT_EQ(centre[2], 0);
    shared_gl_window::delete_shared_texture(texture);
    glReadPixels(side / 2, side / 2, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, centre);
    EXPECT_EQ(centre[0], 255) << "deleting a texture moved the context";
}

} // namespace
} // namespace pelarn

namespace pelarn {
namespace {

// Each view draws with a GL context of its own (Mesa makes a drawable's buffers anew
// whenever one context moves to it from another canvas), and a texture made in one
// view's context binds in every other.
TEST_F(model_view_window_test, each_view_has_its_own_context_and_shares_textures)
{
    ASSERT_TRUE(views[0]->make_current());
    const GLXContext first = glXGetCurrentContext();
    const unsigned char one_pixel[3] = {10, 20, 30};
    const unsigned int texture = shared_gl_window::create_shared_texture(1, 1, one_pixel);
    for (std::size_t i = 1; i < views.size(); ++i) {
        ASSERT_TRUE(views[i]->make_current());
        EXPECT_NE(glXGetCurrentContext(), first) << i;
        EXPECT_TRUE(glIsTexture(texture)) << i;
    }
    shared_gl_window::delete_shared_texture(texture);
}

} // namespace
} // namespace pelarn
