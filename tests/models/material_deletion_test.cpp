// A material deleted from the material list while faces use it: the faces let go of
// it in the same undo step, so they never point at a material the history has freed.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/document_data_list_of.h"
#include "core/history.h"
#include "models/display_mesh_records.h"
#include "models/inner_mesh.h"
#include "models/mesh_test_fixture.h"
#include "models/polygon_mesh_elements.h"

namespace pelarn::test {
namespace {

class material_deletion_test : public mesh_test {};

TEST_F(material_deletion_test, faces_are_detached_in_the_deletions_undo_step)
{
    document_data_list_of<material> list("test_material_list");
    auto* paint = new plain_test_material();
    std::vector<face> faces = grid_faces(2);
    faces[0].material = paint;
    faces[3].material = paint;
    {
        const history_suspend_scope quiet;
        document::instance().add_data(paint);
        list.push_back(paint);
    }
    polygon_mesh* mesh = add_mesh(grid_positions(2), faces);
    history& h = history::instance();
    h.clear();

    list.select_only(paint);
    list.delete_selected();
    EXPECT_EQ(mesh->faces()[0].material, nullptr);
    EXPECT_EQ(mesh->faces()[3].material, nullptr);
    ASSERT_EQ(h.count(), 1) << "the detachment and the removal are one step";

    h.undo();
    EXPECT_EQ(list.index_of(paint), 0);
    EXPECT_EQ(mesh->faces()[0].material, paint);
    EXPECT_EQ(mesh->faces()[3].material, paint);
    h.redo();
    EXPECT_EQ(mesh->faces()[0].material, nullptr);

    // The removal record frees the material; nothing may still name it.
    h.clear();
    for (const face& f : mesh->faces()) EXPECT_EQ(f.material, nullptr);
}

// Materials deleted one by one inside one step, as a script deletes them, while other
// changes of the faces come in between: each deletion finds every face that uses the
// material then, whatever changed the faces since the one before, and the step undoes
// and redoes to the very arrays. Every deletion that reaches faces fires the events of
// an edit, so views and panels follow.
TEST_F(material_deletion_test, materials_deleted_in_one_step_leave_every_face_that_uses_them_then)
{
    struct between_case {
        const char* what;
        // Runs after the first deletion, before the second.
        std::function<void(polygon_mesh&, material* second)> change;
        bool second_inside_an_edit;
    };
    const between_case cases[] = {
        {"nothing between", [](polygon_mesh&, material*) {}, false},
        {"the second material given to more faces",
         [](polygon_mesh& mesh, material* second) {
             mesh.set_face_select(1, true);
             mesh.set_face_select(2, true);
             mesh.attach_material(second);
             // Selections are no part of the history: as they were.
             mesh.set_face_select(1, false);
             mesh.set_face_select(2, false);
         },
         false},
        {"the faces reordered",
         [](polygon_mesh& mesh, material*) {
             polygon_mesh_elements edit(&mesh);
             std::swap(edit.faces()[3], edit.faces()[7]);
         },
         false},
        {"the second deleted inside an open edit", [](polygon_mesh&, material*) {}, true},
    };
    for (const between_case& c : cases) {
        SCOPED_TRACE(c.what);
        doc().init();
        hist().clear();
        std::vector<material*> paints;
        for (int i = 0; i < 3; ++i) {
            paints.push_back(new plain_test_material());
            const history_suspend_scope quiet;
            doc().add_data(paints.back());
        }
        std::vector<face> faces = grid_faces(3);
        faces[0].material = faces[4].material = paints[0];
        faces[3].material = faces[8].material = paints[1];
        faces[5].material = paints[2];
        polygon_mesh* mesh = add_mesh(grid_positions(3), faces);
        hist().clear();
        const std::string before = mesh_dump(*mesh);
        int structure_events = 0;
        const boost::signals2::scoped_connection counter =
            mesh->property_changed.connect([&structure_events](const property_event_args& e) {
                if (e.name() == "element_structure") ++structure_events;
            });

        std::string after;
        {
            const history_grouping_scope group("delete materials");
            doc().remove_data(paints[0]);
            EXPECT_EQ(structure_events, 1) << "the first deletion";
            c.change(*mesh, paints[1]);
            structure_events = 0;
            if (c.second_inside_an_edit) {
                polygon_mesh_elements edit(mesh);
                doc().remove_data(paints[1]);
            } else {
                doc().remove_data(paints[1]);
            }
            EXPECT_EQ(structure_events, 1) << "the second deletion";
            for (std::size_t i = 0; i < mesh->faces().size(); ++i) {
                const material* m = mesh->faces()[i].material;
                EXPECT_TRUE(m != paints[0] && m != paints[1]) << "face " << i;
            }
            EXPECT_EQ(mesh->faces()[5].material, paints[2]) << "a material that stays";
            after = mesh_dump(*mesh);
        }
        while (hist().undo()) {
        }
        EXPECT_EQ(mesh_dump(*mesh), before);
        while (hist().redo()) {
        }
        EXPECT_EQ(mesh_dump(*mesh), after);
        hist().undo();
        hist().redo();
        EXPECT_EQ(mesh_dump(*mesh), after) << "undone and redone once more";
    }
}

// A script deletes the materials of a subdivided mesh one by one in one step: the
// display mesh, which carries the faces' materials, is made again once, when it is
// next read, not once a material (thousands of materials made that step quadratic).
TEST_F(material_deletion_test, a_display_mesh_is_made_again_once_for_many_material_changes)
{
    document_data_list_of<material> list("test_material_list");
    std::vector<face> faces = grid_faces(4);
    std::vector<material*> paints;
    {
        const history_suspend_scope quiet;
        for (face& f : faces) {
            auto* paint = new plain_test_material();
            document::instance().add_data(paint);
            list.push_back(paint);
            f.material = paint;
            paints.push_back(paint);
        }
    }
    polygon_mesh* mesh = add_mesh(grid_positions(4), faces);
    mesh->set_subdiv_level(1);
    const auto faces_with_materials = [&] {
        int n = 0;
        for (const display_face& f : mesh->inner_mesh().faces()) n += f.material ? 1 : 0;
        return n;
    };
    const int shown = static_cast<int>(mesh->inner_mesh().faces().size());
    ASSERT_GT(shown, static_cast<int>(faces.size()));
    EXPECT_EQ(faces_with_materials(), shown);
    history& h = history::instance();
    h.clear();

    const std::size_t made = polygon_mesh::display_meshes_made();
    {
        const history_grouping_scope step("delete materials");
        for (material* paint : paints) {
            list.select_only(paint);
            list.delete_selected();
        }
    }
    EXPECT_EQ(polygon_mesh::display_meshes_made(), made) << "made before it is read";
    EXPECT_EQ(faces_with_materials(), 0);
    EXPECT_EQ(polygon_mesh::display_meshes_made(), made + 1);
    h.undo();
    EXPECT_EQ(faces_with_materials(), shown);
    h.redo();
    EXPECT_EQ(faces_with_materials(), 0);
    EXPECT_EQ(polygon_mesh::display_meshes_made(), made + 3) << "once for the undo, once for the redo";
}

// Adding a model to the document calls no mesh: the meshes share one listener, so
// many meshes cost one call per change, not one per mesh. A removal still reaches
// every live mesh, the newest and one outside the document included.
TEST_F(material_deletion_test, meshes_share_one_document_listener)
{
    auto* first = new polygon_mesh();
    const std::size_t listeners = document::instance().data_list_changing.num_slots();
    std::vector<std::unique_ptr<polygon_mesh>> spare;
    for (int i = 0; i < 500; ++i) spare.push_back(std::make_unique<polygon_mesh>());
    EXPECT_EQ(document::instance().data_list_changing.num_slots(), listeners);
    delete first;

    document_data_list_of<material> list("test_material_list");
    auto* paint = new plain_test_material();
    {
        const history_suspend_scope quiet;
        document::instance().add_data(paint);
        list.push_back(paint);
    }
    std::vector<face> faces = grid_faces(1);
    faces[0].material = paint;
    polygon_mesh* shown = add_mesh(grid_positions(1), faces);
    polygon_mesh outside;
    {
        polygon_mesh_elements edit(&outside);
        edit.vertices() = shown->vertices();
        edit.faces() = faces;
        outside.build_edges({});
    }
    list.select_only(paint);
    list.delete_selected();
    EXPECT_EQ(shown->faces()[0].material, nullptr);
    EXPECT_EQ(outside.faces()[0].material, nullptr);
}

} // namespace
} // namespace pelarn::test
