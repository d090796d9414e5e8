// The ambient light: a constant term for renders and the views, with one element
// that only places its symbol.
#include <gtest/gtest.h>

#include "core/model_view_drawing.h"
#include "models/ambient_light.h"
#include "models/light_test_fixture.h"
#include "models/model_view_light.h"
#include "support/test_helpers.h"

namespace pelarn::test {
namespace {

using ambient_light_test = light_test;

// The light is built on its own and never added to the document, so what is read here comes from
// its constructor. The later tests start from these values, such as intensity 0.2 times white
// giving 0.2 in each channel.
TEST_F(ambient_light_test, a_new_light_is_a_fifth_of_white_at_the_origin)
{
    ambient_light light;
    EXPECT_EQ(light.intensity(), 0.2f);
    EXPECT_EQ(light.color(), color_t<float>(1, 1, 1));
    EXPECT_TRUE(light.used_in_model_view());
    EXPECT_TRUE(light.used_in_rendering());
    EXPECT_TRUE(light.is_used_in_rendering());
    EXPECT_EQ(light.pos(), vector());
    EXPECT_EQ(light.light_type(), rendering_light::ambient_light_type);
    // Asking for a sample count is an error instead of an answer of zero, so a caller has to tell
    // this kind of light apart before it asks.
    EXPECT_THROW_MESSAGE(light.sampling_count(), std::logic_error, "this is a ambient light");
}

TEST_F(ambient_light_test, every_point_gets_the_same_light_wherever_the_light_stands)
{
    ambient_light light;
    rendering_scene scene(light_test_seed);
    // Two places of the light are combined with two shaded points, so a falloff with distance or a
    // dependence on the position would show in one of the four results.
    for (const vector& at : {vector(), vector(400, -20, 3)}) {
        light.set_pos_local(at);
        light.prepare(scene);
        for (const vector& x : {vector(), vector(1e4f, 5, -3)}) {
            // Direction and density start at values other than the expected ones, which shows that
            // illuminate writes both of them.
            vector wi(1, 1, 1);
            float pdf = 0.0f;
            EXPECT_EQ(light.illuminate(light_test_hit(x), scene, wi, pdf), color_t<float>(0.2f, 0.2f, 0.2f));
            // The zero vector stands for no direction, and a density of 1 leaves a contribution
            // unchanged when divided by it.
            EXPECT_EQ(wi, vector());
            EXPECT_EQ(pdf, 1.0f);
        }
    }
}

TEST_F(ambient_light_test, its_one_element_is_the_position_and_is_a_point)
{
    ambient_light light;
    EXPECT_THROW_MESSAGE(light.select_element(2, true), std::invalid_argument, "not an element id of this light");
    EXPECT_THROW_MESSAGE(light.element_position(0), std::invalid_argument, "not an element id of this light");
    EXPECT_FALSE(light.pos_select());
    // The mask names kinds of elements. The position is a point, so a mask of lines alone leaves
    // it unselected.
    light.select_all_elements(true, model::line_elements);
    EXPECT_FALSE(light.pos_select());
    light.select_all_elements(true, 7);
    EXPECT_TRUE(light.is_element_selected(ambient_light::position_element));
    // The position was selected just above, so inverting the point kind switches it off again.
    light.invert_element_selection(model::point_elements);
    EXPECT_FALSE(light.pos_select());
}

TEST_F(ambient_light_test, the_selection_centre_is_the_position_when_it_counts)
{
    ambient_light light;
    light.set_pos_local(vector(1, 2, 3));
    // The count starts at -1 to show that 0 is really written. A caller needs the count, since the
    // zero vector returned for an empty selection could also be a real centre at the origin.
    int count = -1;
    EXPECT_EQ(light.selection_center(true, &count), vector());
    EXPECT_EQ(count, 0);
    EXPECT_EQ(light.selection_center(false, &count), vector(1, 2, 3));
    EXPECT_EQ(count, 1);
    const pelarn::bounding_box box = light.bounding_box();
    EXPECT_EQ(box.min_x, 1.0f);
    EXPECT_EQ(box.max_z, 3.0f);
}

TEST_F(ambient_light_test, its_own_matrix_and_position_fire_the_global_position)
{
    auto* light = add_light<ambient_light>(root());
    std::vector<std::string> names;
    const boost::signals2::scoped_connection c =
        model::model_property_changed.connect([&](const property_event_args& e) { names.push_back(e.name()); });
    light->set_pos_local(vector(0, 1, 0));
    light->set_pos_select(true);
    // The order is part of the check: the local value is announced before the global one, and the
    // flag before the general selection event.
    EXPECT_EQ(names, (std::vector<std::string>{"pos_local", "pos", "pos_select", "element_selection"}));
    names.clear();
    light->set_transform_matrix(translation(vector(3, 0, 0)));
    // Other events may come with a matrix change, so the test asks just that the global position
    // is among them.
    EXPECT_NE(std::find(names.begin(), names.end(), "pos"), names.end());
    EXPECT_EQ(light->pos(), vector(3, 1, 0));
}

TEST_F(ambient_light_test, resetting_the_matrix_keeps_the_position_as_one_undo_step)
{
    auto* light =
        add_light<ambient_light>(add_group("g", root(), translation(vector(10, 0, 0))), translation(vector(0, 5, 0)));
    // Building the scene may leave records, and the count below is to cover the reset alone.
    hist().clear();
    light->reset_matrix();
    EXPECT_EQ(light->pos(), vector(10, 5, 0));
    // The parent's shift by 10 along x is cancelled as well as the light's own shift by 5 along y,
    // so the local position has to become (10, 5, 0) for the light to stay in place.
    EXPECT_EQ(light->globalization_matrix(), matrix());
    EXPECT_EQ(hist().count(), 1);
    ASSERT_TRUE(hist().undo());
    EXPECT_EQ(light->pos_local(), vector());
    EXPECT_EQ(light->pos(), vector(10, 5, 0));
}

TEST_F(ambient_light_test, the_symbol_picks_within_its_size)
{
    ambient_light light;
    int id = 0;
    int layer = 0;
    float depth = 1.0f;
    // 100 units are 10 pixels in the test view, added to the range.
    ASSERT_TRUE(light.hit_test(screen_point(11, 0), 2, 0, view(), &id, &layer, &depth));
    EXPECT_EQ(id, ambient_light::position_element);
    EXPECT_EQ(layer, model_view_drawing::point_layer);
    EXPECT_EQ(depth, 0.0f);
    // The reach is the range of 2 plus the symbol's 10 pixels, 12 in all: 11 hits and 13 misses.
    EXPECT_FALSE(light.hit_test(screen_point(13, 0), 2, 0, view(), &id, &layer, &depth));
}

TEST_F(ambient_light_test, the_view_gets_an_ambient_term_only_from_a_visible_light)
{
    model* hidden = add_group("hidden", root());
    auto* light = add_light<ambient_light>(hidden);
    light->set_color(color_t<float>(1, 0.5f, 0));
    light->set_intensity(0.5f);
    model_view_light_setting setting(2, nullptr);
    light->setup_light(setting);
    EXPECT_FALSE(setting.disabled());
    // The term is colour times intensity: 1, 0.5 and 0 times 0.5 give 0.5, 0.25 and 0.
    EXPECT_EQ(setting.ambient(), color_t<float>(0.5f, 0.25f, 0));
    EXPECT_EQ(setting.diffuse(), color_t<float>());
    EXPECT_EQ(setting.specular(), color_t<float>());
    EXPECT_TRUE(setting.directional());
    // The parent is hidden while the light's own flag stays set, so setup_light has to ask for
    // visibility through the ancestors.
    hidden->set_visible(false);
    model_view_light_setting off(2, nullptr);
    light->setup_light(off);
    EXPECT_TRUE(off.disabled());
}

} // namespace
} // namespace pelarn::test
