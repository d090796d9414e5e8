// The clay brushes on a polygon mesh, in the axis view of the fixture at one pixel
// per unit: a stroke segment from window (90, 50) to (100, 50) with a brush of 10
// pixels covers the world segment from (-10, 0) to (0, 0); a vertex at (0, y) lies
// |y| pixels from it, so its weight is 2t^3 - 3t^2 + 1 with t = |y| / 10.
#include <cmath>

#include "core/history.h"
#include "models/mesh/mesh_view_fixture.h"
#include "models/polygon_mesh_elements.h"
#include "models/tools/clay_args.h"
#include "support/test_helpers.h"

namespace pelarn::test {
namespace {

// Drags clay brushes over small meshes and checks how far each vertex travels. column() builds the
// mesh, step() turns the current settings and a window segment into brush arguments, and stroke()
// runs begin_clay, one apply_clay per segment and end_clay, in that order. Since step() reads the
// settings on each call, a test has to change them before it strokes. Where the brush runs up to
// vertex 0, the expected move of a column vertex follows from its y alone: falloff() times
// settings.move.
class polygon_mesh_clay_test : public mesh_view_test {
protected:
    void SetUp() override
    {
        // The override replaces the base SetUp, so that one has to be called here, before its axis
        // view is made.
        mesh_view_test::SetUp();
        view = axis_view();
        settings.brush_size = 10;
        // With a move of 10, the vertex at y = 0 travels 10 units and the one at y = 5 travels 10
        // * 0.5 = 5.
        settings.move = 10.0f;
    }

    // Vertices at (0, y, 0) for y = 0, 2, 5, 10, 12 (0-4), each with a partner at
    // (50, y, 0) (5-9) far outside the brush, joined by quads facing +z.
    polygon_mesh* column()
    {
        const float ys[] = {0, 2, 5, 10, 12};
        std::vector<vector> positions;
        for (float y : ys) positions.emplace_back(0.0f, y, 0.0f);
        for (float y : ys) positions.emplace_back(50.0f, y, 0.0f);
        std::vector<face> faces;
        // Each quad runs (0, y), (50, y), (50, next y), (0, next y), counter-clockwise seen from
        // +z. This winding gives the +z normal that the along_normal test expects; reversed, the
        // move would change sign.
        for (int i = 0; i < 4; ++i) faces.emplace_back(i, i + 5, i + 6, i + 1, nullptr, false);
        return add_mesh(positions, faces);
    }

    clay_args step(const screen_point& from, const screen_point& to) const
    {
        return clay_args(settings, *view, from, to);
    }

    void stroke(polygon_mesh& mesh, std::initializer_list<std::pair<screen_point, screen_point>> steps) const
    {
        // The opening step has no length and so no weight; the moves come from the listed
        // segments.
        mesh.begin_clay(step(screen_point(90, 50), screen_point(90, 50)));
        for (const auto& s : steps) mesh.apply_clay(step(s.first, s.second));
        mesh.end_clay();
    }

    static std::vector<float> z_of(const polygon_mesh& mesh)
    {
        std::vector<float> out;
        for (const vertex& v : mesh.vertices()) out.push_back(v.pos.z);
        return out;
    }

    // The falloff at y pixels from the stroke.
    static float falloff(float y)
    {
        // Holds only up to the brush radius: y = 12 gives 3.456 - 4.32 + 1 = 0.136 instead of 0,
        // so a caller must cut it off at 10 itself.
        const float t = y / 10.0f;
        return 2 * t * t * t - 3 * t * t + 1;
    }

    clay_settings settings;
    std::unique_ptr<model_view> view;
};

TEST_F(polygon_mesh_clay_test, the_brush_weight_falls_off_from_the_segment_to_the_radius)
{
    const clay_args args = step({90, 50}, {100, 50});
    EXPECT_FLOAT_EQ(args.weight({95, 50}), 10.0f);
    EXPECT_FLOAT_EQ(args.weight({100, 55}), 5.0f);
    // Five pixels past the end point count like five pixels to the side: the distance is taken to
    // the segment, not to the endless line through it, which would give 10 here.
    EXPECT_FLOAT_EQ(args.weight({105, 50}), 5.0f);
    EXPECT_FLOAT_EQ(args.weight({100, 60}), 0.0f);
    EXPECT_FLOAT_EQ(args.weight({100, 70}), 0.0f);
    // No movement, or no brush: no weight anywhere.
    EXPECT_FLOAT_EQ(step({100, 50}, {100, 50}).weight({100, 50}), 0.0f);
    settings.brush_size = 0;
    EXPECT_FLOAT_EQ(step({90, 50}, {100, 50}).weight({100, 50}), 0.0f);
    settings.brush_size = 10;
    settings.type = clay_type::smoothing;
    settings.smooth = 0.5f;
    // Smoothing scales the falloff by settings.smooth in place of settings.move: 0.5 * 0.5 = 0.25,
    // where the move would give 5.
    EXPECT_FLOAT_EQ(step({90, 50}, {100, 50}).weight({100, 55}), 0.25f);
}

TEST_F(polygon_mesh_clay_test, each_moving_brush_moves_only_vertices_under_it_by_the_falloff)
{
    const struct {
        clay_type type;
        // The first two brushes get +y although they must move along +z, so a brush that wrongly
        // followed dir would show up in y. The along_dir value has length 5 and is expected as
        // (0.6, 0, 0.8), so its length must not scale the move.
        vector dir;
        vector expected_unit; // the direction of the move
    } cases[] = {
        {clay_type::along_normal, vector(0, 1, 0), vector(0, 0, 1)},
        {clay_type::along_eye, vector(0, 1, 0), vector(0, 0, 1)},
        {clay_type::along_dir, vector(3, 0, 4), vector(0.6f, 0, 0.8f)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type));
        // A fresh mesh for each case, because the previous stroke has already moved the old one.
        polygon_mesh* mesh = column();
        settings.type = c.type;
        settings.dir = c.dir;
        stroke(*mesh, {{{90, 50}, {100, 50}}});
        const float ys[] = {0, 2, 5, 10, 12};
        for (int i = 0; i < 5; ++i) {
            const float w = ys[i] < 10 ? 10.0f * falloff(ys[i]) : 0.0f;
            const vector expected = vector(0, ys[i], 0) + w * c.expected_unit;
            EXPECT_NEAR(mesh->vertices()[i].pos.x, expected.x, 1e-4) << i;
            EXPECT_NEAR(mesh->vertices()[i].pos.y, expected.y, 1e-4) << i;
            EXPECT_NEAR(mesh->vertices()[i].pos.z, expected.z, 1e-4) << i;
        }
        // Compared exactly, without the tolerance used above: the partners must not be touched at
        // all.
        for (int i = 5; i < 10; ++i) EXPECT_EQ(mesh->vertices()[i].pos.z, 0.0f) << i;
        // Hand values of the falloff: 1 at the segment, 0.896 at 2, 0.5 at 5.
        EXPECT_NEAR(mesh->vertices()[1].pos.z * (c.type == clay_type::along_dir ? 1.25f : 1.0f), 8.96f, 1e-4);
    }
}

TEST_F(polygon_mesh_clay_test, a_stroke_is_a_stamp_unless_it_accumulates)
{
    polygon_mesh* stamp = column();
    settings.type = clay_type::along_eye;
    // Over vertex 0, then over vertex 2 (5 pixels from vertex 0), then over vertex 0
    // again: each ends at its strongest weight, once.
    stroke(*stamp, {{{90, 50}, {100, 50}}, {{90, 45}, {100, 45}}, {{90, 50}, {100, 50}}});
    // Vertex 0 is offered 10, 5 and 10, vertex 2 is offered 5, 10 and 5. Each keeps its largest,
    // 10; adding them up would give 25 and 20.
    EXPECT_FLOAT_EQ(stamp->vertices()[0].pos.z, 10.0f);
    EXPECT_FLOAT_EQ(stamp->vertices()[2].pos.z, 10.0f);

    polygon_mesh* stacked = column();
    settings.accumulate = true;
    stroke(*stacked, {{{90, 50}, {100, 50}}, {{90, 50}, {100, 50}}});
    // With accumulate on, the two equal passes add up: 10 + 10.
    EXPECT_FLOAT_EQ(stacked->vertices()[0].pos.z, 20.0f);
}

TEST_F(polygon_mesh_clay_test, a_weaker_step_never_undoes_a_stronger_one_in_either_sign)
{
    polygon_mesh* mesh = column();
    settings.type = clay_type::along_eye;
    settings.move = -10.0f;
    // Vertex 0 is offered -10 and then -5, vertex 2 is offered -5 and then -10. Strength has to be
    // compared without the sign, as a plain maximum would settle on -5. Window y grows downwards,
    // which puts the segment at 45 over vertex 2 at y = 5.
    stroke(*mesh, {{{90, 50}, {100, 50}}, {{90, 45}, {100, 45}}});
    EXPECT_FLOAT_EQ(mesh->vertices()[0].pos.z, -10.0f);
    EXPECT_FLOAT_EQ(mesh->vertices()[2].pos.z, -10.0f);
}

TEST_F(polygon_mesh_clay_test, smoothing_moves_halfway_to_the_neighbours_mean)
{
    // A's neighbours B and C average to 1 unit in front of it; both lie at the brush
    // edge and do not move.
    polygon_mesh* mesh = add_mesh({{0, 0, 0}, {-20, 0, 2}, {20, 0, 0}}, {face(0, 1, 2, nullptr, false)});
    settings.type = clay_type::smoothing;
    settings.smooth = 1.0f;
    settings.brush_size = 10;
    stroke(*mesh, {{{90, 50}, {100, 50}}});
    // The neighbours' mean is ((-20 + 20) / 2, 0, (2 + 0) / 2) = (0, 0, 1). Even the full weight
    // of 1 goes only half of that way.
    EXPECT_FLOAT_EQ(mesh->vertices()[0].pos.z, 0.5f);
    EXPECT_FLOAT_EQ(mesh->vertices()[0].pos.x, 0.0f);
    // B is 10 pixels from the segment's start at x = -10, just where the weight reaches 0.
    EXPECT_EQ(mesh->vertices()[1].pos, vector(-20, 0, 2));
}

TEST_F(polygon_mesh_clay_test, select_only_fixed_and_hidden_vertices_stay)
{
    settings.type = clay_type::along_eye;
    polygon_mesh* mesh = column();
    {
        polygon_mesh_elements e(mesh);
        e.vertices()[2].visibility = visibility::hidden;
    }
    // Vertices 1 and 2 are selected but 2 is hidden, so only vertex 1 may move. Vertex 0 has the
    // strongest weight and stays because it is not selected.
    mesh->select_element(1, true);
    mesh->select_element(2, true);
    settings.select_only = true;
    stroke(*mesh, {{{90, 50}, {100, 50}}});
    std::vector<float> z = z_of(*mesh);
    EXPECT_FLOAT_EQ(z[0], 0.0f);
    EXPECT_NEAR(z[1], 8.96f, 1e-4);
    EXPECT_FLOAT_EQ(z[2], 0.0f);

    polygon_mesh* fixed = column();
    {
        polygon_mesh_elements e(fixed);
        e.vertices()[0].fix = true;
    }
    // Nothing is selected on this mesh. With select_only left on, vertex 1 would stay as well and
    // the check would say nothing about fix.
    settings.select_only = false;
    stroke(*fixed, {{{90, 50}, {100, 50}}});
    z = z_of(*fixed);
    EXPECT_FLOAT_EQ(z[0], 0.0f);
    EXPECT_NEAR(z[1], 8.96f, 1e-4);
}

TEST_F(polygon_mesh_clay_test, a_scaled_mesh_moves_by_global_units)
{
    polygon_mesh* mesh = column();
    matrix doubling;
    doubling.equally_scale(2.0f);
    mesh->set_transform_matrix(doubling);
    settings.type = clay_type::along_eye;
    stroke(*mesh, {{{90, 50}, {100, 50}}});
    // Vertex 0 stays at the window origin of the stroke; 10 global units are 5 local.
    EXPECT_FLOAT_EQ(mesh->vertices()[0].pos.z, 5.0f);
}

TEST_F(polygon_mesh_clay_test, back_vertices_stay_in_strict_perspective_only)
{
    const std::vector<vector> positions = centred_box_positions();
    polygon_mesh* box = add_mesh(positions, cube_faces());
    const auto persp = perspective_view();
    settings.type = clay_type::along_eye;
    settings.brush_size = 200;
    // stroke() is tied to the axis view, so a stroke in another view has to make the three calls
    // itself.
    box->begin_clay(clay_args(settings, *persp, {190, 150}, {210, 150}));
    box->apply_clay(clay_args(settings, *persp, {190, 150}, {210, 150}));
    box->end_clay();
    // Vertices 4-7 must be pulled towards the viewer, beyond z = 10, while 0-3 on the far side
    // must not, even under a brush of 200 pixels.
    for (int i = 0; i < 8; ++i) EXPECT_EQ(box->vertices()[i].pos.z > 10.0f, i >= 4) << i;
    EXPECT_EQ(box->vertices()[0].pos.z, -10.0f);

    polygon_mesh* other = add_mesh(positions, cube_faces());
    settings.brush_size = 20;
    other->begin_clay(step({90, 50}, {110, 50}));
    other->apply_clay(step({90, 50}, {110, 50}));
    other->end_clay();
    // In the axis view all eight vertices move, those at the back included.
    for (int i = 0; i < 8; ++i) EXPECT_NE(other->vertices()[i].pos.z, positions[i].z) << i;
}

TEST_F(polygon_mesh_clay_test, a_stroke_is_one_undo_step)
{
    polygon_mesh* mesh = column();
    const std::string before = mesh_dump(*mesh);
    settings.type = clay_type::along_normal;
    stroke(*mesh, {{{90, 50}, {100, 50}}, {{90, 52}, {100, 52}}, {{90, 48}, {100, 48}}});
    const std::string after = mesh_dump(*mesh);
    EXPECT_NE(after, before);
    // Three segments make one entry, as the stroke is recorded as a whole. The count also shows
    // that building the column leaves no step of its own.
    EXPECT_EQ(history::instance().count(), 1);
    history::instance().undo();
    EXPECT_EQ(mesh_dump(*mesh), before);
    history::instance().redo();
    EXPECT_EQ(mesh_dump(*mesh), after);
}

TEST_F(polygon_mesh_clay_test, an_unknown_clay_type_is_a_logic_error)
{
    polygon_mesh* mesh = column();
    settings.type = static_cast<clay_type>(4);
    mesh->begin_clay(step({90, 50}, {100, 50}));
    // begin_clay accepts the value; the step that has to use it is the one that throws.
    EXPECT_THROW_MESSAGE(mesh->apply_clay(step({90, 50}, {100, 50})), std::logic_error, "invalid clay type");
    // end_clay must still work after a failed step and bring the mesh out of its editing state.
    mesh->end_clay();
    EXPECT_FALSE(mesh->is_editing());
}

} // namespace
} // namespace pelarn::test
