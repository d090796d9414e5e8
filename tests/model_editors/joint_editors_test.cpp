// The joint rotation and scale editors driven headless through the front view
// (window x = 100 + x, y = 50 - y, looking along -z): a turn and a scale of the
// target joint by drags, each one undo step restoring the skeleton bit for bit;
// the choice of the target; ratios with a zero component refused; and a joint
// whose total matrix has no inverse turned about the plain view axis.
#include <cmath>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "core/document.h"
#include "core/history.h"
#include "core/mouse_drag_tracker.h"
#include "core/recording_model_view_drawing.h"
#include "model_editors/editor_scene_fixture.h"
#include "model_editors/editor_test_fixture.h"
#include "model_editors/joint_rotation_editor.h"
#include "model_editors/joint_scale_editor.h"
#include "model_editors/transform_scope.h"
#include "models/group_model.h"
#include "models/model.h"
#include "models/root_model.h"
#include "models/skeleton/joint.h"
#include "models/skeleton/skeleton.h"
#include "models/skeleton/skeleton_elements.h"

namespace pelarn::test {
namespace {

bool finite_transform(const trs_transform& t)
{
    const float v[] = {t.translation.x, t.translation.y, t.translation.z, t.rotation.w, t.rotation.v.x,
                       t.rotation.v.y,  t.rotation.v.z,  t.scale.x,       t.scale.y,       t.scale.z};
    for (float f : v)
        if (!std::isfinite(f)) return false;
    return true;
}

class joint_editors_test : public editor_test {
protected:
    void SetUp() override
    {
        editor_test::SetUp();
        view = axis_view();
        bones = add_joint_chain({vector(0, 0, 0), vector(0, 10, 0)});
        root_id = bones->joints()[0]->id();
        tip_id = bones->joints()[1]->id();
        bones->set_select(true);
        bones->select_element(root_id, true);
        history::instance().clear();
    }

    joint* root() const { return bones->find_joint(root_id); }
    vector tip() const { return bones->find_joint(tip_id)->pos(); }

    // A drag from the window point of the root joint (100, 50) by (dx, -dy).
    void drag_by(model_editor& editor, int dx, int dy, object* pressed, int part, int held = -1)
    {
        drag(editor, *view, screen_point(100, 50), screen_point(100 + dx, 50 - dy), 0, pressed, part, 4, held);
    }

    std::unique_ptr<model_view> view;
    skeleton* bones = nullptr;
    int root_id = -1;
    int tip_id = -1;
};

TEST_F(joint_editors_test, a_rotation_drag_turns_the_joint_about_the_view_axis_or_the_pressed_axis)
{
    auto* editor = install<joint_rotation_editor>();
    ASSERT_EQ(editor->target_joint(), root());
    ASSERT_EQ(root()->transform().rotation, quaternion::identity());
    const std::vector<trs_transform> before = joint_transforms(*bones);
    const struct {
        int dx, dy;
        int part;  // -1: pressed on the skeleton
        int held;
        float angle;
        vector tip;
    } cases[] = {
        // 90 degrees about the view direction -z: (0, 10) turns to (10, 0).
        {90, 0, -1, 0, 90.0f, vector(10, 0, 0)},
        // 20 right and 3 down give 17 degrees; with Shift 15.
        {20, -3, -1, 0, 17.0f, vector(10 * std::sin(0.29670597f), 10 * std::cos(0.29670597f), 0)},
        {20, -3, -1, mouse_drag_tracker::shift_key, 15.0f, vector(2.5881905f, 9.6592583f, 0)},
        // 22 with Shift goes up to 30; 22 left to -30.
        {22, 0, -1, mouse_drag_tracker::shift_key, 30.0f, vector(5, 8.6602540f, 0)},
        {-22, 0, -1, mouse_drag_tracker::shift_key, -30.0f, vector(-5, 8.6602540f, 0)},
        // The handle's z axis is the joint's own +z: 90 degrees turn (0, 10) to (-10, 0).
        {90, 0, xyz_handle::z_part, 0, 90.0f, vector(-10, 0, 0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dx);
        object* pressed = c.part < 0 ? static_cast<object*>(bones) : &editor->handle();
        drag_by(*editor, c.dx, c.dy, pressed, c.part < 0 ? root_id : c.part, c.held);
        EXPECT_FLOAT_EQ(editor->angle(), c.angle);
        EXPECT_TRUE(near_vector(tip(), c.tip, 1e-4f));
        EXPECT_FALSE(history::instance().is_grouping());
        EXPECT_FALSE(bones->is_joint_editing());
        ASSERT_EQ(history::instance().count(), 1);
        EXPECT_EQ(history::instance().memento_at(0)->description(), "Joint rotation");
        ASSERT_TRUE(history::instance().undo());
        EXPECT_TRUE(same_transform_bits(joint_transforms(*bones), before));
        history::instance().clear();
    }
}

TEST_F(joint_editors_test, a_drag_back_to_its_start_or_on_an_unknown_handle_part_records_nothing)
{
    auto* editor = install<joint_rotation_editor>();
    const std::vector<trs_transform> before = joint_transforms(*bones);
    drag(*editor, *view, screen_point(100, 50), screen_point(100, 50), 0, bones, root_id);
    drag_by(*editor, 90, 0, &editor->handle(), 7);
    EXPECT_TRUE(same_transform_bits(joint_transforms(*bones), before));
    EXPECT_EQ(history::instance().count(), 0);
    EXPECT_FALSE(history::instance().is_grouping());
}

TEST_F(joint_editors_test, a_scale_drag_scales_along_the_pressed_axis_or_all_three)
{
    auto* editor = install<joint_scale_editor>();
    const std::vector<trs_transform> before = joint_transforms(*bones);
    const struct {
        int dx;
        int part;
        vector scale;
        vector tip;
    } cases[] = {
        // 100 pixels right on the y tip doubles y: the child's offset doubles with it.
        {100, xyz_handle::y_part, vector(1, 2, 1), vector(0, 20, 0)},
        // 150 left on the x tip mirrors along x by a half.
        {-150, xyz_handle::x_part, vector(-0.5f, 1, 1), vector(0, 10, 0)},
        // Pressed on the skeleton: all three by 1.5.
        {50, -1, vector(1.5f, 1.5f, 1.5f), vector(0, 15, 0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dx);
        object* pressed = c.part < 0 ? static_cast<object*>(bones) : &editor->handle();
        drag_by(*editor, c.dx, 0, pressed, c.part < 0 ? root_id : c.part);
        EXPECT_TRUE(near_vector(root()->transform().scale, c.scale));
        EXPECT_TRUE(near_vector(tip(), c.tip, 1e-4f));
        ASSERT_EQ(history::instance().count(), 1);
        EXPECT_EQ(history::instance().memento_at(0)->description(), "Joint scale");
        ASSERT_TRUE(history::instance().undo());
        EXPECT_TRUE(same_transform_bits(joint_transforms(*bones), before));
        history::instance().clear();
    }
}

TEST_F(joint_editors_test, a_ratio_with_a_zero_component_is_refused)
{
    auto* editor = install<joint_scale_editor>();
    int events = 0;
    auto c = editor->property_changed.connect([&](const property_event_args&) { ++events; });
    for (const vector& r : {vector(0, 1, 1), vector(1, 0, 1), vector(1, 1, 0), vector(NAN, 1, 1),
                            vector(INFINITY, 1, 1)}) {
        editor->set_ratio(r);
        EXPECT_EQ(editor->ratio(), vector(1, 1, 1));
    }
    EXPECT_EQ(events, 0);
    // A drag of exactly 100 pixels left would scale by 0: the step keeps the last
    // ratio, a quarter, and the joint stays invertible.
    drag_by(*editor, -100, 0, bones, root_id);
    c.disconnect();
    EXPECT_TRUE(near_vector(root()->transform().scale, vector(0.25f, 0.25f, 0.25f)));
    EXPECT_TRUE(root()->total_matrix().is_regular());
}

TEST_F(joint_editors_test, a_joint_without_an_inverse_turns_about_the_plain_view_axis)
{
    // A joint flattened along x (as a file may give it).
    {
        skeleton_elements edit(*bones);
        trs_transform t = root()->transform();
        t.scale = vector(0, 1, 1);
        root()->set_transform(t);
    }
    history::instance().clear();
    ASSERT_FALSE(root()->total_matrix().is_regular());
    auto* editor = install<joint_rotation_editor>();
    drag_by(*editor, 90, 0, bones, root_id);
    EXPECT_TRUE(near_vector(editor->axis(), vector(0, 0, -1)));
    for (const trs_transform& t : joint_transforms(*bones)) EXPECT_TRUE(finite_transform(t));
    EXPECT_TRUE(near_vector(tip(), vector(10, 0, 0), 1e-4f));
}

TEST_F(joint_editors_test, the_target_is_the_first_selected_joint_of_the_first_selected_skeleton)
{
    auto* editor = install<joint_rotation_editor>();
    // A second skeleton inside a selected group, earlier in the tree.
    auto* group = new group_model();
    document::instance().add_data(group);
    model::root()->insert_child(0, group);
    skeleton* inner = add_joint_chain({vector(50, 0, 0), vector(50, 10, 0)});
    model::root()->remove_child(inner);
    group->add_child(inner);
    inner->select_element(inner->joints()[1]->id(), true);
    group->set_select(true);
    editor->find_target();
    EXPECT_EQ(editor->target_skeleton(), inner);
    EXPECT_EQ(editor->target_joint(), inner->joints()[1]);
    // The handle stands on the joint.
    EXPECT_TRUE(near_vector(editor->handle().position(), vector(50, 10, 0)));
    // Without a selected joint in a selected skeleton nothing is found and a drag
    // opens nothing.
    group->set_select(false);
    bones->select_element(root_id, false);
    editor->find_target();
    EXPECT_EQ(editor->target_skeleton(), nullptr);
    history::instance().clear();
    drag_by(*editor, 90, 0, bones, -1);
    EXPECT_EQ(history::instance().count(), 0);
    EXPECT_FALSE(history::instance().is_grouping());
}

TEST_F(joint_editors_test, the_target_follows_a_selection_made_one_by_one_when_next_read)
{
    auto* editor = install<joint_rotation_editor>();
    ASSERT_EQ(editor->target_joint(), root());
    // Skeletons ahead of the first in the tree, each with its tip joint selected.
    std::vector<skeleton*> ahead;
    for (int i = 0; i < 20; ++i) {
        skeleton* s = add_joint_chain({vector(20.0f * (i + 1), 0, 0), vector(20.0f * (i + 1), 10, 0)});
        model::root()->remove_child(s);
        model::root()->insert_child(0, s);
        s->select_element(s->joints()[1]->id(), true);
        ahead.push_back(s);
    }
    bones->set_select(false);
    for (skeleton* s : ahead) s->set_select(true);
    // The last one added stands first in the tree.
    skeleton* first = ahead.back();
    EXPECT_EQ(editor->target_skeleton(), first);
    EXPECT_EQ(editor->target_joint(), first->joints()[1]);
    EXPECT_TRUE(near_vector(editor->handle().position(), vector(400, 10, 0)));
}

// Where a drawing pass put the handle: the translation of the first matrix it set,
// none when nothing was drawn.
std::optional<vector> drawn_handle_position(const recording_model_view_drawing& d)
{
    for (const std::string& call : d.calls) {
        if (call.compare(0, 11, "set_matrix ") != 0) continue;
        std::istringstream values(call.substr(11));
        float m[16];
        for (float& v : m) values >> v;
        // Row by row: the translation is the last column.
        return vector(m[3], m[7], m[11]);
    }
    return std::nullopt;
}

// A step changes the selection and nothing reads the target before the views draw or
// a press is hit-tested: the drawing pass and the hit test look the target up
// themselves, from one target to another and from none to one.
TEST_F(joint_editors_test, a_drawing_pass_or_a_hit_test_right_after_a_step_finds_the_handle_on_the_new_target)
{
    const std::vector<std::function<model_editor*()>> tools = {[this] { return install<joint_rotation_editor>(); },
                                                               [this] { return install<joint_scale_editor>(); }};
    for (const auto& make : tools) {
        bones->select_element(tip_id, false);
        bones->select_element(root_id, true);
        model_editor* editor = make();
        SCOPED_TRACE(editor->name());
        const auto drawn = [&] {
            recording_model_view_drawing d(false, view.get());
            editor->draw(d);
            return drawn_handle_position(d);
        };
        ASSERT_TRUE(drawn().has_value());

        bones->select_element(root_id, false);
        bones->select_element(tip_id, true);
        const std::optional<vector> at_tip = drawn();
        ASSERT_TRUE(at_tip.has_value());
        EXPECT_TRUE(near_vector(*at_tip, tip(), 1e-4f));

        bones->select_element(tip_id, false);
        EXPECT_FALSE(drawn().has_value());
        bones->select_element(root_id, true);
        const std::optional<vector> at_root = drawn();
        ASSERT_TRUE(at_root.has_value());
        EXPECT_TRUE(near_vector(*at_root, root()->pos(), 1e-4f));

        // A press right after a step: the tip's window point (100, 40) lies on the y
        // arm of a handle left on the root, in the box of one on the tip.
        bones->select_element(root_id, false);
        bones->select_element(tip_id, true);
        object* hit = nullptr;
        int part = -1;
        int layer = 0;
        float depth = 0.0f;
        ASSERT_TRUE(editor->hit_test_handle(100, 40, 1, *view, hit, part, layer, depth));
        EXPECT_EQ(part, xyz_handle::center_part);
    }
}

// Whatever a caller reads first right after a step, before any view draws or the
// program is idle, it reads the new target: the skeleton, the joint and the handle
// each settle the target before they answer.
TEST_F(joint_editors_test, each_reader_right_after_a_step_reads_the_new_target)
{
    skeleton* other = add_joint_chain({vector(50, 0, 0), vector(50, 10, 0)});
    const int other_tip_id = other->joints()[1]->id();
    const struct {
        const char* reader;
        std::function<bool(joint_editor_base&)> reads_the_new_target;
    } readers[] = {
        {"target_skeleton", [other](joint_editor_base& e) { return e.target_skeleton() == other; }},
        {"target_joint",
         [other, other_tip_id](joint_editor_base& e) { return e.target_joint() == other->find_joint(other_tip_id); }},
        {"handle",
         [](joint_editor_base& e) {
             return static_cast<bool>(near_vector(e.handle().position(), vector(50, 10, 0), 1e-4f));
         }},
    };
    const std::vector<std::function<joint_editor_base*()>> tools = {
        [this] { return install<joint_rotation_editor>(); }, [this] { return install<joint_scale_editor>(); }};
    for (const auto& make : tools) {
        for (const auto& row : readers) {
            other->set_select(false);
            other->select_element(other_tip_id, false);
            bones->set_select(true);
            joint_editor_base* editor = make();
            SCOPED_TRACE(editor->name() + ", " + row.reader);
            ASSERT_EQ(editor->target_joint(), root());
            bones->set_select(false);
            other->select_element(other_tip_id, true);
            other->set_select(true);
            EXPECT_TRUE(row.reads_the_new_target(*editor));
        }
    }
}

TEST_F(joint_editors_test, the_panel_operations_apply_the_present_values_as_one_step_each)
{
    auto* editor = install<joint_rotation_editor>();
    editor->set_angle(45.0f);
    for (int i = 0; i < 2; ++i) {
        transform_scope scope(*editor);
        editor->rotate();
    }
    // Two presses of 45 degrees about the joint's own z: (0, 10) to (-10, 0).
    EXPECT_TRUE(near_vector(tip(), vector(-10, 0, 0), 1e-4f));
    EXPECT_EQ(history::instance().count(), 2);
    // A bracket whose begin fails leaves nothing open.
    bones->begin_joint_edit();
    EXPECT_THROW(
        {
            transform_scope scope(*editor);
            editor->rotate();
        },
        std::logic_error);
    bones->end_joint_edit(false);
    EXPECT_FALSE(history::instance().is_grouping());
    EXPECT_FALSE(editor->transforming());
}

} // namespace
} // namespace pelarn::test
