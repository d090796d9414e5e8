// The line light: its points and derived values, length and radius editing, its four
// elements, its file form and its samples along the segment.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include <xercesc/dom/DOM.hpp>

#include "core/model_view_drawing.h"
#include "io/document_serializer.h"
#include "models/light_math.h"
#include "models/light_test_fixture.h"
#include "models/line_light.h"
#include "models/model_view_light.h"
#include "models/selection_region.h"
#include "support/test_helpers.h"
#include "util/xml_document.h"

namespace pelarn::test {
namespace {

// Compares by the length of the difference, so one tolerance covers all three components together.
// It suits points that went through matrix or scaling arithmetic; untouched points are compared
// exactly.
void expect_distance_near(const vector& actual, const vector& expected, float tolerance = 1e-3f)
{
    EXPECT_NEAR((actual - expected).length(), 0.0f, tolerance) << actual << " vs " << expected;
}

// Listens to the signal shared by all models, so `change` must touch only the light under test, or
// events of others join the list. The names keep the order of firing and repeats are kept.
std::vector<std::string> names_fired_by(const std::function<void()>& change)
{
    std::vector<std::string> names;
    // Declared after `names`, which its slot refers to, so it disconnects before the vector goes
    // away, also when `change` throws.
    const boost::signals2::scoped_connection c =
        model::model_property_changed.connect([&](const property_event_args& e) { names.push_back(e.name()); });
    change();
    return names;
}

// Holds the window points x <= 0 (world x, y are window pixels in the test view).
class left_half : public selection_region {
public:
    // The limit itself is inside, so with limit 0 a point at x = 0, such as the default focus,
    // counts as contained.
    explicit left_half(int limit) : limit_(limit) {}
    bool contains(const screen_point& q) const override { return q.x <= limit_; }

private:
    int limit_;
};

using line_light_test = light_test;

// The defaults put the ends at x = -500 and 500 and the focus at z = 1000; later tests count on
// these numbers.
TEST_F(line_light_test, a_new_light_is_a_segment_of_a_thousand_with_radius_a_thousand)
{
    line_light light;
    EXPECT_EQ(light.length(), 1000.0f);
    EXPECT_EQ(light.radius(), 1000.0f);
    EXPECT_EQ(light.line_pos(), vector(0, 0, 0));
    EXPECT_EQ(light.intensity(), 1.0f);
    EXPECT_EQ(light.shadow(), 1.0f);
    EXPECT_EQ(light.sampling_count(), 32);
    EXPECT_EQ(light.light_type(), rendering_light::area_light_type);
    for (int id = 1; id <= 4; ++id)
        EXPECT_FALSE(light.is_element_selected(id));
    // A clone carries the element selection along, unlike the file form, which drops it.
    light.set_focus_select(true);
    std::unique_ptr<model> copy(light.clone());
    EXPECT_TRUE(copy->is_element_selected(line_light::focus_element));
}

// Each changed point is announced first as its local value, then as its world value, then come the
// values derived from it. An end affects the midpoint, the radius and the length; the focus
// affects the radius alone. Listeners that refresh on a derived name depend on that event being
// fired.
TEST_F(line_light_test, each_point_fires_the_values_that_depend_on_it_in_order)
{
    auto* light = add_light<line_light>(root());
    EXPECT_EQ(names_fired_by([&] { light->set_first_pos_local(vector(-600, 0, 0)); }),
              (std::vector<std::string>{"first_pos_local", "first_pos", "line_pos_local", "line_pos", "radius_local",
                                        "radius", "length_local", "length"}));
    EXPECT_EQ(names_fired_by([&] { light->set_focus_local(vector(0, 0, 900)); }),
              (std::vector<std::string>{"focus_local", "focus", "radius_local", "radius"}));
    EXPECT_EQ(names_fired_by([&] { light->set_line_select(true); }),
              (std::vector<std::string>{"line_select", "element_selection"}));
}

// Growing from 1000 to 2000 pushes each end out by 500 along the segment and leaves the midpoint
// where it was. Two points change, yet a single undo must bring both back.
TEST_F(line_light_test, a_new_length_moves_both_ends_about_the_midpoint_in_one_step)
{
    auto* light = add_light<line_light>(root());
    // Adding the light may leave steps of its own, so the history is emptied before counting.
    hist().clear();
    light->set_length(2000.0f);
    expect_distance_near(light->first_pos(), vector(-1000, 0, 0));
    expect_distance_near(light->second_pos(), vector(1000, 0, 0));
    EXPECT_EQ(hist().count(), 1);
    ASSERT_TRUE(hist().undo());
    EXPECT_EQ(light->first_pos(), vector(-500, 0, 0));
    EXPECT_EQ(light->second_pos(), vector(500, 0, 0));
}

// The radius follows the distance of the focus from the segment, not the length of the offset from
// the midpoint. The offset (100, 0, 1000) is about 1005 long, but the distance is 1000, so a
// radius of 500 scales it by 0.5 to (50, 0, 500).
TEST_F(line_light_test, a_new_radius_scales_the_focus_offset_from_the_midpoint)
{
    auto* light = add_light<line_light>(root());
    light->set_focus_local(vector(100, 0, 1000));
    light->set_radius(500.0f);
    expect_distance_near(light->focus(), vector(50, 0, 500));
    EXPECT_NEAR(light->radius(), 500.0f, 1e-3f);
    // Radius zero drops the focus onto the midpoint. The offset then has no direction left to
    // scale, so the radius of 200 that follows changes nothing.
    light->set_radius(0.0f);
    EXPECT_EQ(light->focus(), light->line_pos());
    light->set_radius_local(200.0f);
    EXPECT_EQ(light->focus(), light->line_pos());
}

// With all three points at (7, 0, 0) both the segment and the focus offset have zero length, so
// there is no direction to stretch. The setters must neither divide by that zero nor record an
// empty undo step.
TEST_F(line_light_test, a_length_or_radius_without_a_direction_to_grow_in_leaves_the_light_alone)
{
    auto* light = add_light<line_light>(root());
    light->set_first_pos_local(vector(7, 0, 0));
    light->set_second_pos_local(vector(7, 0, 0));
    light->set_focus_local(vector(7, 0, 0));
    hist().clear();
    light->set_length(300.0f);
    light->set_length_local(300.0f);
    light->set_radius(300.0f);
    light->set_radius_local(300.0f);
    EXPECT_EQ(light->first_pos(), vector(7, 0, 0));
    EXPECT_EQ(light->second_pos(), vector(7, 0, 0));
    EXPECT_EQ(light->focus(), vector(7, 0, 0));
    EXPECT_EQ(hist().count(), 0);
}

// Other models may filter by the mask, but the line light takes all four elements both for
// `plane_elements` and for 0.
TEST_F(line_light_test, select_all_and_invert_take_every_element_whatever_the_mask)
{
    line_light light;
    light.select_all_elements(true, model::plane_elements);
    for (int id = 1; id <= 4; ++id)
        EXPECT_TRUE(light.is_element_selected(id));
    // One element is switched off first so that the inversion has a mixed state to work on: the
    // second end comes on and the other three go off.
    light.set_second_select(false);
    light.invert_element_selection(0);
    EXPECT_FALSE(light.first_select());
    EXPECT_TRUE(light.second_select());
    EXPECT_FALSE(light.line_select());
    EXPECT_FALSE(light.focus_select());
    // 5 and 0 lie just outside the valid ids 1 to 4. Both the query and the setter must refuse
    // them.
    EXPECT_THROW_MESSAGE(light.is_element_selected(5), std::invalid_argument, "not an element id of this light");
    EXPECT_THROW_MESSAGE(light.select_element(0, true), std::invalid_argument, "not an element id of this light");
}

// With limit 0 the first end (x = -500) and the focus (x = 0) are inside and the second end (x =
// 500) is not. The midpoint at x = 0 is inside too, which is not enough to select the segment.
// Limit 600 takes in both ends.
TEST_F(line_light_test, a_region_selects_the_segment_only_with_both_ends)
{
    line_light light;
    light.select_elements_in_region(left_half(0), view(), true, 0);
    EXPECT_TRUE(light.first_select());
    EXPECT_FALSE(light.second_select());
    EXPECT_FALSE(light.line_select());
    EXPECT_TRUE(light.focus_select());
    light.select_elements_in_region(left_half(600), view(), true, 0);
    EXPECT_TRUE(light.second_select());
    EXPECT_TRUE(light.line_select());
}

// The segment counts as a part that stands at its midpoint. All four parts give z = (0 + 0 + 0 +
// 1000) / 4 = 250; the second end and the focus give (500 / 2, 0, 1000 / 2). With nothing selected
// the result is the zero vector and a count of 0, so no division by zero takes place.
TEST_F(line_light_test, the_selection_centre_averages_the_parts_that_count)
{
    line_light light;
    int count = 0;
    EXPECT_EQ(light.selection_center(false, &count), vector(0, 0, 250));
    EXPECT_EQ(count, 4);
    EXPECT_EQ(light.selection_center(true, &count), vector());
    EXPECT_EQ(count, 0);
    light.set_second_select(true);
    light.set_focus_select(true);
    EXPECT_EQ(light.selection_center(true, &count), vector(250, 0, 500));
    EXPECT_EQ(count, 2);
    EXPECT_EQ(light.element_position(line_light::line_element), vector(0, 0, 0));
}

TEST_F(line_light_test, picking_tries_the_ends_then_the_segment_then_the_focus_line)
{
    line_light light;
    int id = 0;
    int layer = 0;
    // The cursor is 2 pixels from the end and also right on the segment, so this holds only while
    // the ends are tried first. The null depth shows that a caller may leave it out.
    ASSERT_TRUE(light.hit_test(screen_point(-498, 0), 3, 0, view(), &id, &layer, nullptr));
    EXPECT_EQ(id, line_light::first_element);
    EXPECT_EQ(layer, model_view_drawing::point_layer);
    ASSERT_TRUE(light.hit_test(screen_point(501, 1), 3, 0, view(), &id, &layer, nullptr));
    EXPECT_EQ(id, line_light::second_element);
    // The focus line runs from the midpoint, which the segment covers first.
    ASSERT_TRUE(light.hit_test(screen_point(0, 2), 3, 0, view(), &id, &layer, nullptr));
    EXPECT_EQ(id, line_light::line_element);
    EXPECT_EQ(layer, model_view_drawing::line_layer);
    // The default focus lies straight behind the midpoint in depth, so its line shrinks to one
    // window point under the segment. Moving it to y = 800 lays the line out in the window, where
    // (2, 400) is 2 pixels from it and far from the segment.
    light.set_focus_local(vector(0, 800, 0));
    ASSERT_TRUE(light.hit_test(screen_point(2, 400), 3, 0, view(), &id, &layer, nullptr));
    EXPECT_EQ(id, line_light::focus_element);
    EXPECT_EQ(layer, model_view_drawing::point_layer);
    EXPECT_FALSE(light.hit_test(screen_point(300, 300), 3, 0, view(), &id, &layer, nullptr));
}

// The reset rewrites the local points so that the world points stay put while the matrix becomes
// the identity. Points and matrix must be undone together, or the light would jump.
TEST_F(line_light_test, resetting_the_matrix_keeps_the_points_as_one_undo_step)
{
    matrix local;
    local.rotate(vector::x_dir(), 45.0f);
    local.translate(vector(1, 2, 3));
    auto* light = add_light<line_light>(root(), local);
    const vector first = light->first_pos();
    const vector focus = light->focus();
    hist().clear();
    light->reset_matrix();
    EXPECT_EQ(light->transform_matrix(), matrix());
    // The world points are recomputed through the old matrix, so they match only within rounding;
    // the undo restores stored values and is compared exactly.
    expect_distance_near(light->first_pos(), first);
    expect_distance_near(light->focus(), focus);
    EXPECT_EQ(hist().count(), 1);
    ASSERT_TRUE(hist().undo());
    EXPECT_EQ(light->first_pos_local(), vector(-500, 0, 0));
    EXPECT_EQ(light->transform_matrix(), local);
}

// The translation by z = 9 tells local from world: the written text has z = 0, and the light that
// reads it reaches z = 9 only because the matrix is stored as well.
TEST_F(line_light_test, the_file_holds_the_local_points_and_no_selection)
{
    auto* light = add_light<line_light>(root(), translation(vector(0, 0, 9)));
    light->set_first_select(true);
    xml_document file("urn:pelarn:document", "pelarn-document");
    xercesc::DOMElement* element = &append_element(file.root(), "object");
    document_serializer writer(element, nullptr, true);
    light->serialize(writer);
    std::vector<std::string> names;
    std::string first_text;
    for (const xercesc::DOMElement* e : child_elements(*element)) {
        names.push_back(attribute_of(*e, "name"));
        if (names.back() == "first_pos") first_text = text_of(*e);
    }
    // The whole list is compared, so a new, missing or moved entry fails here. The light's own
    // values come before those from "visible" on.
    EXPECT_EQ(names, (std::vector<std::string>{"first_pos", "second_pos", "focus", "color", "intensity", "shadow",
                                               "sampling_count", "used_in_model_view", "used_in_rendering", "visible",
                                               "expand", "matrix", "children", "name", "select"}));
    EXPECT_EQ(first_text, "-500 0 0");

    line_light read;
    document_serializer reader(element, nullptr, false);
    read.serialize(reader);
    EXPECT_FALSE(read.first_select());
    EXPECT_EQ(read.first_pos(), vector(-500, 0, 9));
}

// The view gets a point light: it has a position, is not directional, and its cutoff of 180
// degrees leaves no cone. Colour times intensity, (1, 0.5, 0) * 0.5, goes to diffuse and specular,
// and ambient stays black.
TEST_F(line_light_test, the_view_light_stands_at_the_midpoint_with_the_radius_as_range)
{
    auto* light = add_light<line_light>(root(), translation(vector(0, 5, 0)));
    light->set_color(color_t<float>(1, 0.5f, 0));
    light->set_intensity(0.5f);
    model_view_light_setting setting(0, nullptr);
    light->setup_light(setting);
    EXPECT_FALSE(setting.disabled());
    EXPECT_FALSE(setting.directional());
    EXPECT_EQ(setting.pos(), vector(0, 5, 0));
    EXPECT_EQ(setting.range(), 1000.0f);
    EXPECT_EQ(setting.spot_cutoff(), 180.0f);
    EXPECT_EQ(setting.diffuse(), color_t<float>(0.5f, 0.25f, 0));
    EXPECT_EQ(setting.specular(), color_t<float>(0.5f, 0.25f, 0));
    EXPECT_EQ(setting.ambient(), color_t<float>());
    light->set_used_in_model_view(false);
    // A fresh setting is used, so `disabled` can't be a leftover of the first call.
    model_view_light_setting off(1, nullptr);
    light->setup_light(off);
    EXPECT_TRUE(off.disabled());
}

TEST_F(line_light_test, samples_walk_the_segment_in_van_der_corput_order)
{
    line_light light;
    rendering_scene scene(light_test_seed);
    light.prepare(scene);
    const vector x(0, 1000, 0);
    const float expected_t[] = {0.5f, 0.25f, 0.75f, 0.125f};
    for (float t : expected_t) {
        vector wi;
        float pdf = 0.0f;
        light.illuminate(light_test_hit(x), scene, wi, pdf);
        // t weights the first end: t = 0.25 gives x = -125 + 375 = 250. The density is one over
        // the length of 1000, the same for every sample.
        const vector q = vector(-500, 0, 0) * t + vector(500, 0, 0) * (1.0f - t);
        expect_distance_near(wi, (q - x).get_normalized(), 1e-6f);
        EXPECT_EQ(pdf, 1.0f / 1000.0f);
    }
}

// Here `wi` is (0, -1, 0), so the cosine is 1 and the weight is 1 / (1 / 1000) = 1000. Red is then
// 1 * 2 * pi, green 0.5 * 2 * pi and blue 0.25 * 2 * pi.
TEST_F(line_light_test, a_sample_at_the_radius_facing_the_segment_gives_colour_times_intensity_times_pi)
{
    line_light light;
    light.set_color(color_t<float>(1, 0.5f, 0.25f));
    light.set_intensity(2.0f);
    rendering_scene scene(light_test_seed);
    light.prepare(scene);
    const vector n(0, -1, 0);
    vector wi;
    float pdf = 0.0f;
    // The first sample is the midpoint, the segment's nearest point to x.
    const color_t<float> l = light.illuminate(light_test_hit(vector(0, 1000, 0), n), scene, wi, pdf);
    const float weight = std::fabs(dot_product(n, wi)) / pdf;
    EXPECT_FLOAT_EQ(l.r * weight, 2.0f * light_pi);
    EXPECT_FLOAT_EQ(l.g * weight, light_pi);
    EXPECT_FLOAT_EQ(l.b * weight, 0.5f * light_pi);
}

} // namespace
} // namespace pelarn::test
