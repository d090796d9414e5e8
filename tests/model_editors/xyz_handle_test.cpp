// The handle's geometry in a view: orientation rules, which part a click picks, what
// it draws, how a handle drag turns it, and its menu commands.
#include "model_editors/xyz_handle.h"

#include <sstream>

#include "core/angle.h"
#include "core/document.h"
#include "core/recording_model_view_drawing.h"
#include "model_editors/editor_test_fixture.h"
#include "models/polygon_mesh_elements.h"
#include "models/root_model.h"

namespace pelarn::test {
namespace {

class xyz_handle_test : public editor_test {
protected:
    // Front view, 400 x 300 pixels, one unit per pixel: the handle at the origin is
    // 80 pixels long and centred on (200, 150).
    std::unique_ptr<model_view> view = wide_axis_view();

    static std::unique_ptr<model_view> wide_axis_view()
    {
        auto v = axis_view();
        v->set_client_size(400, 300);
        return v;
    }

    int pick(xyz_handle& h, int x, int y, float* depth = nullptr)
    {
        object* hit = nullptr;
        int part = -1;
        if (!h.hit_test(x, y, 2, *view, &hit, &part, nullptr, depth)) return -1;
        EXPECT_EQ(hit, &h);
        return part;
    }

    void press(xyz_handle& h, int part, screen_point from, screen_point to, bool shift)
    {
        view->set_pressed(&h, part);
        view->tracker().start = from;
        view->tracker().current = to;
        view->set_held_modifiers(shift ? mouse_drag_tracker::shift_key : 0);
    }
};

TEST_F(xyz_handle_test, set_matrix_keeps_unit_axes_and_no_translation)
{
    xyz_handle h(xyz_handle::cone_tips);
    matrix m;
    m.equally_scale(3.0f).rotate(vector(0, 0, 1), 30.0f).translate(vector(5, 6, 7));
    h.set_matrix(m);
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(h.matrix().column_vector(c).length(), 1.0f, 1e-6f);
    EXPECT_EQ(h.matrix().column_vector(3), vector());
    EXPECT_TRUE(near_vector(h.axis(0), vector(std::cos(to_radians(30.0f)), std::sin(to_radians(30.0f)), 0)));
    // An axis of length 0 cannot be made unit: the orientation stays.
    const matrix before = h.matrix();
    h.set_matrix(matrix().scale(vector(1, 0, 0), 0.0f));
    EXPECT_EQ(h.matrix(), before);
}

TEST_F(xyz_handle_test, clicks_pick_the_centre_and_the_outer_stretch_of_each_axis)
{
    xyz_handle h(xyz_handle::cone_tips);
    struct click {
        int x, y, part;
    };
    const click clicks[] = {
        {200, 150, xyz_handle::center_part},  // the centre
        {207, 150, xyz_handle::center_part},  // within 2 + 6 pixels of it
        {230, 150, -1},                       // the inner stretch of the x axis
        {250, 150, xyz_handle::x_part},       // 0.6 .. 1.0 along x: pixels 248 .. 280
        {280, 152, xyz_handle::x_part},
        {289, 150, -1},                       // beyond the tip and the range
        {200, 80, xyz_handle::y_part},        // y goes up the screen
        {200, 220, -1},
    };
    for (const click& c : clicks) EXPECT_EQ(pick(h, c.x, c.y), c.part) << c.x << ", " << c.y;
}

TEST_F(xyz_handle_test, an_axis_pointing_at_the_viewer_is_neither_drawn_nor_picked)
{
    xyz_handle h(xyz_handle::cone_tips);
    const xyz_handle::geometry g = h.geometry_in(*view);
    ASSERT_TRUE(g.valid);
    EXPECT_TRUE(g.shown[0]);
    EXPECT_TRUE(g.shown[1]);
    EXPECT_FALSE(g.shown[2]);  // the front view looks down the z axis
    recording_model_view_drawing d(false, view.get());
    h.draw(d);
    std::ostringstream z_tip;
    z_tip << "set_drawn_element " << static_cast<const void*>(&h) << " 2";
    int cones = 0;
    for (const std::string& call : d.calls) {
        EXPECT_NE(call, z_tip.str());
        cones += call == "begin " + std::to_string(model_view_drawing::triangle_fan);
    }
    EXPECT_EQ(cones, 2);
    EXPECT_EQ(d.calls.front(), "set_layer 0");
    // Turned a little, the z axis comes out and is drawn and picked.
    matrix turned;
    turned.rotate(vector(0, 1, 0), 30.0f);
    h.set_matrix(turned);
    EXPECT_TRUE(h.geometry_in(*view).shown[2]);
    const vector tip = h.geometry_in(*view).world * vector(0, 0, 0.8f);
    EXPECT_EQ(pick(h, static_cast<int>(200 + tip.x), static_cast<int>(150 - tip.y)), xyz_handle::z_part);
}

TEST_F(xyz_handle_test, each_kind_draws_its_own_tips_and_the_pressed_axis_in_yellow)
{
    struct kind_case {
        int kind;
        int primitive;
        std::size_t per_tip;
    };
    for (const kind_case& k : {kind_case{xyz_handle::cone_tips, model_view_drawing::triangle_fan, 2},
                               kind_case{xyz_handle::sphere_tips, model_view_drawing::quads, 1},
                               kind_case{xyz_handle::cube_tips, model_view_drawing::quads, 1}}) {
        xyz_handle h(k.kind);
        view->set_pressed(&h, xyz_handle::y_part);
        recording_model_view_drawing d(false, view.get());
        h.draw(d);
        // The yellow materials: the centre box and the pressed y tip; x keeps red.
        int yellow = 0, red = 0;
        for (const std::string& call : d.calls) {
            yellow += call == "set_flat_material 1 1 0";
            red += call == "set_flat_material 1 0 0";
        }
        EXPECT_EQ(yellow, 2) << k.kind;
        EXPECT_EQ(red, 1) << k.kind;
        view->set_pressed(nullptr, -1);
    }
}

TEST_F(xyz_handle_test, a_handle_drag_turns_by_the_pixels_in_15_degree_steps_with_shift)
{
    struct turn_case {
        int dx, dy;
        bool shift;
        float degrees;
    };
    const turn_case cases[] = {{21, 0, false, 21.0f}, {21, 0, true, 15.0f}, {22, 0, true, 30.0f},
                               {-8, 0, true, -15.0f}, {0, -40, false, 40.0f}, {10, 10, false, 0.0f}};
    for (const turn_case& c : cases) {
        xyz_handle h(xyz_handle::sphere_tips);
        h.begin_drag();
        // Pressed on the x axis tip: the turn is about the handle's x axis.
        press(h, xyz_handle::x_part, screen_point(260, 150), screen_point(260 + c.dx, 150 + c.dy), c.shift);
        h.rotate_by_drag(*view);
        const float a = to_radians(c.degrees);
        EXPECT_TRUE(near_vector(h.axis(1), vector(0, std::cos(a), std::sin(a)))) << c.dx << " " << c.shift;
        EXPECT_TRUE(near_vector(h.axis(0), vector(1, 0, 0)));
    }
    // Pressed on the centre: about the view direction (-z in the front view).
    xyz_handle h(xyz_handle::sphere_tips);
    h.begin_drag();
    press(h, xyz_handle::center_part, screen_point(200, 150), screen_point(290, 150), false);
    h.rotate_by_drag(*view);
    EXPECT_TRUE(near_vector(h.axis(0), vector(0, -1, 0)));
}

TEST_F(xyz_handle_test, constrain_keeps_the_part_along_the_pressed_axis)
{
    xyz_handle h(xyz_handle::cone_tips);
    matrix m;
    m.rotate(vector(0, 0, 1), 90.0f);
    h.set_matrix(m);
    EXPECT_TRUE(near_vector(h.constrain(vector(3, 4, 5), xyz_handle::x_part), vector(0, 4, 0)));
    EXPECT_TRUE(near_vector(h.constrain(vector(3, 4, 5), xyz_handle::z_part), vector(0, 0, 5)));
    EXPECT_EQ(h.constrain(vector(3, 4, 5), xyz_handle::center_part), vector(3, 4, 5));
    view->set_pressed(&h, xyz_handle::x_part);
    EXPECT_TRUE(near_vector(h.drag_axis(*view), vector(0, 1, 0)));
    view->set_pressed(nullptr, -1);
    EXPECT_TRUE(near_vector(h.drag_axis(*view), vector(0, 0, -1)));
}

TEST_F(xyz_handle_test, the_menu_resets_and_aligns_without_mirroring_onto_an_opposite_normal)
{
    xyz_handle h(xyz_handle::cone_tips);
    matrix turned;
    turned.rotate(vector(1, 1, 0), 40.0f);
    h.set_matrix(turned);
    h.on_menu(xyz_handle::default_direction_id);
    EXPECT_EQ(h.matrix(), matrix());

    h.set_matrix(turned);
    h.on_menu(xyz_handle::align_to_normal_id);  // nothing selected
    EXPECT_EQ(h.matrix(), matrix());

    // A quad facing down, its face selected in element mode.
    auto* mesh = new polygon_mesh();
    {
        polygon_mesh_elements e(mesh);
        for (const vector& p : {vector(0, 0, 0), vector(0, 0, 10), vector(10, 0, 10), vector(10, 0, 0)})
            e.vertices().emplace_back(p);
        e.faces().emplace_back(0, 3, 2, 1, nullptr, true);
        mesh->build_edges({});
    }
    document::instance().add_data(mesh);
    model::root()->add_child(mesh);
    mesh->set_select(true);
    model_editor_manager::instance().set_edit_mode(edit_mode::elements);
    int count = 0;
    const vector n = mesh->selection_normal(&count);
    ASSERT_GT(count, 0);
    ASSERT_TRUE(near_vector(n, vector(0, -1, 0))) << "the test face must face down";

    h.on_menu(xyz_handle::align_to_normal_id);
    const matrix m = h.matrix();
    EXPECT_TRUE(near_vector(h.axis(1), vector(0, -1, 0)));
    // Half a turn about x: x stays, z turns over; no mirror.
    EXPECT_TRUE(near_vector(h.axis(0), vector(1, 0, 0)));
    EXPECT_TRUE(near_vector(h.axis(2), vector(0, 0, -1)));
    EXPECT_NEAR(m.determinant(), 1.0f, 1e-5f);

    // From a tilted handle the y axis is turned onto the normal, again without mirror.
    h.set_matrix(turned);
    h.on_menu(xyz_handle::align_to_normal_id);
    EXPECT_TRUE(near_vector(h.axis(1), vector(0, -1, 0)));
    EXPECT_NEAR(h.matrix().determinant(), 1.0f, 1e-5f);
}

} // namespace
} // namespace pelarn::test
