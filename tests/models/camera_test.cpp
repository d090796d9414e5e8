// The camera model: its properties with their events and undo records, the derived
// global values, its two elements and their moves, and its figure.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/angle.h"
#include "core/recording_model_view_drawing.h"
#include "core/value_test_helpers.h"
#include "models/camera.h"
#include "models/camera_frustum.h"
#include "models/camera_zoom.h"
#include "models/model_edit_mode.h"
#include "models/model_test_fixture.h"
#include "models/model_view_services.h"
#include "models/mover.h"
#include "models/offset_mover.h"
#include "models/selection_region.h"
#include "models/view/model_view.h"
#include "rendering/renderer_image_size.h"
#include "support/test_helpers.h"

namespace pelarn::test {
namespace {

// Fixture for cameras that need a document and an undo history. add_camera hands out a camera
// whose setup has left the history empty, and record_events lists what it fires from then on.
// Tests of plain values use a free camera on the stack instead, which records nothing.
class camera_test : public model_test {
protected:
    void TearDown() override
    {
        // Both sources are global, so replacements installed by one test would otherwise still
        // answer in the next.
        model_view_services::install({});
        renderer_image_size::set_source({});
        model_test::TearDown();
    }

    // A camera in the document, linked under `parent`.
    camera* add_camera(model* parent, const vector& pos, const vector& focus, const matrix& local = matrix())
    {
        auto* c = new camera();
        doc().add_data(c);
        parent->add_child(c);
        // The matrix is set before the points, but the points are local, so they come out as given
        // whatever the matrix is. Clearing the history last makes a later count cover the test's
        // own changes.
        c->set_transform_matrix(local);
        c->set_pos_local(pos);
        c->set_focus_local(focus);
        hist().clear();
        return c;
    }

    // The property names fired on the camera from now on, leaving out the matrix
    // events of the model base.
    std::vector<std::string>& record_events(camera* c)
    {
        // The returned list keeps filling while the connection lives. It is a member, so a second
        // call in the same test would add to the same list.
        connections_.push_back(c->property_changed.connect([this](property_event_args e) {
            if (e.name().find("matrix") == std::string::npos) events_.push_back(e.name());
        }));
        return events_;
    }

    std::vector<std::string> events_;
    // Declared after events_ and so destroyed before it: no slot is still connected when the list
    // it writes to goes away.
    std::vector<boost::signals2::scoped_connection> connections_;
};

TEST_F(camera_test, a_new_camera_looks_from_the_state_defaults_at_the_origin)
{
    camera c;
    EXPECT_EQ(c.pos_local(), vector(1000, 1000, 1000));
    EXPECT_EQ(c.focus_local(), vector());
    EXPECT_EQ(c.zoom(), 35.0f);
    EXPECT_EQ(c.roll(), 0.0f);
    EXPECT_FALSE(c.orthogonal());
    EXPECT_NEAR(c.yaw(), 45.0f, 1e-4f);
    // The position is equally far along all three axes. Yaw is 45 degrees since x equals z, and
    // pitch is the arc tangent of 1 over the square root of 2, about 35.264 degrees.
    EXPECT_NEAR(c.pitch(), 35.26439f, 1e-4f);
    EXPECT_VECTOR_NEAR(c.eye_dir_local(), vector(-1, -1, -1).get_normalized());
    EXPECT_FALSE(c.pos_select());
    EXPECT_FALSE(c.focus_select());
}

TEST_F(camera_test, an_unchanged_value_fires_and_records_nothing)
{
    camera* c = add_camera(root(), vector(0, 0, 10), vector());
    auto& events = record_events(c);
    c->set_pos_local(vector(0, 0, 10));
    c->set_zoom(35.0f);
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(hist().count(), 0);
}

TEST_F(camera_test, a_free_camera_fires_the_derived_values_but_records_nothing)
{
    camera c;
    auto& events = record_events(&c);
    c.set_pos_local(vector(1, 2, 3));
    // The derived global values are announced before the property that was set. The working state
    // already has the new position, with no call of update.
    EXPECT_EQ(events, (std::vector<std::string>{"pos", "yaw", "pitch", "pos_local"}));
    EXPECT_EQ(c.state().pos, vector(1, 2, 3));
    EXPECT_EQ(hist().count(), 0);
}

// One recorded change. The name is that of the property found in the undo record, which need not
// be the setter that was called. The functions are plain pointers, so the lambdas given for them
// can't capture anything.
struct recorded_property_case {
    std::string name;
    void (*change)(camera&);
    bool (*is_changed)(const camera&);
};

// Found by GoogleTest through the argument's type, so a failure prints the name and not the raw
// bytes of the struct.
void PrintTo(const recorded_property_case& c, std::ostream* os)
{
    *os << c.name;
}

class camera_recorded_property_test : public camera_test,
                                      public ::testing::WithParamInterface<recorded_property_case> {};

// Runs a change, its undo and its redo. The working state is compared after the undo, because
// restoring the property alone would leave rays and drawing with the old values.
TEST_P(camera_recorded_property_test, each_change_is_one_undo_step_that_restores_the_working_state)
{
    camera* c = add_camera(root(), vector(0, 0, 10), vector());
    const camera_state before = c->state();
    GetParam().change(*c);
    ASSERT_TRUE(GetParam().is_changed(*c));
    EXPECT_EQ(hist().count(), 1);
    EXPECT_EQ(hist().memento_at(0)->description(), "Change property pelarn::camera::" + GetParam().name);
    hist().undo();
    EXPECT_FALSE(GetParam().is_changed(*c));
    EXPECT_EQ(c->state().pos, before.pos);
    EXPECT_EQ(c->state().focus, before.focus);
    EXPECT_EQ(c->state().zoom, before.zoom);
    EXPECT_EQ(c->state().roll, before.roll);
    hist().redo();
    EXPECT_TRUE(GetParam().is_changed(*c));
    // Redo replays the record and must not add a second one.
    EXPECT_EQ(hist().count(), 1);
}

// In the last case the yaw is set but pos_local is recorded, since yaw has no value of its own and
// turns the position about the focus. From (0, 0, 10), a yaw of 90 degrees leads to x = 10 at the
// same distance.
INSTANTIATE_TEST_SUITE_P(
    properties, camera_recorded_property_test,
    ::testing::Values(
        recorded_property_case{"pos_local", [](camera& c) { c.set_pos_local(vector(3, 4, 5)); },
                               [](const camera& c) { return c.state().pos == vector(3, 4, 5); }},
        recorded_property_case{"focus_local", [](camera& c) { c.set_focus_local(vector(1, 1, 1)); },
                               [](const camera& c) { return c.state().focus == vector(1, 1, 1); }},
        recorded_property_case{"zoom", [](camera& c) { c.set_zoom(50.0f); },
                               [](const camera& c) { return c.state().zoom == 50.0f; }},
        recorded_property_case{"roll", [](camera& c) { c.set_roll(30.0f); },
                               [](const camera& c) { return c.state().roll == 30.0f; }},
        recorded_property_case{"pos_local", [](camera& c) { c.set_yaw(90.0f); },
                               [](const camera& c) { return std::fabs(c.pos().x - 10.0f) < 1e-4f; }}),
    [](const ::testing::TestParamInfo<recorded_property_case>& info) {
        // Test names in a suite must be unique, and the fifth case would repeat pos_local.
        return info.index == 4 ? std::string("yaw") : info.param.name;
    });

TEST_F(camera_test, projection_and_selection_are_not_recorded)
{
    camera* c = add_camera(root(), vector(0, 0, 10), vector());
    auto& events = record_events(c);
    c->set_orthogonal(true);
    c->select_element(camera::position_element, true);
    c->select_element(camera::focus_element, true);
    // These changes are announced and reach the working state, yet leave no undo step.
    EXPECT_EQ(events, (std::vector<std::string>{"orthogonal", "pos_select", "focus_select"}));
    EXPECT_TRUE(c->state().orthogonal);
    EXPECT_EQ(hist().count(), 0);
}

TEST_F(camera_test, a_zoom_of_zero_or_not_a_number_never_reaches_the_camera)
{
    camera* c = add_camera(root(), vector(0, 0, 10), vector());
    c->set_zoom(0.0f);
    EXPECT_EQ(c->zoom(), min_camera_zoom);
    c->set_zoom(-5.0f);
    EXPECT_EQ(c->zoom(), min_camera_zoom);
    // A comparison with NaN is false, so a clamp has to be written with that in mind to keep it
    // out.
    c->set_zoom(std::nanf(""));
    EXPECT_EQ(c->zoom(), min_camera_zoom);
    c->set_zoom(1e30f);
    EXPECT_EQ(c->zoom(), max_camera_zoom);
    c->update();
    for (bool orthogonal : {false, true}) {
        c->set_orthogonal(orthogonal);
        c->set_zoom(0.0f);
        const vector o = c->ray_origin(20.0f, 12.0f);
        const vector d = c->ray_direction(20.0f, 12.0f);
        // isfinite refuses infinity as well as NaN, the two results that a division by zero can
        // give.
        EXPECT_TRUE(std::isfinite(o.x) && std::isfinite(o.y) && std::isfinite(o.z));
        EXPECT_NEAR(d.length(), 1.0f, 1e-5f);
        const matrix vp = c->view_projection_matrix();
        for (int i = 0; i < 16; ++i) EXPECT_TRUE(std::isfinite(vp.data()[i]));
    }
}

TEST_F(camera_test, global_points_follow_the_parent_but_a_parent_move_fires_nothing_on_the_camera)
{
    model* parent = add_group("parent", root(), translation(vector(10, 0, 0)));
    camera* c = add_camera(parent, vector(0, 0, 10), vector());
    EXPECT_VECTOR_NEAR(c->pos(), vector(10, 0, 10));
    // The parent shifts by 10 along x, so the global origin is stored as the local point (-10, 0,
    // 0).
    c->set_pos(vector(0, 0, 0));
    EXPECT_VECTOR_NEAR(c->pos_local(), vector(-10, 0, 0));
    auto& events = record_events(c);
    parent->set_transform_matrix(translation(vector(20, 0, 0)));
    // The global position has changed here without an event from the camera. Whoever depends on it
    // must also watch the ancestors.
    EXPECT_TRUE(events.empty());
}

TEST_F(camera_test, the_own_matrix_fires_the_global_points_and_angles)
{
    camera* c = add_camera(root(), vector(0, 0, 10), vector());
    auto& events = record_events(c);
    c->set_transform_matrix(translation(vector(1, 0, 0)));
    // A shift moves both points alike and leaves the angles as they were, but yaw and pitch are
    // announced all the same: the events say that a value may have changed.
    EXPECT_EQ(events, (std::vector<std::string>{"pos", "focus", "yaw", "pitch"}));
}

TEST_F(camera_test, pitch_moves_the_position_over_the_focus_keeping_the_distance)
{
    camera* c = add_camera(root(), vector(0, 0, 10), vector(0, 0, 0));
    c->set_pitch(90.0f);
    // The position stays 10 units from the focus and ends straight above it. The tolerance is for
    // the trigonometry, while the focus must be exactly unchanged.
    EXPECT_VECTOR_WITHIN(c->pos(), vector(0, 10, 0), 1e-4f);
    EXPECT_EQ(c->focus(), vector());
}

TEST_F(camera_test, element_ids_other_than_position_and_focus_are_refused)
{
    camera c;
    EXPECT_THROW_MESSAGE(c.select_element(3, true), std::invalid_argument, "not an element id of this camera");
    EXPECT_THROW_MESSAGE(c.is_element_selected(0), std::invalid_argument, "not an element id of this camera");
    EXPECT_THROW_MESSAGE(c.element_position(-1), std::invalid_argument, "not an element id of this camera");
}

TEST_F(camera_test, selection_operations_act_only_on_the_point_kind)
{
    camera c;
    c.select_all_elements(true, model::line_elements | model::plane_elements);
    EXPECT_FALSE(c.pos_select() || c.focus_select());
    c.set_pos_select(true);
    // Inverting works on both points: the selected position goes off and the unselected focus
    // comes on.
    c.invert_element_selection(model::point_elements);
    EXPECT_FALSE(c.pos_select());
    EXPECT_TRUE(c.focus_select());
}

TEST_F(camera_test, selection_centre_counts_what_it_averages)
{
    camera c;
    c.set_pos_local(vector(2, 0, 0));
    int n = -1;
    EXPECT_EQ(c.selection_center(true, &n), vector());
    EXPECT_EQ(n, 0);
    // With false both points count, whether selected or not: the mean of (2, 0, 0) and the origin
    // is (1, 0, 0).
    EXPECT_VECTOR_NEAR(c.selection_center(false, &n), vector(1, 0, 0));
    EXPECT_EQ(n, 2);
}

TEST_F(camera_test, moving_both_points_in_a_drag_is_one_undo_step)
{
    camera* c = add_camera(root(), vector(0, 0, 10), vector());
    c->set_pos_select(true);
    hist().begin_grouping("Translation (elements)");
    c->begin_move();
    // The steps of a drag are not recorded. Recording has to be on again before end_move, with the
    // group still open, so that whatever is recorded there joins the same undo step.
    hist().suspend();
    for (float step : {1.0f, 2.0f, 3.0f}) {
        // An offset is measured from the start of the drag and not from the last step, so 1, 2 and
        // 3 end at x = 3 and not at 6. begin_move must come first to fix that start.
        offset_mover m(vector(step, 0, 0));
        // With false both points move, although just the position is selected.
        c->move_elements(m, false);
    }
    hist().resume();
    c->end_move();
    hist().end_grouping();

    EXPECT_EQ(c->pos(), vector(3, 0, 10));
    EXPECT_EQ(c->focus(), vector(3, 0, 0));
    ASSERT_EQ(hist().count(), 1);
    hist().undo();
    EXPECT_EQ(c->pos(), vector(0, 0, 10));
    EXPECT_EQ(c->focus(), vector());
    EXPECT_EQ(c->state().pos, vector(0, 0, 10));
    hist().redo();
    EXPECT_EQ(c->pos(), vector(3, 0, 10));
    EXPECT_EQ(c->focus(), vector(3, 0, 0));
}

TEST_F(camera_test, a_selected_only_move_leaves_the_unselected_point)
{
    camera* c = add_camera(root(), vector(0, 0, 10), vector());
    c->set_focus_select(true);
    c->begin_move();
    offset_mover m(vector(0, 5, 0));
    // With true the selection decides, so the focus moves by 5 along y and the position stays.
    c->move_elements(m, true);
    EXPECT_EQ(c->pos(), vector(0, 0, 10));
    EXPECT_EQ(c->focus(), vector(0, 5, 0));
}

TEST_F(camera_test, reset_matrix_keeps_the_global_points_and_undoes_in_one_step)
{
    matrix turned;
    turned.rotate_zx(90.0f);
    turned.translate(vector(5, 0, 0));
    // The matrix turns +z onto +x and then shifts by 5, so the position stands at (15, 0, 0) and
    // the focus at (6, 0, 0). Once the matrix is gone, the local points have to take these values.
    camera* c = add_camera(root(), vector(0, 0, 10), vector(0, 0, 1), turned);
    const vector pos = c->pos();
    const vector focus = c->focus();
    c->reset_matrix();
    EXPECT_EQ(c->globalization_matrix(), matrix());
    EXPECT_VECTOR_NEAR(c->pos(), pos);
    EXPECT_VECTOR_NEAR(c->focus(), focus);
    // The matrix and both points change together, and undoing one without the others would move
    // the camera. Hence a single step.
    ASSERT_EQ(hist().count(), 1);
    hist().undo();
    EXPECT_EQ(c->pos_local(), vector(0, 0, 10));
    EXPECT_EQ(c->transform_matrix(), turned);
}

TEST_F(camera_test, the_figure_has_the_aspect_of_the_renderers_image)
{
    camera c;
    c.set_pos_local(vector(0, 0, 1000));
    const camera_frustum f = c.frustum();
    // 400 x 300, zoom 35, distance 1000: half-height 1000 / 35 x 12, half-width 4/3 of it.
    EXPECT_VECTOR_WITHIN(f.points[5], vector(), 1e-3f);
    // The sign depends on which corner the index names, so just the size is compared. The corner
    // lies at z = 0, in the plane of the focus.
    EXPECT_NEAR(std::fabs(f.points[1].y), 342.857f, 1e-2f);
    EXPECT_NEAR(std::fabs(f.points[1].x), 457.143f, 1e-2f);
    EXPECT_NEAR(f.points[1].z, 0.0f, 1e-3f);

    renderer_image_size::set_source([](int& w, int& h) {
        w = 300;
        h = 300;
    });
    // In a square image the half-width equals the half-height, 342.857, which did not change.
    EXPECT_NEAR(std::fabs(c.frustum().points[1].x), 342.857f, 1e-2f);
}

TEST_F(camera_test, drawing_shows_element_points_only_in_element_mode)
{
    camera c;
    recording_model_view_drawing model_mode;
    c.draw(model_mode);
    // The mode is read while drawing, so the same camera gives a different figure after the source
    // is replaced.
    model_edit_mode::set_source([] { return model_edit_mode::elements; });
    recording_model_view_drawing element_mode;
    c.draw(element_mode);
    auto count = [](const recording_model_view_drawing& d, const std::string& call) {
        int n = 0;
        // rfind from position 0 finds the text just at the start of a line, and the comparison
        // adds 1 or 0.
        for (const std::string& line : d.calls) n += line.rfind(call, 0) == 0;
        return n;
    };
    // Two lines for each of the nine segments; in element mode also the two points.
    EXPECT_EQ(count(model_mode, "vertex"), 18);
    EXPECT_EQ(count(element_mode, "vertex"), 20);
    EXPECT_EQ(count(model_mode, "set_layer 3"), 1);
}

// A view that looks down the -z axis with one world unit per pixel.
void install_top_view()
{
    model_view_services::functions f;
    // The identity lets world x and y serve directly as pixel coordinates in the tests below.
    f.projection_view_matrix = [](model_view&) { return matrix(); };
    // Measures the distance in pixels from the click to the nearest point of the segment, leaving
    // out z. For a click at (50, 500) and a segment from (0, 0) to (100, 0), t is 0.5, the nearest
    // point (50, 0) and the distance 500, a miss for a range of 2.
    f.hit_test_segment = [](model_view&, const screen_point& p, int range, const vector& a, const vector& b,
                            float* depth) {
        const vector q(static_cast<float>(p.x), static_cast<float>(p.y), 0.0f);
        const vector ab(b.x - a.x, b.y - a.y, 0.0f);
        const vector aq(q.x - a.x, q.y - a.y, 0.0f);
        const float len2 = ab.length2();
        // Clamping t keeps the nearest point between the two ends. A segment seen end-on has no
        // length on the screen, and t = 0 then avoids a division by zero.
        const float t = len2 > 0.0f ? std::fmin(1.0f, std::fmax(0.0f, (aq * ab) / len2)) : 0.0f;
        const vector nearest = vector(a.x, a.y, 0.0f) + ab * t;
        if ((q - nearest).length() > static_cast<float>(range)) return false;
        // Seen down -z, a larger z is nearer, so the interpolated z is negated to make nearer
        // points the smaller depth. The caller may pass null for it.
        if (depth) *depth = -((1 - t) * a.z + t * b.z);
        return true;
    };
    model_view_services::install(f);
}

// A view of default settings: the services each test installs stand in for its geometry.
model_view& no_view()
{
    static model_view view;
    return view;
}

TEST_F(camera_test, a_click_on_the_position_picks_it_and_one_on_the_focus_line_picks_the_focus)
{
    install_top_view();
    camera c;
    c.set_pos_local(vector(0, 0, 0));
    c.set_focus_local(vector(100, 0, 0));
    int id = 0;
    int layer = 0;
    float depth = 1.0f;
    // The click lies on the position and also on the end of the line to the focus. The position
    // has to win.
    ASSERT_TRUE(c.hit_test(screen_point(0, 0), 2, 7, no_view(), &id, &layer, &depth));
    EXPECT_EQ(id, camera::position_element);
    EXPECT_EQ(layer, model_view_drawing::point_layer);
    // Layer and depth may be null when a caller wants just the id.
    ASSERT_TRUE(c.hit_test(screen_point(100, 0), 2, 7, no_view(), &id, nullptr, nullptr));
    EXPECT_EQ(id, camera::focus_element);
    // A value that is no element id shows that a miss leaves the output untouched.
    id = -7;
    EXPECT_FALSE(c.hit_test(screen_point(50, 500), 2, 7, no_view(), &id, &layer, &depth));
    EXPECT_EQ(id, -7);
}

// Contains the pixels left of x = 0, so a position at x = -10.7 is inside and a focus at 10 is
// outside.
class left_half_region : public selection_region {
public:
    bool contains(const screen_point& q) const override { return q.x < 0; }
};

TEST_F(camera_test, a_region_selects_the_points_it_contains_and_keeps_the_others)
{
    install_top_view();
    camera c;
    c.set_pos_local(vector(-10.7f, 0, 0));
    c.set_focus_local(vector(10, 0, 0));
    c.set_focus_select(true);
    // The region does contain the position, but a mask without the point kind selects nothing.
    c.select_elements_in_region(left_half_region(), no_view(), true, model::line_elements);
    EXPECT_FALSE(c.pos_select());
    c.select_elements_in_region(left_half_region(), no_view(), true, model::point_elements);
    EXPECT_TRUE(c.pos_select());
    // The focus was selected before and lies outside the region, so it shows that selecting adds
    // to the selection and does not replace it.
    EXPECT_TRUE(c.focus_select());
}

TEST_F(camera_test, a_copy_keeps_the_properties_and_a_fresh_render_cache)
{
    camera* c = add_camera(root(), vector(0, 0, 10), vector(1, 0, 0));
    c->set_zoom(50.0f);
    c->set_orthogonal(true);
    // Fills the source camera's cache, so that a cache copied along with the properties would show
    // below.
    c->update();
    // The copy is in no document, so the pointer here owns it.
    std::unique_ptr<model> copy(c->clone());
    auto* d = dynamic_cast<camera*>(copy.get());
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->state().pos, vector(0, 0, 10));
    EXPECT_EQ(d->zoom(), 50.0f);
    EXPECT_TRUE(d->orthogonal());
    // The copy has its position but not yet the cached ray origin, which is still zero. It needs
    // its own update before rays are taken from it.
    EXPECT_EQ(d->ray_origin(0, 0), vector());
    d->set_pos_local(vector(7, 7, 7));
    // The copy's state follows its own setter and the source keeps its position, so the two share
    // no state.
    EXPECT_EQ(d->state().pos, vector(7, 7, 7));
    EXPECT_EQ(c->pos_local(), vector(0, 0, 10));
}

} // namespace
} // namespace pelarn::test
