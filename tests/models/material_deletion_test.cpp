// A material deleted from the material list while faces use it: the faces let go of
// it in the same undo step, so they never point at a material the history has freed.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/document_data_list_of.h"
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
