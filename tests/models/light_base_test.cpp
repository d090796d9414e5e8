// The common part of the positional lights: points and directions, derived events,
// element selection and picking, the matrix reset and the file form. The directional
// light stands for the three kinds where they do not differ.
#include <gtest/gtest.h>

#include <algorithm>

#include <xercesc/dom/DOM.hpp>

#include "core/model_view_drawing.h"
#include "io/document_serializer.h"
#include "models/directional_light.h"
#include "models/light_test_fixture.h"
#include "models/plane_light.h"
#include "models/point_light.h"
#include "models/selection_region.h"
#include "support/test_helpers.h"
#include "util/xml_document.h"

namespace pelarn::test {
namespace {

// Compares the components one by one with an absolute tolerance, since points that went through a
// rotation carry float rounding. The checks do not stop the test, so a wrong vector reports each
// component that is off.
void expect_near(const vector& actual, const vector& expected, float tolerance = 1e-3f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// The names of the events that `sender` fires, in the order they start: the
// class-wide signal hears every model event before the model's own listeners can
// fire further ones.
class light_event_log {
public:
    // The callback keeps the address of this log, so a log has to stay where it was made.
    // Listening starts here: events fired while the light was being added to the document are not
    // in the list.
    explicit light_event_log(const model* sender)
        : connection_(model::model_property_changed.connect([this, sender](const property_event_args& e) {
              // The cast asks for the exact type stored in the sender, document_data*, and would
              // throw for a pointer to a derived type even if it meant the same object. The
              // light's own pointer is converted to that base for the comparison.
              if (boost::any_cast<document_data*>(e.sender()) == sender) names.push_back(e.name());
          }))
    {
    }

    std::vector<std::string> names;

private:
    // Declared after `names`, so it is destroyed first: the signal is disconnected before the
    // vector it appends to goes away.
    boost::signals2::scoped_connection connection_;
};

// Works in screen coordinates, with a strict comparison: a point exactly at x = 0 is outside.
class left_of_origin : public selection_region {
public:
    bool contains(const screen_point& q) const override { return q.x < 0; }
};

using light_base_test = light_test;

TEST_F(light_base_test, a_new_light_stands_at_the_origin_looking_up_the_z_axis)
{
    directional_light light;
    EXPECT_EQ(light.pos_local(), vector(0, 0, 0));
    EXPECT_EQ(light.focus_local(), vector(0, 0, 1000));
    // The direction is of unit length although the focus is 1000 units away; that distance is kept
    // in the two points.
    EXPECT_EQ(light.dir_local(), vector(0, 0, 1));
    EXPECT_EQ(light.color(), color_t<float>(1, 1, 1));
    EXPECT_EQ(light.intensity(), 1.0f);
    EXPECT_EQ(light.shadow(), 1.0f);
    EXPECT_TRUE(light.used_in_model_view());
    EXPECT_TRUE(light.used_in_rendering());
    EXPECT_TRUE(light.is_used_in_rendering());
    EXPECT_FALSE(light.pos_select());
    EXPECT_FALSE(light.focus_select());
}

TEST_F(light_base_test, a_new_position_fires_the_derived_points_and_directions)
{
    auto* light = add_light<directional_light>(root());
    light_event_log log(light);
    // The focus stays at z = 1000, so the direction is (0, 0, 1) before and after. Its two events
    // are expected all the same: they follow from the dependence on the position, not from a
    // comparison of old and new values.
    light->set_pos_local(vector(0, 0, 10));
    EXPECT_EQ(log.names, (std::vector<std::string>{"pos_local", "pos", "dir_local", "dir"}));
}

TEST_F(light_base_test, the_point_and_plane_lights_add_their_derived_values)
{
    auto* point = add_light<point_light>(root());
    light_event_log point_log(point);
    point->set_pos_local(vector(0, 0, 10));
    EXPECT_EQ(point_log.names,
              (std::vector<std::string>{"pos_local", "pos", "dir_local", "dir", "radius_local", "radius"}));

    auto* plane = add_light<plane_light>(root());
    light_event_log plane_log(plane);
    plane->set_focus_local(vector(0, 10, 10));
    EXPECT_EQ(plane_log.names, (std::vector<std::string>{"focus_local", "focus", "dir_local", "dir", "radius_local",
                                                         "radius", "up_dir"}));
    // The log keeps adding to one list, so the events of the focus have to go before the roll is
    // looked at alone.
    plane_log.names.clear();
    plane->set_roll(30.0f);
    EXPECT_EQ(plane_log.names, (std::vector<std::string>{"roll"}));
}

TEST_F(light_base_test, selecting_an_element_fires_the_selection_and_records_nothing)
{
    auto* light = add_light<directional_light>(root());
    // Adding the light may leave steps in the history; emptied here, the count at the end speaks
    // for the selection calls alone.
    hist().clear();
    light_event_log log(light);
    light->set_pos_select(true);
    light->select_element(light_base::focus_element, true);
    EXPECT_EQ(log.names,
              (std::vector<std::string>{"pos_select", "element_selection", "focus_select", "element_selection"}));
    EXPECT_EQ(hist().count(), 0);
}

TEST_F(light_base_test, a_new_matrix_moves_the_global_values_but_not_the_local_direction)
{
    auto* light = add_light<directional_light>(root());
    light_event_log log(light);
    light->set_transform_matrix(translation(vector(5, 0, 0)));
    // Only what follows the matrix's own event is compared, so events fired ahead of it do not
    // matter. The assertion has to come before the list is built, as stepping past end() would be
    // undefined. A pure translation turns nothing, yet "dir" is expected, while the local values
    // stay silent.
    const auto local_change = std::find(log.names.begin(), log.names.end(), "transform_matrix");
    ASSERT_NE(local_change, log.names.end());
    EXPECT_EQ(std::vector<std::string>(local_change + 1, log.names.end()),
              (std::vector<std::string>{"pos", "focus", "dir"}));
    EXPECT_EQ(light->pos(), vector(5, 0, 0));
}

TEST_F(light_base_test, global_points_and_directions_go_through_the_matrices)
{
    // The turn takes the z axis to the x axis and the shift follows it: the local focus (0, 0,
    // 1000) becomes (1000, 0, 0) and then (1100, 0, 0). As a pure direction, (0, 0, 1) becomes (1,
    // 0, 0) without the shift.
    matrix turn;
    turn.rotate(vector::y_dir(), 90.0f);
    turn.translate(vector(100, 0, 0));
    auto* light = add_light<directional_light>(add_group("g", root(), turn));
    expect_near(light->pos(), vector(100, 0, 0));
    expect_near(light->focus(), vector(1100, 0, 0));
    expect_near(light->dir(), vector(1, 0, 0));
    light->set_pos(vector(100, 50, 0));
    expect_near(light->pos_local(), vector(0, 50, 0));
    light->set_dir(vector(0, 0, -1));
    expect_near(light->dir(), vector(0, 0, -1));
    // A new direction swings the focus about the position and keeps their distance. After the move
    // to (100, 50, 0) the focus was still at (1100, 0, 0), which makes (1000, -50, 0), about
    // 1001.25 long. The tolerance is wider because float rounding grows with the size of the
    // values.
    EXPECT_NEAR((light->focus() - light->pos()).length(), (vector(1000, -50, 0)).length(), 1e-2f);
}

TEST_F(light_base_test, a_zero_direction_puts_the_focus_on_the_position)
{
    directional_light light;
    light.set_pos_local(vector(1, 2, 3));
    // A zero vector cannot be brought to unit length. The result must be a zero direction and a
    // focus equal to the position, with no division by zero leaking into the points as NaN.
    light.set_dir_local(vector(0, 0, 0));
    EXPECT_EQ(light.focus_local(), vector(1, 2, 3));
    EXPECT_EQ(light.dir_local(), vector(0, 0, 0));
}

TEST_F(light_base_test, element_ids_other_than_one_and_two_are_refused)
{
    // The valid ids are 1 and 2, so 0 and 3 are the nearest values outside at either end. The last
    // two checks make sure that a refused call has not changed the selection before throwing.
    directional_light light;
    EXPECT_THROW_MESSAGE(light.select_element(3, true), std::invalid_argument, "not an element id of this light");
    EXPECT_THROW_MESSAGE(light.is_element_selected(0), std::invalid_argument, "not an element id of this light");
    EXPECT_THROW_MESSAGE(light.element_position(3), std::invalid_argument, "not an element id of this light");
    EXPECT_FALSE(light.pos_select());
    EXPECT_FALSE(light.focus_select());
}

TEST_F(light_base_test, element_kinds_without_points_select_nothing)
{
    directional_light light;
    light.select_all_elements(true, model::line_elements | model::plane_elements);
    EXPECT_FALSE(light.pos_select());
    light.select_all_elements(true, model::point_elements);
    EXPECT_TRUE(light.pos_select());
    EXPECT_TRUE(light.focus_select());
    // Leaves the position selected and the focus not, so that an inversion can be told from a
    // plain select or clear: the one for lines must leave this as it is, the one for points must
    // swap the two.
    light.set_focus_select(false);
    light.invert_element_selection(model::line_elements);
    EXPECT_TRUE(light.pos_select());
    light.invert_element_selection(model::point_elements);
    EXPECT_FALSE(light.pos_select());
    EXPECT_TRUE(light.focus_select());
}

TEST_F(light_base_test, the_selection_centre_counts_the_selected_points)
{
    directional_light light;
    light.set_pos_local(vector(0, 0, 200));
    // Starts at -1 so that the 0 expected for an empty selection shows that the count is written
    // in that case too, together with a zero vector as the centre.
    int count = -1;
    EXPECT_EQ(light.selection_center(true, &count), vector());
    EXPECT_EQ(count, 0);
    light.set_focus_select(true);
    EXPECT_EQ(light.selection_center(true, &count), vector(0, 0, 1000));
    EXPECT_EQ(count, 1);
    // With false, both points count whether selected or not: (200 + 1000) / 2 = 600. The count is
    // optional, as the call with a null pointer shows.
    EXPECT_EQ(light.selection_center(false, &count), vector(0, 0, 600));
    EXPECT_EQ(count, 2);
    EXPECT_EQ(light.selection_center(false, nullptr), vector(0, 0, 600));
}

TEST_F(light_base_test, the_box_spans_position_and_focus)
{
    directional_light light;
    // Chosen so that neither point gives a whole corner: the focus (0, 0, 1000) supplies min_x,
    // max_y and min_z, the position the other three bounds.
    light.set_pos_local(vector(5, -3, 2000));
    const pelarn::bounding_box box = light.bounding_box();
    EXPECT_EQ(box.min_x, 0.0f);
    EXPECT_EQ(box.min_y, -3.0f);
    EXPECT_EQ(box.min_z, 1000.0f);
    EXPECT_EQ(box.max_x, 5.0f);
    EXPECT_EQ(box.max_y, 0.0f);
    EXPECT_EQ(box.max_z, 2000.0f);
}

TEST_F(light_base_test, resetting_the_matrix_keeps_the_light_in_place_as_one_undo_step)
{
    matrix turn;
    turn.rotate(vector::z_dir(), 30.0f);
    auto* light = add_light<directional_light>(add_group("g", root(), translation(vector(10, 20, 30))), turn);
    // Taken before the reset as the reference. The turn about z leaves points on the z axis where
    // they are, so the group's shift puts them at (10, 20, 30) and (10, 20, 1030).
    const vector pos = light->pos();
    const vector focus = light->focus();
    hist().clear();
    light->reset_matrix();
    // With an identity matrix down to global space, local and global points are the same, so the
    // reset has to rewrite both points as well as the matrix. That is several changes, which a
    // single undo must take back together.
    EXPECT_EQ(light->globalization_matrix(), matrix());
    expect_near(light->pos(), pos);
    expect_near(light->focus(), focus);
    EXPECT_EQ(hist().count(), 1);
    ASSERT_TRUE(hist().undo());
    EXPECT_EQ(light->pos_local(), vector(0, 0, 0));
    EXPECT_EQ(light->focus_local(), vector(0, 0, 1000));
    EXPECT_EQ(light->transform_matrix(), turn);
}

TEST_F(light_base_test, the_symbol_picks_the_position_and_the_line_picks_the_focus)
{
    directional_light light;
    light.set_pos_local(vector(0, 0, 7));
    light.set_focus_local(vector(300, 0, 7));
    int id = 0;
    int layer = 0;
    float depth = 0.0f;
    // The symbol's 100 units are 10 pixels in this view, added to the range.
    ASSERT_TRUE(light.hit_test(screen_point(0, 12), 3, 0, view(), &id, &layer, &depth));
    EXPECT_EQ(id, light_base::position_element);
    EXPECT_EQ(layer, model_view_drawing::point_layer);
    EXPECT_EQ(depth, 7.0f);
    // Here the range is 0 and the point lies 2 pixels off the line, so the line brings some width
    // of its own. The layer and depth outputs may be null.
    ASSERT_TRUE(light.hit_test(screen_point(150, 2), 0, 0, view(), &id, nullptr, nullptr));
    EXPECT_EQ(id, light_base::focus_element);
    // A miss must leave the caller's id untouched; -1 is no element id, so a write would show.
    id = -1;
    EXPECT_FALSE(light.hit_test(screen_point(150, 40), 3, 0, view(), &id, &layer, &depth));
    EXPECT_EQ(id, -1);
}

TEST_F(light_base_test, a_region_selects_the_points_inside_it_when_points_are_selectable)
{
    directional_light light;
    light.set_pos_local(vector(-10, 0, 0));
    light.set_focus_local(vector(10, 0, 0));
    // Selected beforehand although it lies outside the region (x = 10): a region selection with
    // true adds to what is selected and must not clear the rest.
    light.set_focus_select(true);
    light.select_elements_in_region(left_of_origin(), view(), true, model::line_elements);
    EXPECT_FALSE(light.pos_select());
    light.select_elements_in_region(left_of_origin(), view(), true, model::point_elements);
    EXPECT_TRUE(light.pos_select());
    EXPECT_TRUE(light.focus_select());
}

TEST_F(light_base_test, the_file_names_the_local_points_pos_and_focus)
{
    // The group's shift makes the global position (1, 2, 53), so the text "1 2 3" can only come
    // from the local point.
    auto* light = add_light<point_light>(add_group("g", root(), translation(vector(0, 0, 50))));
    light->set_pos_local(vector(1, 2, 3));
    xml_document file("urn:pelarn:document", "pelarn-document");
    xercesc::DOMElement* element = &append_element(file.root(), "object");
    document_serializer writer(element, nullptr, true);
    light->serialize(writer);
    std::vector<std::string> names;
    std::string pos_text;
    for (const xercesc::DOMElement* e : child_elements(*element)) {
        names.push_back(attribute_of(*e, "name"));
        if (names.back() == "pos") pos_text = text_of(*e);
    }
    // The order is part of the check: the spot properties that the point light adds come first,
    // then those shared by the lights, then the model's own.
    EXPECT_EQ(names, (std::vector<std::string>{"is_spot_light", "spot_angle", "spot_softness", "pos", "focus", "color",
                                               "intensity", "shadow", "used_in_model_view", "used_in_rendering",
                                               "visible", "expand", "matrix", "children", "name", "select"}));
    EXPECT_EQ(pos_text, "1 2 3");
}

TEST_F(light_base_test, a_file_without_a_property_keeps_the_value_and_fires_the_derived_events)
{
    directional_light light;
    light.set_shadow(0.5f);
    xml_document file("urn:pelarn:document", "pelarn-document");
    xercesc::DOMElement* element = &append_element(file.root(), "object");
    // The last constructor argument selects writing (true) or reading (false). The element then
    // holds a position and nothing else, so the focus, shadow and the rest have no entry when it
    // is read.
    document_serializer(element, nullptr, true).write_property("pos", vector(0, 0, 500));
    std::vector<std::string> fired;
    light.property_changed.connect([&](const property_event_args& e) { fired.push_back(e.name()); });
    document_serializer reader(element, nullptr, false);
    light.serialize(reader);
    EXPECT_EQ(light.shadow(), 0.5f);
    EXPECT_EQ(light.pos_local(), vector(0, 0, 500));
    EXPECT_EQ(light.dir_local(), vector(0, 0, 1));
    // "focus" is expected although the file has no entry for it. Each name is searched for by
    // itself, so the order, repeats and further events are left open.
    for (const char* name : {"pos", "focus", "dir_local", "dir", "element_selection"})
        EXPECT_NE(std::find(fired.begin(), fired.end(), name), fired.end()) << name;
}

TEST_F(light_base_test, a_copy_keeps_the_properties_and_fires_its_own_events)
{
    auto* light = add_light<point_light>(root(), translation(vector(0, 7, 0)));
    light->set_intensity(3.0f);
    light->set_focus_select(true);
    light->set_spot_angle(40.0f);
    std::unique_ptr<point_light> copy(dynamic_cast<point_light*>(light->clone()));
    // The copy was not put under a parent, so the 7 comes from its own matrix, which has to be
    // copied with it.
    EXPECT_EQ(copy->pos(), vector(0, 7, 0));
    EXPECT_EQ(copy->intensity(), 3.0f);
    EXPECT_TRUE(copy->focus_select());
    EXPECT_EQ(copy->spot_angle(), 40.0f);
    std::vector<std::string> fired;
    copy->property_changed.connect([&](const property_event_args& e) { fired.push_back(e.name()); });
    copy->set_pos_local(vector(0, 0, 10));
    // The radius is derived from the position. Its event on the copy shows that the copy has this
    // dependence set up for itself and not just the values taken over.
    EXPECT_NE(std::find(fired.begin(), fired.end(), "radius"), fired.end());
}

TEST_F(light_base_test, the_kinds_are_created_by_name_and_the_base_is_not)
{
    for (const char* kind : {"directional_light", "point_light", "plane_light", "ambient_light", "line_light"}) {
        std::unique_ptr<model> m(new_light(kind));
        ASSERT_NE(m, nullptr) << kind;
        EXPECT_STREQ(m->type()->name, kind);
        std::unique_ptr<model> copy(m->clone());
        EXPECT_STREQ(copy->type()->name, kind);
    }
    ASSERT_NE(find_type("light_base"), nullptr);
    // The base is a registered type, so it can be looked up, but it has no factory and so cannot
    // be made by name.
    EXPECT_EQ(find_type("light_base")->factory, nullptr);
}

} // namespace
} // namespace pelarn::test
