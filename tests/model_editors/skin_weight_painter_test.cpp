// The skin weight painter driven headless through the front view (window x = 100 +
// x, y = 50 - y): a stroke changes only the chosen joint's weights of the vertices
// under the brush by the hand-computed amounts, keeps every vertex's weights summing
// to 1, is one undo step restoring the table bit for bit, and always closes; the
// target follows the skeleton's structure and its place in the tree.
#include <cmath>
#include <cstring>

#include "core/document.h"
#include "core/history.h"
#include "core/mouse_drag_tracker.h"
#include "model_editors/editor_scene_fixture.h"
#include "model_editors/editor_test_fixture.h"
#include "model_editors/skin_weight_painter.h"
#include "model_editors/translation_editor.h"
#include "models/group_model.h"
#include "models/model.h"
#include "models/root_model.h"
#include "models/model_tree_operations.h"
#include "models/polygon_mesh.h"
#include "models/skeleton/joint.h"
#include "models/skeleton/skeleton.h"
#include "models/skeleton/skeleton_elements.h"
#include "models/skin/skin_table.h"

namespace pelarn::test {
namespace {

// Exercises weight painting on a grid of 5 by 5 vertices bound to a skeleton of two joints. SetUp
// builds the scene and installs the painter; a test then sets the target, paints, and reads the
// outcome from the skin table, the undo history, the property events or the joint highlight. Most
// strokes go through stroke(), but tests that must act between press and release fill the view's
// drag tracker and call the drag handlers directly. The last tests leave painting aside and change
// the skeleton or the model tree under a target already set.
class skin_weight_painter_test : public editor_test {
protected:
    void SetUp() override
    {
        editor_test::SetUp();
        view = axis_view();
        bones = add_joint_chain({vector(0, -20, 0), vector(0, 20, 0)});
        root_id = bones->joints()[0]->id();
        tip_id = bones->joints()[1]->id();
        mesh = add_square_grid(4, 10.0f);
        mesh->set_bound_skeleton(bones);
        mesh->set_select(true);
        model_editor_manager::instance().set_edit_mode(edit_mode::elements);
        painter = install<skin_weight_painter>();
        // Drops whatever the scene building recorded, so a test that expects a count of 1 counts
        // only its own stroke.
        history::instance().clear();
    }

    // One step of the brush along the centre row, window (90, 50) to (110, 50).
    void stroke() { drag(*painter, *view, screen_point(90, 50), screen_point(110, 50), 0, mesh, -1, 2); }

    // The point must be a vertex of the grid: x and y are multiples of 10 from -20 to 20. The 4
    // and 10 passed on have to match the add_square_grid call in SetUp.
    float weight(float x, float y, int joint_id) const
    {
        return mesh->skin_table().weight(grid_index(4, 10.0f, x, y), joint_id);
    }
    // Returned by value, so a table taken before a stroke keeps the old weights for comparison.
    std::vector<float> table(int joint_id) const { return mesh->skin_table().weights(joint_id); }

    // Only the view is owned by the fixture; it never deletes the models and the painter behind
    // the raw pointers below.
    std::unique_ptr<model_view> view;
    skeleton* bones = nullptr;
    polygon_mesh* mesh = nullptr;
    skin_weight_painter* painter = nullptr;
    int root_id = -1;
    int tip_id = -1;
};

TEST_F(skin_weight_painter_test, a_replace_stroke_paints_the_target_joint_under_the_brush_only)
{
    painter->set_brush_size(20);
    painter->set_target(bones, tip_id);
    const std::vector<float> root_before = table(root_id), tip_before = table(tip_id);
    stroke();
    ASSERT_EQ(history::instance().count(), 1);
    EXPECT_EQ(history::instance().memento_at(0)->description(), "skin weight paint");
    EXPECT_FALSE(history::instance().is_grouping());
    // The brush weight w is 1 on the segment, 1/2 at 10 pixels, 1 - 1/sqrt 2 at
    // 10 sqrt 2; the tip joint gets w beside the root's 1, then both are divided by
    // their sum.
    const float w_diagonal = 1.0f - 1.0f / std::sqrt(2.0f);
    // For example (-20, 0) lies 10 from the segment's end at (-10, 0), so w = 1 - 10/20 = 0.5 and
    // the tip gets 0.5 / 1.5 = 1/3. At (-20, 10) w is about 0.293, which gives 0.293 / 1.293,
    // about 0.227.
    const struct {
        float x, y, tip;
    } expected[] = {
        {-10, 0, 0.5f},      {0, 0, 0.5f},        {10, 0, 0.5f},       {-20, 0, 1.0f / 3},   {20, 0, 1.0f / 3},
        {-10, 10, 1.0f / 3}, {0, 10, 1.0f / 3},   {10, 10, 1.0f / 3},  {-10, -10, 1.0f / 3}, {0, -10, 1.0f / 3},
        {10, -10, 1.0f / 3}, {-20, 10, w_diagonal / (1 + w_diagonal)}, {20, -10, w_diagonal / (1 + w_diagonal)},
    };
    for (const auto& e : expected) {
        EXPECT_NEAR(weight(e.x, e.y, tip_id), e.tip, 1e-5f) << e.x << ", " << e.y;
        EXPECT_NEAR(weight(e.x, e.y, root_id), 1.0f - e.tip, 1e-5f) << e.x << ", " << e.y;
    }
    int changed = 0;
    const std::vector<float> tip_after = table(tip_id), root_after = table(root_id);
    for (std::size_t i = 0; i < tip_after.size(); ++i) {
        EXPECT_NEAR(tip_after[i] + root_after[i], 1.0f, 1e-6f) << i;
        if (tip_after[i] != tip_before[i]) {
            ++changed;
        } else {
            // Exact equality on purpose: a vertex outside the brush must not be normalised again,
            // as even a rounding difference would count as a change.
            EXPECT_EQ(root_after[i], root_before[i]) << i;
        }
    }
    // The three rows y = -10, 0 and 10 with five vertices each. The rows at y = -20 and 20 are at
    // least 20 away from the segment, where the weight has fallen to 0.
    EXPECT_EQ(changed, 15);
    ASSERT_TRUE(history::instance().undo());
    // Compares bytes, which is stricter than ==: undo has to bring back the stored values
    // themselves, not recompute them.
    EXPECT_EQ(std::memcmp(table(tip_id).data(), tip_before.data(), tip_before.size() * sizeof(float)), 0);
    EXPECT_EQ(std::memcmp(table(root_id).data(), root_before.data(), root_before.size() * sizeof(float)), 0);
}

TEST_F(skin_weight_painter_test, without_a_target_joint_a_stroke_changes_nothing_and_closes)
{
    // An id of -1 means no joint, so the skeleton is set but there is nothing to paint.
    painter->set_target(bones, -1);
    const std::vector<float> root_before = table(root_id);
    stroke();
    EXPECT_FALSE(history::instance().is_grouping());
    EXPECT_FALSE(mesh->is_being_edited());
    EXPECT_EQ(table(root_id), root_before);
}

TEST_F(skin_weight_painter_test, a_change_to_model_mode_during_a_stroke_still_closes_it)
{
    painter->set_target(bones, tip_id);
    mouse_drag_tracker& t = view->tracker();
    // A press without movement: all three points coincide. The tracker is filled by hand because
    // the mode has to change between begin and end.
    t.start = t.current = t.previous = screen_point(90, 50);
    t.modifiers = 0;
    painter->on_drag_begin(*view);
    EXPECT_TRUE(history::instance().is_grouping());
    model_editor_manager::instance().set_edit_mode(edit_mode::models);
    // The end must go by the stroke that was begun, not by the current mode; otherwise the undo
    // group and the mesh edit would stay open.
    painter->on_drag_end(*view);
    EXPECT_FALSE(history::instance().is_grouping());
    EXPECT_FALSE(mesh->is_being_edited());
    EXPECT_FALSE(painter->stroking());
}

TEST_F(skin_weight_painter_test, the_brush_weight_follows_the_stroke_segment)
{
    painter->set_brush_size(10);
    mouse_drag_tracker& t = view->tracker();
    t.start = t.current = t.previous = screen_point(0, 0);
    t.modifiers = 0;
    model_editor_manager::instance().set_edit_mode(edit_mode::models);  // no stroke, only the segment
    // The qualified call bypasses the painter's own override, so just the base class's segment
    // tracking runs.
    painter->paint_editor_base::on_drag_begin(*view);
    // A step that did not move weighs nothing, even on its point.
    EXPECT_EQ(painter->brush_weight(0, 0), 0.0);
    t.current = screen_point(20, 0);
    painter->paint_editor_base::on_drag(*view);
    const struct {
        // Points are in window pixels, and the segment runs from (0, 0) to (20, 0). At (25, 0) the
        // nearest point is the end (20, 0), so w = 1 - 5/10 = 0.5; at (10, 11) the result stops at
        // 0 instead of going to -0.1.
        double x, y, w;
    } cases[] = {{10, 0, 1.0}, {0, 0, 1.0}, {10, 5, 0.5}, {10, 10, 0.0}, {25, 0, 0.5}, {10, 11, 0.0}};
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(painter->brush_weight(c.x, c.y), c.w) << c.x << ", " << c.y;
    // With size 0 the quotient distance / size would be 0/0 on the segment. Points on it still
    // weigh 1 and all others 0.
    painter->set_brush_size(0);
    EXPECT_EQ(painter->brush_weight(5, 0), 1.0);
    EXPECT_EQ(painter->brush_weight(5, 1), 0.0);
    painter->paint_editor_base::on_drag_end(*view);
}

TEST_F(skin_weight_painter_test, the_target_events_and_the_joint_highlight)
{
    std::vector<std::string> names;
    auto c = painter->property_changed.connect([&](const property_event_args& e) { names.push_back(e.name()); });
    painter->set_target(bones, tip_id);
    EXPECT_EQ(names, (std::vector<std::string>{"target_skeleton", "target_joint_id"}));
    EXPECT_EQ(bones->highlighted_joint_id(), tip_id);
    names.clear();
    // Setting the same target again must stay silent, while a new joint of the same skeleton
    // reports the joint alone.
    painter->set_target(bones, tip_id);
    EXPECT_TRUE(names.empty());
    painter->set_target(bones, root_id);
    EXPECT_EQ(names, std::vector<std::string>{"target_joint_id"});
    EXPECT_EQ(bones->highlighted_joint_id(), root_id);
    // Another editor takes the highlight away; coming back restores it.
    auto* other = new translation_editor();
    model_editor_manager::instance().add_editor(other);
    model_editor_manager::instance().set_current(other);
    EXPECT_EQ(bones->highlighted_joint_id(), -1);
    model_editor_manager::instance().set_current(painter);
    EXPECT_EQ(bones->highlighted_joint_id(), root_id);
    // The handler writes to the local names, so it must be gone before that vector is.
    c.disconnect();
}

TEST_F(skin_weight_painter_test, a_structure_change_of_the_skeleton_resets_only_the_joint)
{
    painter->set_target(bones, tip_id);
    mesh->set_bound_skeleton(nullptr);  // a bound skeleton refuses new joints
    {
        // The braces destroy edit before the checks run. The tip joint still exists then, as the
        // new joint is merely its child, yet the target joint is dropped.
        skeleton_elements edit(*bones);
        bones->find_joint(tip_id)->add_child(new joint(*bones, vector(0, 40, 0)), true);
    }
    EXPECT_EQ(painter->target_skeleton(), bones);
    EXPECT_EQ(painter->target_joint_id(), -1);
}

TEST_F(skin_weight_painter_test, removing_the_skeleton_or_a_model_above_it_clears_the_target)
{
    // The skeleton itself.
    painter->set_target(bones, tip_id);
    std::vector<std::string> names;
    auto c = painter->property_changed.connect([&](const property_event_args& e) { names.push_back(e.name()); });
    delete_model(bones);
    EXPECT_EQ(painter->target_skeleton(), nullptr);
    EXPECT_EQ(painter->target_joint_id(), -1);
    EXPECT_EQ(names, (std::vector<std::string>{"target_skeleton", "target_joint_id"}));
    // Brings the skeleton back into the tree, since the second half moves it into a group.
    history::instance().undo();

    // A group above it, unlinked as a whole: only the group's removal is reported.
    auto* group = new group_model();
    document::instance().add_data(group);
    model::root()->add_child(group);
    move_model(bones, group, 0);
    ASSERT_EQ(bones->parent(), group);
    painter->set_target(bones, tip_id);
    std::vector<model*> reported;
    // tree_changed is static and outlives this test, so the handler that fills the local list is
    // disconnected right after the removal.
    auto r = model::tree_changed.connect([&](const collection_changed_args<model*>& e) {
        for (const auto& change : e.changes()) reported.push_back(change.item);
    });
    model::root()->remove_child(group);
    r.disconnect();
    // The event names the group alone, so comparing the removed model with the target would miss
    // this case; the painter must also notice a target beneath it.
    EXPECT_EQ(reported, std::vector<model*>{group});
    EXPECT_EQ(painter->target_skeleton(), nullptr);
    EXPECT_EQ(painter->target_joint_id(), -1);
    model::root()->add_child(group);
    c.disconnect();
}

} // namespace
} // namespace pelarn::test
