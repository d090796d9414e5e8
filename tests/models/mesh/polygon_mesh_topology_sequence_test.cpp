// A random sequence of the topology operations on a primitive, each its own undo step:
// undone to the start it gives back the original mesh bit for bit, redone to the end
// the final one. Selection is view state that no undo step keeps, so the dumps are
// taken with everything deselected.
#include <random>

#include "core/history.h"
#include "models/mesh/mesh_topology_fixture.h"
#include "models/primitive_generators.h"
#include "models/tools/extrusion_settings.h"

namespace pelarn::test {
namespace {

// Each seed gives one run: build a cylinder, dump it, apply 25 random operations with a
// consistency check after each, dump again, then undo and redo every step and compare the dumps.
// random_operation makes its own random selection first, so the operations do not depend on what
// the one before left selected. The comparison is of text from mesh_dump, taken through
// unselected_dump.
class polygon_mesh_topology_sequence_test : public mesh_topology_test,
                                            public ::testing::WithParamInterface<unsigned> {
protected:
    // Changes the mesh it dumps, as it clears the selection. That does no harm between operations,
    // since each one selects anew.
    static std::string unselected_dump(polygon_mesh& mesh)
    {
        mesh.select_all_elements(false, 7);
        return mesh_dump(mesh);
    }
};

void select_randomly(polygon_mesh& mesh, std::mt19937& rng)
{
    mesh.select_all_elements(false, 7);
    std::uniform_int_distribution<int> coin(0, 3);
    // Each element is selected with a chance of one in four, independently of the others, so mixed
    // and even empty selections turn up.
    for (int i = 0; i < mesh.vertex_count(); ++i) mesh.set_vertex_select(i, coin(rng) == 0);
    for (int i = 0; i < mesh.edge_count(); ++i) mesh.set_edge_select(i, coin(rng) == 0);
    for (int i = 0; i < mesh.face_count(); ++i) mesh.set_face_select(i, coin(rng) == 0);
}

// Every index in range and every face edge k joining corners k and k + 1.
::testing::AssertionResult consistent(const polygon_mesh& mesh)
{
    const int nv = mesh.vertex_count();
    for (const edge& e : mesh.edges()) {
        for (int v : e.vertex_indices) {
            if (v < 0 || v >= nv) return ::testing::AssertionFailure() << "edge vertex " << v;
        }
    }
    for (int fi = 0; fi < mesh.face_count(); ++fi) {
        const face& f = mesh.faces()[fi];
        // Goes by angle_count, as a triangle does not use the fourth slot. The modulo closes the
        // outline: edge 3 of a quad joins corners 3 and 0.
        for (int k = 0; k < f.angle_count; ++k) {
            const int a = f.vertex_indices[k];
            const int b = f.vertex_indices[(k + 1) % f.angle_count];
            const int e = f.edge_indices[k];
            // Must come before the edge lookup below, which indexes with e. Corner b needs no
            // check here, as it is a in another pass of the loop.
            if (a < 0 || a >= nv || e < 0 || e >= mesh.edge_count())
                return ::testing::AssertionFailure() << "face " << fi << " corner " << k;
            const auto& ends = mesh.edges()[e].vertex_indices;
            if (!((ends[0] == a && ends[1] == b) || (ends[0] == b && ends[1] == a)))
                return ::testing::AssertionFailure() << "face " << fi << " edge " << k;
        }
    }
    return ::testing::AssertionSuccess();
}

// One operation picked by the generator; all of them run with a random selection.
void random_operation(polygon_mesh& mesh, model_view& view, std::mt19937& rng)
{
    select_randomly(mesh, rng);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    // Both ends are included, so there are ten equally likely values, and 9 falls to the default
    // case. Extrusion has two of them.
    const int op = std::uniform_int_distribution<int>(0, 9)(rng);
    const int edges = mesh.edge_count();
    switch (op) {
    case 0: mesh.merge_near_vertices(unit(rng) * 8.0f, unit(rng) < 0.5f); break;
    case 1: mesh.merge_selected(); break;
    case 2:
    case 3: {
        extrusion_settings editor;
        editor.target_type = static_cast<extrusion_target_type>(op == 2 ? 2 : std::uniform_int_distribution<int>(0, 1)(rng));
        editor.move_type = static_cast<extrusion_move_type>(std::uniform_int_distribution<int>(0, 1)(rng));
        mesh.begin_extrude(editor);
        // Sets the distances 2, 4 and 6 in turn between one begin and one end, as a drag would.
        for (int step = 1; step <= 3; ++step) {
            editor.move_along_normal = 2.0f * step;
            editor.move_vector = vector(step, 2.0f * step, -step);
            mesh.move_extrusion(editor);
        }
        mesh.end_extrude(editor);
        break;
    }
    case 4:
        // With no edges the range below would be 0 to -1, which the distribution does not allow.
        if (edges > 0) {
            // Written either way, so a shift key set by an earlier pass does not linger in the
            // shared view.
            view.tracker().modifiers = unit(rng) < 0.5f ? mouse_drag_tracker::shift_key : 0;
            const int e = std::uniform_int_distribution<int>(0, edges - 1)(rng);
            mesh.apply_sequential_knife(view, mesh.edge_id(e), screen_point(100, 50));
        }
        break;
    case 5: {
        std::uniform_int_distribution<int> x(60, 140), y(10, 90);
        mesh.apply_drag_knife(view, {screen_point(x(rng), y(rng)), screen_point(x(rng), y(rng)),
                                     screen_point(x(rng), y(rng))});
        break;
    }
    case 6: {
        // Joins the new vertex and its up to three links into one undo step.
        history_grouping_scope group("add vertex");
        mesh.end_linking();
        mesh.add_vertex(vector(unit(rng) * 40 - 20, unit(rng) * 40 - 20, 30), view, true, true);
        for (int k = 0; k < 3 && mesh.vertex_count() > 0; ++k)
            mesh.link_vertex(std::uniform_int_distribution<int>(0, mesh.vertex_count() - 1)(rng), view, true, true);
        break;
    }
    case 7: mesh.delete_selected_elements(); break;
    case 8: mesh.conform_face_normals(); break;
    default: mesh.merge_selected_edges(); break;
    }
}

TEST_P(polygon_mesh_topology_sequence_test, undone_to_the_start_and_redone_to_the_end)
{
    std::vector<vertex> vertices;
    std::vector<face> faces;
    cylinder_mesh(vertices, faces, vector(), vector(40, 40, 40), 8, 2, 1);
    std::vector<vector> positions;
    for (const vertex& v : vertices) positions.push_back(v.pos);
    polygon_mesh* mesh = add_mesh(positions, faces);
    const auto view = axis_view();
    // The same seed repeats a run with the same standard library. Another library may turn the
    // generator's numbers into different operations, as the distributions are not fixed by the
    // standard.
    std::mt19937 rng(GetParam());
    const std::string original = unselected_dump(*mesh);
    for (int i = 0; i < 25; ++i) {
        random_operation(*mesh, *view, rng);
        ASSERT_TRUE(consistent(*mesh)) << "after operation " << i;
    }
    const std::string final_mesh = unselected_dump(*mesh);
    // An operation that finds nothing to do may add no step, so the count can differ from 25. The
    // check after it makes sure that enough was recorded for undo to mean something.
    const int steps = hist().count();
    ASSERT_GT(steps, 5);
    EXPECT_NE(final_mesh, original);
    // Undoes exactly the recorded steps. The history has to be empty when the operations start, or
    // this would also take back the creation of the mesh.
    for (int i = 0; i < steps; ++i) hist().undo();
    EXPECT_EQ(unselected_dump(*mesh), original);
    for (int i = 0; i < steps; ++i) hist().redo();
    EXPECT_EQ(unselected_dump(*mesh), final_mesh);
}

INSTANTIATE_TEST_SUITE_P(seeds, polygon_mesh_topology_sequence_test, ::testing::Values(1u, 2u, 3u, 17u, 2024u));

} // namespace
} // namespace pelarn::test
