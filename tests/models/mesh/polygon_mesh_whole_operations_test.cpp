// Whole-mesh operations: deleting the selection, hiding and fixing vertices, conforming
// the face orientation, freezing display aids, displacement and material attachment;
// each is one undo step at most.
#include "core/document.h"
#include "core/history.h"
#include "models/inner_mesh.h"
#include "models/mesh/mesh_topology_fixture.h"
#include "models/polygon_mesh_elements.h"
#include "support/test_helpers.h"

namespace pelarn::test {
namespace {

// Adds nothing to the topology fixture but a suite name. A typical test builds a small grid or
// box, clears or counts the history, runs one operation on the whole mesh and checks the elements
// and the number of undo steps. Many also run the operation where it has nothing to do, which must
// leave no step behind. Where a test undoes, it compares with a dump or a value taken before the
// operation.
class polygon_mesh_whole_operations_test : public mesh_topology_test {};

// Meant for use after a deletion, when an index that was not renumbered would point past the end.
// For faces only the upper limit is checked, and only for the corners in use.
bool edges_in_range(const polygon_mesh& mesh)
{
    for (const edge& e : mesh.edges()) {
        for (int v : e.vertex_indices) {
            if (v < 0 || v >= mesh.vertex_count()) return false;
        }
    }
    for (const face& f : mesh.faces()) {
        for (int k = 0; k < f.angle_count; ++k) {
            if (f.vertex_indices[k] >= mesh.vertex_count() || f.edge_indices[k] >= mesh.edge_count()) return false;
        }
    }
    return true;
}

TEST_F(polygon_mesh_whole_operations_test, deleting_an_inner_vertex_takes_its_faces_and_edges)
{
    polygon_mesh* mesh = add_mesh(grid_positions(2), grid_faces(2));
    ASSERT_EQ(mesh->edge_count(), 12);
    const std::string before = mesh_dump(*mesh);
    // Vertex 4 is the middle of the 3 x 3 grid. All four faces and 4 of the 12 edges meet there,
    // so the 8 edges of the outline remain.
    mesh->set_vertex_select(4, true);
    mesh->delete_selected_elements();
    EXPECT_EQ(mesh->vertex_count(), 8);
    EXPECT_EQ(mesh->edge_count(), 8);
    EXPECT_EQ(mesh->face_count(), 0);
    EXPECT_TRUE(edges_in_range(*mesh));
    // Vertex 5 (2, 1) moved up to index 4.
    EXPECT_EQ(mesh->vertices()[4].pos, vector(2, 1, 0));
    EXPECT_EQ(hist().count(), 1);
    hist().undo();
    EXPECT_EQ(mesh_dump(*mesh), before);
}

TEST_F(polygon_mesh_whole_operations_test, deleting_a_selected_edge_takes_the_faces_on_both_sides)
{
    polygon_mesh* mesh = add_mesh(grid_positions(2), grid_faces(2));
    // The edge between (1, 0) and (1, 1) lies between faces 0 and 1.
    int shared = -1;
    // Looks for both end orders. Should no edge match, shared stays -1 and the assertion stops the
    // test before it is used as an index.
    for (int i = 0; i < mesh->edge_count(); ++i) {
        const auto& v = mesh->edges()[i].vertex_indices;
        if ((v[0] == 1 && v[1] == 4) || (v[0] == 4 && v[1] == 1)) shared = i;
    }
    ASSERT_GE(shared, 0);
    mesh->set_edge_select(shared, true);
    mesh->delete_selected_elements();
    EXPECT_EQ(mesh->vertex_count(), 9);
    // Only the selected edge goes. The other edges of the two deleted faces stay, even where no
    // face uses them now, and so do all vertices.
    EXPECT_EQ(mesh->edge_count(), 11);
    EXPECT_EQ(mesh->face_count(), 2);
    EXPECT_TRUE(edges_in_range(*mesh));
}

TEST_F(polygon_mesh_whole_operations_test, deleting_nothing_records_nothing_but_reports_the_structure)
{
    polygon_mesh* mesh = add_mesh(grid_positions(1), grid_faces(1));
    const std::string before = mesh_dump(*mesh);
    event_log events(*mesh);
    mesh->delete_selected_elements();
    EXPECT_EQ(mesh_dump(*mesh), before);
    EXPECT_EQ(hist().count(), 0);
    // The event is raised even though nothing changed, so a listener cannot take it as proof of a
    // change.
    EXPECT_EQ(events.names(), std::vector<std::string>{"element_structure"});
}

TEST_F(polygon_mesh_whole_operations_test, a_bound_mesh_refuses_deletion_with_a_message)
{
    polygon_mesh* mesh = add_mesh(grid_positions(1), grid_faces(1));
    bind_to_new_skeleton(mesh);
    mesh->set_vertex_select(0, true);
    // Drops what building and binding may have recorded, so that the count below speaks of the
    // deletion alone.
    hist().clear();
    mesh->delete_selected_elements();
    // The selected vertex is still there: the refusal comes before any element is touched.
    EXPECT_EQ(mesh->vertex_count(), 4);
    EXPECT_EQ(hist().count(), 0);
    EXPECT_EQ(messages,
              std::vector<std::string>{"Polygon mesh elements cannot be deleted when it is bound to a skeleton."});
}

TEST_F(polygon_mesh_whole_operations_test, hiding_and_showing_vertices)
{
    polygon_mesh* mesh = add_mesh(grid_positions(1), grid_faces(1));
    // Nothing is selected yet, so no step is recorded.
    mesh->hide_selected_vertices();
    EXPECT_EQ(hist().count(), 0);
    mesh->set_vertex_select(1, true);
    mesh->hide_selected_vertices();
    EXPECT_EQ(mesh->vertices()[1].visibility, visibility::hidden);
    // A hidden vertex keeps its selection.
    EXPECT_TRUE(mesh->vertices()[1].select);
    EXPECT_EQ(hist().count(), 1);
    mesh->show_all_vertices();
    EXPECT_EQ(mesh->vertices()[1].visibility, visibility::shown);
    EXPECT_EQ(hist().count(), 2);
    // All vertices are already shown, so the count stays at 2.
    mesh->show_all_vertices();
    EXPECT_EQ(hist().count(), 2);
}

TEST_F(polygon_mesh_whole_operations_test, fixing_all_or_the_selected_vertices)
{
    polygon_mesh* mesh = add_mesh(grid_positions(1), grid_faces(1));
    mesh->set_vertex_select(2, true);
    // The argument limits the call to the selected vertices, here just vertex 2. With false, as
    // below, it reaches all four.
    mesh->fix_vertices(true);
    EXPECT_EQ(std::count_if(mesh->vertices().begin(), mesh->vertices().end(), [](const vertex& v) { return v.fix; }), 1);
    EXPECT_TRUE(mesh->vertices()[2].fix);
    mesh->fix_vertices(false);
    EXPECT_EQ(std::count_if(mesh->vertices().begin(), mesh->vertices().end(), [](const vertex& v) { return v.fix; }), 4);
    mesh->unfix_vertices(true);
    EXPECT_FALSE(mesh->vertices()[2].fix);
    EXPECT_TRUE(mesh->vertices()[1].fix);
    EXPECT_EQ(hist().count(), 3);
    // The selected vertex is already free, so there is nothing to change and no fourth step.
    mesh->unfix_vertices(true);
    EXPECT_EQ(hist().count(), 3);
}

TEST_F(polygon_mesh_whole_operations_test, conforming_a_box_turns_its_one_reversed_face_back)
{
    std::vector<face> faces = cube_faces();
    faces[3].reverse();
    polygon_mesh* mesh = add_mesh(cube_positions(), faces);
    // Five faces agree and one does not, so the smaller group is turned.
    mesh->conform_face_normals();
    const std::vector<face> expected = cube_faces();
    // Compares the corner lists entry by entry, so the turned face must also start at its old
    // corner again.
    for (int i = 0; i < 6; ++i) EXPECT_EQ(mesh->faces()[i].vertex_indices, expected[i].vertex_indices) << i;
    EXPECT_EQ(hist().count(), 1);
    mesh->conform_face_normals();
    EXPECT_EQ(hist().count(), 1);
}

TEST_F(polygon_mesh_whole_operations_test, on_a_tie_the_half_of_the_lowest_face_is_turned)
{
    std::vector<face> faces = grid_faces(2);
    // Faces 0 and 2 (the left column) against faces 1 and 3.
    faces[1].reverse();
    faces[3].reverse();
    polygon_mesh* mesh = add_mesh(grid_positions(2), faces);
    mesh->conform_face_normals();
    // Starts from the faces as given, with 1 and 3 already reversed. Turning 0 and 2 as well makes
    // all four agree, now facing the other way from the plain grid.
    std::vector<face> expected = faces;
    expected[0].reverse();
    expected[2].reverse();
    for (int i = 0; i < 4; ++i) EXPECT_EQ(mesh->faces()[i].vertex_indices, expected[i].vertex_indices) << i;
}

TEST_F(polygon_mesh_whole_operations_test, freezing_the_subdivision_of_a_mirrored_mesh_bakes_only_the_subdivision)
{
    polygon_mesh* mesh = add_mesh(grid_positions(1), grid_faces(1));
    mesh->set_mirror_dir(mesh_mirror_dir::x);
    mesh->set_mirror_pos(-1.0f);
    mesh->set_subdiv_level(1);
    // The mirror and subdivision settings may be steps of their own, and the undo below must reach
    // only the freeze.
    hist().clear();
    const std::string before = mesh_dump(*mesh);
    mesh->freeze_subdiv();
    // One quad subdivided once: 9 vertices, 4 quads, 12 edges.
    EXPECT_EQ(mesh->vertex_count(), 9);
    EXPECT_EQ(mesh->face_count(), 4);
    EXPECT_EQ(mesh->edge_count(), 12);
    // The level goes back to 0, or the new elements would be subdivided a second time for display.
    EXPECT_EQ(mesh->subdiv_level(), 0);
    EXPECT_EQ(mesh->mirror_dir(), mesh_mirror_dir::x);
    // The mirror still shows on top of the new elements.
    EXPECT_EQ(mesh->inner_mesh().faces().size(), 8u);
    EXPECT_EQ(hist().count(), 1);
    hist().undo();
    // A single undo brings back both the old elements and, as the next line checks, the
    // subdivision level.
    EXPECT_EQ(mesh_dump(*mesh), before);
    EXPECT_EQ(mesh->subdiv_level(), 1);
}

TEST_F(polygon_mesh_whole_operations_test, freezing_without_the_aid_adds_nothing_to_the_history)
{
    polygon_mesh* mesh = add_mesh(grid_positions(1), grid_faces(1));
    // None of the three aids is switched on, so each call leaves the elements and the history as
    // they are.
    mesh->freeze_subdiv();
    mesh->freeze_mirror();
    mesh->freeze_thickness();
    EXPECT_EQ(hist().count(), 0);
    EXPECT_EQ(mesh->vertex_count(), 4);
}

TEST_F(polygon_mesh_whole_operations_test, freezing_a_bound_mesh_is_an_error)
{
    polygon_mesh* mesh = add_mesh(grid_positions(1), grid_faces(1));
    mesh->set_subdiv_level(1);
    bind_to_new_skeleton(mesh);
    EXPECT_THROW_MESSAGE(mesh->freeze_subdiv(), std::logic_error, "skin mesh cannnot freeze subdivision");
    // The mesh has no mirror and no thickness, yet these calls fail too, so binding is checked
    // before whether there is anything to freeze.
    EXPECT_THROW_MESSAGE(mesh->freeze_mirror(), std::logic_error, "skin mesh cannnot freeze mirror");
    EXPECT_THROW_MESSAGE(mesh->freeze_thickness(), std::logic_error, "skin mesh cannnot freeze thickness");
    EXPECT_EQ(mesh->vertex_count(), 4);
}

TEST_F(polygon_mesh_whole_operations_test, displacement_moves_along_the_normals_by_the_material)
{
    auto* bumps = new u_displacement_material();
    doc().add_data(bumps);
    std::vector<face> faces = grid_faces(1);
    // Built before the material is set on the face, so this mesh has nothing to displace it and
    // records no step.
    polygon_mesh* plain = add_mesh(grid_positions(1), faces);
    faces[0].material = bumps;
    faces[0].uv_list[0] = uv(0.5f, 0);
    // Corner 2 of the face is vertex 3 of the grid, at (1, 1), which is why that vertex is checked
    // below.
    faces[0].uv_list[2] = uv(2, 0);
    polygon_mesh* bumpy = add_mesh(grid_positions(1), faces);
    hist().clear();
    plain->apply_displacement(false);
    EXPECT_EQ(hist().count(), 0);
    bumpy->apply_displacement(false);
    EXPECT_EQ(hist().count(), 1);
    // The material gives the u of a corner as the height: 0.5 here and 2 at vertex 3. The grid
    // lies in the xy plane, so the normal points along z.
    EXPECT_EQ(bumpy->vertices()[0].pos, vector(0, 0, 0.5f));
    EXPECT_EQ(bumpy->vertices()[1].pos, vector(1, 0, 0));
    EXPECT_EQ(bumpy->vertices()[3].pos, vector(1, 1, 2));
}

TEST_F(polygon_mesh_whole_operations_test, attaching_a_material_reaches_only_the_selected_faces)
{
    auto* paint = new plain_test_material();
    doc().add_data(paint);
    polygon_mesh* mesh = add_mesh(grid_positions(2), grid_faces(2));
    hist().clear();
    // No face is selected, so the material goes nowhere and no step is recorded.
    mesh->attach_material(paint);
    EXPECT_EQ(hist().count(), 0);
    mesh->set_face_select(1, true);
    mesh->attach_material(paint);
    EXPECT_EQ(mesh->faces()[1].material, paint);
    EXPECT_EQ(mesh->faces()[0].material, nullptr);
    EXPECT_EQ(hist().count(), 1);
}

TEST_F(polygon_mesh_whole_operations_test, attaching_no_material_clears_the_selected_faces_as_releasing_does)
{
    auto* paint = new plain_test_material();
    doc().add_data(paint);
    std::vector<face> faces = grid_faces(1);
    faces[0].material = paint;
    faces[0].select = true;
    polygon_mesh* mesh = add_mesh(grid_positions(1), faces);
    hist().clear();
    // Passing null is a valid call that takes the material off the selected faces, and it counts
    // as one step.
    mesh->attach_material(nullptr);
    EXPECT_EQ(mesh->faces()[0].material, nullptr);
    // Asserted, as the undo below would otherwise be checking some other step or none.
    ASSERT_EQ(hist().count(), 1);
    hist().undo();
    EXPECT_EQ(mesh->faces()[0].material, paint);
}

TEST_F(polygon_mesh_whole_operations_test, releasing_the_material_clears_only_the_selected_faces)
{
    auto* paint = new plain_test_material();
    doc().add_data(paint);
    std::vector<face> faces = grid_faces(2);
    for (face& f : faces) f.material = paint;
    // All four faces carry the material but only this one is selected, so a release that ignored
    // the selection would show on face 0.
    faces[2].select = true;
    polygon_mesh* mesh = add_mesh(grid_positions(2), faces);
    hist().clear();
    mesh->release_material();
    EXPECT_EQ(mesh->faces()[2].material, nullptr);
    EXPECT_EQ(mesh->faces()[0].material, paint);
    ASSERT_EQ(hist().count(), 1);
    hist().undo();
    EXPECT_EQ(mesh->faces()[2].material, paint);

    // Undo has given the face its material back, so the missing selection is the only reason why
    // the next release does nothing.
    mesh->set_face_select(2, false);
    hist().clear();
    mesh->release_material();
    EXPECT_EQ(hist().count(), 0) << "no selected face, no step";
}

} // namespace
} // namespace pelarn::test
