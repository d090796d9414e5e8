// The translation, rotation and scale editors driven by drags through the headless
// view geometry: a table of drags per editor under the axis and the perspective view,
// in element and model mode, checked against positions worked out by hand; every
// drag is one undo step that brings the mesh back bit for bit. Then the transaction
// rules of the move editor base.
#include <cmath>
#include <functional>

#include "core/angle.h"
#include "core/history.h"
#include "core/recording_model_view_drawing.h"
#include "model_editors/editor_test_fixture.h"
#include "model_editors/rotation_editor.h"
#include "model_editors/scale_editor.h"
#include "model_editors/translation_editor.h"
#include "models/model.h"
#include "models/root_model.h"
#include "models/model_selection_operations.h"
#include "models/root_model.h"

namespace pelarn::test {
namespace {

// What the press of a drag picked.
enum class pressed_on { model, x_tip, y_tip, centre };

// One drag of a table: the view, the mode, the press, the pixels, and the world
// transform it must apply (to each moving vertex, or to the model).
struct drag_case {
    // Also becomes the suffix of the generated test name, so it may hold only letters, digits and
    // underscores and must be unique within its suite.
    const char* name;
    bool perspective;
    // True edits the selected vertices, false moves the whole model.
    bool elements;
    pressed_on press;
    // Pixel y grows downward, so a drag from (95, 55) to (125, 35) goes 30 right and 20 up.
    screen_point from, to;
    // Modifier keys held during the drag, as the case names tell them: 0 for none, 1 for shift, 2
    // for ctrl, 6 for ctrl with alt.
    int code;
    bool snapping;
    // Takes a vertex position from before the drag and returns its world position afterwards.
    // Local and world positions agree at the start because a fresh grid mesh has an identity
    // matrix.
    std::function<vector(const vector&)> expected;
    // Steps the history must gain: 0 where the drag changes nothing.
    int steps = 1;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case name in a
// failure instead of the raw bytes of the struct.
void PrintTo(const drag_case& c, std::ostream* os)
{
    *os << c.name;
}

// Carries no parameter itself, so the plain tests further down can use it directly while the three
// table suites add WithParamInterface to it.
class move_editors_test : public editor_test {
protected:
    // Runs the case on a fresh grid mesh with the given editor and checks the
    // positions, the undo step and the restore.
    template <class Editor>
    void run(const drag_case& c, Editor* editor)
    {
        auto view = c.perspective ? perspective_view() : axis_view();
        polygon_mesh* mesh = add_grid_mesh();
        mesh->set_select(true);
        model_editor_manager::instance().set_edit_mode(c.elements ? edit_mode::elements : edit_mode::models);
        model_editor_manager::instance().set_snapping(c.snapping);
        editor->activate();
        // Cleared last, after the mesh, the selection and the activation, so that the count below
        // holds nothing but what the drag recorded.
        history::instance().clear();
        const std::vector<vector> before = positions(*mesh);
        // An element drag changes the vertices and a model drag changes this matrix, so both are
        // kept for the comparison after undo.
        const matrix global_before = mesh->globalization_matrix();

        // A press on the model hands over the mesh with part 0; the other presses hand over the
        // editor's handle and the part that was hit.
        object* pressed = mesh;
        int part = 0;
        switch (c.press) {
        case pressed_on::model: break;
        case pressed_on::x_tip: pressed = &editor->handle(), part = xyz_handle::x_part; break;
        case pressed_on::y_tip: pressed = &editor->handle(), part = xyz_handle::y_part; break;
        case pressed_on::centre: pressed = &editor->handle(), part = xyz_handle::center_part; break;
        }
        drag(*editor, *view, c.from, c.to, c.code, pressed, part);

        // Checked for drags without effect too: they must add no step, and they must still close
        // the group and resume recording.
        EXPECT_EQ(history::instance().count(), c.steps);
        EXPECT_FALSE(history::instance().is_grouping());
        EXPECT_FALSE(history::instance().is_suspended());
        const std::vector<vector> after = positions(*mesh);
        for (std::size_t i = 0; i < before.size(); ++i) {
            // In element mode a vertex moves only if it is selected and not fixed. Of the selected
            // 0, 1, 3 and 4, vertex 4 is fixed, so it must stay although it counts towards the
            // centre.
            const bool moves = !c.elements || (mesh->vertices()[i].select && !mesh->vertices()[i].fix);
            // Going through the matrix gives world positions in both modes, so one comparison
            // covers moved vertices and a moved model.
            const vector global = mesh->globalization_matrix() * after[i];
            const vector expected = moves ? c.expected(before[i]) : before[i];
            EXPECT_TRUE(near_vector(global, expected)) << "vertex " << i;
        }
        if (c.steps == 0) return;
        ASSERT_TRUE(history::instance().undo());
        // The drag result is compared with a tolerance, the undo bit by bit: undo has to put back
        // the stored values, as applying the inverse transform could leave rounding errors.
        EXPECT_TRUE(same_bits(positions(*mesh), before));
        EXPECT_EQ(mesh->globalization_matrix(), global_before);
        EXPECT_FALSE(mesh->is_being_edited());
    }
};

// The centre of the selected vertices 0, 1, 3 and 4 of the grid.
const vector element_centre(-5, -5, 0);
// The grid's centre as a model.
const vector model_centre(0, 0, 0);

vector shifted(const vector& p, const vector& d)
{
    return p + d;
}

// p turned by `degrees` about the unit axis through c (right-handed), worked out with
// Rodrigues' formula rather than the matrix the editor builds.
vector turned(const vector& p, const vector& axis, float degrees, const vector& c)
{
    const float a = to_radians(degrees);
    const vector v = p - c;
    // With v = (5, 0, 0), the axis (0, 0, -1) and 90 degrees, the cosine terms vanish and the
    // cross product gives (0, -5, 0): right turns to down, which is clockwise on screen.
    return c + v * std::cos(a) + cross_product(axis, v) * std::sin(a) +
           axis * dot_product(axis, v) * (1 - std::cos(a));
}

class translation_drag_test : public move_editors_test, public ::testing::WithParamInterface<drag_case> {};

// A free drag applies both directions, while a tip keeps only the part along its axis: 30 right
// and 20 up on the x tip gives (30, 0, 0). In the perspective view the same pixels give 30 * 0.2 =
// 6 and 20 * 0.2 = 4.
TEST_P(translation_drag_test, moves_to_the_hand_computed_positions_as_one_undo_step)
{
    // The editor is installed before run() adds and selects the mesh, so it has to pick up a
    // selection made after it.
    run(GetParam(), install<translation_editor>());
}

// Axis view: one unit per pixel, y up. Perspective view at depth 100: 0.2 units per pixel.
INSTANTIATE_TEST_SUITE_P(
    drags, translation_drag_test,
    ::testing::Values(
        drag_case{"axis_free_elements", false, true, pressed_on::model, {95, 55}, {125, 35}, 0, false,
                  [](const vector& p) { return shifted(p, vector(30, 20, 0)); }},
        drag_case{"axis_shift_is_a_plain_move", false, true, pressed_on::model, {95, 55}, {125, 35}, 1, false,
                  [](const vector& p) { return shifted(p, vector(30, 20, 0)); }},
        drag_case{"axis_x_tip_elements", false, true, pressed_on::x_tip, {150, 55}, {180, 35}, 0, false,
                  [](const vector& p) { return shifted(p, vector(30, 0, 0)); }},
        drag_case{"axis_free_model", false, false, pressed_on::model, {95, 55}, {125, 35}, 0, false,
                  [](const vector& p) { return shifted(p, vector(30, 20, 0)); }},
        // Start (3, 0) snaps to (0, 0), end (17, 6) to (20, 10).
        drag_case{"axis_snapped", false, true, pressed_on::model, {103, 50}, {117, 44}, 0, true,
                  [](const vector& p) { return shifted(p, vector(20, 10, 0)); }},
        drag_case{"perspective_free_elements", true, true, pressed_on::model, {200, 150}, {230, 130}, 0, false,
                  [](const vector& p) { return shifted(p, vector(6, 4, 0)); }},
        drag_case{"perspective_y_tip_model", true, false, pressed_on::y_tip, {200, 150}, {230, 130}, 0, false,
                  [](const vector& p) { return shifted(p, vector(0, 4, 0)); }},
        drag_case{"ctrl_alt_turns_only_the_handle", false, true, pressed_on::x_tip, {150, 55}, {180, 35}, 6, false,
                  [](const vector& p) { return p; }, 0}),
    [](const ::testing::TestParamInfo<drag_case>& info) { return std::string(info.param.name); });

class rotation_drag_test : public move_editors_test, public ::testing::WithParamInterface<drag_case> {};

TEST_P(rotation_drag_test, turns_to_the_hand_computed_positions_as_one_undo_step)
{
    run(GetParam(), install<rotation_editor>());
}

// One pixel to the right or up is one degree, whatever the view's scale, so 60 pixels turn by 60
// degrees in the perspective view too. Shift makes steps of 15 degrees, and the pair 96 and 97
// pins the change from 90 to 105: it comes just below the midpoint 97.5, so plain rounding to the
// nearest step would fail the second case.
INSTANTIATE_TEST_SUITE_P(
    drags, rotation_drag_test,
    ::testing::Values(
        // A free drag turns about the view direction, -z in both views.
        drag_case{"axis_free_90", false, true, pressed_on::model, {95, 55}, {185, 55}, 0, false,
                  [](const vector& p) { return turned(p, vector(0, 0, -1), 90, element_centre); }},
        drag_case{"axis_up_45_model", false, false, pressed_on::model, {95, 55}, {95, 10}, 0, false,
                  [](const vector& p) { return turned(p, vector(0, 0, -1), 45, model_centre); }},
        drag_case{"shift_96_is_90", false, true, pressed_on::model, {0, 55}, {96, 55}, 1, false,
                  [](const vector& p) { return turned(p, vector(0, 0, -1), 90, element_centre); }},
        drag_case{"shift_97_is_105", false, true, pressed_on::model, {0, 55}, {97, 55}, 1, false,
                  [](const vector& p) { return turned(p, vector(0, 0, -1), 105, element_centre); }},
        drag_case{"x_tip_30", false, true, pressed_on::x_tip, {150, 55}, {180, 55}, 0, false,
                  [](const vector& p) { return turned(p, vector(1, 0, 0), 30, element_centre); }},
        drag_case{"perspective_free_60", true, true, pressed_on::model, {200, 150}, {260, 150}, 0, false,
                  [](const vector& p) { return turned(p, vector(0, 0, -1), 60, element_centre); }},
        drag_case{"perspective_y_tip_model", true, false, pressed_on::y_tip, {200, 150}, {200, 130}, 0, false,
                  [](const vector& p) { return turned(p, vector(0, 1, 0), 20, model_centre); }},
        drag_case{"ctrl_moves_only_the_centre", false, true, pressed_on::x_tip, {150, 55}, {180, 35}, 2, false,
                  [](const vector& p) { return p; }, 0}),
    [](const ::testing::TestParamInfo<drag_case>& info) { return std::string(info.param.name); });

class scale_drag_test : public move_editors_test, public ::testing::WithParamInterface<drag_case> {};

TEST_P(scale_drag_test, scales_to_the_hand_computed_positions_as_one_undo_step)
{
    run(GetParam(), install<scale_editor>());
}

// Scales only the part of p - c that lies along unit_dir, which must have length 1. For (5, 3, 0)
// along x with ratio 2 the dot product is 5, so 5 * (2 - 1) is added and (10, 3, 0) results; ratio
// 0 removes that part altogether.
vector scaled_along(const vector& p, const vector& unit_dir, float ratio, const vector& c)
{
    const vector v = p - c;
    return c + v + unit_dir * (dot_product(v, unit_dir) * (ratio - 1));
}

// The ratio is 1 plus the pixels right and up divided by 100: 100 right gives 2, 200 right gives
// 3, 50 left gives 0.5. Ratio 0 is reached with vertices but not with a model, whose matrix would
// then have no inverse.
INSTANTIATE_TEST_SUITE_P(
    drags, scale_drag_test,
    ::testing::Values(
        drag_case{"x_tip_100_right_doubles_along_x", false, true, pressed_on::x_tip, {150, 55}, {250, 55}, 0, false,
                  [](const vector& p) { return scaled_along(p, vector(1, 0, 0), 2, element_centre); }},
        drag_case{"model_100_up_doubles_equally", false, true, pressed_on::model, {95, 80}, {95, -20}, 0, false,
                  [](const vector& p) { return element_centre + (p - element_centre) * 2; }},
        drag_case{"centre_model_mode_halves", false, false, pressed_on::centre, {100, 50}, {50, 50}, 0, false,
                  [](const vector& p) { return model_centre + (p - model_centre) * 0.5f; }},
        drag_case{"perspective_y_tip_triples", true, true, pressed_on::y_tip, {200, 150}, {400, 150}, 0, false,
                  [](const vector& p) { return scaled_along(p, vector(0, 1, 0), 3, element_centre); }},
        // Ratio 0 flattens the points onto the plane through the centre.
        drag_case{"x_tip_100_left_flattens", false, true, pressed_on::x_tip, {150, 55}, {50, 55}, 0, false,
                  [](const vector& p) { return vector(element_centre.x, p.y, p.z); }},
        // The last regular step of 25 pixels each: ratio 0.25 after 0.5, then 0 is skipped.
        drag_case{"model_mode_stops_at_the_last_regular_step", false, false, pressed_on::x_tip, {150, 50},
                  {50, 50}, 0, false,
                  [](const vector& p) { return scaled_along(p, vector(1, 0, 0), 0.25f, model_centre); }},
        // 50 right and 50 down: ratio 1, nothing changes, no step is left.
        drag_case{"right_and_down_cancel", false, true, pressed_on::model, {95, 55}, {145, 105}, 0, false,
                  [](const vector& p) { return p; }, 0}),
    [](const ::testing::TestParamInfo<drag_case>& info) { return std::string(info.param.name); });

// --- the transaction ---

TEST_F(move_editors_test, a_mode_change_during_a_drag_ends_exactly_what_the_drag_began)
{
    auto* editor = install<translation_editor>();
    auto view = axis_view();
    polygon_mesh* mesh = add_grid_mesh();
    mesh->set_select(true);
    model_editor_manager& manager = model_editor_manager::instance();
    manager.set_edit_mode(edit_mode::elements);
    history::instance().clear();
    const std::vector<vector> before = positions(*mesh);

    // The drag is driven call by call instead of through drag(), because the mode and the
    // selection have to change between the move and the end.
    view->tracker().start = view->tracker().current = screen_point(95, 55);
    view->set_pressed(mesh, 0);
    editor->on_drag_begin(*view);
    view->tracker().current = screen_point(105, 55);
    editor->on_drag(*view);
    // A key switches to model mode and the selection goes away mid-drag.
    manager.set_edit_mode(edit_mode::models);
    mesh->set_select(false);
    // The end has to close what on_drag_begin opened, not what the present mode and selection
    // would name. Going by those, it would find nothing selected and leave the mesh marked as
    // being edited.
    editor->on_drag_end(*view);

    EXPECT_FALSE(mesh->is_being_edited());
    EXPECT_FALSE(history::instance().is_grouping());
    EXPECT_FALSE(history::instance().is_suspended());
    ASSERT_EQ(history::instance().count(), 1);
    // The step is named after the mode in which the drag began, although model mode is on by now.
    EXPECT_EQ(history::instance().memento_at(0)->description(), "Translation (elements)");
    // Ten pixels in the axis view are ten units, and the move made before the mode change is kept.
    EXPECT_TRUE(near_vector(mesh->vertices()[0].pos, before[0] + vector(10, 0, 0)));
    ASSERT_TRUE(history::instance().undo());
    EXPECT_TRUE(same_bits(positions(*mesh), before));
    // The mesh records again afterwards.
    manager.set_edit_mode(edit_mode::elements);
    mesh->set_select(true);
    history::instance().clear();
    drag(*editor, *view, screen_point(95, 55), screen_point(105, 55), 0, mesh, 0);
    // A mesh still marked as edited, or a history still suspended, would show up here as a missing
    // step.
    EXPECT_EQ(history::instance().count(), 1);
}

TEST_F(move_editors_test, a_model_drag_of_a_group_and_its_child_moves_the_group_once)
{
    auto* editor = install<translation_editor>();
    auto view = axis_view();
    polygon_mesh* parent = add_grid_mesh();
    polygon_mesh* child = add_grid_mesh();
    // The new mesh already hangs below the root, so it is detached before it gets its new parent.
    model::root()->remove_child(child);
    parent->add_child(child);
    parent->set_select(true);
    child->set_select(true);
    history::instance().clear();
    drag(*editor, *view, screen_point(95, 55), screen_point(105, 55), 0, parent, 0);
    // The child inherits the parent's move. Had it also been moved for its own selection, it would
    // stand at (20, 0, 0) instead of (10, 0, 0).
    EXPECT_TRUE(near_vector(child->globalization_matrix() * vector(), vector(10, 0, 0)));
    EXPECT_TRUE(near_vector(parent->globalization_matrix() * vector(), vector(10, 0, 0)));
    ASSERT_EQ(history::instance().count(), 1);
    EXPECT_EQ(history::instance().memento_at(0)->description(), "Translation (model)");
    history::instance().undo();
    // The single undo step returns the child to its start as well.
    EXPECT_EQ(child->globalization_matrix(), matrix());
}

TEST_F(move_editors_test, end_transform_twice_closes_the_group_once_and_an_empty_group_leaves_nothing)
{
    auto* editor = install<translation_editor>();
    editor->begin_transform();
    // Opening the transform suspends the history as well as opening a group, so the end has to
    // undo both; the second end finds nothing open and must change neither.
    EXPECT_TRUE(history::instance().is_suspended());
    editor->end_transform();
    editor->end_transform();
    EXPECT_FALSE(history::instance().is_grouping());
    EXPECT_FALSE(history::instance().is_suspended());
    EXPECT_EQ(history::instance().count(), 0);
}

TEST_F(move_editors_test, the_panel_operations_move_between_the_brackets_only)
{
    auto* editor = install<translation_editor>();
    polygon_mesh* mesh = add_grid_mesh();
    mesh->set_select(true);
    model_editor_manager::instance().set_edit_mode(edit_mode::elements);
    editor->activate();
    // The position field shows the centre of the selected vertices, fixed vertex 4 included.
    EXPECT_EQ(editor->pos(), element_centre);
    history::instance().clear();
    editor->set_pos(vector(100, 0, 0));
    {
        // The inner block ends the scope, and with it the transform, before the history is
        // counted.
        transform_scope scope(*editor);
        editor->translate_to_pos();
    }
    // The move is the target minus the old centre: (100, 0, 0) - (-5, -5, 0) = (105, 5, 0). It
    // takes vertex 0 from (-10, -10, 0) to (95, -5, 0).
    EXPECT_TRUE(near_vector(editor->move(), vector(105, 5, 0)));
    EXPECT_TRUE(near_vector(mesh->vertices()[0].pos, vector(95, -5, 0)));
    EXPECT_EQ(history::instance().count(), 1);
    // Outside the brackets nothing moves.
    const std::vector<vector> now = positions(*mesh);
    // The editor still holds the move of (105, 5, 0), so only the lack of an open transform keeps
    // the mesh in place.
    editor->translate();
    EXPECT_TRUE(same_bits(positions(*mesh), now));
}

TEST_F(move_editors_test, a_rotation_about_no_axis_does_nothing)
{
    auto* editor = install<rotation_editor>();
    polygon_mesh* mesh = add_grid_mesh();
    mesh->set_select(true);
    const std::vector<vector> before = positions(*mesh);
    // None of these can be scaled to unit length: the first has length zero, the others are not
    // finite. A matrix built from them could spread NaN to the coordinates.
    for (const vector& axis : {vector(0, 0, 0), vector(NAN, 0, 1), vector(INFINITY, 0, 0)}) {
        editor->set_axis(axis);
        // The angle is a valid one, so the axis alone must make the rotation undefined.
        editor->set_angle(90.0f);
        EXPECT_FALSE(editor->rotation_defined());
        transform_scope scope(*editor);
        editor->rotate();
    }
    // Vertices and matrix are both compared, so a change would show whichever edit mode is on.
    EXPECT_TRUE(same_bits(positions(*mesh), before));
    EXPECT_EQ(mesh->globalization_matrix(), matrix());
}

TEST_F(move_editors_test, rotate_with_handle_turns_the_handle_with_the_selection)
{
    auto* editor = install<rotation_editor>();
    auto view = axis_view();
    polygon_mesh* mesh = add_grid_mesh();
    mesh->set_select(true);
    editor->set_rotate_with_handle(true);
    // The 90 pixels to the right make 90 degrees, as in the rotation table.
    drag(*editor, *view, screen_point(95, 55), screen_point(185, 55), 0, mesh, 0);
    // 90 degrees about -z: the handle's x axis now points down.
    EXPECT_TRUE(near_vector(editor->handle().axis(0), vector(0, -1, 0)));
    // Column 3 holds the translation; the handle turns on the spot and stays at the origin.
    EXPECT_EQ(editor->handle().matrix().column_vector(3), vector());
}

TEST_F(move_editors_test, a_ctrl_drag_moves_the_centre_along_the_pressed_axis_only)
{
    auto* rotation = install<rotation_editor>();
    auto view = axis_view();
    rotation->set_center(vector(1, 2, 3));
    // The pointer goes 20 right and 30 up, but the pressed x part lets only the 20 through, so (1,
    // 2, 3) becomes (21, 2, 3).
    drag(*rotation, *view, screen_point(150, 50), screen_point(170, 20), 2, &rotation->handle(), xyz_handle::x_part);
    EXPECT_TRUE(near_vector(rotation->center(), vector(21, 2, 3)));
    // Placing the centre edits no model, so there is nothing to undo.
    EXPECT_EQ(history::instance().count(), 0);
}

TEST_F(move_editors_test, the_centre_follows_the_selection_but_not_the_rotation)
{
    auto* editor = install<rotation_editor>();
    auto view = axis_view();
    polygon_mesh* mesh = add_grid_mesh();
    model_editor_manager::instance().set_edit_mode(edit_mode::elements);
    mesh->set_select(true);
    // The centre is up to date right after the selection changes, without a new call to
    // activate().
    EXPECT_EQ(editor->center(), element_centre);
    // The fixed vertex 4 stays, so the turned selection has another centre.
    drag(*editor, *view, screen_point(95, 55), screen_point(185, 55), 0, mesh, 0);
    EXPECT_FALSE(near_vector(selection_center(), element_centre));
    // The editor keeps the centre it turned about, so that a further turn goes round the same
    // point and the centre does not drift with the vertices.
    EXPECT_EQ(editor->center(), element_centre);
    // Only a change of the selection itself makes the editor take over the newly computed centre.
    mesh->select_element(8, true);
    EXPECT_EQ(editor->center(), selection_center());
}

TEST_F(move_editors_test, with_nothing_selected_the_translation_handle_is_neither_drawn_nor_hit)
{
    auto* editor = install<translation_editor>();
    auto view = axis_view();
    add_grid_mesh();
    recording_model_view_drawing d(false, view.get());
    editor->draw(d);
    // Searching from position 0, rfind returns 0 only for a call that starts with "begin", so the
    // loop demands that no drawing of primitives was started.
    for (const std::string& call : d.calls) EXPECT_NE(call.rfind("begin", 0), 0u) << call;
    object* hit = nullptr;
    int part = -1, layer = 0;
    float depth = 0;
    // Pixel (100, 50) is where the axis view shows the world origin, so a handle standing there
    // would be hit.
    EXPECT_FALSE(editor->hit_test_handle(100, 50, 2, *view, hit, part, layer, depth));
    // The rotation handle stands at its centre whatever is selected.
    auto* rotation = install<rotation_editor>();
    EXPECT_TRUE(rotation->hit_test_handle(100, 50, 2, *view, hit, part, layer, depth));
    EXPECT_EQ(hit, &rotation->handle());
    EXPECT_EQ(part, xyz_handle::center_part);
}

} // namespace
} // namespace pelarn::test
