// Tone curves: evaluation in the three interpolations, editing with its change
// events, toon steps, and the text form.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "rendering/tone_curve.h"
#include "support/test_helpers.h"

namespace pelarn::test {
namespace {

using points = std::vector<tone_curve::control_point>;

// Counts the change events of one curve.
struct change_counter {
    // The lambda captures this, so a counter must stay where it was built; the curve has to
    // outlive it too, which declaring the counter after the curve ensures.
    explicit change_counter(tone_curve& curve)
        : connection(curve.changed.connect([this, &curve](const event_args& e) {
              // The sender must hold exactly a tone_curve*; for another type, even a const
              // pointer, the cast by value throws instead of failing the comparison.
              EXPECT_EQ(boost::any_cast<tone_curve*>(e.sender()), &curve);
              ++count;
          }))
    {
    }
    // Declared before the connection, so it is already zero when the slot is connected.
    int count = 0;
    // Disconnects when the counter is destroyed, so the curve can't call a slot whose counter is
    // gone.
    boost::signals2::scoped_connection connection;
};

// Rises from 0 to 1 at x = 0.5 and falls back to 0. The three interpolations give different values
// between these points, which the two default points could not show as clearly.
tone_curve peak_curve(int type)
{
    tone_curve c(points{{0.0f, 0.0f}, {0.5f, 1.0f}, {1.0f, 0.0f}});
    c.set_interpolation_type(type);
    return c;
}

std::string text_of(const tone_curve& c)
{
    std::ostringstream out;
    tone_curve::write(out, c);
    return out.str();
}

TEST(tone_curve_test, the_default_curve_is_the_cubic_identity_on_the_unit_interval)
{
    const tone_curve c;
    EXPECT_EQ(c.get_interpolation_type(), tone_curve::cubic);
    EXPECT_EQ(c.all_cp(), (points{{0.0f, 0.0f}, {1.0f, 1.0f}}));
    // A natural spline through two points has no curvature, so cubic gives the straight line y = x
    // here.
    for (float x : {0.0f, 0.25f, 0.7f, 1.0f}) EXPECT_NEAR(c.value(x), x, 1e-6f);
}

// One evaluation of the default points (0, 0) and (1, 1); the name becomes part of the test's
// name.
struct value_case {
    const char* name;
    int type;
    float x;
    float expected;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// value_case; a failure then shows the case's name instead of the raw bytes of the struct.
void PrintTo(const value_case& c, std::ostream* os) { *os << c.name; }

class tone_curve_default_value_test : public ::testing::TestWithParam<value_case> {};

TEST_P(tone_curve_default_value_test, evaluates_the_default_points)
{
    tone_curve c;
    c.set_interpolation_type(GetParam().type);
    EXPECT_NEAR(c.value(GetParam().x), GetParam().expected, 1e-6f);
}

// Outside the points the nearest end's y holds. Step takes the y of the point that ends the
// segment, so it is 0 at x = 0 but already 1 at 1e-6. Type 7 matches no interpolation and gives 0,
// where linear would give 0.5 and step 1. The names must be unique and made of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    cases, tone_curve_default_value_test,
    ::testing::Values(value_case{"linear_inside", tone_curve::linear, 0.3f, 0.3f},
                      value_case{"linear_below", tone_curve::linear, -1.0f, 0.0f},
                      value_case{"linear_above", tone_curve::linear, 2.0f, 1.0f},
                      value_case{"cubic_below", tone_curve::cubic, -1.0f, 0.0f},
                      value_case{"cubic_above", tone_curve::cubic, 2.0f, 1.0f},
                      value_case{"step_at_zero", tone_curve::step, 0.0f, 0.0f},
                      value_case{"step_just_above_zero", tone_curve::step, 1e-6f, 1.0f},
                      value_case{"step_below", tone_curve::step, -1.0f, 0.0f},
                      value_case{"step_above", tone_curve::step, 2.0f, 1.0f},
                      value_case{"unknown_type_is_zero", 7, 0.5f, 0.0f}),
    [](const ::testing::TestParamInfo<value_case>& info) { return std::string(info.param.name); });

TEST(tone_curve_test, a_peak_is_followed_by_each_interpolation)
{
    // x = 0.25 is halfway to the peak, so linear gives 0.5. Step jumps to the right end of the
    // segment: 1 from the point at 0.5, and for x = 0.75 the 0 from the point at 1.
    EXPECT_FLOAT_EQ(peak_curve(tone_curve::linear).value(0.25f), 0.5f);
    EXPECT_FLOAT_EQ(peak_curve(tone_curve::step).value(0.25f), 1.0f);
    EXPECT_FLOAT_EQ(peak_curve(tone_curve::step).value(0.75f), 0.0f);
    const tone_curve cubic = peak_curve(tone_curve::cubic);
    EXPECT_NEAR(cubic.value(0.5f), 1.0f, 1e-6f);
    // The natural spline through (0, 0), (0.5, 1), (1, 0) is 3x - 4x^3 on the left half.
    EXPECT_NEAR(cubic.value(0.25f), 0.6875f, 1e-6f);
    // The points mirror each other about x = 0.5, so the right half must repeat the left half's
    // value.
    EXPECT_NEAR(cubic.value(0.75f), 0.6875f, 1e-6f);
}

TEST(tone_curve_test, colours_go_through_the_curve_channel_by_channel_without_clamping)
{
    const tone_curve c = peak_curve(tone_curve::linear);
    // Red is halfway up the rise, green is on the peak, and blue at 3 lies past the last point and
    // so takes that point's y, 0.
    const color_t<float> out = c.apply_to_color(color_t<float>(0.25f, 0.5f, 3.0f));
    EXPECT_FLOAT_EQ(out.r, 0.5f);
    EXPECT_FLOAT_EQ(out.g, 1.0f);
    EXPECT_FLOAT_EQ(out.b, 0.0f);
}

TEST(tone_curve_test, one_point_is_a_constant_and_no_points_give_zero)
{
    const tone_curve single(points{{0.3f, 0.7f}});
    for (float x : {-5.0f, 0.3f, 9.0f}) EXPECT_EQ(single.value(x), 0.7f);
    tone_curve none;
    // Zero steps are accepted and leave a curve without points; the type still becomes step, as
    // for other step counts.
    none.set_steps(0);
    EXPECT_EQ(none.cp_count(), 0);
    EXPECT_EQ(none.value(0.5f), 0.0f);
    EXPECT_EQ(none.get_interpolation_type(), tone_curve::step);
}

// Segment i runs from point i, excluded, to point i + 1, included: 0.5 belongs to segment 0 and
// 0.6 to segment 1. At or before the first point the result is -1, and past the last point it is
// that point's index, 2, so a caller must check both ends before using i and i + 1 as indices.
TEST(tone_curve_test, find_segment_places_a_point_in_the_segment_ending_there)
{
    const tone_curve c = peak_curve(tone_curve::linear);
    EXPECT_EQ(c.find_segment(-1.0f), -1);
    EXPECT_EQ(c.find_segment(0.0f), -1);
    EXPECT_EQ(c.find_segment(0.5f), 0);
    EXPECT_EQ(c.find_segment(0.6f), 1);
    EXPECT_EQ(c.find_segment(1.5f), 2);
}

TEST(tone_curve_test, add_cp_inserts_in_order_and_keeps_an_existing_point)
{
    tone_curve c;
    change_counter changes(c);
    EXPECT_EQ(c.add_cp(0.5f, 0.2f, true), 1);
    EXPECT_EQ(changes.count, 1);
    // The x is taken already: the call returns the index of the existing point and leaves its y at
    // 0.2, not 0.9.
    EXPECT_EQ(c.add_cp(0.5f, 0.9f, true), 1);
    EXPECT_EQ(c.cp(1), tone_curve::control_point(0.5f, 0.2f));
    EXPECT_EQ(c.add_cp(-1.0f, 3.0f, true), 0);
    EXPECT_EQ(c.cp_count(), 4);
}

TEST(tone_curve_test, add_cp_on_curve_keeps_the_shape)
{
    tone_curve c = peak_curve(tone_curve::linear);
    // The new point is (0.25, 0.5), on the line already there. Halfway from it to the peak, at
    // 0.375, the value is still 0.75.
    const int index = c.add_cp_on_curve(0.25f, true);
    EXPECT_EQ(index, 1);
    EXPECT_FLOAT_EQ(c.cp(1).second, 0.5f);
    EXPECT_FLOAT_EQ(c.value(0.375f), 0.75f);
}

TEST(tone_curve_test, set_cp_pos_keeps_x_between_the_neighbours)
{
    tone_curve c;
    // The neighbour at x = 1 limits the move: x stops 0.0001 short of it, at 0.9999, while y is
    // taken as given.
    c.set_cp_pos(0, 5.0f, 0.0f, true);
    EXPECT_NEAR(c.cp(0).first, 0.9999f, 1e-7f);
    EXPECT_EQ(c.cp(0).second, 0.0f);
    c.set_cp_pos(1, -3.0f, 2.0f, true);
    EXPECT_NEAR(c.cp(1).first, 0.9999f + 0.0001f, 1e-7f);
    // move_cp adds to the position: x goes from 1 to 11, free because the last point has no right
    // neighbour, and y from 2 to 1.
    c.move_cp(1, 10.0f, -1.0f, true);
    EXPECT_FLOAT_EQ(c.cp(1).first, 11.0f);
    EXPECT_FLOAT_EQ(c.cp(1).second, 1.0f);
}

TEST(tone_curve_test, set_cp_pos_without_room_between_neighbours_keeps_x)
{
    // The neighbours are only 0.0001 apart, so keeping 0.0001 from both leaves no interval to
    // limit x to. The x stays and only y changes, which keeps the points in strict order.
    tone_curve c(points{{0.0f, 0.0f}, {0.00005f, 0.5f}, {0.0001f, 1.0f}});
    c.set_cp_pos(1, 0.3f, 0.25f, true);
    EXPECT_EQ(c.cp(1), tone_curve::control_point(0.00005f, 0.25f));
    EXPECT_TRUE(c.cp(0).first < c.cp(1).first && c.cp(1).first < c.cp(2).first);
}

// With two points the valid indices are 0 and 1, so 2 tests the first one past the end and -1 the
// one before the start.
TEST(tone_curve_test, a_bad_index_throws_and_changes_nothing)
{
    tone_curve c;
    EXPECT_THROW_MESSAGE(c.remove_cp(2, true), std::range_error, "invalid index");
    EXPECT_THROW_MESSAGE(c.set_cp_pos(-1, 0, 0, true), std::range_error, "invalid index");
    EXPECT_THROW_MESSAGE(c.move_cp(2, 0, 0, true), std::range_error, "invalid index");
    EXPECT_THROW_MESSAGE(c.cp(2), std::range_error, "invalid index");
    EXPECT_EQ(c.all_cp(), tone_curve().all_cp());
    c.remove_cp(0, true);
    EXPECT_EQ(c.all_cp(), (points{{1.0f, 1.0f}}));
}

TEST(tone_curve_test, set_all_cp_sorts_and_refuses_a_repeated_x)
{
    tone_curve c;
    c.set_all_cp(points{{1.0f, 0.0f}, {0.0f, 1.0f}}, true);
    EXPECT_EQ(c.all_cp(), (points{{0.0f, 1.0f}, {1.0f, 0.0f}}));
    // The refused list must not replace the points set just above; the last check of this test
    // compares them.
    EXPECT_THROW_MESSAGE(c.set_all_cp(points{{0.5f, 0.0f}, {0.5f, 1.0f}}, true), std::runtime_error,
                         "two points that ahave same x coordinate found");
    EXPECT_THROW_MESSAGE(tone_curve(points{{0.2f, 0.0f}, {0.2f, 1.0f}}), std::runtime_error,
                         "two points that ahave same x coordinate found");
    EXPECT_EQ(c.all_cp(), (points{{0.0f, 1.0f}, {1.0f, 0.0f}}));
}

// NaN compares false with every number, which breaks the ordering std::sort requires, and it would
// also pass a search for equal x values. It therefore has to be refused separately, with the old
// two points kept.
TEST(tone_curve_test, a_nan_x_cannot_be_sorted_and_is_refused)
{
    tone_curve c;
    EXPECT_THROW_MESSAGE(c.set_all_cp(points{{0.0f, 0.0f}, {NAN, 1.0f}, {1.0f, 1.0f}}, true), std::invalid_argument,
                         "x coordinate is not a number");
    EXPECT_EQ(c.cp_count(), 2);
}

TEST(tone_curve_test, set_steps_builds_a_step_gradation)
{
    tone_curve c;
    change_counter changes(c);
    // Point i lies at (i + 1) / 3 in both x and y. For x = 0.1, before the first point, the value
    // is 1/3; 0.5 falls in the segment that ends at 2/3 and takes that y.
    c.set_steps(3);
    EXPECT_EQ(changes.count, 2);  // the type, then the points
    EXPECT_EQ(c.get_interpolation_type(), tone_curve::step);
    ASSERT_EQ(c.cp_count(), 3);
    EXPECT_FLOAT_EQ(c.cp(0).first, 1.0f / 3.0f);
    EXPECT_FLOAT_EQ(c.cp(1).second, 2.0f / 3.0f);
    EXPECT_EQ(c.cp(2), tone_curve::control_point(1.0f, 1.0f));
    EXPECT_FLOAT_EQ(c.value(0.1f), 1.0f / 3.0f);
    EXPECT_FLOAT_EQ(c.value(0.5f), 2.0f / 3.0f);
    // The type is step already, so only the new points raise an event: the count goes from 2 to 3.
    c.set_steps(2);
    EXPECT_EQ(changes.count, 3);
    EXPECT_THROW_MESSAGE(c.set_steps(-1), std::invalid_argument, "invalid steps");
    EXPECT_EQ(c.cp_count(), 2);
}

TEST(tone_curve_test, init_restores_the_two_points_and_sets_cubic_only_when_asked)
{
    tone_curve c;
    c.set_steps(4);
    // Connected after set_steps, so that call's events are not counted.
    change_counter changes(c);
    c.init(false);
    EXPECT_EQ(changes.count, 1);
    EXPECT_EQ(c.all_cp(), tone_curve().all_cp());
    EXPECT_EQ(c.get_interpolation_type(), tone_curve::step);
    c.init(true);
    EXPECT_EQ(c.get_interpolation_type(), tone_curve::cubic);
}

TEST(tone_curve_test, the_interpolation_setter_notifies_only_a_change)
{
    tone_curve c;
    change_counter changes(c);
    // Cubic is the default type, so this changes nothing.
    c.set_interpolation_type(tone_curve::cubic);
    EXPECT_EQ(changes.count, 0);
    c.set_interpolation_type(tone_curve::linear);
    EXPECT_EQ(changes.count, 1);
}

// While editing is on, changes apply at once but their events are held back, even with the update
// argument true. Ending the edit raises one event for both changes, and ending it again raises
// none.
TEST(tone_curve_test, an_edit_notifies_once_when_it_ends)
{
    tone_curve c;
    change_counter changes(c);
    c.set_editing(true);
    c.add_cp(0.5f, 0.8f, true);
    c.set_cp_pos(1, 0.6f, 0.9f, true);
    EXPECT_EQ(changes.count, 0);
    EXPECT_EQ(c.cp_count(), 3);
    c.set_editing(false);
    EXPECT_EQ(changes.count, 1);
    c.set_editing(false);
    EXPECT_EQ(changes.count, 1);
}

TEST(tone_curve_test, edits_without_update_notify_nothing_until_asked)
{
    tone_curve c;
    change_counter changes(c);
    c.add_cp(0.5f, 1.0f, false);
    EXPECT_EQ(changes.count, 0);
    // Before the spline is recomputed the new point is still honoured.
    EXPECT_FLOAT_EQ(c.value(0.5f), 1.0f);
    // Recompute before notifying: a listener may evaluate the curve as soon as the event arrives.
    c.update_spline();
    c.notify_changed();
    EXPECT_EQ(changes.count, 1);
}

TEST(tone_curve_test, a_copy_has_its_own_signal_and_assignment_notifies)
{
    tone_curve source = peak_curve(tone_curve::step);
    change_counter source_changes(source);
    source.set_editing(true);
    // The copy takes the points and the type, but neither the editing state nor the listeners of
    // its source.
    tone_curve copy(source);
    EXPECT_FALSE(copy.is_editing());
    copy.add_cp(0.2f, 0.2f, true);
    EXPECT_EQ(source_changes.count, 0);
    EXPECT_EQ(copy.get_interpolation_type(), tone_curve::step);

    tone_curve target;
    change_counter target_changes(target);
    // The target keeps its own listeners, which hear of the new points and type in one event.
    target = source;
    EXPECT_EQ(target_changes.count, 1);
    EXPECT_EQ(target.all_cp(), source.all_cp());
    EXPECT_FALSE(target.is_editing());
    const tone_curve& same = target;
    // Assigning a curve to itself raises no event.
    target = same;
    EXPECT_EQ(target_changes.count, 1);
}

TEST(tone_curve_test, the_default_curve_is_written_on_four_lines)
{
    // The count comes first, then a line for each point, then the type, where cubic is 1 and step
    // is 2, with no line break at the end.
    EXPECT_EQ(text_of(tone_curve()), "2\n0 0\n1 1\n1");
}

TEST(tone_curve_test, the_stored_defaults_are_read_from_one_line)
{
    // Starts from a different point, so the defaults can only have come from the text. Spaces
    // separate the numbers as well as line breaks do.
    tone_curve c(points{{0.5f, 0.5f}});
    std::istringstream in("2 0.0 0.0 1.0 1.0 2");
    tone_curve::read(in, c);
    EXPECT_FALSE(in.fail());
    EXPECT_EQ(c.all_cp(), tone_curve().all_cp());
    EXPECT_EQ(c.get_interpolation_type(), tone_curve::step);
}

TEST(tone_curve_test, every_curve_reads_back_equal_from_its_text)
{
    tone_curve c;
    // At a stream's default six digits, 1/3 would be written 0.333333 and read back as another
    // float, so writing must use more digits where needed. The close pair at 0.40001 and 0.40002
    // must also stay distinct and in order.
    c.set_all_cp(points{{-0.125f, 0.3f}, {0.1f, 1.0f / 3.0f}, {0.40001f, 0.7f}, {0.40002f, 0.2f}, {1e6f, 2e-7f}},
                 true);
    c.set_interpolation_type(tone_curve::linear);
    tone_curve back;
    std::istringstream in(text_of(c));
    tone_curve::read(in, back);
    ASSERT_FALSE(in.fail());
    EXPECT_EQ(back.all_cp(), c.all_cp());
    EXPECT_EQ(back.get_interpolation_type(), tone_curve::linear);
    // Compared exactly: equal points and an equal type must give identical values, even between
    // the two close points.
    for (float x : {0.0f, 0.2f, 0.400015f, 5.0f}) EXPECT_EQ(back.value(x), c.value(x));
    // Round values keep their short form.
    EXPECT_NE(text_of(c).find("\n0.1 "), std::string::npos);
}

struct bad_text_case {
    const char* name;
    const char* text;
};

void PrintTo(const bad_text_case& c, std::ostream* os) { *os << c.name; }

class tone_curve_bad_text_test : public ::testing::TestWithParam<bad_text_case> {};

// Reading reports bad text through the stream's fail state, not by an exception, and must check
// all of it before touching the curve. The starting curve differs from the default, so a reset
// would show as well.
TEST_P(tone_curve_bad_text_test, is_refused_and_leaves_the_curve)
{
    tone_curve c = peak_curve(tone_curve::linear);
    std::istringstream in(GetParam().text);
    tone_curve::read(in, c);
    EXPECT_TRUE(in.fail());
    EXPECT_EQ(c.all_cp(), peak_curve(tone_curve::linear).all_cp());
    EXPECT_EQ(c.get_interpolation_type(), tone_curve::linear);
}

// The huge count must fail when the points run out, not through a huge allocation. Three points
// need six numbers, and missing_pair has five. Unsorted points are refused here, though set_all_cp
// would sort them. 1e99 exceeds the float range, about 3.4e38.
INSTANTIATE_TEST_SUITE_P(
    texts, tone_curve_bad_text_test,
    ::testing::Values(bad_text_case{"empty", ""}, bad_text_case{"no_count", "x 0 0 1"},
                      bad_text_case{"negative_count", "-1 1"},
                      bad_text_case{"huge_count_without_points", "2147483647 0 0 1 1"},
                      bad_text_case{"missing_pair", "3 0 0 1 1 1"},
                      bad_text_case{"missing_type", "2 0 0 1 1"},
                      bad_text_case{"type_out_of_range", "2 0 0 1 1 3"},
                      bad_text_case{"negative_type", "2 0 0 1 1 -1"},
                      bad_text_case{"repeated_x", "2 0.5 0 0.5 1 1"},
                      bad_text_case{"unsorted_x", "2 1 0 0 1 1"},
                      bad_text_case{"overflowing_number", "1 1e99 0 1"}),
    [](const ::testing::TestParamInfo<bad_text_case>& info) { return std::string(info.param.name); });

} // namespace
} // namespace pelarn::test
