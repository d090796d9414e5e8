// A material deleted from the material list while faces use it: the faces let go of
// it in the same undo step, so they never point at a material the history has freed.
#include <gtest/gtest.h>

#include "core/document_data_list_of.h"
#include "models/mesh_test_fixture.h"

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

} // namespace
} // namespace pelarn::test
