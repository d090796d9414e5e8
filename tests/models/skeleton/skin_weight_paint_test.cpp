// Painting skin weights: the three paint types, strokes as single undo steps, the
// back test, and a painter whose joint changes during a drag.
#include <gtest/gtest.h>

#include "models/skeleton/skeleton_test_fixture.h"
#include "models/skin/skin_weight_brush.h"

namespace pelarn::test {
namespace {

// The tests here share one brush and read their results back through weight(). Painting follows a
// fixed order of calls: begin_paint, paint_weights for each step, then end_paint, all inside one
// history group.
class skin_weight_paint_test : public skeleton_test {
protected:
    // A 4 x 4 grid of quads 10 apart (vertex i at (10 (i % 5), 10 (i / 5), 0)) bound to
    // a skeleton of two joints: every vertex starts wholly on joint 0.
    void SetUp() override
    {
        skeleton_test::SetUp();
        bones = add_skeleton();
        // The two joints stand at opposite corners of the grid, on vertex 0 and vertex 24.
        add_chain(*bones, {{0, 0, 0}, {40, 40, 0}});
        mesh = add_grid_mesh(4, 10.0f);
        mesh->set_bound_skeleton(bones);
        // Building the scene may leave history entries. Clearing them lets the tests read
        // hist().count() as the number of strokes.
        hist().clear();
        // With vertices 10 apart, a step at (10, 10) reaches vertex 6 alone, since 6 = 5 * 1 + 1
        // and its nearest neighbours lie 10 away.
        painter.brush_size = 5.0f;
        painter.target_joint_id = 1;
    }

    // One stroke: a step at each point, inside the painter's history group.
    void stroke(const std::vector<vector>& points, skin_weight_paint_args args)
    {
        // The group lives until the function returns, so it closes after end_paint and the whole
        // stroke becomes one entry.
        history_grouping_scope group("skin weight paint");
        // The first point is read without a check, so points must not be empty.
        painter.start_at(points[0].x, points[0].y);
        mesh->begin_paint(painter);
        for (const vector& p : points) {
            painter.move_to(p.x, p.y);
            // The same args serve each step and were built before start_at ran, so a step's brush
            // position must not be fixed at the moment args was made.
            mesh->paint_weights(args);
        }
        mesh->end_paint(painter);
    }
    // The args are built from the painter as it stands now, so set the paint type, density and
    // size before calling this.
    void stroke(const std::vector<vector>& points) { stroke(points, skin_weight_paint_args(painter, view())); }

    float weight(int vertex, int joint_id) const { return mesh->skin_table().weight(vertex, joint_id); }

    skeleton* bones = nullptr;
    polygon_mesh* mesh = nullptr;
    skin_weight_brush painter;
};

TEST_F(skin_weight_paint_test, replace_moves_the_weight_to_the_density_before_normalising)
{
    painter.paint_type = skin_weight_paint_type::replace;
    stroke({{10, 10, 0}});
    // 1 for joint 1 beside the 1 of joint 0, then divided by their sum.
    EXPECT_FLOAT_EQ(weight(6, 1), 0.5f);
    EXPECT_FLOAT_EQ(weight(6, 0), 0.5f);
    // Outside the brush nothing changes.
    EXPECT_EQ(weight(0, 1), 0.0f);
    // Vertex 7 lies at (20, 10), 10 from the brush centre and so beyond its size of 5.
    EXPECT_EQ(weight(7, 0), 1.0f);
    EXPECT_EQ(hist().count(), 1);
}

// The steps are written out instead of calling stroke(), because the weight has to be read between
// two steps of the same stroke.
TEST_F(skin_weight_paint_test, a_weaker_pass_later_in_the_stroke_changes_nothing)
{
    painter.paint_type = skin_weight_paint_type::replace;
    history_grouping_scope group("skin weight paint");
    painter.start_at(10, 10);
    mesh->begin_paint(painter);
    mesh->paint_weights(skin_weight_paint_args(painter, view()));
    const float after_strong = weight(6, 1);
    // Vertex 6 is now 2.5 from the centre, halfway to the brush's edge, so this step aims lower
    // than the first. The weight must not drop to that lower aim.
    painter.start_at(12.5, 10);
    mesh->paint_weights(skin_weight_paint_args(painter, view()));
    EXPECT_EQ(weight(6, 1), after_strong);
    mesh->end_paint(painter);
}

TEST_F(skin_weight_paint_test, add_aims_at_the_start_weight_plus_the_density)
{
    painter.paint_type = skin_weight_paint_type::add;
    painter.density = 0.2f;
    stroke({{10, 10, 0}});
    // Joint 1 aims at 0 + 0.2 while joint 0 keeps its 1, and both are divided by 1.2.
    EXPECT_FLOAT_EQ(weight(6, 1), 0.2f / 1.2f);
    EXPECT_FLOAT_EQ(weight(6, 0), 1.0f / 1.2f);
    // Further steps of a stroke close in on the target and never pass it.
    painter.density = 0.2f;
    // This is about 0.1667, so the target of the next stroke is about 0.3667. Thirty steps on the
    // same spot must end above 0.3 without passing it.
    const float start = weight(6, 1);
    stroke(std::vector<vector>(30, vector(10, 10, 0)));
    EXPECT_GT(weight(6, 1), 0.3f);
    EXPECT_LE(weight(6, 1), start + 0.2f);
}

TEST_F(skin_weight_paint_test, smooth_moves_weights_towards_the_neighbours_mean)
{
    painter.paint_type = skin_weight_paint_type::replace;
    // This leaves vertex 6 at 0.5 among neighbours at 0, so smoothing has to lower it and raise
    // them.
    stroke({{10, 10, 0}});
    painter.paint_type = skin_weight_paint_type::smooth;
    // Size 15 takes in vertices 1 and 7, which lie 10 from the centre.
    painter.brush_size = 15.0f;
    stroke({{10, 10, 0}});
    EXPECT_LT(weight(6, 1), 0.5f);
    EXPECT_GT(weight(7, 1), 0.0f);
    EXPECT_GT(weight(1, 1), 0.0f);
    for (int i = 0; i < mesh->vertex_count(); ++i) EXPECT_NEAR(weight(i, 0) + weight(i, 1), 1.0f, 1e-6f);
}

TEST_F(skin_weight_paint_test, a_stroke_is_one_undo_step_that_restores_weights_and_vertices)
{
    // Copied by value, because painting and undo change the mesh's own table.
    const skin_table before = mesh->skin_table();
    const std::string vertices_before = vertices_dump(*mesh);
    painter.paint_type = skin_weight_paint_type::replace;
    stroke({{10, 10, 0}, {20, 10, 0}, {30, 20, 0}});
    const skin_table painted = mesh->skin_table();
    // Without a real change the undo checks below would pass for nothing.
    ASSERT_FALSE(painted == before);
    ASSERT_EQ(hist().count(), 1);
    hist().undo();
    EXPECT_TRUE(mesh->skin_table() == before);
    EXPECT_EQ(vertices_dump(*mesh), vertices_before);
    hist().redo();
    EXPECT_TRUE(mesh->skin_table() == painted);
}

TEST_F(skin_weight_paint_test, a_joint_change_during_the_drag_still_closes_the_stroke)
{
    painter.paint_type = skin_weight_paint_type::replace;
    history_grouping_scope group("skin weight paint");
    mesh->begin_paint(painter);
    painter.start_at(10, 10);
    mesh->paint_weights(skin_weight_paint_args(painter, view()));
    const skin_table after_first = mesh->skin_table();
    // The stroke began for joint 1. A step for another joint is skipped, and end_paint must still
    // close the edit that begin_paint opened.
    painter.target_joint_id = 0;
    mesh->paint_weights(skin_weight_paint_args(painter, view()));
    EXPECT_TRUE(mesh->skin_table() == after_first) << "a step for another joint paints nothing";
    mesh->end_paint(painter);
    EXPECT_FALSE(mesh->is_editing());
    EXPECT_FALSE(mesh->is_being_edited());
}

TEST_F(skin_weight_paint_test, back_facing_vertices_keep_their_weights_when_back_is_hidden)
{
    painter.paint_type = skin_weight_paint_type::replace;
    // The brush covers the whole grid: the corners are only about 28.3 from (20, 20). Any vertex
    // left unpainted is therefore left out by the back test, not by distance.
    painter.brush_size = 100.0f;
    skin_weight_paint_args from_behind(painter, view());
    from_behind.hide_back = true;
    from_behind.eye = vector(20, 20, -100);
    from_behind.view_direction = vector(0, 0, 1);
    stroke({{20, 20, 0}}, from_behind);
    for (int i = 0; i < mesh->vertex_count(); ++i) EXPECT_EQ(weight(i, 1), 0.0f) << i;

    // Only the eye and the direction differ from the first stroke, so the changed result comes
    // from the side the grid is seen from.
    skin_weight_paint_args in_front = from_behind;
    in_front.eye = vector(20, 20, 100);
    in_front.view_direction = vector(0, 0, -1);
    stroke({{20, 20, 0}}, in_front);
    EXPECT_GT(weight(12, 1), 0.0f);
}

TEST_F(skin_weight_paint_test, an_unbound_mesh_ignores_strokes_and_shows_no_joint)
{
    mesh->set_current_joint(bones, 1);
    EXPECT_EQ(mesh->current_joint(), 1);
    // Joint 1 is valid for the bound skeleton only. Naming another skeleton makes the mesh report
    // -1.
    skeleton other;
    mesh->set_current_joint(&other, 1);
    EXPECT_EQ(mesh->current_joint(), -1);

    mesh->set_bound_skeleton(nullptr);
    // Unbinding is recorded too, so it is cleared before counting what the stroke adds. A group in
    // which nothing happened must add no entry.
    hist().clear();
    stroke({{10, 10, 0}});
    EXPECT_EQ(hist().count(), 0);
    EXPECT_FALSE(mesh->is_editing());
}

} // namespace
} // namespace pelarn::test
