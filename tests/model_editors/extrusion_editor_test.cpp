// The extrusion tool headless: a drag extrudes a face, an edge or a point along the
// normals or along the drag (held to an axis by the handle), as one undo step that
// takes the mesh back bit for bit; the models that began are the ones moved and
// ended, whatever happens to the selection or the edit mode during the drag.
#include <stdexcept>

#include "core/document.h"
#include "core/history.h"
#include "model_editors/extrusion_editor.h"
#include "model_editors/topology_editor_fixture.h"
#include "models/extrudable.h"
#include "models/model.h"
#include "models/root_model.h"

namespace pelarn::test {
namespace {

// A model that records the extrusion calls it gets; it can refuse the begin (as a
// skinned mesh does) or fail at the end.
class recording_extrudable : public model, public extrudable {
public:
    // The copy starts with default flags and zero counters, so a clone neither refuses nor fails
    // and calls to it do not show in the original's counts.
    recording_extrudable* clone() const override { return new recording_extrudable(); }
    bool begin_extrude(const extrusion_settings&) override
    {
        // Counted before the answer, so a model that was asked and refused (1) can be told from
        // one that was never asked (0).
        ++begins;
        return !refuses;
    }
    void move_extrusion(const extrusion_settings& s) override
    {
        ++moves;
        last_distance = s.move_along_normal;
    }
    void end_extrude(const extrusion_settings&) override
    {
        // Counted before the throw, so a failing end still shows as a call.
        ++ends;
        if (fails_at_end) throw std::runtime_error("end failed");
    }

    bool refuses = false;
    bool fails_at_end = false;
    int begins = 0, moves = 0, ends = 0;
    float last_distance = 0.0f;
};

class extrusion_editor_test : public editor_test {
protected:
    // The base fixture is set up first because install and the edit mode rely on it. Elements mode
    // is set here since a drag in model mode extrudes nothing; tests of that rule switch the mode
    // themselves.
    void SetUp() override
    {
        editor_test::SetUp();
        editor = install<extrusion_editor>();
        model_editor_manager::instance().set_edit_mode(edit_mode::elements);
        view = axis_view();
    }

    // Adds a selected recorder. Flags such as refuses are set by the test afterwards, which works
    // as long as it happens before the extrusion begins.
    recording_extrudable* add_recorder()
    {
        auto* m = new recording_extrudable();
        document::instance().add_data(m);
        model::root()->add_child(m);
        m->set_select(true);
        return m;
    }

    extrusion_editor* editor = nullptr;
    std::unique_ptr<model_view> view;
};

// One row of the table. The counts are the totals of the whole mesh after the drag, not the number
// of elements added: extruding one face of the 9-vertex grid adds 4 vertices and gives 13.
struct extrusion_case {
    const char* name;
    extrusion_target_type target;
    extrusion_move_type move;
    // The selected element: a vertex index, an edge between two vertices, or face 0.
    int vertex_a, vertex_b;
    screen_point from, to;
    int vertices, edges, faces;
    // The originals of the new vertices, in the order they were made, and the
    // expected offset (for along-normal: the distance along the vertex normal).
    std::vector<int> copied;
    // Read only for along-drag rows; along-normal rows are checked through distance instead.
    vector offset;
    float distance;
};

class extrusion_table_test : public extrusion_editor_test, public ::testing::WithParamInterface<extrusion_case> {};

TEST_P(extrusion_table_test, a_drag_extrudes_as_one_undo_step)
{
    // A point is selected by its vertex index as it stands, while edges and faces are first turned
    // into element ids by the mesh.
    const extrusion_case& c = GetParam();
    polygon_mesh* mesh = add_plane_grid(2);
    if (c.target == extrusion_target_type::planes)
        mesh->select_element(mesh->face_id(0), true);
    else if (c.target == extrusion_target_type::lines)
        mesh->select_element(mesh->edge_id(edge_between(*mesh, c.vertex_a, c.vertex_b)), true);
    else
        mesh->select_element(c.vertex_a, true);
    // Taken after the selection and before the drag, so it is the state that the single undo must
    // bring back.
    const mesh_arrays before = mesh_arrays::of(*mesh);
    const std::vector<vector> start = positions(*mesh);
    std::vector<vector> normals;
    // Copied by value before the drag, because the expected places must come from the original
    // normals and the extrusion changes the mesh.
    for (const vertex& v : mesh->vertices()) normals.push_back(v.normal);
    editor->set_target_type(c.target);
    editor->set_move_type(c.move);
    model_view::set_current_pos(vector());

    drag(*editor, *view, c.from, c.to, 0, mesh, 0);
    EXPECT_FALSE(editor->extruding());
    EXPECT_EQ(mesh->vertex_count(), c.vertices);
    EXPECT_EQ(mesh->edge_count(), c.edges);
    EXPECT_EQ(mesh->face_count(), c.faces);
    // New vertices are appended, so copy i sits at first_new + i. The count is asserted first
    // because the loop below indexes by it.
    const int first_new = static_cast<int>(start.size());
    ASSERT_EQ(mesh->vertex_count() - first_new, static_cast<int>(c.copied.size()));
    for (std::size_t i = 0; i < c.copied.size(); ++i) {
        // For face_along_drag, i = 2 names original 4, which lies at the origin; the drag of 20
        // right and 20 up puts its copy, vertex 11, at (20, 20, 0).
        const vector origin = start[c.copied[i]];
        vector expected = origin + c.offset;
        if (c.move == extrusion_move_type::along_normal) {
            // The normal must be a unit vector along z, but either sign is accepted, since the
            // distance is measured along it. Half a unit per pixel, right and up positive: 16
            // pixels down give -8, 10 up give 5.
            ASSERT_NEAR(std::fabs(normals[c.copied[i]].z), 1.0f, 1e-5f);
            expected = origin + normals[c.copied[i]] * c.distance;
        }
        EXPECT_TRUE(near_vector(mesh->vertices()[first_new + i].pos, expected)) << i;
    }
    // Comparing the whole list checks the name and also that there is exactly one step.
    EXPECT_EQ(step_names(), std::vector<std::string>{"extrusion"});
    EXPECT_FALSE(history::instance().is_grouping());
    ASSERT_TRUE(history::instance().undo());
    EXPECT_TRUE(mesh_arrays::of(*mesh) == before);
}

// The grid of 2 x 2 quads: vertex (x, y) at window (100 + x, 50 - y). Face 0 has the
// corners 0, 1, 4, 3. A drag of 20 pixels to the right is 10 units along the normals.
INSTANTIATE_TEST_SUITE_P(
    shapes, extrusion_table_test,
    ::testing::Values(
        extrusion_case{"face_along_normal", extrusion_target_type::planes, extrusion_move_type::along_normal, -1, -1,
                       screen_point(100, 50), screen_point(120, 50), 13, 20, 8, {0, 1, 4, 3}, vector(), 10.0f},
        extrusion_case{"face_along_normal_inwards", extrusion_target_type::planes, extrusion_move_type::along_normal,
                       -1, -1, screen_point(100, 50), screen_point(100, 66), 13, 20, 8, {0, 1, 4, 3}, vector(),
                       -8.0f},
        extrusion_case{"face_along_drag", extrusion_target_type::planes, extrusion_move_type::along_drag, -1, -1,
                       screen_point(95, 55), screen_point(115, 35), 13, 20, 8, {0, 1, 4, 3}, vector(20, 20, 0),
                       0.0f},
        extrusion_case{"edge_along_drag", extrusion_target_type::lines, extrusion_move_type::along_drag, 0, 1,
                       screen_point(95, 60), screen_point(115, 50), 11, 15, 5, {0, 1}, vector(20, 10, 0), 0.0f},
        extrusion_case{"edge_along_normal", extrusion_target_type::lines, extrusion_move_type::along_normal, 0, 1,
                       screen_point(95, 60), screen_point(95, 50), 11, 15, 5, {0, 1}, vector(), 5.0f},
        extrusion_case{"point_along_normal", extrusion_target_type::points, extrusion_move_type::along_normal, 4, -1,
                       screen_point(100, 50), screen_point(130, 50), 10, 13, 4, {4}, vector(), 15.0f},
        extrusion_case{"point_along_drag", extrusion_target_type::points, extrusion_move_type::along_drag, 4, -1,
                       screen_point(100, 50), screen_point(90, 70), 10, 13, 4, {4}, vector(-10, -20, 0), 0.0f}),
    [](const ::testing::TestParamInfo<extrusion_case>& info) { return std::string(info.param.name); });

TEST_F(extrusion_editor_test, a_drag_on_the_handles_x_tip_moves_along_x_only)
{
    polygon_mesh* mesh = add_plane_grid(2);
    mesh->select_element(4, true);
    editor->set_target_type(extrusion_target_type::points);
    editor->set_move_type(extrusion_move_type::along_drag);
    // The drag goes 15 right and 20 up from a press on the x arm; the 20 is dropped because the
    // handle part holds the movement to x.
    drag(*editor, *view, screen_point(120, 50), screen_point(135, 30), 0, &editor->handle(), xyz_handle::x_part);
    ASSERT_EQ(mesh->vertex_count(), 10);
    EXPECT_TRUE(near_vector(mesh->vertices()[9].pos, vector(15, 0, 0)));
    // The editor must report the held vector too, not the raw drag of (15, 20, 0).
    EXPECT_TRUE(near_vector(editor->move_vector(), vector(15, 0, 0)));
}

TEST_F(extrusion_editor_test, a_drag_back_to_its_press_point_leaves_the_copies_in_place_as_one_step)
{
    polygon_mesh* mesh = add_plane_grid(2);
    mesh->select_element(mesh->face_id(3), true);
    const mesh_arrays before = mesh_arrays::of(*mesh);
    // Driven by hand because the path goes out and returns, which a single from-to drag cannot
    // express.
    mouse_drag_tracker& t = view->tracker();
    t.start = t.current = t.previous = screen_point(100, 50);
    t.modifiers = 0;
    view->set_pressed(mesh, 0);
    editor->on_drag_begin(*view);
    // At this point the distance is 15; the return below must take it back to 0.
    t.current = screen_point(130, 50);
    editor->on_drag(*view);
    t.current = screen_point(100, 50);
    editor->on_drag(*view);
    editor->on_drag_end(*view);
    // Compared exactly: the distance must depend on where the pointer is relative to the press,
    // with no remainder from the way out.
    EXPECT_EQ(editor->move_along_normal(), 0.0f);
    ASSERT_EQ(mesh->vertex_count(), 13);
    for (int i = 9; i < 13; ++i) EXPECT_EQ(mesh->vertices()[i].pos.z, 0.0f) << i;
    // The copies were made even though they did not move, so the step counts as a change and is
    // kept.
    EXPECT_EQ(history::instance().count(), 1);
    ASSERT_TRUE(history::instance().undo());
    EXPECT_TRUE(mesh_arrays::of(*mesh) == before);
}

TEST_F(extrusion_editor_test, in_model_mode_a_drag_extrudes_nothing)
{
    polygon_mesh* mesh = add_plane_grid(2);
    mesh->select_element(mesh->face_id(0), true);
    // Switched after the face is selected, so the mode and not an empty selection is what stops
    // the extrusion.
    model_editor_manager::instance().set_edit_mode(edit_mode::models);
    drag(*editor, *view, screen_point(100, 50), screen_point(140, 50), 0, mesh, 0);
    EXPECT_EQ(mesh->vertex_count(), 9);
    EXPECT_EQ(history::instance().count(), 0);
}

TEST_F(extrusion_editor_test, the_three_steps_with_a_typed_distance_extrude_by_it_in_one_step)
{
    polygon_mesh* mesh = add_plane_grid(2);
    mesh->select_element(mesh->face_id(0), true);
    // Read before extruding, since the sign of the normal decides whether the copies go to z = 100
    // or z = -100.
    const float normal_z = mesh->vertices()[0].normal.z;
    editor->set_move_along_normal(100.0f);
    {
        // The inner block matters: the scope ends the extrusion at the closing brace, before the
        // mesh and the history are checked.
        const extrusion_scope extrusion(*editor);
        editor->update_extrusion();
    }
    ASSERT_EQ(mesh->vertex_count(), 13);
    for (int i = 9; i < 13; ++i) EXPECT_NEAR(mesh->vertices()[i].pos.z, 100.0f * normal_z, 1e-4f) << i;
    EXPECT_EQ(step_names(), std::vector<std::string>{"extrusion"});
    // Nothing extrudable selected: an empty group, dropped.
    mesh->set_select(false);
    {
        const extrusion_scope extrusion(*editor);
        editor->update_extrusion();
    }
    // Still the one step from the first extrusion; the empty one added nothing.
    EXPECT_EQ(history::instance().count(), 1);
}

TEST_F(extrusion_editor_test, only_the_models_that_began_are_moved_and_ended)
{
    recording_extrudable* refusing = add_recorder();
    refusing->refuses = true;
    recording_extrudable* taking = add_recorder();
    mouse_drag_tracker& t = view->tracker();
    t.start = t.current = t.previous = screen_point(100, 50);
    t.modifiers = 0;
    // Both recorders are asked here and only the one that accepts belongs to this drag; later
    // selection changes must not alter that set.
    editor->on_drag_begin(*view);
    // The selection changes during the drag, and a new model is selected.
    taking->set_select(false);
    recording_extrudable* late = add_recorder();
    t.current = screen_point(110, 50);
    editor->on_drag(*view);
    editor->on_drag_end(*view);
    EXPECT_EQ(refusing->begins, 1);
    EXPECT_EQ(refusing->moves, 0);
    EXPECT_EQ(refusing->ends, 0);
    EXPECT_EQ(taking->begins, 1);
    EXPECT_EQ(taking->moves, 1);
    EXPECT_EQ(taking->ends, 1);
    // 10 pixels to the right at half a unit per pixel.
    EXPECT_EQ(taking->last_distance, 5.0f);
    // The counters only go up, so a sum of 0 means each of them is 0.
    EXPECT_EQ(late->begins + late->moves + late->ends, 0);
    EXPECT_FALSE(history::instance().is_grouping());
}

TEST_F(extrusion_editor_test, a_change_to_model_mode_during_the_drag_still_closes_the_extrusion)
{
    recording_extrudable* m = add_recorder();
    mouse_drag_tracker& t = view->tracker();
    t.start = t.current = t.previous = screen_point(100, 50);
    t.modifiers = 0;
    editor->on_drag_begin(*view);
    // Shows that a group really was open, so the closing checks at the end cannot pass by default.
    ASSERT_TRUE(history::instance().is_grouping());
    model_editor_manager::instance().set_edit_mode(edit_mode::models);
    t.current = screen_point(120, 50);
    editor->on_drag(*view);
    editor->on_drag_end(*view);
    // The end must reach the model exactly once, although the mode at release no longer allows an
    // extrusion.
    EXPECT_EQ(m->ends, 1);
    EXPECT_FALSE(editor->extruding());
    EXPECT_FALSE(history::instance().is_grouping());
}

TEST_F(extrusion_editor_test, an_end_that_fails_still_ends_the_others_and_closes_the_group)
{
    recording_extrudable* failing = add_recorder();
    failing->fails_at_end = true;
    recording_extrudable* other = add_recorder();
    // The recorder throws only from end_extrude, which runs when the scope is destroyed at the
    // closing brace. A destructor is noexcept by default, so the scope's must allow exceptions, or
    // the program would terminate instead of reaching this check.
    EXPECT_THROW(
        {
            const extrusion_scope extrusion(*editor);
            editor->update_extrusion();
        },
        std::runtime_error);
    // The first failure may not cut the ending short: this model must get its end whichever of the
    // two is ended first.
    EXPECT_EQ(other->ends, 1);
    EXPECT_FALSE(editor->extruding());
    EXPECT_FALSE(history::instance().is_grouping());
}

TEST_F(extrusion_editor_test, next_mode_toggles_the_move_type_and_the_handle_shows_only_along_the_drag)
{
    polygon_mesh* mesh = add_plane_grid(2);
    mesh->select_element(4, true);
    // Relies on the editor starting in the along-normal mode, which the second next_mode has to
    // bring back.
    const wxString normal_help = editor->help_text();
    editor->next_mode();
    EXPECT_EQ(editor->move_type(), extrusion_move_type::along_drag);
    EXPECT_NE(editor->help_text(), normal_help);
    object* hit = nullptr;
    int part = -1, layer = 0;
    float depth = 0;
    // The x tip at 0.8 of the handle's 80 pixels from the selected centre.
    EXPECT_TRUE(editor->hit_test_handle(164, 50, 2, *view, hit, part, layer, depth));
    // A hit returns the handle itself as the object, the same one a drag then gets as its pressed
    // object.
    EXPECT_EQ(hit, &editor->handle());
    editor->next_mode();
    EXPECT_EQ(editor->move_type(), extrusion_move_type::along_normal);
    EXPECT_EQ(editor->help_text(), normal_help);
    // The same point that hit before must now miss, so the handle is out of hit testing as well as
    // out of use.
    EXPECT_FALSE(editor->hit_test_handle(164, 50, 2, *view, hit, part, layer, depth));
}

TEST_F(extrusion_editor_test, a_ctrl_alt_drag_turns_the_handle_and_extrudes_nothing)
{
    polygon_mesh* mesh = add_plane_grid(2);
    mesh->select_element(4, true);
    // The handle is only available along the drag, so this mode is needed for the turn.
    editor->set_move_type(extrusion_move_type::along_drag);
    drag(*editor, *view, screen_point(100, 50), screen_point(130, 50), 6, nullptr, -1);
    // Vertex 4 is selected, so an ordinary drag would have made a tenth vertex.
    EXPECT_EQ(mesh->vertex_count(), 9);
    EXPECT_EQ(history::instance().count(), 0);
    // A fresh handle has the default matrix; any difference shows that the drag went into turning
    // it.
    EXPECT_NE(editor->handle().matrix(), matrix());
}

} // namespace
} // namespace pelarn::test
