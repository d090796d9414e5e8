// What each kind of light draws with the wire figures, and the OpenGL lights that the
// positional kinds set up for the views.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <sstream>

#include "core/pelarn_config.h"
#include "core/recording_model_view_drawing.h"
#include "models/ambient_light.h"
#include "models/directional_light.h"
#include "models/light_drawing.h"
#include "models/light_math.h"
#include "models/light_test_fixture.h"
#include "models/line_light.h"
#include "models/model_edit_mode.h"
#include "models/model_view_light.h"
#include "models/plane_light.h"
#include "models/point_light.h"
#include "models/polygon_mesh.h"
#include "support/test_helpers.h"

namespace pelarn::test {
namespace {

// One primitive as the drawing received it, with the state it was drawn in.
struct primitive {
    // Stays -1 in the running state; a real kind is filled in only in the copy that a "begin" call
    // puts in the list.
    int kind = -1;
    int element = 0;
    int layer = 0;
    color_t<float> color;
    std::vector<vector> vertices;
};

// Replays the recorded calls into primitives.
std::vector<primitive> primitives_of(const recording_model_view_drawing& d)
{
    // Layer, element and colour stay in force from one primitive to the next, as in the drawing
    // itself, so they are kept in one running state. Calls not handled below, such as set_matrix,
    // are passed over: the vertices are the numbers as drawn, with no matrix applied.
    std::vector<primitive> list;
    primitive state;
    for (const std::string& call : d.calls) {
        std::istringstream in(call);
        std::string name;
        in >> name;
        if (name == "set_layer") {
            in >> state.layer;
        } else if (name == "set_drawn_element") {
            // The first word names the object and is read only to get past it to the element id.
            std::string object;
            in >> object >> state.element;
        } else if (name == "set_color") {
            in >> state.color.r >> state.color.g >> state.color.b;
        } else if (name == "begin") {
            // Takes a snapshot of the state, so later changes of colour or layer do not reach back
            // into this primitive. The running state never receives vertices, so each copy starts
            // without them.
            list.push_back(state);
            in >> list.back().kind;
        } else if (name == "vertex") {
            vector v;
            in >> v.x >> v.y >> v.z;
            // Relies on a "begin" having come before; with an empty list, back() would be
            // undefined.
            list.back().vertices.push_back(v);
        }
    }
    return list;
}

// Measures the straight distance, limit included. A NaN in either point makes the comparison
// false, so it fails the check and does not slip through.
bool within_distance(const vector& a, const vector& b, float tolerance = 1e-2f)
{
    return (a - b).length() <= tolerance;
}

int count_of(const std::vector<primitive>& list, int kind)
{
    int n = 0;
    for (const primitive& p : list)
        n += p.kind == kind;
    return n;
}

// --- the kinds ---

class light_drawing_test : public light_test {
protected:
    void SetUp() override
    {
        // The common fixture is set up first, then the four colours are put into the shared
        // configuration. They all differ, so a recorded colour tells which entry it was taken
        // from.
        light_test::SetUp();
        pelarn_config& config = pelarn_config::instance();
        config.set_color("color.unselected_model", unselected_model);
        config.set_color("color.selected_model", selected_model);
        config.set_color("color.selected_element", selected_element);
        config.set_color("color.unselected_element", unselected_element);
    }

    static void element_mode()
    {
        // Draws made before this call are in model mode, so a test can record both modes with the
        // same light.
        model_edit_mode::set_source([] { return model_edit_mode::elements; });
    }

    const color_t<float> unselected_model{0.1f, 0.1f, 0.1f};
    const color_t<float> selected_model{0.2f, 0.2f, 0.2f};
    const color_t<float> selected_element{0.3f, 0.3f, 0.3f};
    const color_t<float> unselected_element{0.4f, 0.4f, 0.4f};
};

TEST_F(light_drawing_test, a_light_draws_its_symbol_and_an_arrow_whose_tip_is_the_focus)
{
    auto* light = add_light<directional_light>(root());
    light->set_pos_local(vector(0, 0, 500));
    recording_model_view_drawing d;
    light->draw(d);
    // rfind with position 0 is a test for a prefix: the matrix must be the very first call, ahead
    // of any vertex. Only its first eight numbers are compared.
    EXPECT_EQ(d.calls.front().rfind("set_matrix 1 0 0 0 0 1 0 0", 0), 0u);
    const auto list = primitives_of(d);
    EXPECT_EQ(count_of(list, model_view_drawing::points), 0);
    // The symbol: three loops of radius 100 about the position, then its rays.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(list[i].element, light_base::position_element);
        EXPECT_EQ(list[i].layer, model_view_drawing::line_layer);
        EXPECT_EQ(list[i].color, unselected_model);
        for (const vector& v : list[i].vertices)
            EXPECT_NEAR((v - vector(0, 0, 500)).length(), 100.0f, 1e-2f);
    }
    // The order of the list is relied on: 0 to 2 are the loops, 3 the rays, 4 the shaft, 5 the
    // base of the arrow head and 6 its sides. The head is 100 long and 50 in radius, so with the
    // tip at z = 1000 its base lies at z = 900.
    const primitive& shaft = list[4];
    EXPECT_EQ(shaft.element, light_base::focus_element);
    EXPECT_TRUE(within_distance(shaft.vertices[0], vector(0, 0, 500)));
    EXPECT_TRUE(within_distance(shaft.vertices[1], vector(0, 0, 1000)));
    const primitive& head_base = list[5];
    for (const vector& v : head_base.vertices) {
        EXPECT_NEAR(v.z, 900.0f, 1e-2f);
        EXPECT_NEAR(std::hypot(v.x, v.y), 50.0f, 1e-2f);
    }
    EXPECT_TRUE(within_distance(list[6].vertices.back(), vector(0, 0, 1000)));
}

TEST_F(light_drawing_test, element_mode_shows_the_points_in_their_selection_colours)
{
    auto* light = add_light<point_light>(root());
    light->set_select(true);
    light->set_focus_select(true);
    recording_model_view_drawing model_mode;
    light->draw(model_mode);
    // Outside element mode the light has one colour throughout; the selected focus must not show.
    for (const primitive& p : primitives_of(model_mode))
        EXPECT_EQ(p.color, selected_model);

    element_mode();
    recording_model_view_drawing d;
    light->draw(d);
    const auto list = primitives_of(d);
    // Points into `list`, which is const and outlives these pointers.
    std::vector<const primitive*> points;
    for (const primitive& p : list)
        if (p.kind == model_view_drawing::points) points.push_back(&p);
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points[0]->element, light_base::position_element);
    EXPECT_EQ(points[0]->color, unselected_element);
    EXPECT_TRUE(within_distance(points[0]->vertices[0], light->pos()));
    EXPECT_EQ(points[1]->element, light_base::focus_element);
    EXPECT_EQ(points[1]->color, selected_element);
    EXPECT_TRUE(within_distance(points[1]->vertices[0], light->focus()));
    // Looked up in the raw calls, because the replay into primitives drops the point size.
    EXPECT_NE(std::find(d.calls.begin(), d.calls.end(), "set_point_size 5"), d.calls.end());
}

TEST_F(light_drawing_test, a_point_light_shows_its_range_as_a_sphere_or_its_cone)
{
    auto* light = add_light<point_light>(root());
    // The position is still the origin, so the length of a vertex is its distance from the light
    // and the range is 600.
    light->set_focus_local(vector(0, 600, 0));
    recording_model_view_drawing sphere;
    light->draw(sphere);
    const auto bulb = primitives_of(sphere);
    // Symbol and rays (4), shaft (1), arrow head (2), then the three circles.
    ASSERT_EQ(bulb.size(), 10u);
    for (std::size_t i = 7; i < 10; ++i) {
        EXPECT_EQ(bulb[i].element, light_base::focus_element);
        for (const vector& v : bulb[i].vertices)
            EXPECT_NEAR(v.length(), 600.0f, 1e-1f);
    }

    light->set_is_spot_light(true);
    // The angle is the full opening of the cone, so the figure uses 30° on each side: the base
    // circle lies at about y = 519.6 with radius 300.
    light->set_spot_angle(60.0f);
    recording_model_view_drawing cone;
    light->draw(cone);
    const auto spot = primitives_of(cone);
    // The same seven as before, then the base circle and the lines that run back to the tip at the
    // light's position.
    ASSERT_EQ(spot.size(), 9u);
    // The base circle: 600 cos 30° along the direction, of radius 600 sin 30°.
    for (const vector& v : spot[7].vertices) {
        EXPECT_NEAR(v.y, 600.0f * std::cos(light_pi / 6), 1e-1f);
        EXPECT_NEAR(std::hypot(v.x, v.z), 300.0f, 1e-1f);
    }
    EXPECT_TRUE(within_distance(spot[8].vertices.back(), vector(0, 0, 0)));
}

TEST_F(light_drawing_test, a_plane_light_outlines_its_rectangle_on_the_line_layer)
{
    auto* light = add_light<plane_light>(root());
    recording_model_view_drawing d;
    light->draw(d);
    const auto list = primitives_of(d);
    ASSERT_FALSE(list.empty());
    // The outline has to come first and carries the position's id, so picking the rectangle picks
    // the position. What follows it is expected on the point layer, which is why the last loop
    // starts at 1.
    const primitive& outline = list[0];
    EXPECT_EQ(outline.kind, model_view_drawing::line_loop);
    EXPECT_EQ(outline.layer, model_view_drawing::line_layer);
    EXPECT_EQ(outline.element, light_base::position_element);
    const auto corners = light->corners();
    ASSERT_EQ(outline.vertices.size(), 4u);
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(within_distance(outline.vertices[i], corners[i])) << i;
    for (std::size_t i = 1; i < list.size(); ++i)
        EXPECT_EQ(list[i].layer, model_view_drawing::point_layer);
}

TEST_F(light_drawing_test, a_line_light_draws_its_ends_segment_focus_and_cylinder)
{
    auto* light = add_light<line_light>(root());
    light->set_select(true);
    // Selects the segment alone: it must take the selected colour while the first end keeps the
    // unselected one.
    light->set_line_select(true);
    element_mode();
    recording_model_view_drawing d;
    light->draw(d);
    const auto list = primitives_of(d);
    // Guards the fixed indices below and also size() - 3, which would wrap round to a huge
    // unsigned value for a shorter list.
    ASSERT_GE(list.size(), 3u);
    EXPECT_EQ(list[0].kind, model_view_drawing::points);
    EXPECT_EQ(list[0].layer, model_view_drawing::point_layer);
    EXPECT_EQ(list[0].element, line_light::first_element);
    EXPECT_EQ(list[0].color, unselected_element);
    EXPECT_EQ(list[2].kind, model_view_drawing::lines);
    EXPECT_EQ(list[2].element, line_light::line_element);
    EXPECT_EQ(list[2].layer, model_view_drawing::line_layer);
    EXPECT_EQ(list[2].color, selected_element);
    // The cylinder: circles of the radius about the segment at its two ends.
    const primitive& end_circle = list[list.size() - 3];
    EXPECT_EQ(end_circle.element, line_light::focus_element);
    // The segment runs along x from -500 to 500. The absolute value lets the circle stand at
    // either end, and its radius is measured across the segment, in y and z.
    for (const vector& v : end_circle.vertices) {
        EXPECT_NEAR(std::fabs(v.x), 500.0f, 1e-1f);
        EXPECT_NEAR(std::hypot(v.y, v.z), 1000.0f, 1e-1f);
    }
}

TEST_F(light_drawing_test, a_focus_on_the_position_leaves_out_the_arrow_head)
{
    auto* light = add_light<point_light>(root());
    // Position and focus now coincide, so the arrow has no direction and the range is zero.
    // Dividing by that length would give NaN or infinite vertices, which is what the loop looks
    // for; it does not count the primitives.
    light->set_focus_local(vector());
    recording_model_view_drawing d;
    light->draw(d);
    for (const primitive& p : primitives_of(d))
        for (const vector& v : p.vertices)
            EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z));
}

// --- OpenGL lights of the views ---

TEST_F(light_drawing_test, the_positional_kinds_set_up_their_view_lights)
{
    auto* directional = add_light<directional_light>(root());
    auto* point = add_light<point_light>(root());
    auto* plane = add_light<plane_light>(root());
    directional->set_color(color_t<float>(1, 0.5f, 0));
    directional->set_intensity(2.0f);

    model_view_light_setting d(0, nullptr);
    directional->setup_light(d);
    EXPECT_TRUE(d.directional());
    // For a directional light OpenGL takes the position as the direction towards the light, the
    // reverse of the (0, 0, 1) in which it shines.
    EXPECT_EQ(d.pos(), vector(0, 0, -1));
    // Colour times intensity: (1, 0.5, 0) * 2 = (2, 1, 0), with no cut at 1.
    EXPECT_EQ(d.diffuse(), color_t<float>(2, 1, 0));
    EXPECT_EQ(d.specular(), color_t<float>(2, 1, 0));
    EXPECT_EQ(d.ambient(), color_t<float>());

    point->set_pos_local(vector(0, 0, 400));
    model_view_light_setting p(1, nullptr);
    point->setup_light(p);
    EXPECT_FALSE(p.directional());
    EXPECT_EQ(p.pos(), vector(0, 0, 400));
    // The distance from the position at z = 400 to the focus at z = 1000.
    EXPECT_EQ(p.range(), 600.0f);
    // In OpenGL 180 means no cone at all; other cutoffs may not exceed 90.
    EXPECT_EQ(p.spot_cutoff(), 180.0f);
    point->set_is_spot_light(true);
    // Half of 200 is 100, beyond what OpenGL takes, so the cutoff is held just below 90. The same
    // setting is filled a second time and must show the new values.
    point->set_spot_angle(200.0f);
    point->setup_light(p);
    EXPECT_EQ(p.spot_cutoff(), 89.999f);
    EXPECT_EQ(p.spot_direction(), vector(0, 0, 1));

    model_view_light_setting one_side(2, nullptr);
    plane->setup_light(one_side);
    EXPECT_EQ(one_side.spot_cutoff(), 89.0f);
    // One side shines into the half space before the plane, through a cutoff of 89; both sides
    // need light all round, hence 180.
    plane->set_both_side(true);
    model_view_light_setting both(3, nullptr);
    plane->setup_light(both);
    EXPECT_EQ(both.spot_cutoff(), 180.0f);

    directional->set_used_in_model_view(false);
    model_view_light_setting off(4, nullptr);
    directional->setup_light(off);
    EXPECT_TRUE(off.disabled());
    // The point light itself is still visible and in use; hiding a model above it is enough to
    // switch it off.
    root()->set_visible(false);
    model_view_light_setting hidden(4, nullptr);
    point->setup_light(hidden);
    EXPECT_TRUE(hidden.disabled());
}

TEST_F(light_drawing_test, every_kind_of_light_and_nothing_else_answers_as_a_view_light)
{
    // The views ask each model whether it is a light, every frame: the answer must be
    // the one the class tree gives.
    std::vector<std::unique_ptr<model>> models;
    models.emplace_back(new directional_light());
    models.emplace_back(new point_light());
    models.emplace_back(new plane_light());
    models.emplace_back(new line_light());
    models.emplace_back(new ambient_light());
    for (const auto& m : models) {
        // Checked apart from the comparison below, which would also hold if both sides were null.
        // That comparison matters because a cast to another base may change the address.
        EXPECT_NE(m->view_light(), nullptr) << m->type()->name;
        EXPECT_EQ(m->view_light(), dynamic_cast<model_view_light*>(m.get())) << m->type()->name;
    }
    polygon_mesh mesh;
    EXPECT_EQ(mesh.view_light(), nullptr);
}

} // namespace
} // namespace pelarn::test
