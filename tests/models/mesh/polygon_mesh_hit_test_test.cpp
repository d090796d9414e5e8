// The software hit test of a polygon mesh against hand-computed answers, in the axis
// view (window x = 100 + x, y = 50 - y, depth 1 - z) and the perspective view of the
// fixture (window x = 200 + 500 x / (100 - z), depth 100 - z).
#include <limits>

#include "models/mesh/mesh_view_fixture.h"
#include "models/polygon_mesh_elements.h"

namespace pelarn::test {
namespace {

class polygon_mesh_hit_test : public mesh_view_test {
protected:
    // A front quad over [-20, 20]^2 at z = 0 (vertices 0-3, edges 8-11, face 16) and
    // a back quad over [-5, 5]^2 at z = -10 (vertices 4-7, edges 12-15, face 17).
    static polygon_mesh* two_quads()
    {
        std::vector<vector> positions;
        std::vector<face> faces;
        add_quad(positions, faces, -20, -20, 20, 20, 0);
        add_quad(positions, faces, -5, -5, 5, 5, -10);
        return add_mesh(positions, faces);
    }

    // The unit cube scaled to [-10, 10]^3.
    static polygon_mesh* centred_box()
    {
        return add_mesh(centred_box_positions(), cube_faces());
    }

    struct hit {
        bool found = false;
        int id = -1;
        int layer = -1;
        float depth = 0.0f;
    };

    static hit pick(polygon_mesh& mesh, model_view& view, screen_point q, int range = 3, int mask = 7)
    {
        hit h;
        h.found = mesh.hit_test(q, range, mask, view, &h.id, &h.layer, &h.depth);
        return h;
    }
};

TEST_F(polygon_mesh_hit_test, vertices_win_over_edges_and_edges_over_faces)
{
    polygon_mesh* mesh = two_quads();
    const auto view = axis_view();
    const struct {
        screen_point q;
        int mask;
        bool wire;
        int id, layer;
        float depth;
    } cases[] = {
        // On the back quad's corner (-5, -5): the vertex behind the front face.
        {{95, 55}, 7, true, 4, 2, 11.0f},
        // Two pixels below the back quad's bottom edge, no vertex within range.
        {{100, 57}, 7, true, 12, 3, 11.0f},
        // Inside the front quad only.
        {{110, 40}, 7, true, 16, 5, 1.0f},
        // Inside both quads: the nearer front face.
        {{100, 50}, 7, true, 16, 5, 1.0f},
        // Faces only, and with the wireframe off: the face, never the vertex.
        {{95, 55}, 4, true, 16, 5, 1.0f},
        {{95, 55}, 7, false, 16, 5, 1.0f},
        {{100, 57}, 3, false, -1, -1, 0.0f},
        // Edges only: the back quad's corner lies on two of its edges; the first wins.
        {{95, 55}, 2, true, 12, 3, 11.0f},
    };
    for (const auto& c : cases) {
        view->set_wire_shown(c.wire);
        const hit h = pick(*mesh, *view, c.q, 3, c.mask);
        SCOPED_TRACE(testing::Message() << c.q.x << ',' << c.q.y << " mask " << c.mask << " wire " << c.wire);
        EXPECT_EQ(h.found, c.id >= 0);
        EXPECT_EQ(h.id, c.id);
        EXPECT_EQ(h.layer, c.layer);
        if (c.id >= 0) {
            EXPECT_FLOAT_EQ(h.depth, c.depth);
        }
    }
}

TEST_F(polygon_mesh_hit_test, nothing_is_hit_with_an_empty_mask_or_far_from_the_mesh)
{
    polygon_mesh* mesh = two_quads();
    const auto view = axis_view();
    int id = -7;
    EXPECT_FALSE(mesh->hit_test(screen_point(100, 50), 3, 0, *view, &id, nullptr, nullptr));
    EXPECT_EQ(id, -7);
    EXPECT_FALSE(pick(*mesh, *view, {150, 50}).found);
}

TEST_F(polygon_mesh_hit_test, the_range_circle_and_the_depth_limits_count_as_inside)
{
    polygon_mesh* mesh = make_mesh({{0, 0, 0}, {0, 0, 0}}, {});
    const auto view = axis_view();
    // Vertices 0 and 1 share the pixel and the depth: the lower index wins.
    EXPECT_EQ(pick(*mesh, *view, {103, 46}, 5, 1).id, 0);
    // (3, 4) is exactly 5 pixels away.
    EXPECT_FALSE(pick(*mesh, *view, {103, 46}, 4, 1).found);
    delete mesh;

    // Alone at a limit: depth -50000 (near) and 50000 (far) count, one beyond does not.
    for (const auto& c : {std::make_pair(50001.0f, true), std::make_pair(50002.0f, false),
                          std::make_pair(-49999.0f, true), std::make_pair(-50000.0f, false)}) {
        polygon_mesh* one = make_mesh({{0, 0, c.first}}, {});
        EXPECT_EQ(pick(*one, *view, {100, 50}, 1, 1).found, c.second) << c.first;
        delete one;
    }
}

TEST_F(polygon_mesh_hit_test, a_pick_range_below_one_counts_as_one)
{
    polygon_mesh* mesh = make_mesh({{0, 0, 0}}, {});
    const auto view = axis_view();
    EXPECT_TRUE(pick(*mesh, *view, {101, 50}, 0, 1).found);
    EXPECT_TRUE(pick(*mesh, *view, {100, 51}, -5, 1).found);
    EXPECT_FALSE(pick(*mesh, *view, {101, 51}, -5, 1).found);
    delete mesh;
}

TEST_F(polygon_mesh_hit_test, a_hidden_vertex_hides_its_edges_and_faces)
{
    polygon_mesh* mesh = two_quads();
    {
        polygon_mesh_elements e(mesh);
        e.vertices()[4].visibility = visibility::hidden;
    }
    const auto view = axis_view();
    // The corner, its two edges and the back face are gone: the front face is hit.
    EXPECT_EQ(pick(*mesh, *view, {95, 55}).id, 16);
    // An edge of the back quad without the hidden end is still there.
    EXPECT_EQ(pick(*mesh, *view, {105, 50}).id, 13);
}

TEST_F(polygon_mesh_hit_test, perspective_hits_match_hand_computed_pixels)
{
    std::vector<vector> positions;
    std::vector<face> faces;
    add_quad(positions, faces, -10, -10, 10, 10, 0);
    polygon_mesh* mesh = add_mesh(positions, faces);
    const auto view = perspective_view();
    // (10, 10, 0) lands on (250, 100) at depth 100.
    hit h = pick(*mesh, *view, {252, 101});
    EXPECT_EQ(h.id, 2);
    EXPECT_FLOAT_EQ(h.depth, 100.0f);
    // The bottom edge runs from (150, 200) to (250, 200).
    h = pick(*mesh, *view, {200, 202});
    EXPECT_EQ(h.id, 4);
    EXPECT_EQ(h.layer, 3);
    EXPECT_EQ(pick(*mesh, *view, {200, 150}).id, 8);
    EXPECT_FALSE(pick(*mesh, *view, {260, 150}).found);
}

TEST_F(polygon_mesh_hit_test, back_vertices_are_skipped_only_in_strict_views)
{
    polygon_mesh* box = centred_box();
    const auto view = perspective_view();
    // Draw first: the view marks the vertices on the far side as back.
    box->update_back_vertices(*view->camera());
    // The back corner (-10, -10, -10) projects to (154, 195), inside the front face.
    const screen_point back_corner(154, 195);
    hit h = pick(*box, *view, back_corner);
    EXPECT_EQ(h.layer, 5);
    EXPECT_EQ(h.id, box->face_id(1));
    EXPECT_FLOAT_EQ(h.depth, 90.0f);

    model_view::set_hide_back(false);
    h = pick(*box, *view, back_corner);
    EXPECT_EQ(h.id, 0);
    EXPECT_EQ(h.layer, 2);
    EXPECT_FLOAT_EQ(h.depth, 110.0f);
}

TEST_F(polygon_mesh_hit_test, vertices_behind_the_eye_are_never_hit)
{
    // One vertex in front of the eye, one behind it, mirrored onto the same pixel by a
    // plain projection.
    polygon_mesh* mesh = make_mesh({{10, 10, 0}, {-10, -10, 200}}, {});
    const auto view = perspective_view();
    EXPECT_EQ(pick(*mesh, *view, {250, 100}, 1, 7).id, 0);
    {
        polygon_mesh_elements e(mesh);
        e.vertices()[0].visibility = visibility::hidden;
    }
    EXPECT_FALSE(pick(*mesh, *view, {250, 100}, 1, 7).found);
    delete mesh;
}

} // namespace
} // namespace pelarn::test
